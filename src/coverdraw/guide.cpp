/*
 * Works out where lettering, sample cards and the barcode sit on one cover side and paints them as
 * flat rectangles on a small white picture. Layer boxes start in cover pixels, become percentages
 * of the side's panel, and are merged until at most three zones remain. Painting takes fractions,
 * so the guide's size is independent of the cover's. Saving encodes the picture as PNG and names
 * it by a hash of its bytes, so an unchanged guide maps to the same file.
 */
#include "coverdraw/guide.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "fonts/fonts.hpp"
#include "imgops/encode.hpp"
#include "lettering/stack.hpp"
#include "stamp/stamp.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace folvyn::coverdraw {

using cover::PackedRgb;
using cover::PixelRect;
using cover::SampleCardGrid;
using cover::barcode_box_px;
using cover::cover_panel_rect;
using cover::cover_panels;
using cover::cover_size;
using cover::nearest;
using cover::sample_card_grid;

namespace fs = std::filesystem;

namespace {

model::TextSlot slot_of(model::CoverSide side)
{
    return side == model::CoverSide::back ? model::TextSlot::back : model::TextSlot::front;
}

double clamp_percent(double v) { return std::clamp(v, 0.0, 100.0); }

// The larger of the horizontal and vertical gaps, in percentage points, and 0 when the zones touch
// or overlap. Gaps of 3 across and 4 down give 4, not the diagonal 5, so merge_near still joins
// such a pair.
double gap_between(const LetteringZone& a, const LetteringZone& b)
{
    const double h = std::max({b.x0 - a.x1, a.x0 - b.x1, 0.0});
    const double v = std::max({b.y0 - a.y1, a.y0 - b.y1, 0.0});
    return std::max(h, v);
}

void merge_into(LetteringZone& a, const LetteringZone& b)
{
    // The braces follow the field order x0, x1, y0, y1. The new value is complete before it is
    // assigned, so each bound is computed from the old ones.
    a = {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
}

// Joins zones less than 5 points apart until no such pair is left. The scan restarts after each
// merge because a grown zone may now reach one that was already passed over. Each merge removes a
// zone, so the loop ends.
void merge_near(std::vector<LetteringZone>& zones)
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < zones.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < zones.size() && !merged; ++j)
                if (gap_between(zones[i], zones[j]) < 5) {
                    merge_into(zones[i], zones[j]);
                    zones.erase(zones.begin() + std::ptrdiff_t(j));
                    merged = true;
                }
    }
}

// Turns a box in cover pixels into fractions of the panel. With a panel at left 1000 and 2000
// wide, a box at 1500 that is 500 wide spans 0.25 to 0.5.
void fill_box(imgops::RgbImage& image, const PixelRect& r, const PixelRect& panel, PackedRgb color)
{
    const double w = double(std::max<std::int64_t>(panel.width, 1));
    const double h = double(std::max<std::int64_t>(panel.height, 1));
    fill_fraction_rect(image, double(r.left - panel.left) / w, double(r.top - panel.top) / h,
        double(r.left - panel.left + r.width) / w, double(r.top - panel.top + r.height) / h, color);
}

