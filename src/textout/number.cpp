/*
 * Paints a page's printed number as a badge in the lower outer corner of its frame.
 * draw_page_number decides whether the page gets a number, works out the badge's size and place in
 * pixels, then calls fill_badge for the shape and draw_digits for the text on top. Badge::covers
 * decides, pixel by pixel, what belongs to the shape. The state shared between calls is the font
 * table in number_font, which a mutex guards so that pages can be drawn on several threads.
 */
#include "textout/textout.hpp"

#include "page_numbers/builtin_fonts.hpp"
#include "page_numbers/geometry.hpp"
#include "page_numbers/interior.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace folvyn::textout {

namespace {

// Shape of the badge: a disc, a square, or a square with the corner that
// meets the frame's corner and the opposite one rounded to radius q.
struct Badge {
    // Top left corner in raster pixels; signed, because the badge may start outside the raster.
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint32_t side = 1;
    bool circle = false;
    double corner_radius = 0; // 0 = square corners
    bool on_left = false;

    // Tests the centre of the pixel, col and row counted from the badge's own corner. With side 10
    // and corner_radius 3 on a right page, pixel (0, 0) is 2.5 away from (3, 3) on both axes: 12.5
    // is more than 9, so it stays unpainted. Pixel (1, 0) gives 2.25 + 6.25 = 8.5 and is painted.
    bool covers(std::uint32_t col, std::uint32_t row) const
    {
        const double px = col + 0.5;
        const double py = row + 0.5;
        const double n = side;
        if (circle) {
            const double dx = px - n / 2;
            const double dy = py - n / 2;
            return dx * dx + dy * dy <= (n / 2) * (n / 2);
        }
        const double q = corner_radius;
        if (q <= 0)
            return true;
        // Rounded corners: bottom-right and top-left on the right page,
        // bottom-left and top-right on the left page.
        const bool right_col = px > n - q;
        const bool left_col = px < q;
        const bool bottom = py > n - q;
        const bool top = py < q;
        double cx = 0;
        double cy = 0;
        if (!on_left && right_col && bottom) {
            cx = n - q;
            cy = n - q;
        } else if (!on_left && left_col && top) {
            cx = q;
            cy = q;
        } else if (on_left && left_col && bottom) {
            cx = q;
            cy = n - q;
        } else if (on_left && right_col && top) {
            cx = n - q;
            cy = q;
        } else {
            return true;
        }
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= q * q;
    }
};

// Clips to the raster pixel by pixel, so a badge that lies partly or wholly outside writes nothing
// out of bounds.
void fill_badge(imgops::RgbImage& raster, const Badge& badge, imgops::Color color)
{
    for (std::uint32_t row = 0; row < badge.side; ++row) {
        const std::int64_t y = badge.y + row;
        if (y < 0 || y >= std::int64_t(raster.height))
            continue;
        for (std::uint32_t col = 0; col < badge.side; ++col) {
            const std::int64_t x = badge.x + col;
            if (x < 0 || x >= std::int64_t(raster.width) || !badge.covers(col, row))
                continue;
            std::uint8_t* p = raster.pixels.data() + (std::size_t(y) * raster.width + std::size_t(x)) * 3;
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
        }
    }
}

void draw_digits(
    imgops::RgbImage& raster, const Badge& badge, const std::string& digits, float pixels, imgops::Color badge_color)
{
    // Holding the pointer keeps the font alive if another thread clears the table during the
    // drawing.
    const std::shared_ptr<const frontmatter::GlyphFont> held = number_font(pixels);
    const frontmatter::GlyphFont& font = *held;
    // Light badges get black digits and the rest white: pure red has a luma of about 54, so its
    // digits are white.
    const double luma = 0.2126 * badge_color.r + 0.7152 * badge_color.g + 0.0722 * badge_color.b;
    const int ink = luma > 150 ? 0 : 255;
    const frontmatter::GlyphBitmap& zero = font.bitmap(font.glyph_index(U'0').value_or(0));
    // Puts the middle of the "0" on the middle of the badge, and all digits share that baseline.
    // With badge.y 100, side 40 and a zero 20 high with bottom 0, the baseline is 130 and the zero
    // fills rows 110 to 129.
    const auto baseline = std::int64_t(std::round(zero.bottom + zero.height / 2.0 + (badge.y + badge.side / 2.0)));
    double total = 0;
    for (char c : digits)
        total += font.advance(font.glyph_index(char32_t(c)).value_or(0));
    double pen = double(badge.x) + (double(badge.side) - total) / 2;
    for (char c : digits) {
        const std::uint32_t glyph = font.glyph_index(char32_t(c)).value_or(0);
        const frontmatter::GlyphBitmap& bitmap = font.bitmap(glyph);
        // Only the drawing position is rounded; pen keeps its fraction, so rounding errors don't
        // add up along the number.
        const std::int64_t left = std::int64_t(std::round(pen)) + bitmap.left;
        const std::int64_t top = baseline - bitmap.bottom - std::int64_t(bitmap.height);
        for (std::uint32_t y = 0; y < bitmap.height; ++y) {
            const std::int64_t ry = top + y;
            if (ry < 0 || ry >= std::int64_t(raster.height))
                continue;
            for (std::uint32_t x = 0; x < bitmap.width; ++x) {
                const int a = bitmap.coverage[std::size_t(y) * bitmap.width + x];
                const std::int64_t rx = left + x;
                if (a == 0 || rx < 0 || rx >= std::int64_t(raster.width))
                    continue;
                std::uint8_t* p = raster.pixels.data() + (std::size_t(ry) * raster.width + std::size_t(rx)) * 3;
                // Blends by coverage, with 127 added to round to nearest: 200 under black ink at
                // coverage 128 becomes 100, and coverage 255 gives the ink itself.
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = std::uint8_t((p[ch] * (255 - a) + a * ink + 127) / 255);
            }
        }
        pen += font.advance(glyph);
    }
}

} // namespace

