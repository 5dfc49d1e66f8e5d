#pragma once

// The layout guide an image model is shown when it draws a cover panel: the
// panel in white with light blue blocks where lettering will go and, on the
// back, light green sample cards and the amber barcode zone. Guides are
// stored in the book's "guides" folder under a name taken from their bytes.

#include "cover/cards.hpp"
#include "imgops/image.hpp"
#include "lettering/layers.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace folvyn::coverdraw {

// Percent of the side's picture box.
struct LetteringZone {
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
    bool operator==(const LetteringZone&) const = default;
};

struct StackBox {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool has_shape = false;
    bool operator==(const StackBox&) const = default;
};

inline constexpr cover::PackedRgb guide_background = 0xffffff;
inline constexpr cover::PackedRgb guide_zone_colour = 0xf8d4be; // #bed4f8
inline constexpr cover::PackedRgb guide_card_colour = 0xbbdab4; // #b4dabb
inline constexpr cover::PackedRgb guide_barcode_colour = 0xa5d7f6; // #f6d7a5
inline constexpr std::uint32_t guide_long_side = 1024;

// The rotated boxes of the host texts of the side's stacks, in stack order.
std::vector<StackBox> layer_stack_box(const model::Project& project, const std::vector<model::CoverText>& texts,
    const std::vector<lettering::StackGroup>& groups, model::CoverSide side);
// At most three zones, sorted by their top.
std::vector<LetteringZone> lettering_zones(const model::Project& project, model::CoverSide side);
// Whether the side's guide would mark anything, without drawing it.
bool cover_guide_marks_anything(const model::Project& project, model::CoverSide side);
// None when the side has nothing to mark.
std::optional<imgops::RgbImage> render_cover_guide(const model::Project& project, model::CoverSide side);
// The guide's file, "guides/<side>-<hash>.png"; an identical guide reuses its
// file. None when there is no guide.
std::optional<std::filesystem::path> save_cover_guide(
    const model::Project& project, const std::filesystem::path& book_folder, model::CoverSide side);

void fill_fraction_rect(imgops::RgbImage& image, double x0, double y0, double x1, double y1, cover::PackedRgb color);
void sort_zones_by_top(std::vector<LetteringZone>& zones);

// SipHash-1-3 with both keys zero.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes);

} // namespace folvyn::coverdraw
