/*
 * Paints typeset cover lettering onto an RGB picture by way of coverage masks, one byte per pixel,
 * each carrying its own position in the picture. A layer's backing shape is drawn first, then all
 * its lines are gathered into one mask, which is turned, then grown or blurred for the effects,
 * and blended from the bottom effect up to the letters. Masks may hang over the picture's edges;
 * the clipping happens at the blend. Preparing and painting are separate steps: a typesetting
 * failure is kept as text in the prepared result and becomes a warning when that is painted.
 */
#include "coverdraw/drawing.hpp"

#include "base/error.hpp"
#include "lettering/typeset.hpp"
#include "textout/page_raster.hpp"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace folvyn::coverdraw {

using lettering::CoverFont;
using lettering::FontTable;
using lettering::LayerShape;
using lettering::TextRun;
using lettering::TypesetLayer;
using lettering::TypesetLettering;
using lettering::TypesetLine;
using lettering::decode_utf8;
using lettering::font_for_key;
using lettering::measure_text_run;
using lettering::typeset_cover_lettering;

namespace {

// Clamped before the cast, since converting a double outside the byte's range is undefined.
std::uint8_t clamp_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// Floor and not a plain cast: a mask may start left of or above the picture, and -0.5 has to
// become -1, where a cast gives 0.
std::int64_t floor_i(double v) { return static_cast<std::int64_t>(std::floor(v)); }
std::int64_t ceil_i(double v) { return static_cast<std::int64_t>(std::ceil(v)); }

// An empty or inverted extent still gives one pixel, so no mask is made with a zero side.
std::uint32_t mask_side(std::int64_t v) { return static_cast<std::uint32_t>(std::max<std::int64_t>(v, 1)); }

std::vector<std::uint8_t> zeroed(std::uint32_t width, std::uint32_t height)
{
    return std::vector<std::uint8_t>(imgops::checked_raster_bytes(width, height, 1));
}

imgops::Color colour_of(const std::string& text) { return imgops::parse_hex_color(text); }

// Rasterises one glyph at a pixel size into the mask by maximum.
void draw_glyph(CoverageMask& mask, FT_Face face, std::uint16_t glyph, std::int64_t pen_x, std::int64_t baseline)
{
    // Embedded bitmaps are refused so that the outline is what gets rendered, and hinting is off
    // so that it keeps its drawn shape. A glyph that fails to load or render is left out and the
    // rest of the line goes on.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    const std::int64_t left = pen_x + face->glyph->bitmap_left - mask.x;
    // bitmap_top counts upwards from the baseline while rows count downwards, hence the minus.
    // With baseline 100, bitmap_top 30 and mask.y 60, the glyph starts at mask row 10.
    const std::int64_t top = baseline - face->glyph->bitmap_top - mask.y;
    for (std::uint32_t row = 0; row < bitmap.rows; ++row) {
        const std::int64_t my = top + row;
        if (my < 0 || my >= std::int64_t(mask.height))
            continue;
        // The pitch is the signed byte distance between rows and can differ from the width.
        const std::uint8_t* src = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
        std::uint8_t* dst = mask.data.data() + std::size_t(my) * mask.width;
        for (std::uint32_t col = 0; col < bitmap.width; ++col) {
            const std::int64_t mx = left + col;
            if (mx < 0 || mx >= std::int64_t(mask.width))
                continue;
            // The maximum keeps overlapping neighbours from erasing each other's edges: 120 over
            // 200 stays 200.
            dst[mx] = std::max(dst[mx], src[col]);
        }
    }
}

// The mask turned about the pivot; an unturned mask is passed through.
CoverageMask turned(CoverageMask&& mask, double angle, double px, double py)
{
    // Same test as in rotate_mask, made here first because that function would copy the whole
    // mask.
    if (std::fabs(angle) < 0.000001 || mask.width == 0 || mask.height == 0)
        return std::move(mask);
    return rotate_mask(mask, angle, px, py);
}

// Needs at least one line. The effect sizes are read from the first line and serve the whole
// layer, since all lines share one mask.
void paint_text(imgops::RgbImage& raster, const TypesetLayer& layer, const FontTable& fonts)
{
    const TypesetLine& first = layer.lines.front();
    const double s = first.stroke_px;
    const double d = first.shadow_px;
    const double g = first.glow_px;
    // How far the glow reaches: growth by g / 2, then three blur passes of radius round(g / 2), at
    // least 1. For g = 10 that is 3 * 5 + 5 = 20 pixels.
    const double spread = g <= 0 ? 0 : 3 * std::max(std::round(g / 2), 1.0) + g / 2;
    double overhang = 0;
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const TypesetLine& line : layer.lines) {
        overhang = std::max(overhang, 0.3 * line.size_px + line.overhang_px);
        left = std::min(left, std::min(line.x, line.ink_left));
        right = std::max(right, std::max(line.x + line.text_width, line.ink_right));
        top = std::min(top, double(line.top));
        bottom = std::max(bottom, double(line.top + line.height));
    }
    // Growth and blur cannot leave the mask, so the room for them has to be there from the start
    // or the effects are cut off straight. With s = 2, d = 4, no glow and an overhang of 5.5 the
    // pad is ceil(2 + 16 + 0 + 6 + 5.5) = 30.
    const double pad = std::ceil(s + 4 * d + spread + 2 + 4 + overhang);

