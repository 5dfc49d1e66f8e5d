/*
 * Supplies the steps around the placing of cover lettering: grouping texts into stacks, finding a
 * slot's area and a text's box in it, wording issues, reading colours under the text, and fitting
 * pictures onto a canvas. The colour reading rests on caches in the shared LetteringPictures,
 * which side_picture and cover_colours_cached fill on first use and which remember a failure as
 * well as a success. Packed colours hold red in the low byte, and the conversions between bytes,
 * luma and HSL depend on that order.
 */
#include "lettering/layers.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "imgops/resize.hpp"
#include "imgops/thumbnail.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace folvyn::lettering {

namespace {

using model::CoverText;
using model::TextRole;
using model::TextSlot;

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

std::int64_t round_i(double v) { return cover::round_px(v); }

// Reads the anchor's number as a cell of a grid three wide, counted row by row: 5 is column 2, row
// 1, giving 1.0 and 0.5. The order of the enum's values therefore matters.
std::pair<double, double> anchor_fractions(model::TextAnchor anchor)
{
    const auto i = static_cast<int>(anchor);
    return {0.5 * (i % 3), 0.5 * (i / 3)};
}

void append_one_decimal(std::string& out, double v)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    out.append(buffer, r.ptr);
}

imgops::Color unpacked(PackedRgb c)
{
    return {std::uint8_t(c & 0xff), std::uint8_t((c >> 8) & 0xff), std::uint8_t((c >> 16) & 0xff)};
}

// Maps a stretch of the panel to a half-open range of picture pixels. On a panel of 200 shown by
// 20 pixels, start 100 and length 50 give 10 to 15. A stretch too thin for a pixel still gets one;
// one that starts at or past the panel's end gets none.
std::optional<std::pair<std::int64_t, std::int64_t>> span_of(
    std::int64_t start, std::int64_t length, std::int64_t panel_start, std::int64_t panel_length, std::uint32_t pixels)
{
    const double extent = double(std::max<std::int64_t>(panel_length, 1));
    const double n = pixels;
    const auto a = std::int64_t(std::floor(std::clamp(double(start - panel_start) / extent * n, 0.0, n)));
    auto b = std::int64_t(std::floor(std::clamp(double(start + length - panel_start) / extent * n, 0.0, n)));
    b = std::min<std::int64_t>(std::max(b, a + 1), pixels);
    if (a >= b)
        return std::nullopt;
    return std::pair{a, b};
}

} // namespace

// Follows each text's stack_after links to the last usable host and groups it there. Chains are
// flattened: if A follows B and B follows C, the group has host C and members A and B. Groups
// stand in the order in which their first text was met, which may be a member before its host.
// Hidden and blank texts are left out altogether.
std::vector<StackGroup> stack_groups(const std::vector<CoverText>& texts, const std::vector<std::string>& words)
{
    const std::size_t n = texts.size();
    auto taking_part = [&](std::size_t i) { return texts[i].visible && !is_blank(words.at(i)); };
    std::vector<StackGroup> groups;
    auto group_of = [&](std::size_t host) -> StackGroup* {
        for (StackGroup& g : groups) {
            if (g.host == host)
                return &g;
        }
        return nullptr;
    };
    for (std::size_t a = 0; a < n; ++a) {
        if (!taking_part(a))
            continue;
        std::optional<std::size_t> root;
        std::size_t c = a;
        for (std::size_t steps = 0;;) {
            // Stops a walk that has run into a loop not containing a, such as a to b to c to b,
            // which the check against a below would not catch.
            if (steps >= n)
                break; // a stands alone
            const auto& after = texts[c].stack_after;
            if (!after) {
                root = c;
                break;
            }
            std::size_t h = 0;
            while (h < n && texts[h].id != *after)
                ++h;
            // A link that cannot be used ends the chain at c, which then acts as the root: an
            // unknown id, the text itself, another slot, the spine, or a host that is hidden or
            // blank.
            if (h == n || h == c || texts[h].slot != texts[c].slot || texts[c].slot == TextSlot::spine ||
                !texts[h].visible || is_blank(words.at(h))) {
                root = c;
                break;
            }
            ++steps;
            if (h == a)
                break; // the chain came back to its start
            c = h;
        }
        // No root means a loop was found, and the text then gets a group of its own.
        if (root && *root != a && taking_part(*root)) {
            StackGroup* g = group_of(*root);
            if (!g) {
                groups.push_back({*root, {}});
                g = &groups.back();
            }
            // Members are added by ascending position, so the stable sort below leaves texts of
            // equal order in that sequence.
            g->members.push_back(a);
        } else if (!group_of(a)) {
            groups.push_back({a, {}});
        }
    }
    for (StackGroup& g : groups) {
        std::stable_sort(g.members.begin(), g.members.end(),
            [&](std::size_t x, std::size_t y) { return texts[x].order < texts[y].order; });
    }
    return groups;
}

