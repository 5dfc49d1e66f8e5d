#pragma once

// Small operations around the lettering typesetter: which texts stack
// together, where a text may stand and where its box lies, how a text is
// named in messages, what a text left off looks like, how shape path points
// are written, what the cover pictures look like under a text, colour space
// conversions, and fitting a picture into a panel.

#include "cover/cards.hpp"
#include "cover/geometry.hpp"
#include "imgops/image.hpp"
#include "lettering/records.hpp"
#include "lettering/stack.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folvyn::lettering {

using cover::PackedRgb;

struct StackGroup {
    std::size_t host = 0;
    std::vector<std::size_t> members; // stacking order, host not among them
    bool operator==(const StackGroup&) const = default;
};

// `words` holds the resolved words of every text, same indexing as `texts`.
std::vector<StackGroup> stack_groups(const std::vector<model::CoverText>& texts, const std::vector<std::string>& words);
// Stable: subtitles, then titles, taglines, badges and custom texts, authors last.
void sort_members_by_role(std::vector<std::size_t>& members, const LetteringStack& stack);
// Stable: by the layer's order, ties by text position.
void sort_layers(std::vector<std::pair<std::size_t, TypesetLayer>>& layers);

std::optional<PixelRect> slot_text_area(const model::Project& project, model::TextSlot slot);
PixelRect layer_box(const PixelRect& area, const model::CoverText& text);
LayerName layer_label(model::TextSlot slot, model::TextRole role, std::string_view words);
TypesetLayer unplaced_layer(const std::vector<model::CoverText>& texts, std::size_t position, std::size_t host_position,
    const model::CoverText& host, std::optional<LayerIssue> issue);
// "M120.0 48.5" for a first point, "L…" for the others.
std::string path_point(bool first, double x, double y);

struct SidePicture {
    imgops::RgbImage picture;
    PixelRect panel;
};

enum class CoverSideKind { front, back };

// What one typesetting knows about the cover pictures and colours; each slot
// is looked at once and then kept.
struct LetteringPictures {
    const model::Project& project;
    std::filesystem::path book_folder;
    std::optional<std::optional<SidePicture>> front;
    std::optional<std::optional<SidePicture>> back;
    std::optional<std::optional<cover::CoverColors>> colors;
    std::optional<std::optional<PackedRgb>> front_accent;
    std::optional<std::optional<PackedRgb>> back_accent;
};

const std::optional<SidePicture>& side_picture(LetteringPictures& pictures, CoverSideKind side);
std::optional<PackedRgb> region_average(const imgops::RgbImage& picture, const PixelRect& panel, const PixelRect& box);
struct RegionLuma {
    bool found = false;
    double luma = 0;
};
RegionLuma region_luma(const imgops::RgbImage& picture, const PixelRect& panel, const PixelRect& box);
// Whether the spine and back colours are known; they stay in `pictures`.
bool cover_colours_cached(LetteringPictures& pictures);
std::string auto_text_colour(bool found, double luma);

double luma_of(PackedRgb color);
struct Hsl {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};
Hsl rgb_to_hsl(PackedRgb color);
PackedRgb hsl_to_rgb(double hue, double saturation, double lightness);

// Where fit_on_canvas puts a picture: its scaled size and its top-left
// corner on the canvas (negative when the rounding made it a pixel larger).
// Both sides of the picture must be at least 1.
struct FittedPicture {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::int64_t x = 0;
    std::int64_t y = 0;
};
FittedPicture fitted_picture(
    std::uint32_t picture_width, std::uint32_t picture_height, std::uint32_t width, std::uint32_t height);

// The picture scaled (Lanczos3) to fit width x height, centred on a canvas of
// the background colour. Throws when the canvas is beyond the raster limits
// (30,000 px a side, 768 MiB).
imgops::RgbImage fit_on_canvas(
    const imgops::RgbImage& picture, std::uint32_t width, std::uint32_t height, PackedRgb background);

// Throws "the picture of W x H pixels is larger than the program can draw"
// when imgops::checked_raster_bytes refuses a raster of that size and
// channel count.
void check_raster_size(std::uint64_t width, std::uint64_t height, std::uint64_t channels);

} // namespace folvyn::lettering
