/*
 * Sizes, allocates and edits 8-bit rasters held as packed byte vectors. A new solid picture passes
 * the overflow-checked size calculation first, then the zeroed allocation, and is coloured last,
 * so a refused size costs no pixel memory. Pasting and edge averaging turn coordinates straight
 * into byte offsets, so they rely on the pixel vector matching the stated sides. No state is kept
 * between calls.
 */
#include "imgops/image.hpp"

#include "base/unicode.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace folvyn::imgops {

namespace {

// The C library maps buffers from this size on afresh for each allocation
// (its largest mmap threshold), so each first write is a page fault; smaller
// ones are mostly served from memory it keeps.
constexpr std::size_t huge_page_buffer_bytes = 32u << 20;

} // namespace

std::size_t checked_raster_bytes(
    std::uint64_t width, std::uint64_t height, unsigned bytes_per_pixel, std::uint64_t budget, std::uint64_t max_side)
{
    // Comes before the limits, so 0 x 50000 gives 0 rather than an exception.
    if (width == 0 || height == 0)
        return 0;
    std::uint64_t pixels = 0, bytes = 0;
    // The order matters: bytes is compared only once both multiplications are known not to have
    // wrapped. Passing the side limit is not enough: 30000 x 30000 x 3 is 2,700,000,000 bytes,
    // over the default budget of 805,306,368.
    const bool fits = width <= max_side && height <= max_side && !__builtin_mul_overflow(width, height, &pixels) &&
        !__builtin_mul_overflow(pixels, std::uint64_t(bytes_per_pixel), &bytes) && bytes <= budget &&
        bytes <= std::numeric_limits<std::size_t>::max();
    if (!fits)
        throw RasterTooLarge("A picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is too large (at most " + std::to_string(max_raster_side) + " pixels a side and " +
            std::to_string(budget / (1024 * 1024)) + " MiB)");
    return std::size_t(bytes);
}

Color parse_hex_color(std::string_view text)
{
    std::string_view body = trim_white_space(text);
    while (!body.empty() && body.front() == '#')
        body.remove_prefix(1);
    char digits[6];
    if (body.size() == 3) {
        // Each short digit is doubled: "#1af" becomes 11 aa ff, that is 17, 170, 255.
        for (int i = 0; i < 3; ++i)
            digits[2 * i] = digits[2 * i + 1] = body[i];
    } else if (body.size() == 6) {
        std::copy(body.begin(), body.end(), digits);
    } else {
        return white;
    }
    int values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = hex_digit_value(digits[i]);
        if (values[i] < 0)
            return white;
    }
    return {std::uint8_t(values[0] * 16 + values[1]), std::uint8_t(values[2] * 16 + values[3]),
        std::uint8_t(values[4] * 16 + values[5])};
}

