#pragma once

// A book's page list, its trash, page versions and candidates, and pages
// imported from picked files. The list operations change a document in
// memory and report the files they make unneeded through FileChanges, which
// the caller settles after its save (pageart::edit_book does both).

#include "kdp/preflight.hpp"
#include "model/project.hpp"
#include "pageart/pageart.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::pages {

inline constexpr std::size_t trash_limit = 50;

// A new page record of the kind, with a fresh id and the defaults of a new page.
model::Page new_page_record(model::PageKind kind, std::string name);

// Appends an artwork page named `name` when it holds anything but white
// space, else "Page N" (N = the page count after the append).
void append_new_page(model::Project& book, const std::optional<std::string>& name);

// Inserts a page of the kind before the page with that id (at the end
// without one) and shifts the numbered page range so it stays on the same
// pages. The page is named `name` when it holds anything but white space,
// else "Page N", "Blank page" or "Copyright" by its kind. Throws "The
// insertion page no longer exists".
void insert_page(model::Project& book, model::PageKind kind, const std::optional<std::string>& before_page_id,
    const std::string& copyright_text, const std::optional<std::string>& name);

// The pages in the given order; unknown, repeated ids are skipped and pages
// left out keep their order at the end.
void reorder_pages(model::Project& book, const std::vector<std::string>& order);

// A copy of the page right after it (after its back page when it has one),
// sharing its picture files. Throws "page not found".
void duplicate_page(model::Project& book, std::string_view page_id);

// Turns the automatic blank after the page into a "Back of" page; answers
// its id (an existing back page's id when there is one).
std::string replace_automatic_blank(model::Project& book, std::string_view page_id);

// Moves the page, after its back pages, to the trash, and keeps the trash at
// its 50 newest entries. An id that names no page moves nothing. The entries
// pruned go, but none of their files: a window's or a turn's Undo that still
// holds the page brings it back with its picture, whatever was removed since.
void remove_page_to_trash(model::Project& book, std::string_view page_id);

// True when the page's file, one of its history entries or one of its
// candidates is the name.
bool art_file_in_use_by_page(const model::Page& page, std::string_view name);
// art_file_in_use_by_page for any page, the blank-page replacement page or a trashed page.
bool art_file_in_use(const model::Project& book, std::string_view name);

// Brings a trashed page back at its former position (its front page first
// when that is trashed too, then its back page). False when the trash has
// no page with the id, or the page list already has one.
bool restore_trashed_page(model::Project& book, std::string_view page_id);

// Drops every page's trace and sets the art mode to line art.
void clear_monochrome(model::Project& book, pageart::FileChanges& files);

// An earlier drawing from the page's history becomes its art again.
model::Project restore_page_version(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    std::string_view page_id, std::string_view file);

// One of the page's candidates becomes its art.
model::Project choose_page_candidate(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    std::string_view page_id, std::string_view file);

// Each picked image file becomes a new artwork page at the end of the book;
// unusable locations become warnings. Holds the lock around the whole
// change; a copy made before a failed save is removed.
struct AddedPages {
    model::Project book;
    std::vector<std::string> warnings;
    std::set<std::string> added; // the new pages' ids
};
AddedPages add_pages(const std::filesystem::path& projects, const std::filesystem::path& imports, std::mutex& edit_lock,
    std::string_view id, const std::vector<std::string>& locations);

// One drawing of a page as the version list shows it: the current one
// first, then its history.
struct PageVersionRow {
    std::string file;
    std::string at; // when it was made; empty when not known
    std::string how;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t dpi = 0; // print resolution in the page's drawing area
    std::optional<std::string> resolution; // the verdict for printing, none when fine or unknown
    std::optional<std::string> path; // when the file is in the book folder
    bool current = false;
    bool operator==(const PageVersionRow&) const = default;
};

// The lightbox's note for a print resolution: "low resolution for KDP"
// below 200 ppi, "upscaled to 300 DPI on export" below 300, none otherwise.
std::optional<std::string> resolution_verdict(kdp::ResolutionGrade grade);

// The page's current drawing (when it has one) and its history, in stored
// order, each with its print resolution. Throws "page not found".
std::vector<PageVersionRow> list_page_versions(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id);

// True when the page's art is still where it says: a blank file name, an id
// among current_ids, or a file in the art folder.
bool page_art_present(const std::set<std::string, std::less<>>& current_ids, const std::filesystem::path& art_folder,
    const model::Page& page);

// An earlier document of the book put back over the current one. The stored
// document's settings, texts and page list come back; the current book's
// id, creation time and export records stay; pages whose art is not in the
// art folder are left out of the list and kept in the trash (the current
// book's entry for one it keeps there, else the stored document's record),
// a trash entry keeps the picture name the current book holds for its page
// while the file is only away, pages the stored document lacks go to the
// trash (which evicts no entry: the next removal prunes it to its 50), and
// drawings of the current book stay reachable in the pages' and the cover's
// histories, whether their files are in the book's folders or only away.
// keep_stored_art: a page's stored drawing wins where its file
// still exists (a restore of a saved document); otherwise every page keeps
// its current drawing (an undo). Files the result no longer needs are
// reported through files, to be deleted after the save.
model::Project restore_undo_snapshot(model::Project stored, const model::Project& current,
    const std::filesystem::path& book_folder, bool keep_stored_art, pageart::FileChanges& files);

} // namespace folvyn::pages
