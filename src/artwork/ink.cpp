#include "artwork/ink.hpp"

#include "imgops/decode.hpp"
#include "imgops/resize.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace folvyn::artwork {

using imgops::Color;
using imgops::RgbImage;

namespace {

// N is the bytes per pixel: 3 for RgbImage, 1 for GreyImage, whose pixel
// is the RGB pixel with all three channels equal.
template <unsigned N>
inline bool inked(const std::uint8_t* p, Color bg, int tolerance = ink_tolerance)
{
    const int r = p[0], g = p[N == 1 ? 0 : 1], b = p[N == 1 ? 0 : 2];
    return std::abs(r - bg.r) > tolerance || std::abs(g - bg.g) > tolerance || std::abs(b - bg.b) > tolerance;
}

// Grey samples are inked outside one range of values (within the
// tolerance of all three background channels). Rows are searched a block
// at a time: a block without ink is passed over in one test of all its
// samples, which the compiler vectorises, instead of a test and a branch
// per sample; most of a page is paper.
class GreyInk {
public:
    GreyInk(Color bg, int tolerance)
    {
        const int lo = std::max({bg.r, bg.g, bg.b}) - tolerance, hi = std::min({bg.r, bg.g, bg.b}) + tolerance;
        if (lo > hi || lo > 255 || hi < 0) {
            m_everything = true; // no sample lies within the tolerance
            return;
        }
        m_lo = std::uint8_t(std::max(lo, 0));
        m_span = std::uint8_t(std::min(hi, 255) - m_lo);
    }
    // Outside [lo, lo + span]: below lo wraps round past the span.
    bool inked(std::uint8_t v) const { return m_everything || std::uint8_t(v - m_lo) > m_span; }
    // The first inked sample in [from, to), else to.
    std::uint32_t first(const std::uint8_t* row, std::uint32_t from, std::uint32_t to) const
    {
        for (std::uint32_t x = from; x < to; x += block) {
            const std::uint32_t end = std::min(to, x + block);
            if (!any(row + x, end - x))
                continue;
            while (!inked(row[x]))
                ++x;
            return x;
        }
        return to;
    }
    // The last inked sample in [from, to), else none.
    std::optional<std::uint32_t> last(const std::uint8_t* row, std::uint32_t from, std::uint32_t to) const
    {
        for (std::uint32_t end = to; end > from;) {
            const std::uint32_t start = end - std::min(end - from, block);
            if (any(row + start, end - start)) {
                while (!inked(row[end - 1]))
                    --end;
                return end - 1;
            }
            end = start;
        }
        return std::nullopt;
    }

private:
    static constexpr std::uint32_t block = 64;
    bool any(const std::uint8_t* p, std::uint32_t n) const
    {
        if (m_everything)
            return n > 0;
        std::uint8_t found = 0;
        for (std::uint32_t i = 0; i < n; ++i)
            found |= std::uint8_t(p[i] - m_lo) > m_span;
        return found != 0;
    }
    bool m_everything = false;
    std::uint8_t m_lo = 0;
    std::uint8_t m_span = 0;
};

// The first and last inked column of a row, or none for a row without ink.
using RowInk = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// The box around every row's ink. `scan(y, right)` answers row y's ink; its
// last column matters only from `right` on, the box's right edge so far.
template <class Scan>
std::optional<PixelRect> rect_of_rows(std::uint32_t width, std::uint32_t height, Scan scan)
{
    std::uint32_t left = width, right = 0, top = height, bottom = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < height; ++y) {
        const RowInk ink = scan(y, right);
        if (!ink)
            continue;
        any = true;
        left = std::min(left, ink->first);
        right = std::max(right, ink->second);
        top = std::min(top, y);
        bottom = y;
    }
    if (!any)
        return std::nullopt;
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

std::optional<PixelRect> grey_ink_rect(const imgops::GreyImage& image, Color background, int tolerance)
{
    const GreyInk ink(background, tolerance);
    return rect_of_rows(image.width, image.height, [&](std::uint32_t y, std::uint32_t right) -> RowInk {
        const std::uint8_t* row = image.pixels.data() + std::size_t(y) * image.width;
        const std::uint32_t first = ink.first(row, 0, image.width);
        if (first == image.width)
            return std::nullopt;
        return std::pair{first, ink.last(row, std::max(first, right), image.width).value_or(first)};
    });
}

template <unsigned N, typename Image>
std::optional<PixelRect> ink_rect_of(const Image& image, Color background, int tolerance = ink_tolerance)
{
    if constexpr (N == 1)
        return grey_ink_rect(image, background, tolerance);
    return rect_of_rows(image.width, image.height, [&](std::uint32_t y, std::uint32_t right) -> RowInk {
        const std::uint8_t* row = image.pixels.data() + std::size_t(y) * image.width * N;
        const auto at = [&](std::uint32_t x) { return inked<N>(row + std::size_t(x) * N, background, tolerance); };
        std::uint32_t first = 0;
        while (first < image.width && !at(first))
            ++first;
        if (first == image.width)
            return std::nullopt;
        std::uint32_t last = first;
        for (std::uint32_t x = image.width; x-- > std::max(first, right);) {
            if (at(x)) {
                last = x;
                break;
            }
        }
        return std::pair{first, last};
    });
}

// Rows or columns of shrunk pixels made at a time while looking for the
// ink's edges.
constexpr std::uint32_t strip = 16;

// The ink box of the picture shrunk (Lanczos3) to `target`, found from the
// edges inwards: only the shrunk rows and columns up to the first inked
// ones are made. A shrunk pixel strays from the background by at most the
// filter's gains times the largest stray among its inputs (plus rounding),
// so inputs that stray less can ink none, and the search starts where the
// first input that could lies.
template <unsigned N, typename Image>
InkBox shrunk_box(const Image& image, Color bg, imgops::ImageSize target)
{
    const imgops::Resampler shrink(
        image.pixels, image.width, image.height, N, target.width, target.height, imgops::ResizeFilter::lanczos3);
    const double across = shrink.across_gain(), down = shrink.down_gain();
    // Inked: over ink_tolerance after two roundings of up to one level each.
    const double quiet = (double(ink_tolerance) - 1 - down) / (down * across);
    const std::optional<PixelRect> loud = ink_rect_of<N>(image, bg, int(std::floor(std::max(quiet, -1.0))));
    if (!loud)
        return {0, 0, 1, 1};
    const auto [x0, x1] = shrink.columns_reading(loud->left, loud->left + loud->width);
    const auto [y0, y1] = shrink.rows_reading(loud->top, loud->top + loud->height);
    // The first inked row (column) of a strip, from its start or its end.
    const auto inked_line = [&](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, bool rows,
                                bool from_end) -> std::optional<std::uint32_t> {
        const std::vector<std::uint8_t> px = shrink.region({x, y, w, h});
        const auto lines = std::uint32_t(rows ? h : w), across_line = std::uint32_t(rows ? w : h);
        for (std::uint32_t i = 0; i < lines; ++i) {
            const std::uint32_t line = from_end ? lines - 1 - i : i;
            for (std::uint32_t j = 0; j < across_line; ++j) {
                const std::size_t at = rows ? std::size_t(line) * w + j : std::size_t(j) * w + line;
                if (inked<N>(px.data() + at * N, bg))
                    return line;
            }
        }
        return std::nullopt;
    };
    std::optional<std::uint32_t> ink_top, ink_bottom, ink_left, ink_right;
    for (std::uint32_t y = y0; y < y1 && !ink_top; y += strip) {
        const std::uint32_t h = std::min(strip, y1 - y);
        if (const auto line = inked_line(x0, y, x1 - x0, h, true, false))
            ink_top = y + *line;
    }
    if (!ink_top)
        return {0, 0, 1, 1};
    for (std::uint32_t y = y1; !ink_bottom; y -= std::min(strip, y - *ink_top)) {
        const std::uint32_t h = std::min(strip, y - *ink_top);
        if (const auto line = inked_line(x0, y - h, x1 - x0, h, true, true))
            ink_bottom = y - h + *line;
    }
    const std::uint32_t rows = *ink_bottom - *ink_top + 1;
    for (std::uint32_t x = x0; !ink_left; x += strip) {
        const std::uint32_t w = std::min(strip, x1 - x);
        if (const auto line = inked_line(x, *ink_top, w, rows, false, false))
            ink_left = x + *line;
    }
    for (std::uint32_t x = x1; !ink_right; x -= std::min(strip, x - *ink_left)) {
        const std::uint32_t w = std::min(strip, x - *ink_left);
        if (const auto line = inked_line(x - w, *ink_top, w, rows, false, true))
            ink_right = x - w + *line;
    }
    const float w = float(target.width), h = float(target.height);
    return {float(*ink_left) / w, float(*ink_top) / h, float(*ink_right - *ink_left + 1) / w, float(rows) / h};
}

template <typename Image>
InkBox box_of(const Image& image, const std::optional<PixelRect>& rect)
{
    if (!rect)
        return {0, 0, 1, 1};
    const float w = float(image.width), h = float(image.height);
    return {float(rect->left) / w, float(rect->top) / h, float(rect->width) / w, float(rect->height) / h};
}

} // namespace

