#pragma once

// The back-cover sample cards and the spine and back colours of a cover.

#include "cover/geometry.hpp"
#include "model/project.hpp"
#include "stamp/stamp.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace folvyn::cover {

// Packed RGB: red in the lowest byte, then green, then blue.
using PackedRgb = std::uint32_t;

inline constexpr std::size_t max_sample_cards = 6;

struct SampleCardGrid {
    std::vector<PixelRect> cards; // reading order
    std::vector<std::size_t> pages; // indices into Project::pages, same order
    std::int64_t origin_x = 0;
    std::int64_t origin_y = 0;
    std::int64_t grid_width = 0;
    std::int64_t grid_height = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;

    bool operator==(const SampleCardGrid&) const = default;
};

struct CoverColors {
    PackedRgb spine = 0;
    PackedRgb back = 0;

    bool operator==(const CoverColors&) const = default;
};

// The cover's sample page ids as page indices: the export fingerprint's rule.
using stamp::sample_card_pages;

// The cards laid out in the back trim box `box`; none for a front-only cover,
// with samples off or without a known page.
std::optional<SampleCardGrid> sample_card_grid(const model::Project& project, const PixelRect& box);

// The spine and back colours. Reads the front picture's cached thumbnail when
// the colours depend on it; its loading error is thrown.
CoverColors cover_colors(const model::Project& project, const std::filesystem::path& book_folder);

PackedRgb pack_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// parse_hex_color as packed RGB (anything unreadable is white).
PackedRgb parse_packed_color(std::string_view text);
// "#rrggbb" in lower case.
std::string color_text(PackedRgb color);

} // namespace folvyn::cover