// Puts subtitles first, author lines last and the rest between. The sort is stable, so members of
// equal rank keep the order they came in: author, badge, tagline, subtitle becomes subtitle,
// badge, tagline, author.
void sort_members_by_role(std::vector<std::size_t>& members, const LetteringStack& stack)
{
    auto rank = [&](std::size_t i) {
        switch (stack.texts.at(i).role) {
        case TextRole::subtitle:
            return 0;
        case TextRole::author:
            return 2;
        default:
            return 1;
        }
    };
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
}

// Texts of equal order fall back to their position, so the result does not depend on how the
// stacks were grouped.
void sort_layers(std::vector<std::pair<std::size_t, TypesetLayer>>& layers)
{
    std::stable_sort(layers.begin(), layers.end(), [](const auto& a, const auto& b) {
        if (a.second.order != b.second.order)
            return a.second.order < b.second.order;
        return a.first < b.first;
    });
}

std::optional<PixelRect> slot_text_area(const model::Project& project, TextSlot slot)
{
    const cover::CoverSize size = cover::cover_size(project);
    if (project.cover.layout == model::CoverLayout::front) {
        // A cover of this layout has no back or spine to put text on.
        if (slot != TextSlot::front)
            return std::nullopt;
        const std::int64_t s = project.cover.safe_in ? cover::inches_to_px(*project.cover.safe_in) : 38;
        // The margin comes off both sides, and a margin wider than the cover still leaves an area
        // of one pixel.
        return PixelRect{s, s, std::max<std::int64_t>(std::int64_t(size.width_px) - 2 * s, 1),
            std::max<std::int64_t>(std::int64_t(size.height_px) - 2 * s, 1)};
    }
    const cover::CoverPanels panels = cover::cover_panels(project, size);
    switch (slot) {
    case TextSlot::front: {
        const PixelRect& f = panels.front_safe;
        // The left edge moves in and the width shrinks by as much, so the right edge stays. The
        // back below keeps its left edge instead.
        return PixelRect{f.left + 19, f.top, std::max<std::int64_t>(f.width - 19, 1), f.height};
    }
    case TextSlot::back: {
        const PixelRect& b = panels.back_safe;
        return PixelRect{b.left, b.top, std::max<std::int64_t>(b.width - 19, 1), b.height};
    }
    case TextSlot::spine:
        if (panels.spine_safe.width > 0 && panels.spine_safe.height > 0 && size.spine_text_allowed)
            return panels.spine_safe;
        return std::nullopt;
    }
    return std::nullopt;
}

PixelRect layer_box(const PixelRect& area, const CoverText& text)
{
    // Non-finite values are replaced first because std::clamp would pass a NaN on. Keeping the
    // sizes at 100 or less also keeps the upper limits 1 - a and 1 - c below from going negative.
    const double w = std::clamp(finite_or(text.w, 92), 1.0, 100.0);
    const double h = std::clamp(finite_or(text.h, 30), 1.0, 100.0);
    const double x = std::clamp(finite_or(text.x, 50), 0.0, 100.0);
    const double y = std::clamp(finite_or(text.y, 50), 0.0, 100.0);
    const double a = w / 100;
    const double c = h / 100;
    const double big_x = x / 100;
    const double big_y = y / 100;
    const auto [fx, fy] = anchor_fractions(text.anchor);
    // The spine box is given lying down, its width running along the spine's height, and shares
    // its centre with its place on the spine, so a quarter turn about that centre fits it in. For
    // an area at left 100, top 0, 60 wide and 1000 high, with w and y at 50 and a middle anchor,
    // the box is 500 by 60 at -120, 470, centred on 130, 500. The text's x and h play no part.
    if (text.slot == TextSlot::spine) {
        const std::int64_t r = std::max<std::int64_t>(round_i(a * double(area.height)), 1);
        const std::int64_t thick = std::max<std::int64_t>(area.width, 1);
        const double along = std::min(1 - a, std::max(big_y - fy * a, 0.0)) * double(area.height) + double(area.top) +
            0.5 * double(r) - 0.5 * double(thick);
        return {round_i(double(area.left) + 0.5 * double(area.width) - 0.5 * double(r)), round_i(along), r, thick};
    }
    // The anchor says which point of the box sits at x and y, and the clamp pushes the box back
    // inside the area. With w 50, x 90 and a middle anchor, 0.65 is cut to 0.5, so the box ends at
    // the right edge.
    const double px = std::clamp(big_x - fx * a, 0.0, 1 - a);
    const double py = std::clamp(big_y - fy * c, 0.0, 1 - c);
    const double aw = double(area.width);
    const double ah = double(area.height);
    // Sizes are differences of rounded edges, not rounded sizes, so boxes that share an edge meet
    // without a gap or overlap.
    return {area.left + round_i(px * aw), area.top + round_i(py * ah),
        std::max<std::int64_t>(round_i((px + a) * aw) - round_i(px * aw), 1),
        std::max<std::int64_t>(round_i((py + c) * ah) - round_i(py * ah), 1)};
}

