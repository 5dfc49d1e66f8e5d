#pragma once

// Helpers the page raster's source files share; not part of the module's interface.

#include "imgops/image.hpp"

#include <cstdint>

namespace folvyn::textout::detail {

// Copies src onto dst with its top-left corner at (x, y), clipped to dst.
void paste(imgops::RgbImage& dst, const imgops::RgbImage& src, std::int64_t x, std::int64_t y);

// Lanczos3 to width x height after the raster size check; a copy when the size is the same.
imgops::RgbImage resized(const imgops::RgbImage& image, std::uint32_t width, std::uint32_t height);

} // namespace folvyn::textout::detail
