#pragma once

// Helpers the page raster's source files share; not part of the module's interface.

#include "imgops/image.hpp"

#include <cstdint>

namespace folvyn::textout::detail {

// Lanczos3 to width x height after the raster size check; a copy when the size is the same.
imgops::RgbImage resized(const imgops::RgbImage& image, std::uint32_t width, std::uint32_t height);

// The art as fit_art_into_box places it: scaled, and its offsets in the box,
// centred both ways (negative where a zoom makes it larger than the box).
struct FittedArt {
    imgops::RgbImage image;
    std::int64_t x = 0;
    std::int64_t y = 0;
};
FittedArt fitted_art(const imgops::RgbImage& art, std::uint32_t box_width, std::uint32_t box_height,
    imgops::Color background, bool trim, double zoom);

} // namespace folvyn::textout::detail
