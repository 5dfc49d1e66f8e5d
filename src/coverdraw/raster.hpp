#pragma once

// The printed cover as one RGB raster at 300 pixels per inch: background,
// spine and back colours or the back picture, the back-cover sample cards,
// the front picture and the typeset lettering.

#include "cover/cards.hpp"
#include "imgops/image.hpp"
#include "model/check.hpp"
#include "model/project.hpp"

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::coverdraw {

struct RenderedCover {
    imgops::RgbImage image;
    std::vector<std::string> warnings; // the lettering's
    std::vector<model::Check> checks; // those of `warnings` with a code, beside
    double width_in = 0;
    double height_in = 0;
    bool fallback = false;
};

// The sides whose picture the cover prints (the front, and the back of a
// full wrap with a back picture) that are not in the book's "cover" folder,
// the front first.
std::vector<model::CoverSide> cover_sides_away(const model::Project& project, const std::filesystem::path& book_folder);

// Throws "no front cover image selected", the refusal of the first side in
// `cover_sides_away`, the picture load errors, raster size errors, "card too
// large to mask" and frame errors.
RenderedCover render_cover(const model::Project& project, const std::filesystem::path& book_folder);

using Pixmap = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Opaque RGBA copy; throws "image too large for the rasteriser: WxH".
Pixmap rgb_to_pixmap(const imgops::RgbImage& image);
// Opaque, source-over, no anti-aliasing; nothing for an empty rectangle.
void fill_solid_rect(cairo_surface_t* raster, float x, float y, float width, float height, cover::PackedRgb color);
// Unscaled at (x, y), nearest-pixel sampling, clipped to the target; the
// mask, when given, is an A8 surface of the source's size.
void draw_image_pattern(
    cairo_surface_t* target, cairo_surface_t* source, std::int64_t x, std::int64_t y, cairo_surface_t* mask = nullptr);
// Exactly max(width, 1) x max(height, 1): stretched (fill) or fitted and
// centred on the background.
imgops::RgbImage place_panel_picture(
    const imgops::RgbImage& picture, std::uint32_t width, std::uint32_t height, bool fill, cover::PackedRgb background);

} // namespace folvyn::coverdraw
