/*
 * Handles the two ends of an export: choosing the file to write, and noting the finished file in
 * its book. The ExportResult filled in between supplies both the JSON text and the stored record.
 * The trim check is passed on to page_numbers, whose limit is tied at compile time to the largest
 * raster.
 */
#include "exports/result.hpp"

#include "json/json_text.hpp"
#include "json/record_text_writer.hpp"
#include "imgops/image.hpp"
#include "page_numbers/geometry.hpp"
#include "platform/timestamps.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "platform/slug.hpp"
#include "store/books.hpp"

#include <cmath>

namespace folvyn::exports {

std::string serialize_export_result(const ExportResult& result) { return to_json_compact(result); }

OutputTarget resolve_output_target(const std::optional<std::string>& out_path, const std::filesystem::path& out_folder,
    std::string_view book_name, std::string_view kind)
{
    OutputTarget target;
    target.file = out_folder / (platform::slugify(book_name) + "-" + std::string(kind) + ".pdf");
    // White space alone counts as no path, so the file stays in the out folder.
    if (!out_path || trim_white_space(*out_path).empty())
        return target;
    if (bookzip::is_url_location(*out_path))
        target.chosen_location = *out_path;
    else
        target.file = std::filesystem::path(*out_path);
    return target;
}

void record_export(const std::filesystem::path& projects, std::string_view id, bool interior,
    const ExportResult& result, const std::string& fingerprint)
{
    // Loading afresh under the caller's lock keeps edits saved while the pages were being written.
    model::Project project = store::load_book(projects, id);
    model::ExportRecord record;
    record.path = result.path;
    record.bytes = result.bytes;
    record.at = platform::now_timestamp();
    record.page_count = result.page_count;
    record.width_in = result.width_in;
    record.height_in = result.height_in;
    record.fingerprint = fingerprint;
    (interior ? project.last_interior : project.last_cover) = std::move(record);
    store::persist_project(projects, project);
}

// Changing the raster limit or the print resolution alone stops the build here.
static_assert(page_numbers::max_print_side_in == double(imgops::max_raster_side) / page_numbers::print_dpi);

void check_print_trim(double width_in, double height_in) { page_numbers::check_print_trim(width_in, height_in); }

} // namespace folvyn::exports
