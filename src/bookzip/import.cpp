#include "bookzip/import.hpp"

#include "artwork/artwork.hpp"
#include "authors/authors.hpp"
#include "base/path_type.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "json/record_text_reader.hpp"
#include "bookzip/export.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/picked.hpp"
#include "bookzip/work_folders.hpp"
#include "bookzip/zip.hpp"
#include "imgops/decode.hpp"
#include "model/project_text_reader.hpp"
#include "model/refusal.hpp"
#include "page_numbers/geometry.hpp"
#include "bookplan/convert.hpp"
#include "bookplan/reply.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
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

// An archive's directory after the checks every reader makes; nothing is
// unpacked yet.
struct Directory {
    std::vector<ZipEntryInfo> entries; // by archive index
    std::unordered_map<std::string, std::uint64_t> files; // file entry name to index
};

Directory read_directory(const ZipReader& reader)
{
    std::uint64_t count = reader.entry_count();
    if (count > max_archive_entries)
        throw Error("Archive has too many files");
    Directory directory;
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
        if (!entry.name.ends_with('/'))
            directory.files.emplace(entry.name, index);
        directory.entries.push_back(std::move(entry));
    }
    return directory;
}

const std::uint64_t* find_file(const Directory& directory, const std::string& name)
{
    auto found = directory.files.find(name);
    return found == directory.files.end() ? nullptr : &found->second;
}

// A JSON text of the archive, read into memory under the JSON size limit.
std::string read_text_entry(
    const ZipReader& reader, const Directory& directory, std::uint64_t index, std::string_view too_large)
{
    const ZipEntryInfo& entry = directory.entries[index];
    if (entry.size > max_json_bytes)
        throw Error(std::string(too_large));
    ZipReader::Stream stream = reader.open(index);
    // One byte more than declared is enough to tell a lying size.
    std::string text = read_entry_bytes(stream, entry.size + 1);
    if (text.size() != entry.size)
        throw Error("Archive entry size mismatch");
    if (!is_valid_utf8(text))
        throw_with_cause("cannot read " + entry.name, "stream did not contain valid UTF-8");
    return text;
}

