/*
 * Turns a book's trim, paper and page count into cover sizes and cuts the sheet into rectangles.
 * cover_size comes first, since the spine follows from the page count and the full-wrap width from
 * the spine; cover_panels needs that size, and the barcode and picture boxes are read off its
 * panels. Inches become pixels through the saturating helpers, so odd document values end as
 * bounded numbers.
 */
#include "cover/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvyn::cover {

namespace {

constexpr double total_bleed_in = 0.25;
constexpr std::int64_t barcode_width_px = 600;
constexpr std::int64_t barcode_height_px = 360;
constexpr std::int64_t barcode_inset_px = 75;

template <class I>
I saturate(double x)
{
    if (std::isnan(x))
        return 0;
    // Compare in double against limits that are exactly representable: the
    // upper one as 2^bits, which the largest value lies just below.
    constexpr double lowest = static_cast<double>(std::numeric_limits<I>::lowest());
    constexpr double above_max = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    // Casting a double outside the type's range is undefined, so both ends are caught before the
    // cast; for the unsigned type -3 gives 0 here.
    if (x <= lowest)
        return std::numeric_limits<I>::lowest();
    if (x >= above_max)
        return std::numeric_limits<I>::max();
    return static_cast<I>(x);
}

double to_thousandths(double x) { return nearest(x * 1000) / 1000; }

std::uint32_t pixel_side(double inches)
{
    // At least 1, so a zero or negative size still gives a sheet with a pixel in it.
    return std::max<std::uint32_t>(saturate_u32(nearest(inches * pixels_per_inch)), 1);
}

} // namespace

double nearest(double x) { return std::round(x); }

std::int64_t saturate_i64(double x) { return saturate<std::int64_t>(x); }

std::uint32_t saturate_u32(double x) { return saturate<std::uint32_t>(x); }

std::int32_t saturate_i32(double x) { return saturate<std::int32_t>(x); }

std::int64_t round_px(double x) { return saturate_i64(nearest(x)); }

std::int64_t bounded_px(double x) { return round_px(std::clamp(x, -px_limit, px_limit)); }

std::int64_t inches_to_px(double inches) { return bounded_px(inches * pixels_per_inch); }

double paper_inches_per_page(model::Paper paper)
{
    // Standard colour prints on the same paper as black ink; only premium
    // colour's heavier paper makes a thicker spine.
    switch (paper) {
    case model::Paper::white:
    case model::Paper::standard_color:
        return 0.002252;
    case model::Paper::cream:
        return 0.0025;
    case model::Paper::premium_color:
        return 0.002347;
    }
    return 0.002252;
}

CoverSize cover_size(const model::Project& project)
{
    CoverSize size;
    size.page_count = interior_page_count(project);
    // Rounded before the width is summed, so both agree: 120 white pages give 0.27024, kept as
    // 0.27, and a 6 x 9 trim then makes 12 + 0.27 + 0.25 = 12.52 in, or 3756 px.
    size.spine_in = to_thousandths(size.page_count * paper_inches_per_page(project.paper));
    if (project.cover.layout == model::CoverLayout::front) {
        size.width_in = project.trim.width;
        size.height_in = project.trim.height;
    } else {
        size.width_in = to_thousandths(2 * project.trim.width + size.spine_in + total_bleed_in);
        size.height_in = to_thousandths(project.trim.height + total_bleed_in);
    }
    size.width_px = pixel_side(size.width_in);
    size.height_px = pixel_side(size.height_in);
    size.spine_text_allowed = size.page_count >= spine_text_min_pages;
    return size;
}

CoverPanels cover_panels(const model::Project& project, const CoverSize& size)
{
    const auto& cover = project.cover;
    const std::int64_t safe = cover.safe_in ? inches_to_px(*cover.safe_in) : default_safe_px;
    const std::int64_t tw = inches_to_px(project.trim.width);
    const std::int64_t th = inches_to_px(project.trim.height);
    const std::int64_t s = inches_to_px(size.spine_in);
    const std::int64_t w = size.width_px;
    const std::int64_t h = size.height_px;
    const std::int64_t fold = bleed_px + tw;
    const std::int64_t front_left = fold + s;
    // A margin that eats up the whole trim leaves 1 px, not a negative side.
    const std::int64_t safe_w = std::max<std::int64_t>(tw - 2 * safe, 1);
    const std::int64_t safe_h = std::max<std::int64_t>(th - 2 * safe, 1);

    CoverPanels panels;
    panels.back = {0, 0, fold, h};
    panels.spine = {fold, 0, s, h};
    // The front takes what is left of the sheet, so rounding opens no gap between panels: a 6 x 9
    // book with a 0.27 in spine has 1838, 81 and 1837 px, together 3756.
    panels.front = {front_left, 0, w - front_left, h};
    panels.back_trim = {bleed_px, bleed_px, tw, th};
    panels.front_trim = {front_left, bleed_px, tw, th};
    panels.back_safe = {bleed_px + safe, bleed_px + safe, safe_w, safe_h};
    panels.front_safe = {front_left + safe, bleed_px + safe, safe_w, safe_h};
    // The margin comes off at both folds: an 81 px spine keeps 43 px, and one of 38 px or less
    // keeps none.
    panels.spine_safe = {fold + spine_fold_margin_px, bleed_px + safe,
        std::max<std::int64_t>(s - 2 * spine_fold_margin_px, 0), th - 2 * safe};
    panels.width = w;
    panels.height = h;
    panels.bleed_px = bleed_px;
    panels.safe_px = safe;
    return panels;
}

std::optional<PixelRect> barcode_box_px(const model::Project& project)
{
    if (project.cover.layout == model::CoverLayout::front)
        return std::nullopt;
    const PixelRect b = cover_panels(project, cover_size(project)).back_trim;
    const std::int64_t reach_x = barcode_width_px + barcode_inset_px;
    const std::int64_t reach_y = barcode_height_px + barcode_inset_px;
    // Sits in the lower right corner of the back trim, 75 px in from both edges: a trim 1800 px
    // wide starting at 38 puts the left side at 1838 - 675 = 1163. A trim too small for box and
    // inset pins it to the trim's left or top edge.
    return PixelRect{std::max(b.left + b.width - reach_x, b.left), std::max(b.top + b.height - reach_y, b.top),
        std::min(b.width, barcode_width_px), std::min(b.height, barcode_height_px)};
}

model::CoverExtent effective_extent(const model::CoverSpec& cover)
{
    if (cover.extent)
        return *cover.extent;
    return cover.full_bleed_panels ? model::CoverExtent::bleed : model::CoverExtent::safe;
}

PixelRect cover_panel_rect(const model::Project& project, bool back)
{
    const CoverSize size = cover_size(project);
    // A front-only sheet has no bleed or folds, so the picture fills it whatever the extent or
    // side.
    if (project.cover.layout == model::CoverLayout::front)
        return {0, 0, size.width_px, size.height_px};
    const CoverPanels panels = cover_panels(project, size);
    switch (effective_extent(project.cover)) {
    case model::CoverExtent::bleed:
        return back ? panels.back : panels.front;
    case model::CoverExtent::trim:
        return back ? panels.back_trim : panels.front_trim;
    case model::CoverExtent::safe:
        break;
    }
    return back ? panels.back_safe : panels.front_safe;
}

} // namespace folvyn::cover
