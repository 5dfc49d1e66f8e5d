#pragma once

// A book's page list, its trash, page versions and candidates, and pages
// imported from picked files. The list operations change a document in
// memory and report the files they make unneeded through FileChanges, which
// the caller settles after its save (pageart::edit_book does both).

#include "model/project.hpp"
#include "pageart/pageart.hpp"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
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
// pages. Throws "The insertion page no longer exists".
void insert_page(model::Project& book, model::PageKind kind, const std::optional<std::string>& before_page_id,
    const std::string& copyright_text);

// The pages in the given order; unknown, repeated ids are skipped and pages
// left out keep their order at the end.
void reorder_pages(model::Project& book, const std::vector<std::string>& order);

// A copy of the page right after it (after its back page when it has one),
// sharing its picture files. Throws "page not found".
void duplicate_page(model::Project& book, std::string_view page_id);

// Turns the automatic blank after the page into a "Back of" page; answers
// its id (an existing back page's id when there is one).
std::string replace_automatic_blank(model::Project& book, std::string_view page_id);

// Moves the page, after its back pages, to the trash and prunes the trash.
// An id that names no page moves nothing.
void remove_page_to_trash(model::Project& book, std::string_view page_id, pageart::FileChanges& files);

// Keeps the 50 newest trash entries; the files of older ones go after the
// save unless something in the book still names them.
void prune_trash(model::Project& book, pageart::FileChanges& files);

// True when the page's file, one of its history entries or one of its
// candidates is the name.
bool art_file_in_use_by_page(const model::Page& page, std::string_view name);
// art_file_in_use_by_page for any page, the blank-page replacement page or a trashed page.
bool art_file_in_use(const model::Project& book, std::string_view name);

// Brings a trashed page back at its former position (its front page first
// when that is trashed too, then its back page). False when the trash has
// no page with the id.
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
std::pair<model::Project, std::vector<std::string>> add_pages(const std::filesystem::path& projects,
    const std::filesystem::path& imports, std::mutex& edit_lock, std::string_view id,
    const std::vector<std::string>& locations);

} // namespace folvyn::pages
