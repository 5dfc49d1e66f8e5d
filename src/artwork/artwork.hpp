#pragma once

// Page artwork files in a book's "art" folder, their version history and
// the page metrics measured from them. None of this takes a lock: callers
// run it inside the book's read-modify-write under the store's edit lock.
//
// Storing a new picture for a page goes: decode, unique_art_path, write the
// PNG, record_page_version (while the page still names the old file), set
// `file`, prune_page_history, remove the stale trace with remove_file_quiet,
// then store measure_page_metrics (none when measuring fails).

#include "model/project.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace folvyn::artwork {

inline constexpr std::size_t page_history_limit = 30;

// Ink boxes are measured on copies of the pictures shrunk (Lanczos3) to at
// most this many pixels on their longer side: a speck or two of stray ink
// in a large scan fades below the ink tolerance there.
inline constexpr std::uint32_t metrics_longest_side = 1500;

// The names of a folder a new file may not take although nothing may be on
// disk under them now: the pictures a book names there, and those it keeps
// for an undo. Their files may be only away (a sync client that has not
// brought them yet), and a new picture under such a name would show on the
// page that holds it, or be overwritten when the file comes back.
using TakenNames = std::unordered_set<std::string>;

// The first of "STEM.png", "STEM-2.png", "STEM-3.png", ... that is not among
// `taken` and has nothing at folder/name (an unreadable path counts as free).
// Returns the bare name; the folder is not created.
std::string unique_art_path(const std::filesystem::path& folder, std::string_view stem, const TakenNames& taken);

// Puts the page's current picture (its trimmed `file`) at the front of its
// history, stamped now with `how` and the size its metrics recorded (0 x 0
// without metrics), dropping any older entry of the same name. A page
// without a picture is left alone.
void record_page_version(model::Page& page, std::string_view how);

// Keeps the 30 newest history entries of `page` and deletes the files of
// the others from "art" unless some record of the book still names them:
// any page's file, candidates or history, a trashed page, the blank-page
// replacement or the cover. `page` may be one of project's pages or a page
// about to be stored in it. Never fails; a file that cannot go stays.
void prune_page_history(const std::filesystem::path& book_folder, const model::Project& project, model::Page& page);

// Deletes a file, ignoring every failure.
void remove_file_quiet(const std::filesystem::path& path) noexcept;

// book_folder/mono/<file-name-safe page id>.png
std::filesystem::path mono_art_path(const std::filesystem::path& book_folder, std::string_view page_id);

// Full size from the artwork's header; ink boxes of the artwork and of its
// monochrome trace (when readable) measured on copies at most
// metrics_longest_side px on their longer side against the background colour text,
// and whether the artwork carries colour; with a readable trace, the share
// it kept as the page's metrics recorded it. Fails with
// `page "NAME" has no artwork yet`, or with the decoder's error under the
// context `page "NAME"`.
model::PageMetrics measure_page_metrics(
    std::string_view background, const std::filesystem::path& book_folder, const model::Page& page);
// The part of measure_page_metrics that reads the artwork alone (no
// monochrome ink box): for a drawing the page had, or may have again.
model::PageMetrics measure_art_metrics(
    std::string_view background, const std::filesystem::path& book_folder, const model::Page& page);

} // namespace folvyn::artwork