// b must stay within 1 to 63, since shifting a 64-bit value by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash state with no key mixed in, so equal bytes hash alike in every run. File names depend on
// this.
struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ull;
    std::uint64_t v1 = 0x646f72616e646f6dull;
    std::uint64_t v2 = 0x6c7967656e657261ull;
    std::uint64_t v3 = 0x7465646279746573ull;

    void round()
    {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void compress(std::uint64_t m)
    {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

} // namespace

// SipHash with one round per word and three at the end. Words are assembled by shifts, low byte
// first, so the result does not depend on the machine's byte order.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes)
{
    SipState s;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t m = 0;
        for (int k = 0; k < 8; ++k)
            m |= std::uint64_t(bytes[i + k]) << (8 * k);
        s.compress(m);
    }
    // The final word holds the length modulo 256 in its top byte and the 0 to 7 leftover bytes
    // below. For 10 bytes, the loop takes the first eight, and this word carries bytes 8 and 9
    // plus the value 10 on top. Empty input still compresses one word.
    std::uint64_t last = std::uint64_t(n & 0xff) << 56;
    for (std::size_t k = 0; i + k < n; ++k)
        last |= std::uint64_t(bytes[i + k]) << (8 * k);
    s.compress(last);
    s.v2 ^= 0xff;
    for (int r = 0; r < 3; ++r)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// Edges round outward, so a sliver still shows: 0.2501 to 0.2504 of 1000 pixels becomes columns
// 250 up to 251, one pixel wide. Parts beyond the raster are cut off.
void fill_fraction_rect(imgops::RgbImage& image, double x0, double y0, double x1, double y1, PackedRgb color)
{
    auto bound = [](double v, std::uint32_t size) {
        // Written as a negation so that NaN also lands on 0, because converting NaN to an integer
        // is undefined. The minimum below does the same job for huge values.
        if (!(v > 0))
            return std::int64_t(0);
        return std::int64_t(std::min(v, double(size)));
    };
    const std::int64_t c0 = bound(std::floor(x0 * image.width), image.width);
    const std::int64_t c1 = bound(std::ceil(x1 * image.width), image.width);
    const std::int64_t r0 = bound(std::floor(y0 * image.height), image.height);
    const std::int64_t r1 = bound(std::ceil(y1 * image.height), image.height);
    if (c0 >= c1 || r0 >= r1)
        return;
    const std::uint8_t rgb[3] = {
        std::uint8_t(color & 0xff), std::uint8_t((color >> 8) & 0xff), std::uint8_t((color >> 16) & 0xff)};
    for (std::int64_t y = r0; y < r1; ++y)
        for (std::int64_t x = c0; x < c1; ++x)
            std::copy_n(rgb, 3, image.pixels.data() + (std::size_t(y) * image.width + std::size_t(x)) * 3);
}

// Insertion sort; the strict comparison keeps zones with equal tops in their existing order.
void sort_zones_by_top(std::vector<LetteringZone>& zones)
{
    for (std::size_t i = 1; i < zones.size(); ++i)
        for (std::size_t j = i; j > 0 && zones[j].y0 < zones[j - 1].y0; --j)
            std::swap(zones[j], zones[j - 1]);
}

// Gives one upright box in cover pixels per group on this side, taken from the group's host layer.
// The groups must have been built from this same list of texts, since host is an index into it.
std::vector<StackBox> layer_stack_box(const model::Project& project, const std::vector<model::CoverText>& texts,
    const std::vector<lettering::StackGroup>& groups, model::CoverSide side)
{
    std::vector<StackBox> out;
    const model::TextSlot slot = slot_of(side);
    for (const lettering::StackGroup& group : groups) {
        const model::CoverText& host = texts.at(group.host);
        if (host.slot != slot)
            continue;
        const std::optional<PixelRect> area = lettering::slot_text_area(project, slot);
        if (!area)
            continue;
        const PixelRect box = lettering::layer_box(*area, host);
        // The finite test has to come first, as clamp would pass NaN through.
        const double rotation = std::isfinite(host.rotation) ? std::clamp(host.rotation, -15.0, 15.0) : 0.0;
        const lettering::Rect rect{double(box.left), double(box.top), double(box.right()), double(box.bottom())};
        const lettering::Rect r = lettering::rotated_rect_bounds(
            rect, {double(box.left) + 0.5 * double(box.width), double(box.top) + 0.5 * double(box.height)}, rotation);
        // Rounded outward so the box covers the whole turned rectangle: 10.3 to 20.2 becomes 10 to
        // 21, a width of 11.
        const auto left = static_cast<std::int64_t>(std::floor(r.left));
        const auto top = static_cast<std::int64_t>(std::floor(r.top));
        const auto right = static_cast<std::int64_t>(std::ceil(r.right));
        const auto bottom = static_cast<std::int64_t>(std::ceil(r.bottom));
        out.push_back({left, top, std::max<std::int64_t>(right - left, 0), std::max<std::int64_t>(bottom - top, 0),
            host.shape != model::TextShape::none});
    }
    return out;
}

// Returns at most three zones, sorted from top to bottom, in percent of the side's panel. The list
// is empty when no layer leaves a visible area there.
std::vector<LetteringZone> lettering_zones(const model::Project& project, model::CoverSide side)
{
    const std::vector<model::CoverText> texts = fonts::effective_cover_texts(project.cover);
    std::vector<std::string> words;
    for (const model::CoverText& text : texts)
        words.push_back(stamp::resolved_cover_text(project, text));
    const auto groups = lettering::stack_groups(texts, words);

    const PixelRect p = cover_panel_rect(project, side == model::CoverSide::back);
    const double w = double(std::max<std::int64_t>(p.width, 1));
    const double h = double(std::max<std::int64_t>(p.height, 1));
    std::vector<LetteringZone> zones;
    for (const StackBox& s : layer_stack_box(project, texts, groups, side)) {
        LetteringZone z{clamp_percent(double(s.left - p.left) / w * 100),
            clamp_percent(double(s.left - p.left + s.width) / w * 100), clamp_percent(double(s.top - p.top) / h * 100),
            clamp_percent(double(s.top - p.top + s.height) / h * 100)};
        // A layer with a shape is marked only by a patch of at most 12 by 12 points at its centre,
        // and is dropped when both sides are under 6. A box spanning 30 to 70 across and 10 to 18
        // down becomes 44 to 56 across with its height unchanged.
        if (s.has_shape) {
            const double zw = z.x1 - z.x0;
            const double zh = z.y1 - z.y0;
            if (zw < 6 && zh < 6)
                continue;
            const double cx = (z.x0 + z.x1) / 2;
            const double cy = (z.y0 + z.y1) / 2;
            const double nw = std::min(zw, 12.0);
            const double nh = std::min(zh, 12.0);
            z = {cx - nw / 2, cx + nw / 2, cy - nh / 2, cy + nh / 2};
        }
        // A layer wholly outside the panel was clamped to zero width or height, so it falls out
        // here.
        if (z.x1 - z.x0 > 0.5 && z.y1 - z.y0 > 0.5)
            zones.push_back(z);
    }
    merge_near(zones);
    // Joins the closest pair, the first one on a tie, until three or fewer remain. The joined zone
    // may now lie near another, so merge_near runs again and can bring the count below three.
    while (zones.size() > 3) {
        std::size_t best_i = 0, best_j = 1;
        double best = INFINITY;
        for (std::size_t i = 0; i < zones.size(); ++i)
            for (std::size_t j = i + 1; j < zones.size(); ++j) {
                const double g = gap_between(zones[i], zones[j]);
                if (g < best) {
                    best = g;
                    best_i = i;
                    best_j = j;
                }
            }
        merge_into(zones[best_i], zones[best_j]);
        zones.erase(zones.begin() + std::ptrdiff_t(best_j));
        merge_near(zones);
    }
    // Sorting waits until the merging is done, because a merge can move a zone's top.
    if (zones.size() >= 2)
        sort_zones_by_top(zones);
    return zones;
}

namespace {

// What a side's guide marks: lettering zones, and on the back of a full wrap
// the sample cards and the barcode.
struct GuideMarks {
    std::vector<LetteringZone> zones;
    std::optional<SampleCardGrid> grid;
    std::optional<PixelRect> barcode;

    bool empty() const { return zones.empty() && !grid && !barcode; }
};

GuideMarks guide_marks(const model::Project& project, model::CoverSide side)
{
    GuideMarks marks;
    marks.zones = lettering_zones(project, side);
    if (side == model::CoverSide::back && project.cover.layout == model::CoverLayout::full_wrap) {
        marks.grid = sample_card_grid(project, cover_panels(project, cover_size(project)).back_trim);
        marks.barcode = barcode_box_px(project);
    }
    return marks;
}

} // namespace

// Shares guide_marks with render_cover_guide, so it answers true exactly when that function would
// return a picture, without painting one.
bool cover_guide_marks_anything(const model::Project& project, model::CoverSide side)
{
    return !guide_marks(project, side).empty();
}

std::optional<imgops::RgbImage> render_cover_guide(const model::Project& project, model::CoverSide side)
{
    const PixelRect p = cover_panel_rect(project, side == model::CoverSide::back);
    const GuideMarks marks = guide_marks(project, side);
    if (marks.empty())
        return std::nullopt;
    const auto& [zones, grid, barcode] = marks;

    // The panel's longer side becomes guide_long_side and the other keeps the proportion, so a
    // 2000 by 3000 panel gives a width two thirds of the height. The 1 prevents division by zero.
    const double scale = double(guide_long_side) / double(std::max<std::int64_t>({p.width, p.height, 1}));
    const auto side_px = [](double v) { return static_cast<std::uint32_t>(std::clamp(nearest(v), 1.0, 30000.0)); };
    imgops::RgbImage image =
        imgops::solid_rgb_image(side_px(double(p.width) * scale), side_px(double(p.height) * scale), imgops::white);
    // Later fills overwrite earlier ones: cards cover zones, and the barcode covers both.
    for (const LetteringZone& z : zones)
        fill_fraction_rect(image, z.x0 / 100, z.y0 / 100, z.x1 / 100, z.y1 / 100, guide_zone_colour);
    if (grid)
        for (const PixelRect& card : grid->cards)
            fill_box(image, card, p, guide_card_colour);
    if (barcode)
        fill_box(image, *barcode, p, guide_barcode_colour);
    return image;
}

// Returns the path of the guide, or nothing when the side has no marks. A changed guide gets a new
// name, and earlier files stay in the folder.
std::optional<fs::path> save_cover_guide(
    const model::Project& project, const fs::path& book_folder, model::CoverSide side)
{
    const std::optional<imgops::RgbImage> guide = render_cover_guide(project, side);
    if (!guide)
        return std::nullopt;
    const std::vector<std::uint8_t> png = imgops::encode_png(*guide);
    // The hash covers the PNG's length as eight bytes, low byte first, and then the PNG itself.
    // Changing this layout would change every name, and guides already saved would no longer be
    // found.
    std::vector<std::uint8_t> hashed(8);
    const std::uint64_t length = png.size();
    for (int k = 0; k < 8; ++k)
        hashed[k] = std::uint8_t(length >> (8 * k));
    hashed.insert(hashed.end(), png.begin(), png.end());
    const std::uint64_t hash = siphash13(hashed);

    const fs::path folder = book_folder / "guides";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw_with_cause("cannot create " + folder.string(), ec.message());
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    const fs::path target =
        folder / ((side == model::CoverSide::back ? "back-" : "front-") + std::string(digits) + ".png");
    // The name comes from the content, so an existing file needs no rewrite. If the check itself
    // fails, it yields false and the file is written.
    if (fs::exists(target, ec))
        return target;

    write_file_atomic(target, png);
    return target;
}

} // namespace folvyn::coverdraw