    CoverageMask mask;
    mask.x = floor_i(left - pad);
    mask.y = floor_i(top - pad);
    mask.width = mask_side(ceil_i(right + pad) - mask.x);
    mask.height = mask_side(ceil_i(bottom + pad) - mask.y);
    mask.data = zeroed(mask.width, mask.height);

    for (const TypesetLine& line : layer.lines) {
        const CoverFont& font = font_for_key(fonts, {line.family, line.weight});
        // measure_text_run is given the spacing as a fraction of the size; a size of 0 must not be
        // divided by.
        const double ratio = line.size_px > 0 ? line.letter_spacing_px / line.size_px : 0;
        const TextRun run = measure_text_run(font, line.text, line.size_px, ratio);
        const std::int64_t baseline = static_cast<std::int64_t>(std::round(double(line.top) + line.ascent_px));
        FT_Face face = font.loaded().face.get();
        const float size = static_cast<float>(line.size_px);
        // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 48.5 becomes
        // 3104. The size stays set on the font's face, which lines may share, so each line sets
        // its own before drawing. The negated test also turns away NaN.
        if (!(size > 0) || FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64.0f)), 72, 72) != 0)
            continue;
        const std::u32string chars = decode_utf8(line.text);
        // Characters and positions are paired by index, so the shorter list sets the limit.
        const std::size_t n = std::min(chars.size(), run.positions.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (lettering::prints_nothing(chars[i]))
                continue;
            const std::int64_t pen = static_cast<std::int64_t>(std::round(run.positions[i] + line.x));
            draw_glyph(mask, face, font.glyph_index(chars[i]), pen, baseline);
        }
    }

    // Turned before the effects are made, so the shadow falls to the lower right whatever the
    // layer's angle.
    const CoverageMask r = turned(std::move(mask), layer.rotation, layer.pivot.x, layer.pivot.y);
    const imgops::Color text_colour = colour_of(layer.color);
    const imgops::Color effect_colour = colour_of(layer.effect_color);
    const float a = static_cast<float>(layer.opacity);
    if (d > 0) {
        // One number serves as blur radius and as offset. A d below 0.5 rounds to 0 and leaves a
        // sharp shadow directly beneath the letters.
        const auto k = static_cast<std::uint32_t>(std::max(std::round(d), 0.0));
        const auto blurred = box_blur_mask(r.data, r.width, r.height, k);
        blend_mask(raster, blurred.data(), r.width, r.height, r.x + k, r.y + k, effect_colour, 0.45f * a);
    }
    if (g > 0) {
        // The glow is grown before it is blurred; blurring the bare letters would leave thin
        // strokes with little colour around them.
        const auto grown = dilate_mask(r.data, r.width, r.height, static_cast<float>(g * 0.5));
        const auto k = static_cast<std::uint32_t>(std::max(std::round(g * 0.5), 1.0));
        const auto blurred = box_blur_mask(grown, r.width, r.height, k);
        blend_mask(raster, blurred.data(), r.width, r.height, r.x, r.y, effect_colour, 0.85f * a);
    }
    // The grown mask covers the letters too. Painting them over it afterwards leaves a rim about s
    // pixels wide.
    if (s > 0) {
        const auto grown = dilate_mask(r.data, r.width, r.height, static_cast<float>(s));
        blend_mask(raster, grown.data(), r.width, r.height, r.x, r.y, effect_colour, a);
    }
    blend_mask(raster, r.data.data(), r.width, r.height, r.x, r.y, text_colour, a);
}

