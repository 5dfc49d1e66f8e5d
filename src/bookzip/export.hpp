#pragma once

#include "model/project.hpp"
#include "store/summaries.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace folvyn::bookzip {

class ZipWriter;

// Proves that every name the document joins to a book folder is one the
// archives can carry: unique, non-empty page ids (active, blank replacement,
// trashed; a page's trace is named after its id) and picture names that
// pass check_asset_file_name (pages' files, candidates and history, cover
// pictures and versions). Throws that check's error.
void check_asset_names(const model::Project& project);

// check_asset_names, then that the files of artwork pages are under "art/"
// and every cover picture under "cover/": every page with a picture away is
// named, a cover picture by its side. Writes nothing.
void check_book_assets(const model::Project& project, const std::filesystem::path& book_folder);

// Writes the book's whole archive ("book.json", "project.json", and of the
// files of "art", "mono", "cover", "fonts" and "references" those KeptFiles
// keeps) at the target through
// the ZipWriter's AtomicFile. The target must lie outside the book folder or
// inside its "out" folder. Takes no lock.
void write_book_zip(const std::filesystem::path& projects, std::string_view id, const std::filesystem::path& target);

// The files of a book folder that its document keeps, by their archive path
// ("art/lion.png"): the pictures it names in "art" and "cover", the traces of
// its pages in "mono", font files in "fonts" (a cached web-font catalogue is
// never taken) and files in "references". An archive carries these and its
// reading keeps these; the pictures a book keeps for an Undo that its
// document no longer names stay out of both.
class KeptFiles {
public:
    explicit KeptFiles(const model::Project& project);
    // A named file whatever its size; a font or reference with content, a
    // plain name free of control characters, at most two folders (fonts) or
    // one (references) below the book folder.
    bool keeps(std::string_view path, std::uint64_t size) const;

private:
    std::unordered_set<std::string> m_named;
};

// Adds every file below one asset folder that the document keeps as a stored
// entry named by its path relative to the book folder; links fail the export.
void add_asset_folders_to_zip(ZipWriter& writer, const std::filesystem::path& book_folder,
    const std::filesystem::path& folder, const KeptFiles& kept);

// The body of export_book_zip: answers the location's display text.
std::string export_book_zip_blocking(
    const std::filesystem::path& projects, std::string_view id, std::string_view location);

// The file name of a book's archive: slug of its name, "__", id, ".zip".
std::string backup_zip_name(const model::Project& project);

// Every book of the catalog (folders the catalog lacks are imported first),
// newest first; books that fail to load are left out. A missing projects
// folder gives an empty list.
std::vector<store::ProjectSummary> list_catalog_books(const std::filesystem::path& projects);

// Writes every book into one library archive at the location; answers the
// number of books. Books are staged in "backup-staging" under names no other
// writer uses.
std::uint64_t write_library_zip(
    const std::filesystem::path& app_data, const std::filesystem::path& projects, std::string_view location);

// The five asset folders of a book, in archive order.
inline constexpr std::string_view asset_folder_names[] = {"art", "mono", "cover", "fonts", "references"};

} // namespace folvyn::bookzip
