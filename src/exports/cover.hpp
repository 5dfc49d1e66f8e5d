#pragma once

// The cover's exports: the print PDF (one page the size of the whole cover
// showing the cover raster as one JPEG), the same raster as a PNG, and the
// ebook cover, the front alone as a JPEG within the store's ebook limits.
// Each file is written whole through a temporary sibling and a rename, so a
// failed export leaves an earlier file intact.

#include "exports/result.hpp"
#include "imgops/image.hpp"
#include "model/refusal.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::exports {

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct EbookCoverResult {
    std::string path;
    std::uint64_t bytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::string> warnings;
    std::vector<model::Check> checks; // those of `warnings` with a code, beside them
    bool operator==(const EbookCoverResult&) const = default;
};

inline constexpr std::uint32_t ebook_long_side = 2560;
inline constexpr std::uint32_t ebook_short_side = 1600;
inline constexpr std::uint32_t ebook_max_side = 10'000;
inline constexpr std::uint64_t ebook_max_bytes = 50'000'000; // the JPEG must be smaller

inline constexpr std::string_view ebook_font_message = model::refusal_form(model::Refusal::ebook_cover_font);
inline constexpr std::string_view ebook_side_message = model::refusal_form(model::Refusal::ebook_cover_side);
inline constexpr std::string_view ebook_bytes_message = model::refusal_form(model::Refusal::ebook_cover_bytes);

// One page W x H points (inches x 72) showing the picture as a DCT image:
// objects page 3, image 4, content 5, page tree 2, catalog 1.
ExportResult write_cover_pdf(std::uint8_t jpeg_quality, const imgops::RgbImage& picture, double width_in,
    double height_in, const std::filesystem::path& file);

// Draw the cover, write the PDF to the "out" folder (or the plain outPath),
// copy it to a chosen location, then record it under the edit lock with the
// cover fingerprint (";lettering-fallback" added when a font was replaced).
ExportResult export_cover_blocking(const std::filesystem::path& projects, const std::shared_ptr<std::mutex>& edit_lock,
    std::string_view id, const std::optional<std::string>& out_path);

// The cover raster as "<slug>-cover.png" in the "out" folder, then copied to
// outPath; answers outPath as given for a plain path, else the "out" file.
std::string export_cover_png_blocking(
    const std::filesystem::path& projects, std::string_view id, const std::optional<std::string>& out_path);

// The front alone, enlarged to the ebook's minimum sides when smaller.
EbookCoverResult export_ebook_cover_blocking(
    const std::filesystem::path& projects, std::string_view id, const std::optional<std::string>& out_path);

// The ebook cover's size for a rendered picture: enlarged (never shrunk) so
// the long side is at least 2560 and the short side at least 1600; throws
// ebook_side_message past 10,000 pixels a side.
PixelSize ebook_cover_size(std::uint32_t width, std::uint32_t height);
// Throws ebook_bytes_message for a JPEG of 50,000,000 bytes or more.
void check_ebook_cover_bytes(std::uint64_t bytes);
// The book's cover quality held within 80 and 100.
std::uint8_t ebook_cover_quality(std::uint8_t cover_jpeg_quality);

} // namespace folvyn::exports

namespace folvyn {

template <>
struct RecordInfo<exports::EbookCoverResult> {
    using R = exports::EbookCoverResult;
    static constexpr std::string_view name = "EbookCoverResult";
    static constexpr auto fields = std::tuple{
        field("path", &R::path),
        field("bytes", &R::bytes),
        field("width", &R::width),
        field("height", &R::height),
        field("warnings", &R::warnings),
        field("checks", &R::checks),
    };
};

} // namespace folvyn