// Integer quotients by the window, looked up: the blur divides every pixel
// of every pass.
class Quotients {
public:
    explicit Quotients(std::uint32_t window)
        : m_window(window)
    {
        if (window > max_table_window)
            return;
        // The largest sum is a window full of 255, so the table needs 255 * window + 1 entries.
        // For a window of 3 that is 766, and the last one, 765 / 3, gives 255.
        m_table.resize(std::size_t(255) * window + 1);
        for (std::size_t i = 0; i < m_table.size(); ++i)
            m_table[i] = static_cast<std::uint8_t>(i / window);
    }
    std::uint8_t operator()(std::uint32_t sum) const
    {
        // An empty table marks a window too wide for one; the division is then done directly.
        return m_table.empty() ? static_cast<std::uint8_t>(sum / m_window) : m_table[sum];
    }

private:
    static constexpr std::uint32_t max_table_window = 4096;
    std::uint32_t m_window;
    std::vector<std::uint8_t> m_table;
};

// One horizontal box pass over `lines` rows of `length` pixels with a
// running sum; pixels past either end count as 0.
void box_rows(const std::uint8_t* src, std::uint8_t* dst, std::size_t length, std::size_t lines, std::uint32_t k,
    const Quotients& quotient)
{
    // src and dst must be different buffers, as a pixel is read once when it enters the window and
    // again when it leaves.
    const std::int64_t len = static_cast<std::int64_t>(length);
    for (std::size_t l = 0; l < lines; ++l) {
        const std::uint8_t* in = src + l * length;
        std::uint8_t* out = dst + l * length;
        std::uint32_t sum = 0;
        // The window of the first pixel: itself and the k pixels after it, or fewer in a short
        // row.
        for (std::int64_t i = 0; i <= std::min<std::int64_t>(k, len - 1); ++i)
            sum += in[i];
        for (std::int64_t i = 0; i < len; ++i) {
            out[i] = quotient(sum);
            // With k = 1 the row 30, 60, 90 gives sums 90, 180, 150 and so 30, 60, 50: the divisor
            // stays 3 at the ends, which is what fades ink there.
            const std::int64_t add = i + k + 1;
            const std::int64_t drop = i - std::int64_t(k);
            if (add < len)
                sum += in[add];
            if (drop >= 0)
                sum -= in[drop];
        }
    }
}

// The vertical box pass, a whole row at a time: one running sum per column.
void box_columns(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height, std::uint32_t k,
    const Quotients& quotient)
{
    const std::int64_t len = static_cast<std::int64_t>(height);
    // Going down column by column would jump a whole row per pixel. With a sum for each column,
    // memory is read in order and the result is the same.
    std::vector<std::uint32_t> sums(width, 0);
    for (std::int64_t i = 0; i <= std::min<std::int64_t>(k, len - 1); ++i) {
        const std::uint8_t* in = src + std::size_t(i) * width;
        for (std::size_t c = 0; c < width; ++c)
            sums[c] += in[c];
    }
    for (std::int64_t i = 0; i < len; ++i) {
        std::uint8_t* out = dst + std::size_t(i) * width;
        for (std::size_t c = 0; c < width; ++c)
            out[c] = quotient(sums[c]);
        const std::int64_t add = i + k + 1;
        const std::int64_t drop = i - std::int64_t(k);
        if (add < len) {
            const std::uint8_t* in = src + std::size_t(add) * width;
            for (std::size_t c = 0; c < width; ++c)
                sums[c] += in[c];
        }
        if (drop >= 0) {
            const std::uint8_t* in = src + std::size_t(drop) * width;
            for (std::size_t c = 0; c < width; ++c)
                sums[c] -= in[c];
        }
    }
}

