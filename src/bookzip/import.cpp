#include "bookzip/import.hpp"

#include "authors/authors.hpp"
#include "base/path_type.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "json/record_text_reader.hpp"
#include "bookzip/export.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/picked.hpp"
#include "bookzip/work_folders.hpp"
#include "bookzip/zip.hpp"
#include "imgops/decode.hpp"
#include "model/project_text_reader.hpp"
#include "page_numbers/geometry.hpp"
#include "bookplan/convert.hpp"
#include "bookplan/reply.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"

#include <set>
#include <unordered_set>

namespace folvyn::bookzip {

namespace fs = std::filesystem;

Manifest read_manifest(std::string_view text) { return from_json_text<Manifest>(text); }

namespace {

// Removes the work folder whatever the outcome; after a successful import it
// has already been renamed into the book folder.
class WorkFolder {
public:
    explicit WorkFolder(fs::path path)
        : m_path(std::move(path))
    {
    }
    ~WorkFolder() { remove_temp_folder(m_path); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void unpack_entry(const ZipReader& reader, std::uint64_t index, const ZipEntryInfo& entry, const fs::path& work)
{
    fs::path target = work / entry.name;
    store::create_folder(target.parent_path());
    ZipReader::Stream stream = reader.open(index);
    // One byte more than declared is enough to tell a lying size.
    std::uint64_t copied = copy_entry_to_file(stream, target, entry.size + 1);
    if (copied != entry.size)
        throw Error("Archive entry size mismatch");
}

// Unpacks every entry under the limits, checking each before it is written.
void unpack_archive(const fs::path& archive, const fs::path& work)
{
    ZipReader reader(archive);
    std::uint64_t count = reader.entry_count();
    if (count > max_archive_entries)
        throw Error("Archive has too many files");
    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    for (std::uint64_t index = 0; index < count; ++index) {
        ZipEntryInfo entry = reader.entry(index);
        safe_archive_path(entry.name);
        if (!seen.insert(std::string(without_trailing_slashes(entry.name))).second)
            throw Error("Duplicate archive path");
        if (entry.symlink)
            throw Error("Archive links are not supported");
        if (total + entry.size < total)
            throw Error("Archive size overflow");
        total += entry.size;
        if (entry.size > max_entry_bytes || total > max_archive_bytes)
            throw Error("Archive is too large (256 MB per file, 4 GB total)");
        if (entry.name.ends_with('/'))
            continue;
        unpack_entry(reader, index, entry, work);
    }
}

std::string read_limited_text(const fs::path& path, std::string_view too_large)
{
    platform::PathMetadata metadata = platform::path_metadata(path);
    if (metadata.size > max_json_bytes)
        throw Error(std::string(too_large));
    return read_utf8_file_text(path, max_json_bytes);
}

Manifest read_book_manifest(const fs::path& work)
{
    fs::path file = work / "book.json";
    std::error_code error;
    fs::file_status status = fs::status(file, error);
    if (error || !fs::exists(status))
        throw_with_cause("ZIP must contain book.json at its root",
            system_error_text(error ? error : std::make_error_code(std::errc::no_such_file_or_directory)));
    Manifest manifest = read_manifest(read_limited_text(file, "Manifest too large"));
    if (manifest.format != archive_format || manifest.version != archive_version)
        throw Error("Unsupported book archive format/version");
    if (manifest.project.has_value() == manifest.plan.has_value())
        throw Error("Specify exactly one of project or plan in book.json");
    return manifest;
}

// The unpacked picture at the archive path, once its header reads.
fs::path readable_picture(const fs::path& work, const std::string& path)
{
    fs::path picture = work / safe_archive_path(path);
    try {
        imgops::read_image_dimensions(picture);
    } catch (...) {
        rethrow_with_context("cannot read " + picture.string() + " (unsupported or corrupt image)");
    }
    return picture;
}

void import_concept_board(const fs::path& work, const std::string& path)
{
    import_asset_file(work / "references", readable_picture(work, path), "concept-board");
}

// "page-0007" for page 7; "page-12345" for page 12345.
std::string page_picture_name(std::uint64_t position)
{
    std::string digits = std::to_string(position);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return "page-" + digits;
}

// The book a plan archive describes: the plan's pages get the archive's
// pictures, the cover its front and back.
model::Project project_from_plan_archive(
    const fs::path& work, const Manifest& manifest, std::string_view text, store::AuthorChoice& author)
{
    bookplan::BookPlan plan = bookplan::parse_plan_reply(text);
    if (plan.author)
        author = *plan.author;
    else
        author = store::LegacyAuthor{manifest.author};
    model::Project project = bookplan::project_from_plan(bookplan::IdeaSpec{}, std::move(plan), std::nullopt);
    page_numbers::check_print_trim(project.trim.width, project.trim.height);
    std::set<std::uint64_t> positions;
    std::set<std::string> files;
    for (const PageImage& image : manifest.pages) {
        if (image.page == 0 || image.page > project.pages.size() || !positions.insert(image.page).second)
            throw Error("Duplicate or out-of-range image page " + std::to_string(image.page));
        if (!files.insert(image.file).second)
            throw Error("Each page must have its own image file");
        const fs::path picture = work / safe_archive_path(image.file);
        try {
            readable_picture(work, image.file);
        } catch (...) {
            rethrow_with_context("Invalid image for page " + std::to_string(image.page));
        }
        project.pages[image.page - 1].file = import_asset_file(work / "art", picture, page_picture_name(image.page));
    }
    if (manifest.complete && positions.size() != project.pages.size())
        throw Error("Archive says complete but some pages have no image");
    if (manifest.front)
        project.cover.front = import_asset_file(work / "cover", readable_picture(work, *manifest.front));
    if (manifest.back)
        project.cover.back = import_asset_file(work / "cover", readable_picture(work, *manifest.back));
    return project;
}

// Gives the document its id: the archived one when restoring and free.
void settle_id(model::Project& project, const fs::path& projects, const std::string& fresh_id, KeepIds keep)
{
    bool keep_archived =
        keep == KeepIds::yes && platform::is_valid_book_id(project.id) && !path_exists(projects / project.id);
    if (!keep_archived) {
        project.id = fresh_id;
        project.created_at = platform::now_timestamp();
    }
}

void move_into_place_and_save(
    model::Project& project, const fs::path& projects, const fs::path& work, const store::AuthorChoice& author)
{
    fs::path book_folder = platform::project_dir(projects, project.id);
    project.last_interior.reset();
    project.last_cover.reset();
    project.updated_at = platform::now_timestamp();
    write_file_atomic(work / "project.json", store::project_pretty_text(project));
    std::error_code error;
    fs::rename(work, book_folder, error);
    if (error)
        throw_with_cause("cannot move the imported book into " + book_folder.string(), system_error_text(error));
    try {
        store::save_book(projects, project, author);
    } catch (...) {
        fs::rename(book_folder, work, error);
        if (error)
            throw_with_cause("cannot move " + book_folder.string() + " back", system_error_text(error));
        throw;
    }
}

} // namespace

model::Project import_book_archive(const fs::path& projects, const fs::path& archive, KeepIds keep)
{
    store::open_catalog(projects);
    store::create_folder(projects);
    std::string fresh_id = uuid_v4();
    fs::path work_path = projects / (std::string(import_work_prefix) + fresh_id);
    std::error_code error;
    if (!fs::create_directory(work_path, error))
        throw_with_cause("cannot create " + work_path.string(),
            system_error_text(error ? error : std::make_error_code(std::errc::file_exists)));
    WorkFolder work(work_path);

    unpack_archive(archive, work.path());
    Manifest manifest = read_book_manifest(work.path());
    const std::string& source = safe_archive_path(manifest.project ? *manifest.project : *manifest.plan);
    std::string text = read_limited_text(work.path() / source, "Book JSON too large");
    model::Project project;
    store::AuthorChoice author;
    if (manifest.plan) {
        project = project_from_plan_archive(work.path(), manifest, text, author);
    } else {
        project = model::project_from_json_text(text);
        check_book_assets(project, work.path());
        author = authors::author_exists(projects, project);
    }
    if (manifest.concept_board)
        import_concept_board(work.path(), *manifest.concept_board);
    settle_id(project, projects, fresh_id, keep);
    move_into_place_and_save(project, projects, work.path(), author);
    return project;
}

namespace {

bool is_library_book_entry(std::string_view name)
{
    constexpr std::string_view prefix = "books/";
    return name.starts_with(prefix) && name.ends_with(".zip") &&
        name.find('/', prefix.size()) == std::string_view::npos;
}

model::Project import_inner_archive(
    const ZipReader& reader, std::uint64_t index, const fs::path& projects, const fs::path& work, KeepIds keep)
{
    fs::path copy = work / (uuid_v4() + ".zip");
    struct Remove {
        fs::path path;
        ~Remove() { remove_file_quiet(path); }
    } remove{copy};
    ZipEntryInfo entry = reader.entry(index);
    // Judged by the declared size before a byte is read.
    if (entry.size > max_archive_bytes)
        throw Error("book archive too large");
    ZipReader::Stream stream = reader.open(index);
    std::uint64_t copied = copy_entry_to_file(stream, copy, entry.size + 1);
    if (copied != entry.size)
        throw Error("Archive entry size mismatch");
    return import_book_archive(projects, copy, keep);
}

} // namespace

std::vector<model::Project> import_library_zip(
    const fs::path& projects, const fs::path& archive, const fs::path& work, KeepIds keep)
{
    std::vector<std::uint64_t> books;
    std::vector<std::string> names;
    {
        ZipReader reader(archive);
        if (reader.find("library.json") < 0)
            return {import_book_archive(projects, archive, keep)};
    }
    store::create_folder(work);
    ZipReader reader(archive);
    for (std::uint64_t index = 0; index < reader.entry_count(); ++index) {
        try {
            ZipEntryInfo entry = reader.entry(index);
            if (is_library_book_entry(entry.name)) {
                books.push_back(index);
                names.push_back(entry.name.substr(6));
            }
        } catch (const std::exception&) {
            // An entry the reader cannot open is passed over.
        }
    }
    if (books.empty())
        throw Error("This library ZIP has no books in it");
    std::vector<model::Project> imported;
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < books.size(); ++i) {
        try {
            imported.push_back(import_inner_archive(reader, books[i], projects, work, keep));
        } catch (const std::exception& e) {
            failures.push_back(names[i] + ": " + error_chain_text(e));
        }
    }
    if (imported.empty()) {
        std::string text = "None of the books could be restored — ";
        for (std::size_t i = 0; i < failures.size(); ++i)
            text += (i ? "; " : "") + failures[i];
        throw Error(text);
    }
    return imported;
}

model::Project import_book_zip_blocking(const fs::path& projects, const fs::path& app_data, std::string_view location)
{
    PickedFileGuard picked(read_picked_file(location, app_data / imports_folder_name, max_archive_bytes));
    return import_book_archive(projects, picked.path(), KeepIds::no);
}

std::vector<model::Project> import_zip_blocking(
    const fs::path& projects, const fs::path& app_data, std::string_view location)
{
    fs::path imports = app_data / imports_folder_name;
    PickedFileGuard picked(read_picked_file(location, imports, max_archive_bytes));
    return import_library_zip(projects, picked.path(), imports, KeepIds::no);
}

} // namespace folvyn::bookzip
