#pragma once

#include "imgops/image.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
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

// A resampling prepared once whose result is made a rectangle at a time:
// each rectangle holds exactly the pixels resize_pixels gives there. For a
// caller that needs a few rows or columns of a large resampling.
class Resampler {
public:
    // Throws as resize_pixels does. `src` must outlive the Resampler.
    Resampler(std::span<const std::uint8_t> src, std::uint32_t src_width, std::uint32_t src_height,
        std::uint32_t channels, std::uint32_t dst_width, std::uint32_t dst_height, ResizeFilter filter);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Output columns [left, left + width) of rows [top, top + height), which
    // must lie inside the output: rows of width x channels bytes.
    std::vector<std::uint8_t> region(const PixelBox& box) const;

    // The output columns (rows) whose inputs include any of the input
    // columns (rows) [begin, end), as [first, end); empty when none do.
    std::pair<std::uint32_t, std::uint32_t> columns_reading(std::uint32_t begin, std::uint32_t end) const;
    std::pair<std::uint32_t, std::uint32_t> rows_reading(std::uint32_t begin, std::uint32_t end) const;

    // The largest sum of absolute weights of an output column (row): an
    // output strays from a uniform input by at most this times the largest
    // stray of its inputs, plus rounding.
    double across_gain() const;
    double down_gain() const;

private:
    struct Tables;
    std::span<const std::uint8_t> m_src;
    std::uint32_t m_src_width;
    std::uint32_t m_channels;
    std::unique_ptr<Tables> m_tables;
};

RgbImage resize_rgb(const RgbImage& image, std::uint32_t width, std::uint32_t height, ResizeFilter filter);

// Runs body(begin, end) over [0, count) in contiguous slices on up to the
// machine's core count of threads (8 at most); small jobs stay on the caller's thread.
void parallel_for_rows(
    std::uint32_t count, std::uint64_t work_per_row, const std::function<void(std::uint32_t, std::uint32_t)>& body);

} // namespace folvyn::imgops
