/*
 * Changes a book on disk while keeping its art files in step with the saved document. edit_book
 * loads the book, lets a callback alter it and note files in FileChanges, then saves. If the
 * callback or the save throws, the files noted as created are removed; after a successful save,
 * files noted as unneeded are removed unless the saved book still uses them. The helpers at the
 * end are for use inside such callbacks and only note files, leaving deletion to settle.
 */
#include "pageart/pageart.hpp"

#include "artwork/artwork.hpp"
#include "base/files.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

#include <algorithm>

namespace folvyn::pageart {

namespace {

// A page can hold on to a file as its current art, as a candidate or through its history, and any
// one of these keeps the file.
bool page_names_file(const model::Page& page, std::string_view name)
{
    if (page.file == name)
        return true;
    if (std::ranges::find(page.candidates, name) != page.candidates.end())
        return true;
    return std::ranges::any_of(page.history, [&](const model::PageVersion& v) { return v.file == name; });
}

// A saved page with this id whose trace is on record still needs its file.
bool trace_on_record(const model::Project& book, std::string_view page_id)
{
    // Both tests matter: a page that is still in the book but has dropped its trace does not
    // protect the trace file.
    auto traced = [&](const model::Page& p) { return p.id == page_id && p.mono_processed; };
    return std::ranges::any_of(book.pages, traced) ||
        std::ranges::any_of(book.trash, [&](const model::TrashedPage& t) { return traced(t.page); }) ||
        traced(book.pdf.blank_replacement.page);
}

} // namespace

std::filesystem::path art_file(const std::filesystem::path& book_folder, std::string_view name)
{
    return join_plain_name(book_folder / "art", name);
}

bool book_names_file(const model::Project& book, std::string_view name)
{
    if (std::ranges::any_of(book.pages, [&](const model::Page& p) { return page_names_file(p, name); }))
        return true;
    // Pages in the trash count too, so their art is still there if they are brought back.
    if (std::ranges::any_of(book.trash, [&](const model::TrashedPage& t) { return page_names_file(t.page, name); }))
        return true;
    if (page_names_file(book.pdf.blank_replacement.page, name))
        return true;
    const model::CoverSpec& cover = book.cover;
    return cover.front == name || cover.back == name ||
        std::ranges::any_of(cover.versions, [&](const model::CoverVersion& v) { return v.file == name; });
}

void FileChanges::settle(const model::Project& saved, const std::filesystem::path& book_folder) const noexcept
{
    // Names are checked against the book as saved, so art dropped by one page survives while
    // another page, the trash or the cover names it.
    for (const std::string& name : m_art) {
        // A name that is not plain could point outside "art": never delete it.
        if (!is_plain_file_name(name) || book_names_file(saved, name))
            continue;
        artwork::remove_file_quiet(book_folder / "art" / name);
    }
    for (const std::string& page_id : m_traces) {
        if (!trace_on_record(saved, page_id))
            artwork::remove_file_quiet(artwork::mono_art_path(book_folder, page_id));
    }
}

void FileChanges::roll_back() const noexcept
{
    for (const std::filesystem::path& path : m_created)
        artwork::remove_file_quiet(path);
}

model::Project edit_book(const std::filesystem::path& projects, std::string_view id, const BookChange& change)
{
    model::Project book = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    FileChanges files;
    try {
        // The callback may create files and then throw, so it has to note each one in files as it
        // goes for the roll back to find it.
        change(book, folder, files);
        store::persist_project(projects, book);
    } catch (...) {
        files.roll_back();
        throw;
    }
    // Runs only after the save. Deleting earlier would leave the book on disk naming lost files if
    // the save then failed.
    files.settle(book, folder);
    return book;
}

model::Project edit_book_locked(
    const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id, const BookChange& change)
{
    // Held from load to clean-up, so two edits sharing this mutex cannot both start from the same
    // saved book and overwrite each other's changes.
    std::lock_guard lock(edit_lock);
    return edit_book(projects, id, change);
}

void drop_trace(model::Page& page, FileChanges& files)
{
    model::forget_trace(page);
    // Only a note: settle deletes the trace later, and only if no saved page with this id still
    // has mono_processed set.
    files.trace_unneeded(page.id);
}

std::optional<model::PageMetrics> measure_or_none(
    const model::Project& book, const std::filesystem::path& book_folder, const model::Page& page)
{
    // A failed measurement gives no metrics instead of making the whole edit fail.
    try {
        model::PageMetrics metrics = artwork::measure_page_metrics(book.pdf.background, book_folder, page);
        if (!page.mono_processed)
            model::forget_trace_metrics(metrics); // a dropped trace may still be on disk until the save
        return metrics;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void prune_history(model::Page& page, FileChanges& files)
{
    while (page.history.size() > artwork::page_history_limit) {
        // The name is moved out before pop_back destroys the entry. Entries leave from the back
        // until the limit is met, so two over the limit means two names noted.
        files.art_unneeded(std::move(page.history.back().file));
        page.history.pop_back();
    }
}

} // namespace folvyn::pageart