// Half-open pixel box within a mask.
struct Box {
    std::size_t left = 0, top = 0, right = 0, bottom = 0;
    std::size_t width() const { return right - left; }
    std::size_t height() const { return bottom - top; }
};

// The smallest box holding every pixel of at least `threshold`, grown by
// `margin` on every side within the mask; none when there is no such pixel.
std::optional<Box> ink_box(const std::vector<std::uint8_t>& data, std::size_t width, std::size_t height,
    std::uint8_t threshold, std::uint64_t margin)
{
    // Starts inside out, so the first inked row sets every side; a right side still at 0
    // afterwards means no ink was found.
    Box box{width, height, 0, 0};
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data.data() + y * width;
        std::size_t x = 0;
        while (x < width && row[x] < threshold)
            ++x;
        if (x == width)
            continue;
        // No lower bound is needed: the row is known to hold ink at x, where the search stops at
        // the latest.
        std::size_t last = width - 1;
        while (row[last] < threshold)
            --last;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, last + 1);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
    }
    if (box.right == 0)
        return std::nullopt;
    // Compared before subtracting, as these are unsigned: with a margin of 5, column 3 goes to 0
    // and does not wrap round.
    const auto grow_down = [margin](std::size_t v) { return v > margin ? v - std::size_t(margin) : 0; };
    const auto grow_up = [margin](std::size_t v, std::size_t limit) {
        return limit - v > margin ? v + std::size_t(margin) : limit;
    };
    return Box{grow_down(box.left), grow_down(box.top), grow_up(box.right, width), grow_up(box.bottom, height)};
}

} // namespace

CoverageMask rotate_mask(const CoverageMask& mask, double angle, double px, double py)
{
    if (std::fabs(angle) < 0.000001 || mask.width == 0 || mask.height == 0)
        return mask;
    // The angle is in degrees. As y grows downwards, a positive one turns clockwise on the page.
    const double t = angle * 0.017453292519943295;
    const double c = std::cos(t);
    const double s = std::sin(t);
    const double x = double(mask.x);
    const double y = double(mask.y);
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    // The turned corners give the extent of the new mask, which is then widened so that the faded
    // edge pixels fit too.
    for (auto [cx, cy] :
        {std::pair{x, y}, {x + mask.width, y}, {x, y + mask.height}, {x + mask.width, y + mask.height}}) {
        const double rx = (cx - px) * c - (cy - py) * s + px;
        const double ry = (cy - py) * c + (cx - px) * s + py;
        min_x = std::min(min_x, rx);
        max_x = std::max(max_x, rx);
        min_y = std::min(min_y, ry);
        max_y = std::max(max_y, ry);
    }
    CoverageMask out;
    out.x = floor_i(min_x) - 1;
    out.y = floor_i(min_y) - 1;
    out.width = mask_side(ceil_i(max_x) - out.x + 1);
    out.height = mask_side(ceil_i(max_y) - out.y + 1);
    out.data = zeroed(out.width, out.height);

    const std::int64_t w = mask.width;
    const std::int64_t h = mask.height;
    // Outside the mask coverage is 0, which makes the turned edges fade out smoothly.
    auto at = [&](std::int64_t i, std::int64_t j) -> double {
        if (i < 0 || j < 0 || i >= w || j >= h)
            return 0;
        return mask.data[std::size_t(j) * mask.width + std::size_t(i)];
    };
    // Every target pixel looks up where it came from. Pushing source pixels forward would leave
    // holes where none happens to land.
    for (std::uint32_t j = 0; j < out.height; ++j) {
        const double cy = double(out.y) + j + 0.5 - py;
        for (std::uint32_t i = 0; i < out.width; ++i) {
            const double cx = double(out.x) + i + 0.5 - px;
            // Turned back by -angle about the pivot.
            const double ox = cx * c + cy * s + px;
            const double oy = cy * c - cx * s + py;
            // Positions are pixel centres, so half a pixel comes off again to get back to array
            // indices.
            const double sx = ox - x - 0.5;
            const double sy = oy - y - 0.5;
            const double fx0 = std::floor(sx);
            const double fy0 = std::floor(sy);
            // Index -1 is let through because its right or lower neighbour can still be ink. The
            // test comes before the casts, so they only see values near the mask.
            if (fx0 < -1 || fy0 < -1 || fx0 > double(w) || fy0 > double(h))
                continue;
            const auto x0 = static_cast<std::int64_t>(fx0);
            const auto y0 = static_cast<std::int64_t>(fy0);
            const double fx = sx - fx0;
            const double fy = sy - fy0;
            // The four surrounding pixels weighted by nearness. With fx = 0.25 and fy = 0, a left
            // value of 200 and a right one of 100 give 175.
            const double v = at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) +
                at(x0, y0 + 1) * (1 - fx) * fy + at(x0 + 1, y0 + 1) * fx * fy;
            out.data[std::size_t(j) * out.width + i] = clamp_byte(v);
        }
    }
    return out;
}

