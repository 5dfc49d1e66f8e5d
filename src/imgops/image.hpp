#pragma once

#include "base/error.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace folvyn::imgops {

struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    bool operator==(const Color&) const = default;
};

inline constexpr Color white{255, 255, 255};

// An 8-bit RGB raster: rows from the top, three bytes per pixel (red, green,
// blue), no padding between rows; pixels.size() == width * height * 3.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    Color at(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* p = pixels.data() + (std::size_t(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
    bool operator==(const RgbImage&) const = default;
};

// An 8-bit grey raster: rows from the top, one byte per pixel, no padding.
struct GreyImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    bool operator==(const GreyImage&) const = default;
};

// The picture as grey when every pixel's red, green and blue are equal,
// made in the picture's own memory (the picture is left empty); none, the
// picture untouched, otherwise.
std::optional<GreyImage> take_grey(RgbImage& image);

// The limits on every raster whose size comes from outside: a picture file,
// or a document (a trim size, a page count). A side over the limit, or pixel
// data over the budget, is refused before anything is allocated.
inline constexpr std::uint64_t max_raster_side = 30'000;
inline constexpr std::uint64_t max_raster_bytes = 768ull * 1024 * 1024;

// The budget for a raster the program draws from a document (a page, a
// cover): room for the largest print trims with their bleed at 300 dpi,
// while keeping a save or an opening that draws one well under a second.
inline constexpr std::uint64_t max_document_raster_bytes = 128ull * 1024 * 1024;

// A raster refused by checked_raster_bytes.
class RasterTooLarge : public Error {
public:
    using Error::Error;
};

// width x height x bytes_per_pixel, computed without overflow. Throws
// RasterTooLarge "A picture of W x H pixels is too large (at most 30000
// pixels a side and 768 MiB)" when a side is over max_side or the bytes are
// over the budget. A side of 0 gives 0.
std::size_t checked_raster_bytes(std::uint64_t width, std::uint64_t height, unsigned bytes_per_pixel,
    std::uint64_t budget = max_raster_bytes, std::uint64_t max_side = max_raster_side);

// `bytes` zero bytes for pixels. Large buffers ask the system for huge pages
// before they are first written: zeroing a fresh cover-sized raster page by
// page costs tens of thousands of page faults, and on virtual machines far
// more time than the drawing itself.
std::vector<std::uint8_t> zeroed_pixels(std::size_t bytes);

// "#rgb", "rrggbb", "##rrggbb" with white space around; anything unreadable is white.
Color parse_hex_color(std::string_view text);

// An image of the given size filled with one colour; 0 in either side gives
// an empty image. Throws RasterTooLarge past max_raster_bytes (sides are the
// caller's to check: encoders are tested with wider pictures).
RgbImage solid_rgb_image(std::uint32_t width, std::uint32_t height, Color color);

// A rectangle of pixels; it may lie partly or wholly off a raster.
struct PixelBox {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Copies src onto dst with its top-left corner at (x, y), clipped to dst and
// to the box; what falls outside either is left out.
void paste(RgbImage& dst, const RgbImage& src, std::int64_t x, std::int64_t y, const PixelBox& within);
// The same clipped to dst alone.
void paste(RgbImage& dst, const RgbImage& src, std::int64_t x, std::int64_t y);

// Average colour of the leftmost 4 % of columns (at least one); white for an empty image.
Color left_edge_color(const RgbImage& image);

} // namespace folvyn::imgops
