#pragma once

// The interior PDF: one page per interior slot, each the trim size, showing
// the page as the program composes it or only the page colour. Pages are
// composed and encoded on several threads while a single writer puts their
// objects into the file in page order, so the bytes do not depend on the
// number of threads. The file is streamed through an AtomicFile, so a failed
// export leaves an earlier file intact and no temporary behind.

#include "exports/result.hpp"
#include "model/project.hpp"
#include "model/refusal.hpp"
#include "page_numbers/interior.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace folvyn::exports {

// The resolution cap the document asks for ("maxDpi"), in pixels per inch,
// is held within this range.
inline constexpr double min_dpi_cap = 72;
inline constexpr double max_dpi_cap = 1200;

inline constexpr unsigned max_automatic_threads = 8;

// Pages being composed or waiting for the writer at once, whatever the
// number of threads: each holds a page raster or its compressed image, so
// this bounds the export's memory on any machine.
inline constexpr unsigned default_pages_in_flight = 12;

struct WriteOptions {
    unsigned threads = 0; // composing threads; 0 = one per core, at most max_automatic_threads;
                          // never more than the pages in flight
    unsigned pages_in_flight = 0; // pages composed or waiting at once; 0 = default_pages_in_flight
};

// Pages whose picture file is away (a sync client that has not brought it
// yet, a file moved by hand) are refused by their names, every one of them,
// before anything is written: the book keeps the pages and prints them once
// the files are back. A page that prints its trace needs only the trace.
// None when every drawn page's picture is in the book's folder.
std::optional<model::Refused> pictures_away_refusal(
    const model::Project& project, const std::filesystem::path& book_folder);

ExportResult write_interior_pdf(const model::Project& project, const std::filesystem::path& book_folder,
    const std::filesystem::path& file, bool skip_undrawn, const ProgressSink& progress,
    const WriteOptions& options = {});

// Load, write to the "out" folder (or the plain outPath), copy to a chosen
// location, then record the export under the edit lock.
ExportResult export_interior_blocking(const std::filesystem::path& projects,
    const std::shared_ptr<std::mutex>& edit_lock, std::string_view id, const std::optional<std::string>& out_path,
    bool skip_undrawn, const ProgressSink& progress);

// The ebook edition: the pages the ebook keeps, on the whole trim, without
// automatic blanks or page numbers. Records nothing.
ExportResult export_ebook_pdf_blocking(const std::filesystem::path& projects, std::string_view id,
    const std::optional<std::string>& out_path, const ProgressSink& progress);

inline constexpr std::string_view ebook_text_warning =
    "Some lettering is part of the page images. Its appearance is preserved, but readers cannot select or "
    "resize that text. Review legibility in Kindle Create.";

} // namespace folvyn::exports
