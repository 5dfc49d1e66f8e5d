/*
 * Makes a second, grayscale book out of an existing one while leaving the source folder untouched.
 * The source document is loaded and checked, changed in memory only, and then its asset folders
 * are copied into a work folder beside the books. The new project.json is written there last, so
 * the folder is complete before one rename puts it in place and the book is saved. Until that save
 * succeeds, a failure sends everything back through the work folder, whose removal is the single
 * clean-up path.
 */
#include "bookzip/grayscale.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookzip/export.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/work_folders.hpp"
#include "frontmatter/copyright.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/books.hpp"
#include "store/folders.hpp"

#include <mutex>

namespace folvyn::bookzip {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view copying_label = "Copying book artwork and fonts";
constexpr std::string_view finishing_label = "Finishing grayscale copy";

void report(const app::TaskContext& context, std::string_view label)
{
    // The callback is optional; without one the run is simply silent.
    if (context.progress)
        context.progress(0, 0, label);
}

// Refuses a book with no pages at all, and one where an artwork page has a file name that is empty
// or only white space. Pages of other kinds are not looked at.
void require_drawn_pages(const model::Project& project)
{
    bool drawn = !project.pages.empty();
    for (const model::Page& page : project.pages) {
        if (page.kind == model::PageKind::artwork && trim_white_space(page.file).empty())
            drawn = false;
    }
    if (!drawn)
        throw Error("Generate every design before creating a grayscale copy");
}

void make_grayscale(model::Project& copy, const std::string& new_id)
{
    copy.id = new_id;
    copy.created_at = platform::now_timestamp();
    copy.updated_at = copy.created_at;
    copy.pdf.grayscale_interior = true;
    // Only the two colour papers change; any other choice is kept as it was.
    if (copy.paper == model::Paper::standard_color || copy.paper == model::Paper::premium_color)
        copy.paper = model::Paper::white;
    copy.last_interior.reset();
    copy.last_cover.reset();
    copy.chat_project.clear();
}

void build_copy(
    const app::TaskContext& context, const fs::path& source_folder, const fs::path& work, model::Project& copy)
{
    // Whole folders are taken, including files the document no longer names, unlike an archive,
    // which filters through KeptFiles.
    for (std::string_view folder : asset_folder_names)
        copy_book_assets(source_folder / folder, work / folder, context);
    // Needs the copied assets in place, and is handed the document to change, so it comes before
    // the check and before the JSON is written.
    frontmatter::regenerate_copyright_pages(copy, work);
    check_book_assets(copy, work);
    store::create_folder(work / "out");
    write_file_atomic(work / "project.json", store::project_pretty_text(copy));
    // The last look at a stop request; after this the copy either completes or fails.
    if (context.stopped())
        throw Error("Copy cancelled");
    report(context, finishing_label);
}

} // namespace

void copy_book_assets(const fs::path& source, const fs::path& destination, const app::TaskContext& context)
{
    std::error_code error;
    if (!fs::exists(fs::status(source, error)))
        return;
    if (is_linked(source))
        throw Error("Linked assets cannot be copied");
    store::create_folder(destination);
    fs::directory_iterator it(source, error);
    if (error)
        throw_with_cause("cannot list " + source.string(), system_error_text(error));
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            throw_with_cause("cannot list " + source.string(), system_error_text(error));
        const fs::path& path = it->path();
        // Must come before the folder test, which follows links and would descend into a linked
        // folder.
        if (it->is_symlink(error))
            throw Error("Linked assets cannot be copied");
        if (it->is_directory(error)) {
            copy_book_assets(path, destination / path.filename(), context);
            continue;
        }
        // Asked before each file, so a stop takes effect between files.
        if (context.stopped())
            throw Error("Copy cancelled");
        report(context, copying_label);
        fs::copy_file(path, destination / path.filename(), fs::copy_options::overwrite_existing, error);
        if (error)
            throw_with_cause("Could not copy book asset", system_error_text(error));
    }
    // A failed increment turns the iterator into the end one, so the loop just stops; without this
    // test a partly listed folder would pass as fully copied.
    if (error)
        throw_with_cause("cannot list " + source.string(), system_error_text(error));
}

model::Project make_grayscale_copy(const app::TaskContext& context, std::string_view id)
{
    std::lock_guard lock(*context.edit_lock);
    fs::path source_folder = platform::project_dir(context.projects, id);
    std::error_code error;
    // Reads the status of the entry itself, since a plain status call would follow the link and
    // hide it.
    fs::file_status own = fs::symlink_status(source_folder, error);
    if (error)
        throw_with_cause("cannot read " + source_folder.string(), system_error_text(error));
    if (fs::is_symlink(own))
        throw Error("Linked book folders cannot be copied");
    model::Project copy = store::load_book(context.projects, id);
    require_drawn_pages(copy);
    check_book_assets(copy, source_folder);

    std::string new_id = uuid_v4();
    make_grayscale(copy, new_id);
    fs::path work = context.projects / (std::string(copy_work_prefix) + new_id);
    // Runs on every exit, before the lock is released. After a successful rename the work path no
    // longer exists, so the finished book is not touched.
    struct Cleanup {
        fs::path path;
        ~Cleanup() { remove_temp_folder(path); }
    } cleanup{work};
    remove_temp_folder(work);
    store::create_folder(work);
    build_copy(context, source_folder, work, copy);

    fs::path book_folder = platform::project_dir(context.projects, new_id);
    fs::rename(work, book_folder, error);
    if (error)
        throw_with_cause("cannot move the copy into " + book_folder.string(), system_error_text(error));
    try {
        store::persist_project(context.projects, copy);
    } catch (...) {
        // Moved back to the work path so that the clean-up removes it; the save's own error is
        // then rethrown.
        fs::rename(book_folder, work, error);
        if (error)
            throw_with_cause("cannot move " + book_folder.string() + " back", system_error_text(error));
        throw;
    }
    return copy;
}

} // namespace folvyn::bookzip
