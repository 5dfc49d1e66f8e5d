#pragma once

// Painting typeset cover lettering onto the RGB cover raster: shapes and
// text through 8-bit coverage masks that are turned about the layer's pivot,
// blurred for shadows, grown for glows and outlines, and blended in the
// layer's colours and opacity.

#include "imgops/image.hpp"
#include "lettering/records.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::coverdraw {

struct CoverageMask {
    std::vector<std::uint8_t> data; // width x height, row-major, 0 = none, 255 = full
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::int64_t x = 0; // top-left pixel on the cover raster
    std::int64_t y = 0;
};

// Typesets and paints the cover's lettering; appends the warnings. Returns
// the run's fallback flag, true when typesetting failed and false when the
// cover is not lettered by the app.
bool draw_cover_lettering(imgops::RgbImage& raster, const model::Project& project,
    const std::filesystem::path& book_folder, std::vector<std::string>& warnings);

// The same in two steps, so that a caller can typeset on another thread while
// it composes the pictures: the typesetting needs only the book.
struct PreparedLettering {
    bool lettered = false; // false: the cover is not lettered by the app
    std::optional<lettering::TypesetLettering> lettering; // none when typesetting failed
    std::string failure; // the warning when it failed
};
PreparedLettering prepare_cover_lettering(const model::Project& project, const std::filesystem::path& book_folder);
bool paint_prepared_lettering(imgops::RgbImage& raster, const PreparedLettering& prepared,
    std::vector<std::string>& warnings, std::vector<model::Check>& checks);

// Paints the layers of a typesetting, later layers over earlier ones.
void paint_lettering(imgops::RgbImage& raster, const lettering::TypesetLettering& lettering);

// Turned by `angle` degrees (clockwise on the raster) about the pivot, with
// bilinear sampling and one spare pixel on every side.
CoverageMask rotate_mask(const CoverageMask& mask, double angle, double pivot_x, double pivot_y);
void blend_mask(imgops::RgbImage& raster, const std::uint8_t* data, std::uint32_t width, std::uint32_t height,
    std::int64_t x, std::int64_t y, imgops::Color color, float opacity);
// Three horizontal-then-vertical box passes of 2k + 1 pixels.
std::vector<std::uint8_t> box_blur_mask(
    const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t height, std::uint32_t radius);
// Grown by `radius` pixels over a 5-7-11 chamfer distance, with a one-pixel soft edge.
std::vector<std::uint8_t> dilate_mask(
    const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t height, float radius);

// The filled shape behind a layer's text, in cover coordinates; none when the
// path cannot be made.
std::optional<CoverageMask> shape_mask(const lettering::LayerShape& shape);

} // namespace folvyn::coverdraw