void blend_mask(imgops::RgbImage& raster, const std::uint8_t* data, std::uint32_t width, std::uint32_t height,
    std::int64_t x, std::int64_t y, imgops::Color color, float opacity)
{
    // The part of the mask that lies on the picture, in mask coordinates: a mask placed at y = -3
    // starts with its row 3.
    const std::int64_t row0 = std::max<std::int64_t>(0, -y);
    const std::int64_t row1 = std::min<std::int64_t>(height, std::int64_t(raster.height) - y);
    const std::int64_t col0 = std::max<std::int64_t>(0, -x);
    const std::int64_t col1 = std::min<std::int64_t>(width, std::int64_t(raster.width) - x);
    if (row0 >= row1 || col0 >= col1)
        return;
    // Every result depends only on the coverage and the old channel value:
    // both are looked up, each table made the first time it is needed.
    std::array<std::uint8_t, 256> alpha_of{};
    for (int m = 0; m < 256; ++m)
        alpha_of[m] = static_cast<std::uint8_t>(std::clamp(std::round(float(m) * opacity), 0.0f, 255.0f));
    const float channels[3] = {float(color.r), float(color.g), float(color.b)};
    // For each alpha three tables of 256 bytes, in red, green, blue order, indexed by the old
    // channel value.
    std::vector<std::uint8_t> mixed(256 * 3 * 256);
    std::array<bool, 256> made{};
    const auto table = [&](std::uint8_t alpha) {
        std::uint8_t* t = mixed.data() + std::size_t(alpha) * 3 * 256;
        if (!made[alpha]) {
            // For example, alpha 128 over an old value of 200 with a colour value of 100 gives
            // about 99.6 + 50.2, rounded to 150.
            const float f = float(alpha) / 255.0f;
            for (int c = 0; c < 3; ++c)
                for (int v = 0; v < 256; ++v)
                    t[c * 256 + v] = static_cast<std::uint8_t>(
                        std::clamp(std::round(float(v) * (1 - f) + channels[c] * f), 0.0f, 255.0f));
            made[alpha] = true;
        }
        return t;
    };
    for (std::int64_t row = row0; row < row1; ++row) {
        const std::uint8_t* m = data + std::size_t(row) * width;
        std::uint8_t* p = raster.pixels.data() + (std::size_t(y + row) * raster.width + std::size_t(x)) * 3;
        for (std::int64_t col = col0; col < col1; ++col) {
            const std::uint8_t alpha = alpha_of[m[col]];
            // Uncovered pixels stay exactly as they were, and no table is made for them.
            if (alpha == 0)
                continue;
            const std::uint8_t* t = table(alpha);
            std::uint8_t* px = p + col * 3;
            px[0] = t[px[0]];
            px[1] = t[256 + px[1]];
            px[2] = t[512 + px[2]];
        }
    }
}