LayerName layer_label(TextSlot slot, TextRole role, std::string_view words)
{
    // The words figure has to stay last, since the excerpt is written into figures.back() at the
    // end. Roles that return early leave it empty.
    LayerName name{"The ", {{"slot", std::string(to_text(slot))}, {"role", std::string(to_text(role))}, {"words", ""}}};
    if (slot == TextSlot::back)
        name.text += "back ";
    else if (slot == TextSlot::spine)
        name.text += "spine ";
    switch (role) {
    case TextRole::title:
        name.text += "title";
        return name;
    case TextRole::subtitle:
        name.text += "subtitle";
        return name;
    case TextRole::author:
        name.text += "author line";
        return name;
    case TextRole::tagline:
        name.text += "tagline";
        break;
    case TextRole::badge:
        name.text += "badge";
        break;
    case TextRole::custom:
        name.text += "text";
        break;
    }
    const std::vector<std::string> all = split_words(words);
    std::string excerpt;
    // At most four words are quoted: a badge of five words on the back reads: The back badge, then
    // the first four and an ellipsis.
    for (std::size_t i = 0; i < std::min<std::size_t>(all.size(), 4); ++i) {
        if (i)
            excerpt += ' ';
        excerpt += all[i];
    }
    if (all.size() > 4)
        excerpt += "\u2026";
    name.text += " \"" + excerpt + "\"";
    name.figures.back().value = std::move(excerpt);
    return name;
}

LayerIssue named_issue(
    IssueKind kind, std::string code, const LayerName& who, std::string_view rest, std::vector<model::Figure> figures)
{
    // The figures of the name come first and the caller's follow.
    LayerIssue issue{who.text + std::string(rest), kind, std::move(code), who.figures};
    issue.figures.insert(issue.figures.end(), figures.begin(), figures.end());
    return issue;
}

TypesetLayer unplaced_layer(const std::vector<CoverText>& texts, std::size_t position, std::size_t host_position,
    const CoverText& host, std::optional<LayerIssue> issue)
{
    const CoverText& text = texts.at(position);
    TypesetLayer layer;
    layer.id = text.id;
    layer.slot = text.slot;
    layer.role = text.role;
    layer.effect = text.effect;
    layer.order = text.order;
    // Only a text that is not its own host names one.
    if (position != host_position)
        layer.host = host.id;
    layer.color = "#ffffff";
    layer.effect_color = "#1b1b1f";
    if (issue)
        layer.issues.push_back(std::move(*issue));
    layer.echo = {host.x, host.y};
    return layer;
}

// The first point starts the path with M and the others draw a line to it with L, so the caller
// must pass true exactly once per outline.
std::string path_point(bool first, double x, double y)
{
    std::string out(1, first ? 'M' : 'L');
    append_one_decimal(out, x);
    out += ' ';
    append_one_decimal(out, y);
    return out;
}

