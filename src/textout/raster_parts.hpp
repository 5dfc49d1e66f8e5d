#pragma once

// Helpers the page raster's source files share; not part of the module's interface.

#include "imgops/image.hpp"

#include <cstdint>

namespace folvyn::textout::detail {

// Copies src onto dst with its top-left corner at (x, y), clipped to dst.
void paste(imgops::RgbImage& dst, const imgops::RgbImage& src, std::int64_t x, std::int64_t y);

// Lanczos3 to width x height after the raster size check; a copy when the size is the same.
imgops::RgbImage resized(const imgops::RgbImage& image, std::uint32_t width, std::uint32_t height);

// The art as fit_art_into_box places it: scaled, and its left offset in the
// box (negative when wider); its top is the box's top.
struct FittedArt {
    imgops::RgbImage image;
    std::int64_t x = 0;
};
FittedArt fitted_art(const imgops::RgbImage& art, std::uint32_t box_width, std::uint32_t box_height,
    imgops::Color background, bool trim, double zoom);

// Pastes src at (x, y) on dst, clipped to dst and to the box (bx, by, bw, bh).
void paste_into_box(imgops::RgbImage& dst, const imgops::RgbImage& src, std::int64_t x, std::int64_t y, std::int64_t bx,
    std::int64_t by, std::int64_t bw, std::int64_t bh);

} // namespace folvyn::textout::detail
