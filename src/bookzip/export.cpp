/*
 * Writes one book as a backup ZIP and lists the books of a projects folder. write_book_zip loads
 * the book, checks its file names, its pictures and the target, and only then creates the writer;
 * the manifest goes in first, then the document, then the asset folders. What is taken from those
 * folders is decided by KeptFiles, which is built from the same loaded project, so a stray file in
 * the art folder stays out. Problems are thrown as errors and end the export, while the book
 * listing skips a book that fails to load.
 */
#include "bookzip/export.hpp"

#include "artwork/artwork.hpp"
#include "base/path_type.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/zip.hpp"
#include "model/refusal.hpp"
#include "model/writers.hpp"
#include "platform/book_paths.hpp"
#include "platform/slug.hpp"
#include "store/art_names.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"
#include "store/page_pictures.hpp"

#include <algorithm>
#include <unordered_set>

namespace folvyn::bookzip {

namespace fs = std::filesystem;

namespace {

// The id and every file name of one page record.
void check_page_names(const model::Page& page, std::unordered_set<std::string>& seen)
{
    // The set is shared by all page records of the project, so a trashed page with the id of an
    // active one is refused too.
    if (page.id.empty() || !seen.insert(page.id).second)
        throw Error("Duplicate or empty page id");
    // The id has to be a valid file name as well, because KeptFiles derives the path of a page's
    // mono picture from it.
    check_asset_file_name(page.id);
    check_asset_file_name(page.file);
    for (const std::string& candidate : page.candidates)
        check_asset_file_name(candidate);
    for (const model::PageVersion& version : page.history)
        check_asset_file_name(version.file);
}

// Whether a picture the page names (its drawing, a candidate, an earlier
// drawing) is not in the book's folder.
bool page_file_away(const model::Page& page, const fs::path& book_folder)
{
    // Pages of other kinds are not searched for pictures, so they never count as missing one.
    if (page.kind != model::PageKind::artwork)
        return false;
    // An empty name means that no picture is set, and is not reported as missing.
    auto away = [&](const std::string& name) { return !name.empty() && !store::folder_holds(book_folder / "art", name); };
    return away(page.file) || std::ranges::any_of(page.candidates, away) ||
        std::ranges::any_of(page.history, [&](const model::PageVersion& version) { return away(version.file); });
}

// A cover picture that is not in the book's folder is refused by its side.
// A history entry of an older book without a side was a front picture.
void check_cover_file(const std::string& name, model::CoverSide side, const fs::path& book_folder)
{
    // Unlike a page's picture, a cover entry that is present but has an empty name is refused.
    if (name.empty() || !regular_file_exists(book_folder / "cover" / name))
        throw Error(model::refusal_text(model::Refusal::archive_cover_missing, {{"side", std::string(to_text(side))}}));
}

// Each page record of the document: active, blank replacement, trashed.
template <class Visit>
void for_each_page_record(const model::Project& project, Visit&& visit)
{
    for (const model::Page& page : project.pages)
        visit(page);
    // Visited whatever the pages hold, so this record too needs an id that is not empty and that
    // no other page uses.
    visit(project.pdf.blank_replacement.page);
    for (const model::TrashedPage& trashed : project.trash)
        visit(trashed.page);
}

// Whether `inner` lies at or below `outer`, component by component.
bool lies_within(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue;
        // Comparing whole components keeps "/b/book2" from counting as inside "/b/book", which a
        // plain text prefix would allow.
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

// Refuses a target inside the book's folder unless it lies in or below "out": "art/x.zip" in the
// book is refused and "out/x.zip" is accepted. This keeps the ZIP from being written among the
// files it is collecting.
void check_target_folder(const fs::path& target, const fs::path& book_folder)
{
    // The parent is created first because fs::canonical below fails for a path that does not
    // exist.
    fs::path parent = target.parent_path();
    if (!parent.empty())
        store::create_folder(parent);
    if (parent.empty() || target.filename().empty() || target == target.root_path())
        throw Error("Choose a ZIP file location");
    std::error_code error;
    // Both paths are resolved before they are compared, so a link or a ".." in the target cannot
    // hide that it leads into the book.
    fs::path real_parent = fs::canonical(parent, error);
    if (error)
        throw_with_cause("cannot resolve " + parent.string(), system_error_text(error));
    fs::path real_book = fs::canonical(book_folder, error);
    if (error)
        throw_with_cause("cannot resolve " + book_folder.string(), system_error_text(error));
    if (lies_within(real_parent, real_book) && !lies_within(real_parent, real_book / "out"))
        throw Error("Save the ZIP outside book assets or in its out folder");
}

// The name is worked out from the two paths alone, without touching the disk. It uses "/" on every
// platform, the form in which KeptFiles stores its names; a different separator would make the
// lookups in keeps() miss.
std::string entry_name_of(const fs::path& file, const fs::path& book_folder)
{
    std::string name = file.lexically_relative(book_folder).generic_string();
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    return name;
}

} // namespace

void check_asset_names(const model::Project& project)
{
    // One set for the whole walk; a new one for each page would let duplicate ids through.
    std::unordered_set<std::string> seen;
    for_each_page_record(project, [&](const model::Page& page) { check_page_names(page, seen); });
    if (project.cover.front)
        check_asset_file_name(*project.cover.front);
    if (project.cover.back)
        check_asset_file_name(*project.cover.back);
    for (const model::CoverVersion& version : project.cover.versions)
        check_asset_file_name(version.file);
}

void check_book_assets(const model::Project& project, const fs::path& book_folder)
{
    // Names are checked before any of them is joined to the book's folder and looked up on disk.
    check_asset_names(project);
    // The pages with a picture that is away are refused by their names, every
    // one of them: the file's name means nothing to the user, and no path is
    // shown.
    std::vector<std::string> away;
    for_each_page_record(project, [&](const model::Page& page) {
        if (page_file_away(page, book_folder))
            away.push_back(page.name);
    });
    if (away.size() == 1)
        throw Error(model::refusal_text(model::Refusal::archive_picture_missing, {{"page", away.front()}}));
    if (!away.empty()) {
        std::string names;
        // The separator is added only once a name is there, so three pages read "Cat, Dog, Owl",
        // with a count of 3.
        for (const std::string& name : away)
            names += (names.empty() ? "" : ", ") + name;
        throw Error(model::refusal_text(model::Refusal::archive_pictures_missing,
            {{"count", std::to_string(away.size())}, {"pages", names}}));
    }
    if (project.cover.front)
        check_cover_file(*project.cover.front, model::CoverSide::front, book_folder);
    if (project.cover.back)
        check_cover_file(*project.cover.back, model::CoverSide::back, book_folder);
    for (const model::CoverVersion& version : project.cover.versions)
        check_cover_file(version.file, version.slot.value_or(model::CoverSide::front), book_folder);
}

// Gathers the entry names the project refers to, relative to the book's folder and beginning with
// "art/" or "cover/". Nothing is looked up on disk here: a name without a file simply never comes
// up when the folders are walked.
KeptFiles::KeptFiles(const model::Project& project)
{
    for (const std::string& name : store::art_names_of(project))
        m_named.insert("art/" + name);
    // The project does not have to name the mono picture of a page; its path follows from the page
    // id. The empty folder argument makes it relative, like the other entries.
    for_each_page_record(project,
        [&](const model::Page& page) { m_named.insert(artwork::mono_art_path("", page.id).generic_string()); });
    const model::CoverSpec& cover = project.cover;
    for (const std::optional<std::string>& side : {cover.front, cover.back}) {
        if (side && !side->empty())
            m_named.insert("cover/" + *side);
    }
    for (const model::CoverVersion& version : cover.versions)
        m_named.insert("cover/" + version.file);
}

// A file is kept when the project names it, whatever its size. Otherwise only fonts and references
// qualify, and they must not be empty: "fonts/a/b.ttf" has two slashes and passes,
// "fonts/a/b/c.ttf" has three and does not, and "references/x.png" passes but "references/a/x.png"
// does not.
bool KeptFiles::keeps(std::string_view path, std::uint64_t size) const
{
    if (m_named.contains(std::string(path)))
        return true;
    const auto unnamed_in = [&](std::string_view folder, std::size_t depth) {
        // The character after the folder's name must be a slash, so "fonts2/x.ttf" is not taken
        // for a file in "fonts". The length is compared first, which keeps that index inside the
        // path.
        if (size == 0 || !path.starts_with(folder) || path.size() <= folder.size() || path[folder.size()] != '/')
            return false;
        const auto slashes = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
        return slashes <= depth && !has_control_characters(path);
    };
    // The endings are compared exactly, so a font file ending in ".TTF" is not kept by this rule.
    const bool font_file = path.ends_with(".ttf") || path.ends_with(".otf");
    return (font_file && unnamed_in("fonts", 2)) || unnamed_in("references", 1);
}

// Walks one folder and everything below it. The book's folder is passed down unchanged through the
// recursion, because entry names are relative to it and not to the folder being listed.
void add_asset_folders_to_zip(
    ZipWriter& writer, const fs::path& book_folder, const fs::path& folder, const KeptFiles& kept)
{
    std::error_code error;
    fs::file_status status = fs::status(folder, error);
    if (error || !fs::exists(status))
        return;
    if (is_linked(folder))
        throw Error("Linked asset folders cannot be exported");
    fs::directory_iterator it(folder, error);
    if (error)
        throw_with_cause("cannot list " + folder.string(), system_error_text(error));
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            throw_with_cause("cannot list " + folder.string(), system_error_text(error));
        const fs::path& path = it->path();
        // Tested before is_directory, which follows links; the other way round, a linked folder
        // would be entered and its contents exported.
        if (it->is_symlink(error))
            throw Error("Linked assets cannot be exported");
        if (it->is_directory(error)) {
            add_asset_folders_to_zip(writer, book_folder, path, kept);
            continue;
        }
        std::string name = entry_name_of(path, book_folder);
        const std::uint64_t size = it->file_size(error);
        if (error)
            throw_with_cause("cannot read " + path.string(), system_error_text(error));
        // Files that are not kept are passed over without an error. The entry name goes through
        // safe_archive_path before it is written.
        if (kept.keeps(name, size))
            writer.add_file(safe_archive_path(name), path, Storage::stored);
    }
    // When increment fails, it sets the iterator to the end and the loop stops before its own
    // check runs. Without this test, a folder read only in part would pass as complete.
    if (error)
        throw_with_cause("cannot list " + folder.string(), system_error_text(error));
}

void write_book_zip(const fs::path& projects, std::string_view id, const fs::path& target)
{
    model::Project project = store::load_book(projects, id);
    fs::path book_folder = platform::project_dir(projects, id);
    check_book_assets(project, book_folder);
    // Both checks come before the writer is created, so a book with missing pictures or a refused
    // target ends here with no ZIP begun.
    check_target_folder(target, book_folder);
    ZipWriter writer(target);
    writer.add_bytes(manifest_file_name, std::string(backup_manifest_text), Storage::deflate);
    std::string document;
    // The document is written anew from the loaded project rather than copied from disk, so it
    // matches the state that the checks and KeptFiles work from.
    model::write_project_pretty(document, project);
    writer.add_bytes("project.json", std::move(document), Storage::deflate);
    const KeptFiles kept(project);
    for (std::string_view folder : asset_folder_names)
        add_asset_folders_to_zip(writer, book_folder, book_folder / folder, kept);
    // Comes after the last entry; an error thrown earlier skips it.
    writer.finish();
}

std::string export_book_zip_blocking(const fs::path& projects, std::string_view id, std::string_view location)
{
    // A URL cannot be opened as a file path, so the ZIP is first written to the book's "out"
    // folder, which check_target_folder accepts, and then copied to the chosen location.
    fs::path target = is_url_location(location) ? platform::project_dir(projects, id) / "out" / "book-backup.zip"
                                                : fs::path(std::string(location));
    write_book_zip(projects, id, target);
    copy_to_chosen_location(target, location);
    return location_display_text(location);
}

// The id keeps the names of two books with the same title apart.
std::string backup_zip_name(const model::Project& project)
{
    return platform::slugify(project.name) + "__" + project.id + ".zip";
}

std::vector<store::ProjectSummary> list_catalog_books(const fs::path& projects)
{
    std::error_code error;
    // A projects folder that does not exist gives an empty list, and the catalog is not opened for
    // it.
    if (!fs::exists(projects, error))
        return {};
    store::open_catalog(projects);
    std::vector<store::ProjectSummary> books;
    for (const std::string& name : store::book_folder_names(projects)) {
        // The try block sits inside the loop, so one failing book does not hide the others.
        try {
            books.push_back(store::summarize_book(projects, store::load_book(projects, name)));
        } catch (const std::exception&) {
            // A book that cannot be loaded is not listed.
        }
    }
    store::sort_book_summaries(books);
    return books;
}

} // namespace folvyn::bookzip