std::shared_ptr<const frontmatter::GlyphFont> number_font(float pixels_per_em)
{
    // Previews ask for many sizes; a handful are kept, and a font dropped
    // from the table lives on with the pages still drawing with it.
    constexpr std::size_t kept_sizes = 16;
    static std::mutex mutex;
    static std::map<float, std::shared_ptr<const frontmatter::GlyphFont>> sizes;
    // Held while the font is built too, so threads asking for the same new size build it once.
    std::lock_guard guard(mutex);
    if (const auto found = sizes.find(pixels_per_em); found != sizes.end())
        return found->second;
    if (sizes.size() >= kept_sizes)
        sizes.clear();
    auto font = std::make_shared<const frontmatter::GlyphFont>(page_numbers::lato_bold_ttf(), pixels_per_em);
    sizes.emplace(pixels_per_em, font);
    return font;
}

// Counts from 1 through the interior slots, including those of other pages, until it meets this
// page. Empty when the id is unknown or the page has no slot.
std::optional<std::uint32_t> page_number_of(const model::Project& project, std::string_view page_id)
{
    const auto page =
        std::find_if(project.pages.begin(), project.pages.end(), [&](const model::Page& p) { return p.id == page_id; });
    if (page == project.pages.end())
        return std::nullopt;
    const auto index = std::size_t(page - project.pages.begin());
    std::uint32_t position = 0;
    for (const page_numbers::InteriorSlot& slot : page_numbers::interior_slots(project)) {
        ++position;
        if (slot.page == index)
            return position;
    }
    return std::nullopt;
}

void draw_page_number(
    imgops::RgbImage& raster, const model::Project& project, const model::Page& page, double resolution)
{
    if (page.kind != model::PageKind::artwork)
        return;
    const model::BorderSpec frame = page_numbers::effective_border(project, page);
    if (!frame.enabled || !frame.page_numbers)
        return;
    const std::optional<std::uint32_t> position = page_number_of(project, page.id);
    if (!position)
        return;
    // A start page of 0 counts as 1. Start and end are both compared with the position in the
    // interior, not with the printed number.
    const std::uint32_t first = std::max<std::uint32_t>(frame.number_start_page, 1);
    if ((frame.number_end_page && *position > *frame.number_end_page) || *position < first)
        return;
    // Position 7 with start page 3 prints "5".
    const std::string digits = std::to_string(*position - first + 1);
    const double size = std::clamp(frame.number_font_size_pt, min_number_size_pt, max_number_size_pt);
    const double padding = std::clamp(frame.number_padding_pt, min_number_padding_pt, max_number_padding_pt);
    const bool circle = frame.number_style == "circle";
    // In inches: padding on both sides plus the larger of a minimum and a width per digit, both
    // growing with the font size. At 14 pt one digit takes the minimum 0.22, while three take
    // 0.339.
    double side_in = 2 * padding / 72 + std::max(0.22 * size / 14, double(digits.size()) * 0.113 * size / 14);
    if (!circle)
        side_in = std::max(side_in, frame.radius_pt / 72);
    Badge badge;
    badge.side = std::max<std::uint32_t>(page_numbers::to_pixels(side_in * resolution), 1);
    badge.circle = circle;
    // Goes by position, not by the printed number: position 4 with start page 2 prints "3" but
    // still sits on the left.
    badge.on_left = *position % 2 == 0;
    if (!circle && frame.number_match_radius)
        badge.corner_radius = std::min(frame.radius_pt / 72 * resolution, badge.side / 2.0);
    const page_numbers::FrameGeometry g = page_numbers::frame_geometry(raster.width, raster.height, frame, resolution);
    // A disc stands 0.08 inch in from both frame edges, 24 pixels at 300 per inch; a square sits
    // flush in the corner.
    const std::int64_t offset = circle ? std::int64_t(page_numbers::to_pixels(0.08 * resolution)) : 0;
    badge.x =
        badge.on_left ? std::int64_t(g.left) + offset : std::int64_t(g.left) + g.frame_width - badge.side - offset;
    badge.y = std::int64_t(raster.height) - g.inset - badge.side - offset;
    const imgops::Color color = imgops::parse_hex_color(frame.color);
    fill_badge(raster, badge, color);
    draw_digits(raster, badge, digits, float(resolution / 72 * size), color);
}

} // namespace folvyn::textout
