/*
 * Turns the trim size, page count and PDF options into margins, live areas and pixel frames. The
 * interior page count picks the gutter, the gutter and the page's side give the live area in
 * inches, and that area sets the least insets of the border. Only then does the frame become whole
 * pixels at a given dpi, through to_pixels, whose clamping keeps the integer sums that follow
 * within known bounds. No state is kept between calls: sides and page counts are worked out from
 * the project again each time.
 */
#include "page_numbers/geometry.hpp"

#include "base/error.hpp"
#include "json/json_text.hpp"
#include "model/refusal.hpp"
#include "page_numbers/interior.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvyn::page_numbers {

namespace {

// Inside margins by interior page count: up to the page count, the margin.
struct GutterStep {
    std::uint32_t up_to_pages;
    double margin_in;
};
// Must stay in ascending order, because the lookup stops at the first step that fits.
constexpr GutterStep gutter_steps[] = {{150, 0.375}, {300, 0.5}, {500, 0.625}, {700, 0.75}};
constexpr double widest_gutter_in = 0.875;
constexpr double outer_margin_in = 0.25;

// Stops at 0 where an unsigned subtraction would wrap. The cast loses nothing as long as a itself
// fits in 32 bits, as it does for the widths and heights passed here.
std::uint32_t saturating_sub(std::uint64_t a, std::uint64_t b) { return std::uint32_t(a > b ? a - b : 0); }

std::uint32_t clamp_u32(std::uint64_t v)
{
    return std::uint32_t(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

std::uint32_t to_pixels(double value)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0))
        return 0;
    // Tested before rounding, since a huge or infinite value has no valid llround result.
    if (value >= double(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(std::llround(value));
}

std::vector<PageSide> page_side_flags(const model::Project& project)
{
    std::vector<PageSide> sides(project.pages.size(), PageSide::recto);
    if (!project.pdf.alternate_gutter)
        return sides;
    const std::vector<InteriorSlot> slots = interior_slots(project);
    for (std::size_t position = 0; position < slots.size(); ++position) {
        // Blanks take up a position without getting a side. With a blank after each page, pages
        // sit at positions 0, 2, 4 and are all recto; without blanks they alternate.
        if (slots[position].page)
            sides[*slots[position].page] = position % 2 == 0 ? PageSide::recto : PageSide::verso;
    }
    return sides;
}

PageSide page_side_of(const model::Project& project, std::string_view page_id)
{
    // Answered before the search, because the replacement page is held in the PDF options and not
    // in the page list.
    if (page_id == blank_replacement_id)
        return project.pdf.alternate_gutter ? PageSide::verso : PageSide::recto;
    for (std::size_t i = 0; i < project.pages.size(); ++i) {
        if (project.pages[i].id == page_id)
            return page_side_flags(project)[i];
    }
    return PageSide::recto;
}

double gutter_margin_in(const model::Project& project)
{
    const std::uint32_t pages = interior_page_count(project);
    double table = widest_gutter_in;
    // The bounds are inclusive: 150 pages give 0.375, 151 give 0.5, and anything above 700 keeps
    // the widest gutter.
    for (const GutterStep& step : gutter_steps) {
        if (pages <= step.up_to_pages) {
            table = step.margin_in;
            break;
        }
    }
    if (project.pdf.margin_in)
        return std::max(*project.pdf.margin_in, table);
    return table;
}

ContentRect page_content_rect(const model::Project& project, PageSide side)
{
    const model::Trim& trim = project.trim;
    if (project.pdf.no_margins)
        return {0, 0, trim.width, trim.height};
    const double gutter = gutter_margin_in(project);
    const double outer = std::min(gutter, outer_margin_in);
    // The gutter is on the left of a recto page and on the right of a verso one. For an 8.5 x 11
    // trim and a 0.375 gutter, recto gives x 0.375, y 0.25, width 7.875 and height 10.5. A trim
    // smaller than its margins gives a size of 0, not a negative one.
    return {side == PageSide::recto ? gutter : outer, outer, std::max(trim.width - gutter - outer, 0.0),
        std::max(trim.height - 2 * outer, 0.0)};
}

PagePixelSize page_pixel_size(double trim_width_in, double trim_height_in, bool preview, std::uint32_t largest_side)
{
    const std::uint32_t w = std::max<std::uint32_t>(to_pixels(trim_width_in * print_dpi), 1);
    const std::uint32_t h = std::max<std::uint32_t>(to_pixels(trim_height_in * print_dpi), 1);
    const std::uint32_t longer = std::max(w, h);
    // A preview is never enlarged: a limit at or above the longer side gives the full print size.
    if (!preview || largest_side >= longer)
        return {w, h, print_dpi};
    const double scale = double(largest_side) / double(longer);
    // The dpi shrinks with the raster, so lengths converted with it keep their proportion to the
    // page. For 8.5 x 11, 2550 x 3300 limited to 1100 becomes 850 x 1100 at 100 dpi.
    return {std::max<std::uint32_t>(to_pixels(w * scale), 1), std::max<std::uint32_t>(to_pixels(h * scale), 1),
        print_dpi * scale};
}

model::BorderSpec effective_border(const model::Project& project, const model::Page& page)
{
    model::BorderSpec border = project.border;
    if (page.border_enabled)
        border.enabled = *page.border_enabled;
    if (page.border_zoom)
        border.zoom = *page.border_zoom;
    if (page.border_color)
        border.color = *page.border_color;
    // Comes after the overrides, so a page setting cannot switch the frame back on.
    if (page.id == blank_replacement_id) {
        border.enabled = false;
        border.page_numbers = false;
    }
    const ContentRect c = page_content_rect(project, page_side_of(project, page.id));
    // c.y is the outer margin, or 0 when margins are off. The raised inset is then the floor for
    // both sides, so this line has to run first. An inset of 0.25 on a recto page with a 0.375
    // gutter gives 0.375 on the left and 0.25 on the right.
    border.inset_in = std::max(border.inset_in, c.y);
    border.side_insets_in =
        std::pair{std::max(border.inset_in, c.x), std::max(border.inset_in, project.trim.width - c.x - c.width)};
    return border;
}

FrameGeometry frame_geometry(std::uint32_t width, std::uint32_t height, const model::BorderSpec& border, double dpi)
{
    const auto [left_in, right_in] = border.side_insets_in.value_or(std::pair{border.inset_in, border.inset_in});
    FrameGeometry f;
    f.inset = to_pixels(border.inset_in * dpi);
    f.left = to_pixels(left_in * dpi);
    // Held in 64 bits so that left plus right cannot wrap before the subtraction.
    const std::uint64_t right = to_pixels(right_in * dpi);
    // A point is 1/72 inch, so 2 pt at 300 dpi is 8.33 and becomes 8 pixels. A very thin line
    // still gets one pixel.
    f.thickness = std::max<std::uint32_t>(to_pixels(border.thickness_pt / 72 * dpi), 1);
    f.radius = to_pixels(border.radius_pt / 72 * dpi);
    f.padding = to_pixels(border.padding_in * dpi);
    // For a width of 2550, a left inset of 113 and a right one of 75, the frame is 2362 wide.
    // Insets that use up the raster leave 1 pixel, so sizes are never 0.
    f.frame_width = std::max<std::uint32_t>(saturating_sub(width, std::uint64_t(f.left) + right), 1);
    f.frame_height = std::max<std::uint32_t>(saturating_sub(height, 2 * std::uint64_t(f.inset)), 1);
    const std::uint64_t edge = std::uint64_t(f.padding) + f.thickness;
    f.inner_x = clamp_u32(f.left + edge);
    f.inner_y = clamp_u32(f.inset + edge);
    // Border and padding come off both sides: with a padding of 30 and a thickness of 8, a 2362
    // wide frame holds a 2286 wide box.
    f.inner_width = std::max<std::uint32_t>(saturating_sub(f.frame_width, 2 * edge), 1);
    f.inner_height = std::max<std::uint32_t>(saturating_sub(height, 2 * (f.inset + edge)), 1);
    return f;
}

void check_print_trim(double width_in, double height_in)
{
    const model::Figure width{"width", format_f64(width_in)};
    const model::Figure height{"height", format_f64(height_in)};
    // The finite test is needed because NaN would pass both the sign test and the size limit
    // below.
    if (!std::isfinite(width_in) || !std::isfinite(height_in) || width_in <= 0 || height_in <= 0)
        throw Error(model::refusal_text(model::Refusal::trim_not_positive, {width, height}));
    if (width_in > max_print_side_in || height_in > max_print_side_in)
        throw Error(model::refusal_text(
            model::Refusal::trim_too_large, {width, height, {"max", format_f64(max_print_side_in)}}));
}

} // namespace folvyn::page_numbers
