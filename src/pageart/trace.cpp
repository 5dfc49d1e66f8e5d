/*
 * Makes the monochrome trace of a page and records it in the book. process_monochrome_page does
 * the slow tracing on a book loaded without the lock, then takes the lock, loads the book again
 * and copies only the results across, after checking that the page still matches what was traced.
 * refresh_page_art instead does everything inside one locked edit. In both, the trace file is
 * written before the book that claims it is saved, so a trace that ends up unclaimed has to be
 * deleted.
 */
#include "pageart/pageart.hpp"

#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

#include <algorithm>

namespace folvyn::pageart {

namespace {

// Searches the page list only, so pages in the trash and the blank-page replacement page are not
// found.
model::Page* find_listed_page(model::Project& book, std::string_view page_id)
{
    auto it = std::ranges::find_if(book.pages, [&](const model::Page& p) { return p.id == page_id; });
    return it == book.pages.end() ? nullptr : &*it;
}

bool traceable(const model::Page& page)
{
    return page.kind == model::PageKind::artwork && !trim_white_space(page.file).empty() && !page.mono_skip;
}

// A trace that could not be merged is not left on disk for a page whose
// stored record does not claim one.
void drop_unclaimed_trace(
    const model::Project& fresh, const std::filesystem::path& book_folder, std::string_view page_id)
{
    FileChanges files;
    files.trace_unneeded(std::string(page_id));
    files.settle(fresh, book_folder);
}

} // namespace

std::pair<model::Project, mono::MonoSummary> process_monochrome_page(
    const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id, std::string_view page_id)
{
    model::Project traced_book = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    model::Page* traced = find_listed_page(traced_book, page_id);
    if (!traced)
        throw Error("page not found");
    if (!traceable(*traced))
        throw Error("page \"" + traced->name + "\" is not set to be traced");
    const model::MonoOptions options = mono::effective_mono_options(traced_book, *traced);
    mono::PageTrace trace = mono::make_mono_for_page(traced_book, folder, *traced);
    // These go on the private copy, which is never saved; the merge below takes the screened flag
    // and the metrics from it.
    traced->mono_processed = true;
    traced->mono_traced_with = options;
    traced->mono_colour_screened = trace.colour_screened;
    traced->metrics = trace.metrics;

    std::lock_guard lock(edit_lock);
    model::Project fresh = store::load_book(projects, id);
    model::Page* page = find_listed_page(fresh, page_id);
    if (!page) {
        drop_unclaimed_trace(fresh, folder, page_id);
        throw Error("Page was removed while tracing");
    }
    // The trace was made from the file named at load time. If the page meanwhile went from a.png
    // to b.png, merging would record a trace of the old drawing for the new one.
    if (page->file != traced->file) {
        drop_unclaimed_trace(fresh, folder, page_id);
        throw Error("Artwork changed while tracing; trace it again");
    }
    if (page->mono_skip) {
        artwork::remove_file_quiet(artwork::mono_art_path(folder, page_id));
        throw Error("Page \"" + page->name + "\" was set to keep its original artwork while tracing");
    }
    page->mono_processed = true;
    // The options the trace was really made with, even if the book's settings changed while it
    // ran.
    page->mono_traced_with = options;
    page->mono_colour_screened = traced->mono_colour_screened;
    page->metrics = traced->metrics;
    fresh.art_mode = model::ArtMode::monochrome;
    store::persist_project(projects, fresh);
    return {std::move(fresh), trace.summary};
}

model::Project refresh_page_art(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    std::string_view page_id, const app::NoteSink& note)
{
    return edit_book_locked(
        projects, edit_lock, id, [&](model::Project& book, const std::filesystem::path& folder, FileChanges& files) {
            model::Page* page = find_listed_page(book, page_id);
            if (!page)
                throw Error("page not found");
            // Read before forget_trace, so the old record still decides whether to trace again.
            const bool was_traced = page->mono_processed;
            page->status = model::PageStatus::unreviewed;
            model::forget_trace(*page);
            if (was_traced && traceable(*page)) {
                const model::MonoOptions options = mono::effective_mono_options(book, *page);
                try {
                    // Replaces the old trace in place.
                    const mono::PageTrace trace = mono::make_mono_for_page(book, folder, *page);
                    page->metrics = trace.metrics;
                    page->mono_processed = true;
                    page->mono_traced_with = options;
                    page->mono_colour_screened = trace.colour_screened;
                } catch (const std::exception& e) {
                    if (note)
                        note("Could not trace \"" + page->name + "\" again: " + error_chain_text(e));
                }
            }
            // True when the page had no trace, may no longer be traced, or failed above, where the
            // throw comes before mono_processed is set. Any old trace file goes after the save,
            // and the page is measured without one.
            if (!page->mono_processed) {
                files.trace_unneeded(page->id);
                page->metrics = measure_or_none(book, folder, *page);
            }
        });
}

} // namespace folvyn::pageart
