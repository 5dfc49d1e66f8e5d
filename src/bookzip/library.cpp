#include "bookzip/export.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "json/json_text.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/work_folders.hpp"
#include "bookzip/zip.hpp"
#include "model/refusal.hpp"
#include "store/books.hpp"
#include "store/folders.hpp"

namespace folvyn::bookzip {

namespace fs = std::filesystem;

namespace {

std::string library_manifest_text(const std::vector<std::string>& entries)
{
    std::string out = "{\n  \"books\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        append_json_string(out, entries[i]);
    }
    out += entries.empty() ? "]" : "\n  ]";
    out += ",\n  \"format\": \"vellora-library\",\n  \"version\": 1\n}";
    return out;
}

// Stages every book and writes the archive at the target. The staged files
// are read when the archive is finished, so they are removed only then (by
// the caller, through `staged`).
void write_library_file(const fs::path& target, const fs::path& projects, const fs::path& staging,
    const std::vector<store::ProjectSummary>& books, std::vector<fs::path>& staged)
{
    ZipWriter writer(target);
    std::vector<std::string> entries;
    for (const store::ProjectSummary& book : books) {
        model::Project project = store::load_book(projects, book.id);
        std::string name = backup_zip_name(project);
        // A name of its own, so a backup pass staging the same book at the
        // same moment never writes over this file.
        fs::path file = staging / (uuid_v4() + "-" + name);
        staged.push_back(file);
        try {
            write_book_zip(projects, book.id, file);
        } catch (const std::exception& e) {
            // The book is named with its reason, which the interface says in its
            // own words where it is a refusal.
            throw Error(model::refusal_text(
                model::Refusal::library_book_failed, {{"book", project.name}, {"reason", error_chain_text(e)}}));
        }
        std::string entry = "books/" + name;
        writer.add_file(entry, file, Storage::stored);
        entries.push_back(std::move(entry));
    }
    writer.add_bytes("library.json", library_manifest_text(entries), Storage::deflate);
    writer.finish();
}

} // namespace

std::uint64_t write_library_zip(const fs::path& app_data, const fs::path& projects, std::string_view location)
{
    fs::path staging = app_data / staging_folder_name;
    bool url = is_url_location(location);
    fs::path target = url ? staging / "all-books.zip" : fs::path(std::string(location));
    std::vector<store::ProjectSummary> books = list_catalog_books(projects);
    if (books.empty())
        throw Error("There are no books to back up yet");
    store::create_folder(staging);
    if (target.has_parent_path())
        store::create_folder(target.parent_path());
    std::vector<fs::path> staged;
    try {
        write_library_file(target, projects, staging, books, staged);
    } catch (...) {
        for (const fs::path& file : staged)
            remove_file_quiet(file);
        throw;
    }
    for (const fs::path& file : staged)
        remove_file_quiet(file);
    copy_to_chosen_location(target, location);
    if (url)
        remove_file_quiet(target);
    return books.size();
}

} // namespace folvyn::bookzip