std::vector<std::uint8_t> box_blur_mask(
    const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t height, std::uint32_t radius)
{
    if (radius == 0 || data.empty() || width == 0 || height == 0)
        return data;
    // Three passes spread ink at most 3k pixels; beyond that the mask stays
    // 0, so only the box around the ink is blurred. The box's edge is either
    // the mask's or lies where everything is 0: the same sums either way.
    const std::optional<Box> box = ink_box(data, width, height, 1, 3 * std::uint64_t(radius));
    if (!box)
        return data;
    const std::size_t w = box->width();
    const std::size_t h = box->height();
    std::vector<std::uint8_t> a(w * h);
    std::vector<std::uint8_t> b(w * h);
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(data.data() + (box->top + y) * width + box->left, w, a.data() + y * w);
    // The window is the pixel itself with radius pixels on either side.
    const Quotients quotient(2 * radius + 1);
    // Repeated box blurs come close to a Gaussian. Each round goes from a to b by rows and back by
    // columns, so the result ends up in a.
    for (int pass = 0; pass < 3; ++pass) {
        box_rows(a.data(), b.data(), w, h, radius, quotient);
        box_columns(b.data(), a.data(), w, h, radius, quotient);
    }
    std::vector<std::uint8_t> out(data.size());
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(a.data() + y * w, w, out.data() + (box->top + y) * width + box->left);
    return out;
}

// Each pixel gets its approximate distance to the nearest ink in fifths of a pixel, found in two
// sweeps, and that distance is then turned into coverage.
std::vector<std::uint8_t> dilate_mask(
    const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t height, float radius)
{
    if (!(radius > 0) || data.empty() || width == 0 || height == 0)
        return data;
    // A chamfer step costs at least 5 per pixel it moves away from the ink,
    // so past radius + 1 pixels from the box of inked pixels nothing is
    // grown: the field is made over that box only. Paths through pixels
    // outside it are longer than anything that gives coverage.
    const double r = radius;
    // Capped so that the cast stays defined for a huge radius; ink_box limits the box to the mask
    // anyway.
    const std::uint64_t reach = static_cast<std::uint64_t>(std::min(std::ceil(r) + 1, 1e9));
    // Pixels of at least half coverage count as ink. A mask with only fainter ones comes back
    // unchanged.
    const std::optional<Box> box = ink_box(data, width, height, 128, reach);
    if (!box)
        return data;
    // Large enough to lose every comparison with a real distance, yet adding a weight of 11 does
    // not overflow.
    constexpr std::int32_t far = 0x3fffffff;
    // Two spare columns each side and two spare rows above and below hold
    // `far`, which never lowers a value: the same as skipping neighbours
    // outside the mask, without a test per step.
    const std::size_t w = box->width();
    const std::size_t h = box->height();
    const std::size_t fw = w + 4;
    std::vector<std::int32_t> field(fw * (h + 4), far);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* in = data.data() + (box->top + y) * width + box->left;
        std::int32_t* f = field.data() + (y + 2) * fw + 2;
        for (std::size_t x = 0; x < w; ++x)
            f[x] = in[x] >= 128 ? 0 : far;
    }
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(fw);
    // Only neighbours that the forward sweep has already passed: left, above, the diagonals and
    // the knight's moves. The backward sweep negates the steps to get the opposite ones.
    const std::ptrdiff_t steps[8] = {-1, -row, -row - 1, -row + 1, -row - 2, -2 * row - 1, -2 * row + 1, -row + 2};
    // Five times the step lengths 1, 1.414 and 2.236, rounded to whole numbers.
    const std::int32_t weights[8] = {5, 5, 7, 7, 11, 11, 11, 11};
    for (std::size_t y = 0; y < h; ++y) {
        std::int32_t* f = field.data() + (y + 2) * fw + 2;
        for (std::size_t x = 0; x < w; ++x) {
            std::int32_t v = f[x];
            for (int i = 0; i < 8; ++i)
                v = std::min(v, f[std::ptrdiff_t(x) + steps[i]] + weights[i]);
            f[x] = v;
        }
    }
    // The first sweep carries distances only rightwards and downwards. A pixel two to the left of
    // a lone ink pixel is still far until this sweep gives it 10, so both are needed, in this
    // order.
    for (std::size_t y = h; y-- > 0;) {
        std::int32_t* f = field.data() + (y + 2) * fw + 2;
        for (std::size_t x = w; x-- > 0;) {
            std::int32_t v = f[x];
            for (int i = 0; i < 8; ++i)
                v = std::min(v, f[std::ptrdiff_t(x) - steps[i]] + weights[i]);
            f[x] = v;
        }
    }
    std::vector<std::uint8_t> out = data;
    for (std::size_t y = 0; y < h; ++y) {
        const std::int32_t* f = field.data() + (y + 2) * fw + 2;
        std::uint8_t* o = out.data() + (box->top + y) * width + box->left;
        for (std::size_t x = 0; x < w; ++x) {
            // The edge runs over one pixel around the radius: for r = 2, distance 1 gives full
            // coverage, distance 2 gives 0.5 or byte 128, and distance 3 gives none.
            const double cover = std::clamp(r + 0.5 - double(f[x]) / 5.0, 0.0, 1.0);
            // The original coverage is kept where it is higher, so growing never thins the ink.
            o[x] = std::max(o[x], clamp_byte(cover * 255.0));
        }
    }
    return out;
}

