#pragma once

// One interior page as it prints: an RGB raster of the trim (300 px per
// inch, smaller for previews) with the background, the art in the live area
// or inside its frame, the title, the text blocks, the page number and the
// optional grey conversion. Pure functions of their arguments; pages may be
// rendered on several threads at once.

#include "imgops/image.hpp"
#include "model/project.hpp"
#include "page_numbers/geometry.hpp"

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace folvyn::textout {

// Every raster size derived from a document passes this before anything is
// allocated: both sides from 1 to 30,000 pixels and width x height x
// bytes_per_pixel at most 768 MiB. Throws Error naming the size otherwise.
void check_raster_size(std::uint64_t width, std::uint64_t height, std::uint32_t bytes_per_pixel = 4);

// The page's art for its art mode and ink darkness: the monochrome trace
// when the page was traced (and the trace still exists), else the artwork
// file, shrunk to largest_side when `shrink` is on.
imgops::RgbImage load_page_artwork(model::ArtMode art_mode, std::uint8_t ink_darkness,
    const std::filesystem::path& book_folder, const model::Page& page, imgops::Color background, bool shrink,
    std::uint32_t largest_side);

// Whether the file load_page_artwork reads for the page is in the book's
// folder: its trace when that is what prints, else its artwork file.
bool page_artwork_present(model::ArtMode art_mode, const std::filesystem::path& book_folder, const model::Page& page);

// The same art decoded once: grey, one sample a pixel, where the picture
// (or its trace) has no colour, else RGB; the pixels are those
// load_page_artwork gives (without shrinking).
std::variant<imgops::GreyImage, imgops::RgbImage> load_page_artwork_grey_or_rgb(model::ArtMode art_mode,
    std::uint8_t ink_darkness, const std::filesystem::path& book_folder, const model::Page& page,
    imgops::Color background);

// Removes the same fraction of every side so the ink stays centred.
imgops::RgbImage trim_uniform_margins(const imgops::RgbImage& image, imgops::Color background);

// The picture cropped to its ink box; unchanged when it has no ink or the
// ink reaches every edge. The whitespace trim of art fitted whole.
imgops::RgbImage trim_to_ink(const imgops::RgbImage& image, imgops::Color background);
imgops::GreyImage trim_to_ink(imgops::GreyImage image, imgops::Color background);

// The art scaled to fit box_width x box_height (times zoom), centred both
// ways on a background box; cropped to its ink first with `trim`.
imgops::RgbImage fit_art_into_box(const imgops::RgbImage& art, std::uint32_t box_width, std::uint32_t box_height,
    imgops::Color background, bool trim, double zoom);

// The page with the art inside its frame (rounded inner corners where the
// radius allows) and the frame line; a title height reserves the top of the
// box. Without a title the art fills the inner width, cut evenly at top and
// bottom, unless that cut would reach its ink: then it is fitted whole.
imgops::RgbImage render_framed_art(const imgops::RgbImage& art, std::uint32_t width, std::uint32_t height,
    const model::BorderSpec& frame, imgops::Color background, bool trim, double resolution, double title_height_in);

imgops::RgbImage render_page_art(const model::Project& project, const model::Page& page, const imgops::RgbImage& art,
    double title_height_in, page_numbers::PageSide side, std::uint32_t width, std::uint32_t height, double resolution);

// Adds a clockwise rounded rectangle (cubic corners) to the context's path;
// false, adding nothing, when the rectangle is degenerate.
bool rounded_rect_path(cairo_t* cr, float x, float y, float width, float height, float radius);

// Strokes the rounded rectangle centred on its edge. Throws "degenerate frame rect".
void draw_frame(cairo_surface_t* pixmap, float x, float y, float width, float height, float radius, float line_width,
    imgops::Color color);

imgops::RgbImage pixmap_to_rgb(cairo_surface_t* pixmap);

// Rec. 709 luma in all three channels.
void grayscale_in_place(imgops::RgbImage& image);

// The whole page. Throws the artwork, title, frame and copyright page
// errors; text block problems never fail the page.
imgops::RgbImage render_page_raster(const model::Project& project, const std::filesystem::path& book_folder,
    const model::Page& page, bool preview, std::uint32_t largest_side, bool original_art);

} // namespace folvyn::textout
