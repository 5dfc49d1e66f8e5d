#pragma once

// The history of cover pictures: every picture that became a front or back
// picture stays in the book's "cover" folder and is listed newest first, so
// the user can go back to it. Pruning keeps twelve per side plus the current
// pictures; the files of dropped entries are deleted only once the book that
// no longer names them has been saved.

#include "model/project.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::coverart {

inline constexpr std::size_t cover_versions_kept = 12;

// The current back (back true) or front picture; none clears the side. The
// previous file is left alone.
void set_cover_panel_image(model::Project& project, bool back, std::optional<std::string> file);

// Puts the file, already in the book's "cover" folder, at the front of the
// history; an entry of the same name moves up. An unreadable picture is
// recorded as 0 x 0.
void add_cover_version(model::Project& project, const std::filesystem::path& book_folder, model::CoverSide side,
    const std::string& file, const std::string& how);

// Trims the history in memory and returns the files of the dropped entries,
// which the caller deletes once the trimmed history is saved.
std::vector<std::string> prune_cover_versions(model::Project& project);

// Deletes dropped files from the book's "cover" folder; failures are ignored.
void delete_cover_files(const std::filesystem::path& book_folder, const std::vector<std::string>& files);

// Prunes, saves with `save`, and deletes the dropped files only after the
// save returned; a failing save deletes nothing and is rethrown.
void prune_and_save_cover_versions(model::Project& project, const std::filesystem::path& book_folder,
    const std::function<void(model::Project&)>& save);

} // namespace folvyn::coverart