const std::optional<SidePicture>& side_picture(LetteringPictures& pictures, CoverSideKind side)
{
    // The outer optional says the side was looked at, the inner one holds the picture if there is
    // one. It is filled before loading, so a missing or unreadable picture is not tried again.
    auto& slot = side == CoverSideKind::front ? pictures.front : pictures.back;
    if (slot)
        return *slot;
    slot.emplace();
    const model::CoverSpec& cover = pictures.project.cover;
    // A back picture counts only while the back is set to show an image; its name alone is not
    // enough.
    const std::optional<std::string>& name = side == CoverSideKind::front
        ? cover.front
        : (cover.back_mode == model::CoverBackground::image ? cover.back : std::optional<std::string>{});
    if (!name)
        return *slot;
    try {
        const auto path = join_plain_name(pictures.book_folder / "cover", *name);
        imgops::RgbImage picture = imgops::load_thumbnail_cached(path, imgops::parse_hex_color(cover.background));
        slot->emplace(
            SidePicture{std::move(picture), cover::cover_panel_rect(pictures.project, side == CoverSideKind::back)});
    } catch (const std::exception&) {
        // An unreadable picture counts as no picture under the text.
    }
    return *slot;
}

std::optional<PackedRgb> region_average(const imgops::RgbImage& picture, const PixelRect& panel, const PixelRect& box)
{
    if (picture.width == 0 || picture.height == 0)
        return std::nullopt;
    // Box and panel are in cover pixels, the picture in its own, so each axis is scaled
    // separately.
    const auto rows = span_of(box.top, box.height, panel.top, panel.height, picture.height);
    const auto cols = span_of(box.left, box.width, panel.left, panel.width, picture.width);
    if (!rows || !cols)
        return std::nullopt;
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::int64_t y = rows->first; y < rows->second; ++y) {
        const std::uint8_t* p = picture.pixels.data() + (std::size_t(y) * picture.width + std::size_t(cols->first)) * 3;
        for (std::int64_t x = cols->first; x < cols->second; ++x, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    // Cannot be zero, as each range from span_of holds at least one pixel. The averages are cut to
    // whole bytes, not rounded.
    const double count = double(rows->second - rows->first) * double(cols->second - cols->first);
    auto channel = [&](int i) { return std::uint8_t(std::clamp(double(sum[i]) / count, 0.0, 255.0)); };
    return cover::pack_rgb(channel(0), channel(1), channel(2));
}

RegionLuma region_luma(const imgops::RgbImage& picture, const PixelRect& panel, const PixelRect& box)
{
    const auto average = region_average(picture, panel, box);
    if (!average)
        return {};
    // Luma is a weighted sum of the channels, so that of the average colour equals the average
    // luma, apart from the bytes cut off.
    return {true, luma_of(*average)};
}

bool cover_colours_cached(LetteringPictures& pictures)
{
    if (!pictures.colors) {
        pictures.colors.emplace();
        const model::CoverSpec& cover = pictures.project.cover;
        // The colours are asked for only when there is a front picture or when both spine and back
        // are given; otherwise they count as unknown, and that answer is kept too.
        if (cover.front || (cover.spine_color && cover.back_color)) {
            try {
                pictures.colors->emplace(cover::cover_colors(pictures.project, pictures.book_folder));
            } catch (const std::exception&) {
                // Colours that cannot be had count as unknown.
            }
        }
    }
    return pictures.colors->has_value();
}

std::string auto_text_colour(bool found, double luma) { return found && luma >= 0.55 ? "#1b1b1f" : "#ffffff"; }

// Weighs the stored bytes as they are. The weights add up to 1, so white gives 1, pure green
// 0.7152 and pure blue 0.0722.
double luma_of(PackedRgb c)
{
    const double r = c & 0xff;
    const double g = (c >> 8) & 0xff;
    const double b = (c >> 16) & 0xff;
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

Hsl rgb_to_hsl(PackedRgb color)
{
    const double r = double(color & 0xff) / 255;
    const double g = double((color >> 8) & 0xff) / 255;
    const double b = double((color >> 16) & 0xff) / 255;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    const double l = (hi + lo) / 2;
    const double d = hi - lo;
    // Greys have no hue, and the divisions by d below need it to be above zero.
    if (d < 0.000001)
        return {0, 0, l};
    const double s = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
    double h;
    // Hue is in degrees from 0 up to 360. When red leads and blue exceeds green, the 6 lifts a
    // negative value: 255, 0, 51 gives 60 * 5.8 = 348.
    if (r == hi)
        h = g < b ? 60 * ((g - b) / d + 6) : 60 * (g - b) / d;
    else if (g == hi)
        h = 60 * ((b - r) / d + 2);
    else
        h = 60 * ((r - g) / d + 4);
    return {h, s, l};
}

// Takes any finite hue by wrapping it, so -30 is read as 330, and clamps the other two to 0 to 1.
PackedRgb hsl_to_rgb(double hue, double saturation, double lightness)
{
    double h = std::fmod(hue, 360.0);
    if (h < 0)
        h += 360;
    const double s = std::clamp(saturation, 0.0, 1.0);
    const double l = std::clamp(lightness, 0.0, 1.0);
    auto to_byte = [](double v) { return std::uint8_t(std::clamp(std::round(v * 255), 0.0, 255.0)); };
    if (s < 0.000001) {
        const std::uint8_t grey = to_byte(l);
        return cover::pack_rgb(grey, grey, grey);
    }
    // q and p are the highest and lowest channel values, and each channel reads its place between
    // them from the hue, a third of a turn apart. Hue 210, saturation 0.5 and lightness 0.4 give q
    // 0.6 and p 0.2, hence 51, 102, 153.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    const double t = h / 360;
    auto channel = [&](double tc) {
        if (tc < 0)
            tc += 1;
        if (tc > 1)
            tc -= 1;
        if (tc < 1.0 / 6)
            return p + (q - p) * 6 * tc;
        if (tc < 0.5)
            return q;
        if (tc < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - tc) * 6;
        return p;
    };
    return cover::pack_rgb(to_byte(channel(t + 1.0 / 3)), to_byte(channel(t)), to_byte(channel(t - 1.0 / 3)));
}

void check_raster_size(std::uint64_t width, std::uint64_t height, std::uint64_t channels)
{
    // The size check's own exception is turned into an Error that states the size in words.
    try {
        imgops::checked_raster_bytes(width, height, unsigned(channels));
    } catch (const imgops::RasterTooLarge&) {
        throw Error("the picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is larger than the program can draw");
    }
}

FittedPicture fitted_picture(
    std::uint32_t picture_width, std::uint32_t picture_height, std::uint32_t width, std::uint32_t height)
{
    // The smaller ratio lets the whole picture fit. A 300 by 200 picture on 100 by 100 becomes 100
    // by 67 at 0, 16. The picture's sides must not be zero, which fit_on_canvas rules out
    // beforehand.
    const double scale = std::min(double(width) / picture_width, double(height) / picture_height);
    FittedPicture fit;
    fit.width = std::uint32_t(std::max<std::int64_t>(round_i(picture_width * scale), 1));
    // A very flat picture would round to nothing; it keeps one pixel.
    fit.height = std::uint32_t(std::max<std::int64_t>(round_i(picture_height * scale), 1));
    // Halves rounded down, also when the scaled picture is a pixel larger.
    fit.x = std::int64_t(std::floor((double(width) - fit.width) / 2));
    fit.y = std::int64_t(std::floor((double(height) - fit.height) / 2));
    return fit;
}

imgops::RgbImage fit_on_canvas(
    const imgops::RgbImage& picture, std::uint32_t width, std::uint32_t height, PackedRgb background)
{
    // Comes before the canvas is made, so an oversized one is refused before its pixels are asked
    // for.
    check_raster_size(width, height, 3);
    imgops::RgbImage canvas = imgops::solid_rgb_image(width, height, unpacked(background));
    if (picture.width == 0 || picture.height == 0 || width == 0 || height == 0)
        return canvas;
    const FittedPicture fit = fitted_picture(picture.width, picture.height, width, height);
    check_raster_size(fit.width, fit.height, 3);
    const imgops::RgbImage scaled = imgops::resize_rgb(picture, fit.width, fit.height, imgops::ResizeFilter::lanczos3);
    for (std::uint32_t y = 0; y < fit.height; ++y) {
        const std::int64_t cy = fit.y + y;
        // Offsets can be negative when the scaled picture is larger than the canvas, so pixels
        // outside are skipped instead of written past the buffer.
        if (cy < 0 || cy >= height)
            continue;
        for (std::uint32_t x = 0; x < fit.width; ++x) {
            const std::int64_t cx = fit.x + x;
            if (cx < 0 || cx >= width)
                continue;
            std::copy_n(scaled.pixels.data() + (std::size_t(y) * fit.width + x) * 3, 3,
                canvas.pixels.data() + (std::size_t(cy) * width + std::size_t(cx)) * 3);
        }
    }
    return canvas;
}

} // namespace folvyn::lettering