std::vector<std::uint8_t> zeroed_pixels(std::size_t bytes)
{
    std::vector<std::uint8_t> pixels;
    if (bytes >= huge_page_buffer_bytes) {
        // Reserving first fixes the address, so the advice reaches the pages before resize writes
        // its zeros; resize stays within this capacity and does not move the buffer.
        pixels.reserve(bytes); // allocated, not yet touched
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(pixels.data());
        // madvise needs a page-aligned start, so the range shrinks inwards to whole pages, leaving
        // neighbouring memory alone. With 4096-byte pages, a buffer at 4112 is advised from 8192.
        const std::uintptr_t first = (begin + page - 1) / page * page;
        const std::uintptr_t last = (begin + bytes) / page * page;
        // Only a hint: where huge pages are off, nothing changes.
        if (last > first)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    pixels.resize(bytes);
    return pixels;
}

RgbImage solid_rgb_image(std::uint32_t width, std::uint32_t height, Color color)
{
    RgbImage image;
    // UINT32_MAX lets any 32-bit side through, leaving the byte budget as the only limit.
    const std::size_t bytes = checked_raster_bytes(width, height, 3, max_raster_bytes, UINT32_MAX);
    if (bytes == 0)
        return image;
    image.width = width;
    image.height = height;
    const std::size_t count = bytes / 3;
    image.pixels = zeroed_pixels(bytes);
    std::uint8_t* p = image.pixels.data();
    if (color.r == color.g && color.g == color.b) {
        std::fill(p, p + count * 3, color.r);
        return image;
    }
    for (std::size_t i = 0; i < count; ++i, p += 3) {
        p[0] = color.r;
        p[1] = color.g;
        p[2] = color.b;
    }
    return image;
}

std::optional<GreyImage> take_grey(RgbImage& image)
{
    const std::size_t count = std::size_t(image.width) * image.height;
    std::uint8_t* p = image.pixels.data();
    // Keeps the loops below inside the buffer. An empty picture passes and gives an empty grey
    // one, not none.
    if (image.pixels.size() != count * 3)
        return std::nullopt;
    // The whole picture is checked before the first write, since a refusal must leave it
    // unchanged.
    for (std::size_t i = 0; i < count * 3; i += 3)
        if (p[i] != p[i + 1] || p[i] != p[i + 2])
            return std::nullopt;
    // Pixel i moves from 3i to i: forwards, nothing is overwritten before it is read.
    for (std::size_t i = 0; i < count; ++i)
        p[i] = p[i * 3];
    GreyImage grey{image.width, image.height, std::move(image.pixels)};
    // Shrinking keeps the vector's capacity, so the grey picture still holds the RGB-sized
    // allocation.
    grey.pixels.resize(count);
    // Moving the pixels out leaves the old width and height behind; this clears them too.
    image = RgbImage{};
    return grey;
}

void paste(RgbImage& dst, const RgbImage& src, std::int64_t x, std::int64_t y, const PixelBox& within)
{
    // The overlap is half-open, in dst coordinates. A 10-wide src at x = -3 on a 5-wide dst, with
    // a box covering dst, gives x0 = 0 and x1 = 5, so copying starts at src column 3.
    const std::int64_t x0 = std::max({x, within.x, std::int64_t(0)});
    const std::int64_t y0 = std::max({y, within.y, std::int64_t(0)});
    const std::int64_t x1 = std::min({x + std::int64_t(src.width), within.x + within.width, std::int64_t(dst.width)});
    const std::int64_t y1 =
        std::min({y + std::int64_t(src.height), within.y + within.height, std::int64_t(dst.height)});
    if (x0 >= x1 || y0 >= y1)
        return;
    for (std::int64_t row = y0; row < y1; ++row) {
        const std::uint8_t* from = src.pixels.data() + (std::size_t(row - y) * src.width + std::size_t(x0 - x)) * 3;
        std::uint8_t* to = dst.pixels.data() + (std::size_t(row) * dst.width + std::size_t(x0)) * 3;
        std::copy(from, from + std::size_t(x1 - x0) * 3, to);
    }
}

void paste(RgbImage& dst, const RgbImage& src, std::int64_t x, std::int64_t y)
{
    paste(dst, src, x, y, PixelBox{0, 0, dst.width, dst.height});
}

Color left_edge_color(const RgbImage& image)
{
    if (image.width == 0 || image.height == 0)
        return white;
    std::uint32_t columns = static_cast<std::uint32_t>(std::llround(double(image.width) * 0.04));
    // Narrow pictures round to no columns: 10 * 0.04 is 0.4, raised here to 1, which also keeps
    // the divisor below above zero.
    columns = std::clamp<std::uint32_t>(columns, 1, image.width);
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* p = image.pixels.data() + std::size_t(y) * image.width * 3;
        for (std::uint32_t x = 0; x < columns; ++x, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    const std::uint64_t count = std::uint64_t(columns) * image.height;
    // Integer division rounds down: samples 254 and 255 average to 254.
    return {std::uint8_t(sum[0] / count), std::uint8_t(sum[1] / count), std::uint8_t(sum[2] / count)};
}

} // namespace folvyn::imgops
