#pragma once

// The printed cover measured from the book document: spine width, full-wrap
// size, panel rectangles with their trim and safe boxes, the barcode zone and
// the box a panel picture is made for, plus the interior page sequence whose
// length drives the spine. Pure functions of the Project; nothing is stored.
//
// Pixels are those of the full cover raster at 300 per inch: origin at the
// top-left corner of the printed sheet including bleed, x right, y down.

#include "model/project.hpp"
#include "page_numbers/interior.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace folvyn::cover {

inline constexpr double pixels_per_inch = 300;
inline constexpr std::int64_t bleed_px = 38;
inline constexpr std::int64_t default_safe_px = 38;
inline constexpr std::int64_t spine_fold_margin_px = 19;
inline constexpr std::uint32_t fallback_page_count = 24;
inline constexpr std::uint32_t spine_text_min_pages = 80;

struct PixelRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    std::int64_t right() const { return left + width; }
    std::int64_t bottom() const { return top + height; }
    bool operator==(const PixelRect&) const = default;
};

struct CoverSize {
    double spine_in = 0;
    double width_in = 0;
    double height_in = 0;
    std::uint32_t page_count = 0;
    std::uint32_t width_px = 1;
    std::uint32_t height_px = 1;
    bool spine_text_allowed = false;

    bool operator==(const CoverSize&) const = default;
};

struct CoverPanels {
    PixelRect back;
    PixelRect spine;
    PixelRect front;
    PixelRect back_trim;
    PixelRect back_safe;
    PixelRect front_trim;
    PixelRect front_safe;
    PixelRect spine_safe;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bleed_px = 38;
    std::int64_t safe_px = 38;

    bool operator==(const CoverPanels&) const = default;
};

// The interior page sequence is the page numbering's.
using page_numbers::interior_page_count;
using page_numbers::interior_slots;
using page_numbers::InteriorSlot;

// x rounded to the nearest whole number, halves away from zero.
double nearest(double x);
// Float to whole number conversions that saturate at the type's limits and
// turn not-a-number into 0.
std::int64_t saturate_i64(double x);
std::uint32_t saturate_u32(double x);
std::int32_t saturate_i32(double x);
// nearest(x) converted with saturate_i64.
std::int64_t round_px(double x);
// Pixel lengths taken from a document are held within +-2^40 px (about 3.7
// billion inches), so that sums of a few of them never overflow.
inline constexpr double px_limit = 1099511627776.0;
// nearest(x) held within px_limit.
std::int64_t bounded_px(double x);
// nearest(inches x 300) held within px_limit.
std::int64_t inches_to_px(double inches);

// Thickness of one interior page of the paper, in inches.
double paper_inches_per_page(model::Paper paper);

CoverSize cover_size(const model::Project& project);
// Meaningful for the full-wrap layout only.
CoverPanels cover_panels(const model::Project& project, const CoverSize& size);
// None for a front-only cover.
std::optional<PixelRect> barcode_box_px(const model::Project& project);
// The box the front (back false) or back (back true) picture fills.
PixelRect cover_panel_rect(const model::Project& project, bool back);
// The extent in force: the cover's own, else "bleed" with full-bleed panels
// and "safe" without.
model::CoverExtent effective_extent(const model::CoverSpec& cover);

} // namespace folvyn::cover
