#pragma once

// The work folders of the archive and backup operations, and the start-up
// clean-up of what a killed operation left in them.

#include <filesystem>
#include <string_view>

namespace folvyn::bookzip {

// In the application-data folder: local copies of picked files that came as
// URLs and the inner archives of a library import.
inline constexpr std::string_view imports_folder_name = "imports";
// In the application-data folder: archives staged by a backup pass or the
// library export ("<uuid>-<archive name>", "all-books.zip").
inline constexpr std::string_view staging_folder_name = "backup-staging";
// In the application-data folder: copies of archives being restored and the
// inner archives of their library imports ("<uuid>.zip").
inline constexpr std::string_view restore_folder_name = "backup-restore";
// In the projects folder: one book import (".import-<uuid>") and one
// grayscale copy (".copy-<new book id>"). Neither is a valid book id.
inline constexpr std::string_view import_work_prefix = ".import-";
inline constexpr std::string_view copy_work_prefix = ".copy-";

// Removes what operations killed half-way left in the work folders: the
// ".import-" and ".copy-" folders of the projects folder, and the copies and
// staged archives of the three folders above (the folders themselves stay).
// Only names of the forms these operations write are touched, never a link's
// target. Only safe while no operation runs: the program calls it at start,
// holding the data folder's lock. Failures are skipped; answers how many
// entries were removed.
std::size_t clean_work_leftovers(const std::filesystem::path& app_data, const std::filesystem::path& projects);

} // namespace folvyn::bookzip
