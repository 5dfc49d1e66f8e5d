/*
 * Lays out the sample page cards on a cover's back and picks the spine and back colours. The grid
 * starts from the pages found for the samples, settles rows and columns, sizes one card and then
 * places equal cards from an origin inside the given box. Colours come from the document's
 * settings first, and otherwise from the left edge of the front picture.
 */
#include "cover/cards.hpp"

#include "base/files.hpp"
#include "imgops/image.hpp"
#include "imgops/thumbnail.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::cover {

namespace {

constexpr PackedRgb no_picture_edge = 0xb8a394; // #94a3b8
// Floor for both card sides, which also catches the negative width that very wide gaps would give.
constexpr std::int64_t min_card_px = 8;

PackedRgb packed(imgops::Color c) { return pack_rgb(c.r, c.g, c.b); }

imgops::Color unpacked(PackedRgb c)
{
    return {std::uint8_t(c & 0xff), std::uint8_t((c >> 8) & 0xff), std::uint8_t((c >> 16) & 0xff)};
}

// Card width that fits 80 % of the box width and 55 % of its height.
std::int64_t fitted_card_width(
    const PixelRect& box, std::uint32_t columns, std::uint32_t rows, std::int64_t gap, double aspect)
{
    // The gaps come off before the rest is shared out: a box 1800 px wide with 3 columns and a gap
    // of 30 gives (1440 - 60) / 3 = 460.
    const double wa = (0.8 * double(box.width) - double(columns - 1) * double(gap)) / columns;
    // The height limit becomes a width through the aspect: 2700 px, 2 rows, the same gap and
    // aspect 2/3 give (1485 - 30) / 2 * 2/3 = 485, so the 460 above wins.
    const double wb = (0.55 * double(box.height) - double(rows - 1) * double(gap)) / rows * aspect;
    const double m = std::min(wa, wb);
    return bounded_px(std::floor(std::isnan(m) ? wa : m));
}

} // namespace

PackedRgb pack_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return PackedRgb(r) | (PackedRgb(g) << 8) | (PackedRgb(b) << 16);
}

PackedRgb parse_packed_color(std::string_view text) { return packed(imgops::parse_hex_color(text)); }

std::string color_text(PackedRgb color)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "#";
    for (int shift : {0, 8, 16}) {
        const unsigned v = (color >> shift) & 0xff;
        out += hex[v >> 4];
        out += hex[v & 15];
    }
    return out;
}

std::optional<SampleCardGrid> sample_card_grid(const model::Project& project, const PixelRect& box)
{
    const auto& cover = project.cover;
    const auto& samples = cover.samples;
    if (cover.layout == model::CoverLayout::front || !samples.enabled)
        return std::nullopt;
    SampleCardGrid grid;
    grid.pages = sample_card_pages(project);
    if (grid.pages.empty())
        return std::nullopt;
    const auto n = static_cast<std::uint32_t>(grid.pages.size());
    const std::uint32_t asked_rows = std::clamp<std::uint32_t>(samples.rows, 1, 2);
    grid.rows = std::min(n, asked_rows);
    // Rounds up, so 5 cards in 2 rows take 3 columns and the last row holds 2.
    grid.columns = (n + grid.rows - 1) / grid.rows;

    const double ratio = project.trim.width / project.trim.height;
    const double aspect = ratio > 0.05 ? ratio : 0.05; // not a number counts as the floor too
    const std::int64_t gap = inches_to_px(std::max(samples.gap_in, 0.0));
    const std::int64_t width = samples.card_width_in && *samples.card_width_in > 0
        ? inches_to_px(*samples.card_width_in)
        : fitted_card_width(box, grid.columns, grid.rows, gap, aspect);
    const std::int64_t card_w = std::max(width, min_card_px);
    const std::int64_t card_h = std::max(bounded_px(double(card_w) / aspect), min_card_px);

    grid.grid_width = grid.columns * card_w + (grid.columns - 1) * gap;
    grid.grid_height = grid.rows * card_h + (grid.rows - 1) * gap;
    // A given offset counts from the box's corner; an absent one centres the grid, and is negative
    // when the grid is larger than the box.
    const double x = samples.x_in ? *samples.x_in * pixels_per_inch : double(box.width - grid.grid_width) / 2;
    const double y = samples.y_in ? *samples.y_in * pixels_per_inch : double(box.height - grid.grid_height) / 2;
    grid.origin_x = box.left + bounded_px(x);
    grid.origin_y = box.top + bounded_px(y);
    for (std::uint32_t i = 0; i < n; ++i) {
        grid.cards.push_back({grid.origin_x + std::int64_t(i % grid.columns) * (card_w + gap),
            grid.origin_y + std::int64_t(i / grid.columns) * (card_h + gap), card_w, card_h});
    }
    return grid;
}

CoverColors cover_colors(const model::Project& project, const std::filesystem::path& book_folder)
{
    const auto& cover = project.cover;
    const bool front_only = cover.layout == model::CoverLayout::front;
    const PackedRgb bg = parse_packed_color(cover.background);
    PackedRgb edge = no_picture_edge;
    // The thumbnail is loaded only when its edge is needed, so a full wrap with its own spine
    // colour does not depend on the picture file.
    if (cover.front && (front_only || !cover.spine_color)) {
        const auto thumb =
            imgops::load_thumbnail_cached(join_plain_name(book_folder / "cover", *cover.front), unpacked(bg));
        edge = packed(imgops::left_edge_color(thumb));
    }
    if (front_only)
        return {edge, edge};
    const PackedRgb spine = cover.spine_color ? parse_packed_color(*cover.spine_color) : edge;
    // The fallbacks chain: the back takes the spine's colour, which may itself be the picture's
    // edge or the grey.
    const PackedRgb back = cover.back_color ? parse_packed_color(*cover.back_color) : spine;
    return {spine, back};
}

} // namespace folvyn::cover