std::optional<CoverageMask> shape_mask(const LayerShape& shape)
{
    if (shape.kind == model::TextShape::none)
        return std::nullopt;
    // Infinite or NaN edges cannot be turned into pixel positions, so such a shape gives no mask.
    for (double v : {shape.left, shape.top, shape.right, shape.bottom})
        if (!std::isfinite(v))
            return std::nullopt;
    CoverageMask mask;
    // Two spare pixels on each side hold the anti-aliased edge: a shape from 10.3 to 50.2 starts
    // at 8 and is 51 - 10 + 4 = 45 pixels wide.
    mask.x = floor_i(shape.left) - 2;
    mask.y = floor_i(shape.top) - 2;
    mask.width = mask_side(ceil_i(shape.right) - floor_i(shape.left) + 4);
    mask.height = mask_side(ceil_i(shape.bottom) - floor_i(shape.top) + 4);
    imgops::checked_raster_bytes(mask.width, mask.height, 4);
    const double l = shape.left - double(mask.x);
    const double t = shape.top - double(mask.y);
    const double r = shape.right - double(mask.x);
    const double b = shape.bottom - double(mask.y);
    const double w = r - l;
    const double h = b - t;
    const double cy = (t + b) / 2;

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_A8, int(mask.width), int(mask.height)), cairo_surface_destroy);
    // Cairo reports failure through a status and not by throwing, so it is asked before anything
    // is drawn.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw Error("shape too large to mask");
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_DEFAULT);
    switch (shape.kind) {
    case model::TextShape::tag:
        // The corner radius is 0.275 of the shorter side, 11 pixels for a tag 40 high.
        if (!textout::rounded_rect_path(
                cr.get(), float(l), float(t), float(w), float(h), float(std::min(h, w) * 0.5 * 0.55)))
            return std::nullopt;
        break;
    case model::TextShape::ribbon: {
        // Both ends are notched to a depth of 0.3 of the height, so a ribbon 50 high has its inner
        // points 15 pixels in.
        const double n = h * 0.4 * 0.75;
        cairo_move_to(cr.get(), l, t);
        cairo_line_to(cr.get(), r, t);
        cairo_line_to(cr.get(), r - n, cy);
        cairo_line_to(cr.get(), r, b);
        cairo_line_to(cr.get(), l, b);
        cairo_line_to(cr.get(), l + n, cy);
        cairo_close_path(cr.get());
        break;
    }
    case model::TextShape::circle:
        if (!(w > 0))
            return std::nullopt;
        // The width alone sets the diameter; top and bottom only give the centre.
        cairo_arc(cr.get(), (l + r) / 2, cy, w / 2, 0, 2 * M_PI);
        cairo_close_path(cr.get());
        break;
    case model::TextShape::none:
        return std::nullopt;
    }
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    cairo_fill(cr.get());
    // Cairo may hold drawing back, so it is flushed before the pixels are read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
    // Cairo pads its rows, so the stride can exceed the width and the mask is copied row by row.
    const int stride = cairo_image_surface_get_stride(surface.get());
    mask.data = zeroed(mask.width, mask.height);
    for (std::uint32_t row = 0; row < mask.height; ++row)
        std::copy_n(
            pixels + std::ptrdiff_t(row) * stride, mask.width, mask.data.data() + std::size_t(row) * mask.width);
    return mask;
}

