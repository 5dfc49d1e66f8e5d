#pragma once

// Page artwork in a book folder: the one join of document-named files, the
// edit frame that deletes files only after the save that stops naming them,
// storing new pictures, tracing, previews, metrics, refresh and copy.

#include "app/task_context.hpp"
#include "model/project.hpp"
#include "mono/mono.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::shell_core {
class Clipboard;
}

namespace folvyn::pageart {

// book_folder/art/name. Every file name read from a book document reaches
// the disk through here: anything but a plain file name is refused with
// "invalid file name: NAME" before the join.
std::filesystem::path art_file(const std::filesystem::path& book_folder, std::string_view name);

// Files that a change of a book makes unneeded or new. Old files are deleted
// only after the save that stops naming them has succeeded, and only when
// the saved book still names none of them; new files are deleted when the
// change or its save fails, so a failed change leaves no file behind.
class FileChanges {
public:
    void art_unneeded(std::string name) { m_art.push_back(std::move(name)); }
    void trace_unneeded(std::string page_id) { m_traces.push_back(std::move(page_id)); }
    void created(std::filesystem::path path) { m_created.push_back(std::move(path)); }

    // After a successful save: deletes what the saved book no longer names.
    void settle(const model::Project& saved, const std::filesystem::path& book_folder) const noexcept;
    // After a failed change or save: deletes the files the change wrote.
    void roll_back() const noexcept;

private:
    std::vector<std::string> m_art;
    std::vector<std::string> m_traces;
    std::vector<std::filesystem::path> m_created;
};

using BookChange =
    std::function<void(model::Project& book, const std::filesystem::path& book_folder, FileChanges& files)>;

// Loads the book, applies the change, saves it and settles its files. The
// caller holds the store's edit lock. Nothing is saved when the change throws.
model::Project edit_book(const std::filesystem::path& projects, std::string_view id, const BookChange& change);

// edit_book under the lock.
model::Project edit_book_locked(
    const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id, const BookChange& change);

// True when any page, trashed page (file, history or candidates), the
// blank-page replacement page or the cover names the file.
bool book_names_file(const model::Project& book, std::string_view name);

// Drops the page's trace: monoProcessed false, no monoTracedWith, its
// monochrome file deleted after the save.
void drop_trace(model::Page& page, FileChanges& files);

// Measures the page (none when measuring fails). A page without a trace on
// record gets no monochrome ink box, whatever file is still on disk.
std::optional<model::PageMetrics> measure_or_none(
    const model::Project& book, const std::filesystem::path& book_folder, const model::Page& page);

// Keeps the page's 30 newest history entries; the files of the others go
// when the saved book no longer names them.
void prune_history(model::Page& page, FileChanges& files);

// One picture becomes the page's art (blank-page replacement page included);
// the replaced drawing goes to the front of its history with the note.
model::Project store_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, std::string_view note);

// A picture that arrived after its drawing was stopped: a page without art
// takes it as its art (nothing is replaced), a page with art keeps its
// drawing and gets the picture among its earlier drawings (`how`).
struct StoredAfterStop {
    model::Project book;
    bool took_as_art = false;
};
StoredAfterStop store_after_stop(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, std::string_view note, std::string_view how);

// The readable pictures become the page's art (the first) and, when there
// are two or more, its candidates.
model::Project store_page_candidates(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    const std::vector<std::vector<std::uint8_t>>& pictures, std::string_view note);

// Traces the page without the lock, then merges the result under it into
// the book as it then stands. Returns the saved book and the figures.
std::pair<model::Project, mono::MonoSummary> process_monochrome_page(
    const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id, std::string_view page_id);

inline constexpr std::uint32_t preview_min_side = 64;
inline constexpr std::uint32_t preview_max_side = 2400;
std::uint32_t clamp_preview_size(std::uint32_t size);

// "data:image/png;base64,..." of the PNG bytes.
std::string png_data_url(std::span<const std::uint8_t> png);

// The page's art file ("raw") or its printed page, as a PNG data URL whose
// longest side is at most the clamped size.
std::string page_preview(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id, std::uint32_t size, bool raw);

// What tracing the page would make, in memory: data URL and figures.
std::pair<std::string, mono::MonoSummary> mono_preview(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id, std::uint32_t size);

// One "metrics-progress" step: done of total, label.
using MetricsProgress = std::function<void(std::uint32_t done, std::uint32_t total, const std::string& label)>;

// Measurements taken from the pages of `measured_from`, by page id.
using MeasuredPages = std::map<std::string, model::PageMetrics>;

// Stores the measurements under the lock into the book as it then stands:
// a page whose art, trace or metrics changed since `measured_from` was
// loaded keeps its own, so no edit made meanwhile is lost. Saves and
// returns the book; with nothing to store, nothing is saved.
model::Project keep_page_metrics(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    const model::Project& measured_from, const MeasuredPages& measured);

// Measures the pages without metrics (every page with force), reporting
// progress, then merges the measurements under the lock into the book as it
// then stands (a page whose art changed meanwhile keeps its own metrics) and
// saves it. Nothing selected: the book as loaded, unsaved, no event.
model::Project ensure_page_metrics(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    bool force, const MetricsProgress& progress);

// Brings the page back in line with its art file as it now stands on disk.
// A trace that fails again is reported through note.
model::Project refresh_page_art(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    std::string_view page_id, const app::NoteSink& note);

// The page's art file ("original") or its printed page onto the clipboard.
void copy_page_image(const std::filesystem::path& projects, std::string_view id, std::string_view page_id,
    bool original, shell_core::Clipboard& clipboard);

} // namespace folvyn::pageart
