#pragma once

// The page geometry shared by the page raster, the copyright page and the
// PDF writers: sides of a spread, margins, the live area, raster sizes and
// the frame. Pure functions of the document; safe on any thread.

#include "model/project.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace folvyn::page_numbers {

// Recto pages lie on the right of a spread with the gutter on their left.
enum class PageSide : std::uint8_t { verso = 0, recto = 1 };

inline constexpr double print_dpi = 300;
// The longest side a trim may have: a page raster at print_dpi may not be
// wider or taller than the decoders' 30,000 pixels.
inline constexpr double max_print_side_in = 100.0;
inline constexpr std::string_view blank_replacement_id = "blank-replacement";

// The live area in inches from the trim's top-left corner.
struct ContentRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ContentRect&) const = default;
};

struct PagePixelSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    double dpi = print_dpi;
    bool operator==(const PagePixelSize&) const = default;
};

// Whole pixels of a page's frame and of the box inside it that holds the art.
struct FrameGeometry {
    std::uint32_t inset = 0; // top and bottom page edges to the frame's outer edge
    std::uint32_t left = 0; // left page edge to the frame's outer edge
    std::uint32_t thickness = 1;
    std::uint32_t radius = 0;
    std::uint32_t padding = 0;
    std::uint32_t frame_width = 1;
    std::uint32_t frame_height = 1;
    std::uint32_t inner_x = 0;
    std::uint32_t inner_y = 0;
    std::uint32_t inner_width = 1;
    std::uint32_t inner_height = 1;
    bool operator==(const FrameGeometry&) const = default;
};

// Inches (or any length) times a resolution to whole pixels: clamped to the
// u32 range, halves away from zero.
std::uint32_t to_pixels(double value);

// One side per page, in page order: all recto without alternating gutters,
// otherwise recto at even interior positions (automatic blanks counted).
std::vector<PageSide> page_side_flags(const model::Project& project);

// The side of the page with this id as the frame uses it: the blank-page
// replacement is verso with alternating gutters, recto without; an unknown
// id is recto.
PageSide page_side_of(const model::Project& project, std::string_view page_id);

// The minimum inside margin for the book's interior page count, or the
// document's margin when that is larger.
double gutter_margin_in(const model::Project& project);

// The live area for a side; the whole trim when the document is laid out
// without margins (the ebook's working copy).
ContentRect page_content_rect(const model::Project& project, PageSide side);

// A raster of the trim at 300 px per inch, or scaled down so its longer side
// is largest_side when previewing.
PagePixelSize page_pixel_size(double trim_width_in, double trim_height_in, bool preview, std::uint32_t largest_side);

// The book's frame with the page's overrides, its inset raised to the outer
// margin, and the page's left and right insets in side_insets_in. The
// blank-page replacement never has a frame or a page number.
model::BorderSpec effective_border(const model::Project& project, const model::Page& page);

// The frame of a width x height raster at dpi; left and right insets come
// from side_insets_in (inset_in for both when absent).
FrameGeometry frame_geometry(std::uint32_t width, std::uint32_t height, const model::BorderSpec& border, double dpi);

// Refuses a trim that no page can be printed at: sides that are not positive
// finite inches ("The trim size must be positive: it is W x H inches") or
// longer than max_print_side_in ("The trim size W x H inches is too large to
// print (at most 100.0 inches a side)").
void check_print_trim(double width_in, double height_in);

} // namespace folvyn::page_numbers