void paint_lettering(imgops::RgbImage& raster, const TypesetLettering& lettering)
{
    // Layers are painted in list order, each shape beneath its own text, so a later layer covers
    // an earlier one.
    for (const TypesetLayer& layer : lettering.layers) {
        if (layer.shape && layer.shape->kind != model::TextShape::none) {
            if (auto mask = shape_mask(*layer.shape)) {
                const CoverageMask r = rotate_mask(*mask, layer.rotation, layer.pivot.x, layer.pivot.y);
                // The two opacities multiply: a shape at 0.8 in a layer at 0.5 is painted at 0.4.
                blend_mask(raster, r.data.data(), r.width, r.height, r.x, r.y, colour_of(layer.shape->color),
                    static_cast<float>(layer.shape->opacity * layer.opacity));
            }
        }
        // A layer may be a shape alone; paint_text reads the first line and must not get an empty
        // list.
        if (!layer.lines.empty())
            paint_text(raster, layer, lettering.fonts);
    }
}

PreparedLettering prepare_cover_lettering(const model::Project& project, const std::filesystem::path& book_folder)
{
    PreparedLettering prepared;
    const model::CoverSpec& cover = project.cover;
    if (!cover.include_title || cover.lettering.mode != model::LetteringMode::typeset)
        return prepared;
    // Set before typesetting is tried, so that a failure can be told from a cover that wants no
    // lettering: the first is lettered without a typesetting, the second is not lettered.
    prepared.lettered = true;
    try {
        prepared.lettering = typeset_cover_lettering(project, book_folder, false);
    } catch (const std::exception& error) {
        prepared.failure = "Cover lettering: " + error_chain_text(error);
    }
    return prepared;
}

// Returns true when the cover wanted lettering but got none, or got what the typesetting marks as
// fallback. A failed typesetting leaves the picture untouched and adds its text to the warnings.
bool paint_prepared_lettering(imgops::RgbImage& raster, const PreparedLettering& prepared,
    std::vector<std::string>& warnings, std::vector<model::Check>& checks)
{
    if (!prepared.lettered)
        return false;
    if (!prepared.lettering) {
        warnings.push_back(prepared.failure);
        return true;
    }
    const TypesetLettering& lettering = *prepared.lettering;
    warnings.insert(warnings.end(), lettering.warnings.begin(), lettering.warnings.end());
    checks.insert(checks.end(), lettering.checks.begin(), lettering.checks.end());
    paint_lettering(raster, lettering);
    return lettering.fallback;
}

bool draw_cover_lettering(imgops::RgbImage& raster, const model::Project& project,
    const std::filesystem::path& book_folder, std::vector<std::string>& warnings)
{
    // Prepares and paints in one call for callers that take only warnings; the checks gathered
    // here are dropped.
    std::vector<model::Check> checks;
    return paint_prepared_lettering(raster, prepare_cover_lettering(project, book_folder), warnings, checks);
}

} // namespace folvyn::coverdraw
