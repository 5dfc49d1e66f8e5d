#pragma once

#include "imgops/image.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace folvyn::imgops {

enum class ResizeFilter {
    lanczos3, // three-lobe windowed sinc
    triangle, // linear
};

// Separable resampling of 8-bit interleaved pixels (1 to 4 channels, no row
// padding) to dst_width x dst_height, both at least 1. Weights are fixed
// point; large images are split across threads.
std::vector<std::uint8_t> resize_pixels(std::span<const std::uint8_t> src, std::uint32_t src_width,
    std::uint32_t src_height, std::uint32_t channels, std::uint32_t dst_width, std::uint32_t dst_height,
    ResizeFilter filter);

// The same resampling written straight into `dst_height` rows of
// `dst_stride` bytes (at least dst_width x channels) at `dst`, say into a
// larger raster. Rows are made in bands: no resampled copy of the whole
// picture is held on the way.
void resize_pixels_into(std::span<const std::uint8_t> src, std::uint32_t src_width, std::uint32_t src_height,
    std::uint32_t channels, std::uint32_t dst_width, std::uint32_t dst_height, ResizeFilter filter, std::uint8_t* dst,
    std::size_t dst_stride);

RgbImage resize_rgb(const RgbImage& image, std::uint32_t width, std::uint32_t height, ResizeFilter filter);

// Runs body(begin, end) over [0, count) in contiguous slices on up to the
// machine's core count of threads (8 at most); small jobs stay on the caller's thread.
void parallel_for_rows(
    std::uint32_t count, std::uint64_t work_per_row, const std::function<void(std::uint32_t, std::uint32_t)>& body);

} // namespace folvyn::imgops
