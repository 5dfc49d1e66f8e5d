#pragma once

#include "json/json_text.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace folvyn::store {

// The work of the interface's book commands. Callers hold the store's edit
// lock around each of them.

// Loads a book for the editor. Pages whose file is blank are linked to
// "<slug of the page name>.png" when that file is in the book's "art" folder
// and no trashed page or the blank replacement page claims the name; the
// copyright pages are refreshed (skipped, with a line on standard error,
// when the trim is too large to draw). The book is saved only when a page was
// linked or the refresh changed the page list; otherwise a "project.json"
// that differs from the catalog row is rewritten (sync_project_mirror).
model::Project load_book_for_editing(const std::filesystem::path& projects, std::string_view id);

// Saves a document edited by the interface without letting it overwrite what
// the back end owns: createdAt, the export records, the cover pictures and
// versions, the blank replacement page's art, and each stored page's art
// (file, history, candidates, metrics, traced settings; a changed file also
// keeps the stored status), and each trash entry the stored book knows keeps
// the art of the stored record of its page, whether its files are in "art"
// now or only away. Pages not sent are gone (with a base, below, they go to
// the trash); a new listed page or trash entry whose artwork file is not in
// "art" enters without it, not drawn (store::settle_entering_pictures), one
// whose file is a name the archives refuse is dropped, and so are trash
// entries whose id the archives refuse; new ones keep only the history
// and candidates "art" holds; a page that skips tracing loses its trace, and
// monoProcessed tells whether a trace is on disk. A book that does not exist
// is never created; a document check_book_document, check_page_ids or
// check_listed_page_ids refuses is refused. Returns the document as stored.
// `base` is the document the edit started from. Only what the edit changed
// from `base` is applied to the stored book (merge_book_changes, the edit
// winning where both changed the same value), so the changes of another
// writer (a job, the assistant) that saved the book since stay, and a page
// the edit took out of the list is moved to the trash by this same write,
// whether or not anyone saved since. Without a base the document is taken
// whole.
model::Project save_edited_book(const std::filesystem::path& projects, model::Project sent,
    const std::optional<model::Project>& base = std::nullopt);

// Refuses, before anything is written, the JSON of the document an edit of
// the book started from (the `base` of save_edited_book and of a restore)
// unless it is a whole document of this book: "the copy this change started
// from belongs to another book", "the copy this change started from is not a
// whole book document". A member left out would be read as its default and
// taken for a change the edit made.
void check_edit_base(const Json& base, std::string_view book_id);

// Removes the book in three steps that a crash cannot tear: renames its
// folder to ".deleting-<id>" inside a BEGIN IMMEDIATE transaction, deletes
// the row and commits, then removes the renamed folder (a failure there is
// reported on standard error and finished at the next start). When the
// folder cannot be renamed the row stays and "cannot delete <folder>" is
// thrown. An id with neither folder nor row succeeds.
void delete_book(const std::filesystem::path& projects, std::string_view id);

} // namespace folvyn::store