std::optional<PixelRect> ink_pixel_rect(const RgbImage& image, Color background)
{
    return ink_rect_of<3>(image, background);
}

std::optional<PixelRect> ink_pixel_rect(const imgops::GreyImage& image, Color background)
{
    return ink_rect_of<1>(image, background);
}

InkBox ink_box(const RgbImage& image, Color background) { return box_of(image, ink_pixel_rect(image, background)); }

InkBox ink_box(const imgops::GreyImage& image, Color background)
{
    return box_of(image, ink_rect_of<1>(image, background));
}

InkBox shrunk_ink_box(const RgbImage& image, Color background, std::uint32_t longest_side)
{
    const imgops::ImageSize target = imgops::shrunk_size({image.width, image.height}, longest_side);
    if (target == imgops::ImageSize{image.width, image.height})
        return ink_box(image, background);
    return shrunk_box<3>(image, background, target);
}

InkBox shrunk_ink_box(const imgops::GreyImage& image, Color background, std::uint32_t longest_side)
{
    const imgops::ImageSize target = imgops::shrunk_size({image.width, image.height}, longest_side);
    if (target == imgops::ImageSize{image.width, image.height})
        return ink_box(image, background);
    return shrunk_box<1>(image, background, target);
}

bool carries_colour(const RgbImage& image, Color background, std::uint32_t longest_side)
{
    constexpr int colour_spread = 24;
    constexpr std::size_t colour_share = 100;
    const std::uint32_t longer = std::max(image.width, image.height);
    const std::uint32_t step = std::max<std::uint32_t>((longer + longest_side - 1) / std::max(longest_side, 1u), 1);
    std::size_t coloured = 0, count = 0;
    for (std::uint32_t y = 0; y < image.height; y += step) {
        const std::uint8_t* row = image.pixels.data() + std::size_t(y) * image.width * 3;
        for (std::uint32_t x = 0; x < image.width; x += step, ++count) {
            const std::uint8_t* p = row + std::size_t(x) * 3;
            const auto [low, high] = std::minmax({p[0], p[1], p[2]});
            if (high - low > colour_spread && inked<3>(p, background))
                ++coloured;
        }
    }
    return coloured * colour_share > count;
}

} // namespace folvyn::artwork