Manifest read_book_manifest(const ZipReader& reader, const Directory& directory)
{
    const std::uint64_t* index = find_file(directory, std::string(manifest_file_name));
    if (!index)
        throw_with_cause("ZIP must contain book.json at its root",
            system_error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
    Manifest manifest = read_manifest(read_text_entry(reader, directory, *index, "Manifest too large"));
    if (manifest.format != archive_format || manifest.version != archive_version)
        throw Error("Unsupported book archive format/version");
    if (manifest.project.has_value() == manifest.plan.has_value())
        throw Error("Specify exactly one of project or plan in book.json");
    return manifest;
}

std::string read_book_source(const ZipReader& reader, const Directory& directory, const std::string& source)
{
    const std::uint64_t* index = find_file(directory, safe_archive_path(source));
    if (!index)
        throw_with_cause(
            "cannot read " + source, system_error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
    return read_text_entry(reader, directory, *index, "Book JSON too large");
}

// The book document of an archive. Text that is no book document is refused
// as a book file that cannot be read, the reader's reason after it, so that
// the window can say so in its own words.
model::Project read_book_document(const std::string& text, const std::string& source)
{
    try {
        return model::project_from_json_text(text);
    } catch (const std::exception& e) {
        throw Error(model::refusal_text(
            model::Refusal::book_file_unreadable, {{"file", to_valid_utf8(source)}, {"reason", error_chain_text(e)}}));
    }
}

// One entry to unpack and where it goes in the work folder.
struct Unpack {
    std::uint64_t index = 0;
    std::string target;
};

// Pictures a manifest names are unpacked here and copied into the book's
// folders under new names; the folder itself never becomes part of the book.
constexpr std::string_view incoming_folder = ".incoming";

void want_incoming(std::vector<Unpack>& wanted, const Directory& directory, const std::string& path)
{
    if (const std::uint64_t* index = find_file(directory, safe_archive_path(path)))
        wanted.push_back({*index, std::string(incoming_folder) + "/" + path});
}

// The files a book document keeps from its archive (KeptFiles); everything
// else the archive holds stays out of the book.
std::vector<Unpack> files_of_document(const Directory& directory, const model::Project& project)
{
    const KeptFiles kept(project);
    std::vector<Unpack> wanted;
    for (std::uint64_t index = 0; index < directory.entries.size(); ++index) {
        const ZipEntryInfo& entry = directory.entries[index];
        if (!entry.name.ends_with('/') && kept.keeps(entry.name, entry.size))
            wanted.push_back({index, entry.name});
    }
    return wanted;
}

void check_compression_ratio(const ZipEntryInfo& entry)
{
    const std::uint64_t packed = std::max<std::uint64_t>(entry.packed_size, 1);
    if (entry.size > ratio_free_bytes && entry.size / packed > max_compression_ratio)
        throw Error("Archive is too compressed: " + entry.name + " would unpack to over " +
            std::to_string(max_compression_ratio) + " times its packed size");
}

// What the books of one import may still unpack to: the archive's size
// times max_library_growth, for a book archive as for a library of them.
struct LibraryAllowance {
    std::uint64_t bytes_left = 0;
    std::string_view what = "The library's books";
};

LibraryAllowance allowance_for(const fs::path& archive, std::string_view what)
{
    std::error_code error;
    const std::uint64_t size = fs::file_size(archive, error);
    return {error ? 0 : size * max_library_growth, what};
}

// Refuses what would fill the disk before a byte is written: a file that
// unpacks to far more than it packs, more than the library's allowance, or
// more than the disk holds.
void check_unpacked_size(const Directory& directory, const std::vector<Unpack>& wanted, const fs::path& projects,
    LibraryAllowance* allowance)
{
    std::set<std::uint64_t> counted;
    std::uint64_t total = 0;
    for (const Unpack& file : wanted) {
        const ZipEntryInfo& entry = directory.entries[file.index];
        if (!counted.insert(file.index).second)
            continue;
        check_compression_ratio(entry);
        total += entry.size;
    }
    if (allowance) {
        if (total > allowance->bytes_left)
            throw Error(std::string(allowance->what) + " would unpack to over " + std::to_string(max_library_growth) +
                " times the archive's size");
        allowance->bytes_left -= total;
    }
    check_free_space(projects, total);
}

void unpack_entries(
    const ZipReader& reader, const Directory& directory, const std::vector<Unpack>& wanted, const fs::path& work)
{
    for (const Unpack& file : wanted) {
        const ZipEntryInfo& entry = directory.entries[file.index];
        fs::path target = work / file.target;
        store::create_folder(target.parent_path());
        ZipReader::Stream stream = reader.open(file.index);
        // One byte more than declared is enough to tell a lying size.
        std::uint64_t copied = copy_entry_to_file(stream, target, entry.size + 1);
        if (copied != entry.size)
            throw Error("Archive entry size mismatch");
    }
}

// The references are only ever shown as pictures: a file among them whose
// header does not read as one (a page, a script under a picture's name)
// stays out of the book.
void drop_unreadable_references(const fs::path& work)
{
    std::error_code error;
    std::vector<fs::path> unreadable;
    for (fs::directory_iterator it(work / "references", error), end; !error && it != end; it.increment(error)) {
        try {
            imgops::read_image_dimensions(it->path());
        } catch (const std::exception&) {
            unreadable.push_back(it->path());
        }
    }
    for (const fs::path& file : unreadable)
        remove_file_quiet(file);
}

// The unpacked picture a manifest names, once its header reads.
fs::path readable_picture(const fs::path& work, const std::string& path)
{
    fs::path picture = work / incoming_folder / safe_archive_path(path);
    try {
        imgops::read_image_dimensions(picture);
    } catch (...) {
        rethrow_with_context("cannot read " + picture.string() + " (unsupported or corrupt image)");
    }
    return picture;
}

// "page-0007" for page 7; "page-12345" for page 12345.
std::string page_picture_name(std::uint64_t position)
{
    std::string digits = std::to_string(position);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return "page-" + digits;
}

// The book a plan archive describes, before its pictures: the manifest's
// page pictures are checked against the plan's pages here.
model::Project project_from_plan_archive(const Manifest& manifest, std::string_view text, store::AuthorChoice& author)
{
    bookplan::BookPlan plan = bookplan::parse_plan_reply(text);
    if (plan.author)
        author = *plan.author;
    else
        author = store::LegacyAuthor{manifest.author};
    model::Project project = bookplan::project_from_plan(bookplan::IdeaSpec{}, std::move(plan), std::nullopt);
    std::set<std::uint64_t> positions;
    std::set<std::string> files;
    for (const PageImage& image : manifest.pages) {
        if (image.page == 0 || image.page > project.pages.size() || !positions.insert(image.page).second)
            throw Error("Duplicate or out-of-range image page " + std::to_string(image.page));
        if (!files.insert(image.file).second)
            throw Error("Each page must have its own image file");
        safe_archive_path(image.file);
    }
    if (manifest.complete && positions.size() != project.pages.size())
        throw Error("Archive says complete but some pages have no image");
    return project;
}

// The pictures a manifest names: a plan's pages and cover, and the concept
// board of either kind of archive.
std::vector<Unpack> pictures_of_manifest(const Directory& directory, const Manifest& manifest)
{
    std::vector<Unpack> wanted;
    if (manifest.plan) {
        for (const PageImage& image : manifest.pages)
            want_incoming(wanted, directory, image.file);
        for (const std::optional<std::string>& side : {manifest.front, manifest.back}) {
            if (side)
                want_incoming(wanted, directory, *side);
        }
    }
    if (manifest.concept_board)
        want_incoming(wanted, directory, *manifest.concept_board);
    return wanted;
}

// Copies the unpacked manifest pictures into the book's folders under new
// names and names them in the document. The work folder is a new book's,
// with no picture away and no record, so only what it holds takes a name.
void place_manifest_pictures(const fs::path& work, const Manifest& manifest, model::Project& project)
{
    if (manifest.plan) {
        for (const PageImage& image : manifest.pages) {
            fs::path picture;
            try {
                picture = readable_picture(work, image.file);
            } catch (...) {
                rethrow_with_context("Invalid image for page " + std::to_string(image.page));
            }
            project.pages[image.page - 1].file =
                import_asset_file(work / "art", picture, page_picture_name(image.page), {});
        }
        if (manifest.front)
            project.cover.front = import_asset_file(work / "cover", readable_picture(work, *manifest.front), {}, {});
        if (manifest.back)
            project.cover.back = import_asset_file(work / "cover", readable_picture(work, *manifest.back), {}, {});
    }
    if (manifest.concept_board)
        import_asset_file(work / "references", readable_picture(work, *manifest.concept_board), "concept-board", {});
    remove_temp_folder(work / incoming_folder);
}

// The document checks every save of a book makes, and the trim every
// printed page needs, before anything is unpacked: a book that could not
// be saved or printed again is never made.
void check_imported_document(const model::Project& project)
{
    store::check_book_document(project);
    page_numbers::check_print_trim(project.trim.width, project.trim.height);
}

// A page name or a text of the book an earlier version let in with a
// direction control, or a plan written in a right-to-left editor carries,
// comes in without it, as it does when a stored book opens, so its backups,
// book ZIPs and plans still import and nothing of theirs prints one.
void keep_names(model::Project& project)
{
    model::each_page_record(project, [](model::Page& page) {
        if (has_direction_controls(page.name))
            page.name = store::kept_page_name(page.name);
    });
    model::keep_book_texts(project);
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

model::Project import_book(const fs::path& projects, const fs::path& archive, KeepIds keep, LibraryAllowance* allowance)
{
    store::open_catalog(projects);
    store::create_folder(projects);
    ZipReader reader(archive);
    const Directory directory = read_directory(reader);
    const Manifest manifest = read_book_manifest(reader, directory);
    const std::string text = read_book_source(reader, directory, manifest.project ? *manifest.project : *manifest.plan);
    model::Project project;
    store::AuthorChoice author;
    std::vector<Unpack> wanted;
    if (manifest.plan) {
        project = project_from_plan_archive(manifest, text, author);
        keep_names(project);
    } else {
        project = read_book_document(text, *manifest.project);
        keep_names(project);
        check_asset_names(project);
        author = authors::author_exists(projects, project);
        wanted = files_of_document(directory, project);
    }
    check_imported_document(project);
    std::vector<Unpack> pictures = pictures_of_manifest(directory, manifest);
    wanted.insert(wanted.end(), pictures.begin(), pictures.end());
    LibraryAllowance own = allowance_for(archive, "The book");
    check_unpacked_size(directory, wanted, projects, allowance ? allowance : &own);

    std::string fresh_id = uuid_v4();
    fs::path work_path = projects / (std::string(import_work_prefix) + fresh_id);
    std::error_code error;
    if (!fs::create_directory(work_path, error))
        throw_with_cause("cannot create " + work_path.string(),
            system_error_text(error ? error : std::make_error_code(std::errc::file_exists)));
    WorkFolder work(work_path);
    unpack_entries(reader, directory, wanted, work.path());
    drop_unreadable_references(work.path());
    place_manifest_pictures(work.path(), manifest, project);
    if (manifest.project)
        check_book_assets(project, work.path());
    settle_id(project, projects, fresh_id, keep);
    move_into_place_and_save(project, projects, work.path(), author);
    return project;
}

bool is_library_book_entry(std::string_view name)
{
    constexpr std::string_view prefix = "books/";
    return name.starts_with(prefix) && name.ends_with(".zip") &&
        name.find('/', prefix.size()) == std::string_view::npos;
}

model::Project import_inner_archive(const ZipReader& reader, std::uint64_t index, const fs::path& projects,
    const fs::path& work, KeepIds keep, LibraryAllowance& allowance)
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
    check_compression_ratio(entry);
    check_free_space(work, entry.size);
    ZipReader::Stream stream = reader.open(index);
    std::uint64_t copied = copy_entry_to_file(stream, copy, entry.size + 1);
    if (copied != entry.size)
        throw Error("Archive entry size mismatch");
    return import_book(projects, copy, keep, &allowance);
}

} // namespace

void check_free_space(const fs::path& folder, std::uint64_t needed)
{
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    if (error)
        throw_with_cause("cannot tell the free space of " + folder.string(), system_error_text(error));
    const auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + 999'999) / 1'000'000); };
    // What the import writes and what it keeps free are told apart: a small
    // book on a nearly full disk is refused for the room kept, not its size.
    if (needed > space.available || space.available - needed < free_space_reserve)
        throw Error(model::refusal_text(model::Refusal::import_no_space,
            {{"needed", megabytes(needed)}, {"kept", std::to_string(free_space_reserve / (1024 * 1024))},
                {"free", std::to_string(space.available / 1'000'000)}}));
}

model::Project import_book_archive(const fs::path& projects, const fs::path& archive, KeepIds keep)
{
    return import_book(projects, archive, keep, nullptr);
}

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
    // Each book is judged on its own as well, but only this bounds what a
    // small archive of archives can add to the disk in all.
    LibraryAllowance allowance = allowance_for(archive, "The library's books");
    std::vector<model::Project> imported;
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < books.size(); ++i) {
        try {
            imported.push_back(import_inner_archive(reader, books[i], projects, work, keep, allowance));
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
