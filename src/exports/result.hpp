#pragma once

// What every PDF export ends with: its result record, where it writes (the
// book's "out" folder, a plain path, or the "out" file copied on to a chosen
// location) and the record of the last interior or cover export in the book.

#include "json/record.hpp"
#include "kdp/preflight.hpp"
#include "model/check.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::exports {

// `warnings` are the export's sentences, in the order they arose, each once;
// those the interface words in its own language come again beside them, in
// `checks` with a code and figures or, for the book's pictures and cover
// lettering, in `preflight` as the print report gives them.
struct ExportResult {
    std::string path;
    std::uint32_t page_count = 0;
    std::uint64_t bytes = 0;
    double width_in = 0;
    double height_in = 0;
    std::vector<std::string> warnings;
    std::vector<model::Check> checks;
    std::vector<kdp::PreflightWarning> preflight;

    bool operator==(const ExportResult&) const = default;
};

// Progress of an export: done of total pages, with the page's name (or "done").
using ProgressSink = std::function<void(std::uint32_t done, std::uint32_t total, std::string_view label)>;

// The compact JSON text: "path", "pageCount", "bytes", "widthIn", "heightIn",
// "warnings", "checks", "preflight" in this order; a size that is not finite
// as null.
std::string serialize_export_result(const ExportResult& result);

struct OutputTarget {
    std::filesystem::path file;
    std::optional<std::string> chosen_location; // a location URL to copy the file to
};

// kind is "interior", "cover" or "ebook". Creates nothing.
OutputTarget resolve_output_target(const std::optional<std::string>& out_path, const std::filesystem::path& out_folder,
    std::string_view book_name, std::string_view kind);

// Refuses a trim that no page can be printed at: sides that are not positive
// finite inches, or larger than a page raster may be at print resolution.
void check_print_trim(double width_in, double height_in);

// Loads the book, sets "lastInterior" (or "lastCover") from the result and
// the stamp text's fingerprint, and saves it. The caller holds the edit lock.
void record_export(const std::filesystem::path& projects, std::string_view id, bool interior,
    const ExportResult& result, const std::string& fingerprint);

} // namespace folvyn::exports

namespace folvyn {

template <>
struct RecordInfo<exports::ExportResult> {
    static constexpr std::string_view name = "ExportResult";
    static constexpr auto fields = std::tuple{
        field("path", &exports::ExportResult::path),
        field("pageCount", &exports::ExportResult::page_count),
        field("bytes", &exports::ExportResult::bytes),
        field("widthIn", &exports::ExportResult::width_in).nullable_float(),
        field("heightIn", &exports::ExportResult::height_in).nullable_float(),
        field("warnings", &exports::ExportResult::warnings),
        field("checks", &exports::ExportResult::checks),
        field("preflight", &exports::ExportResult::preflight),
    };
};

} // namespace folvyn
