/*
 * Turns a placed stack into its layer records, choosing colours from what lies under it and
 * gathering the issues to report. build_stack_layers drives the rest: it takes background and
 * accent once for the stack, swaps the background for the shape's fill when the host has a shape,
 * then gives each member its text colour and, from that, its effect colour. A valid colour set on
 * the text or shape wins over the automatic one. Pictures, accents and cover colours are kept in
 * the shared LetteringPictures and filled on first use.
 */
#include "lettering/colours.hpp"

#include "base/unicode.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace folvyn::lettering {

namespace {

using model::TextEffect;
using model::TextShape;

// The ground under the letters. Both values are set together or both are none, and none means the
// ground is unknown.
struct Background {
    std::optional<double> luma;
    std::optional<PackedRgb> color;
};

std::string one_decimal(double v)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    return std::string(buffer, r.ptr);
}

// Fills each "{}" of the pattern with the next number, one decimal.
std::string format_path(std::string_view pattern, std::initializer_list<double> numbers)
{
    std::string out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Pattern and list must agree in count and order: placeholders left over are copied as
        // they stand, numbers left over are dropped.
        if (pattern.substr(i, 2) == "{}" && next != numbers.end()) {
            out += one_decimal(*next++);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// A value that is not finite counts as fully opaque, since std::clamp would let a NaN through.
double clamp_unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; }

const std::optional<PackedRgb>& accent_of(LetteringPictures& pictures, CoverSideKind side)
{
    auto& slot = side == CoverSideKind::front ? pictures.front_accent : pictures.back_accent;
    // An optional within an optional: the outer one says the accent was looked for, the inner one
    // whether there is one. A side without an accent is thus not searched again.
    if (!slot) {
        const auto& picture = side_picture(pictures, side);
        slot = picture ? picture_accent(picture->picture) : std::nullopt;
    }
    return *slot;
}

Background stack_background(model::TextSlot slot, const PixelRect& b, LetteringPictures& pictures)
{
    auto from_picture = [&](const SidePicture& p) {
        const RegionLuma l = region_luma(p.picture, p.panel, b);
        return Background{
            l.found ? std::optional<double>(l.luma) : std::nullopt, region_average(p.picture, p.panel, b)};
    };
    auto from_colour = [&](bool spine) -> Background {
        // True means that both optionals of pictures.colors are filled, which the dereferences
        // below rely on.
        if (!cover_colours_cached(pictures))
            return {};
        const PackedRgb c = spine ? (*pictures.colors)->spine : (*pictures.colors)->back;
        return {luma_of(c), c};
    };
    switch (slot) {
    case model::TextSlot::spine:
        return from_colour(true);
    case model::TextSlot::front: {
        const auto& p = side_picture(pictures, CoverSideKind::front);
        return p ? from_picture(*p) : Background{};
    }
    case model::TextSlot::back: {
        const auto& p = side_picture(pictures, CoverSideKind::back);
        // A back without a usable picture is plain colour, while a front without one is unknown
        // ground.
        return p ? from_picture(*p) : from_colour(false);
    }
    }
    return {};
}

// The limit matches the one in auto_text_colour, so tints and plain colours agree on which grounds
// are light. Unknown ground counts as dark.
bool light(const std::optional<double>& luma) { return luma && *luma >= 0.55; }

std::string default_colour(const std::optional<double>& luma)
{
    return auto_text_colour(luma.has_value(), luma.value_or(0));
}

std::string shape_colour(const model::CoverText& host, const std::optional<PackedRgb>& accent, const Background& bg)
{
    if (auto valid = normalize_hex_color(host.shape_color))
        return *valid;
    if (accent && host.shape != TextShape::none) {
        // Only the hue is taken over freely; lightness is set against the ground. An accent of
        // saturation 0.95 on a ground of luma 0.7 gives saturation 0.8 and lightness 0.32.
        const Hsl hsl = rgb_to_hsl(*accent);
        return cover::color_text(
            hsl_to_rgb(hsl.hue, std::clamp(hsl.saturation, 0.35, 0.8), light(bg.luma) ? 0.32 : 0.62));
    }
    return default_colour(bg.luma);
}

std::string text_colour(
    const model::CoverText& text, bool host_shape, const Background& bg, const std::optional<PackedRgb>& accent)
{
    if (auto valid = normalize_hex_color(text.color))
        return *valid;
    // The shape's fill may itself be made from the accent, so letters tinted with the same hue
    // could sink into it.
    if (host_shape)
        return default_colour(bg.luma);
    const std::string fallback = default_colour(bg.luma);
    if (!bg.luma || !accent)
        return fallback;
    const Hsl hsl = rgb_to_hsl(*accent);
    const PackedRgb tint = light(bg.luma) ? hsl_to_rgb(hsl.hue, std::min(hsl.saturation, 0.6), 0.2)
                                          : hsl_to_rgb(hsl.hue, std::min(0.45 * hsl.saturation, 0.35), 0.92);
    // The tint must differ enough from the ground to be read. On a ground of luma 0.8 a tint of
    // 0.2 differs by 0.6 and is used; on one of 0.6 it differs by 0.4 and the plain colour is
    // taken.
    return std::abs(luma_of(tint) - *bg.luma) >= 0.45 ? cover::color_text(tint) : fallback;
}

std::string effect_colour(const model::CoverText& text, const std::string& colour, const Background& bg)
{
    if (text.effect_color) {
        if (auto valid = normalize_hex_color(*text.effect_color))
            return *valid;
    }
    // The effect may depend on how bright the letters are, so the text colour has to be settled
    // before this is called.
    const double text_luma = luma_of(cover::parse_packed_color(colour));
    if (bg.color) {
        const Hsl hsl = rgb_to_hsl(*bg.color);
        const double h = hsl.hue;
        const double s = hsl.saturation;
        switch (text.effect) {
        case TextEffect::shadow:
            return cover::color_text(hsl_to_rgb(h, std::min(0.8 * s, 0.7), 0.1));
        case TextEffect::glow:
            return cover::color_text(light(bg.luma) ? hsl_to_rgb(h, std::min(0.8, std::max(s, 0.4)), 0.22)
                                                    : hsl_to_rgb(h, std::min(0.9, std::max(s, 0.45)), 0.72));
        default: {
            // The effect goes to the opposite end from the letters. With a ground of saturation
            // 0.5, s2 is 0.4: bright text gets lightness 0.1 at that saturation, dark text gets
            // 0.96 at 0.2.
            const double s2 = std::min(0.8 * s, 0.7);
            return cover::color_text(text_luma > 0.5 ? hsl_to_rgb(h, s2, 0.1) : hsl_to_rgb(h, 0.5 * s2, 0.96));
        }
        }
    }
    // Without a ground colour there is no hue to borrow, so fixed colours serve.
    switch (text.effect) {
    case TextEffect::glow:
        return light(bg.luma) ? "#1b1b1f" : "#ffffff";
    case TextEffect::shadow:
        return "#000000";
    default:
        return text_luma > 0.5 ? "#1b1b1f" : "#ffffff";
    }
}

} // namespace

std::string letters_missing(const CoverFont& font, std::string_view text)
{
    std::u32string missing;
    for (char32_t c : decode_utf8(text)) {
        if (is_white_space(c) || prints_nothing(c) || font.has_glyph(c) || missing.find(c) != std::u32string::npos)
            continue;
        missing.push_back(c);
    }
    std::string letters;
    for (char32_t c : missing)
        append_utf8(letters, c);
    return letters;
}

namespace {

std::optional<LayerIssue> missing_letters(
    const CoverFont& font, const std::vector<TypesetLine>& lines, model::TextRole role)
{
    // Joining the lines first means a letter lacking on two of them is named once, in one issue.
    std::string text;
    for (const TypesetLine& line : lines)
        text += line.text;
    const std::string letters = letters_missing(font, text);
    if (letters.empty())
        return std::nullopt;
    const std::string role_word = role_name(role);
    return LayerIssue{
        "The cover font has no letters for: " + letters + " \u2014 choose another face for this " + role_word,
        IssueKind::glyphs, "font-missing-letters", {{"letters", letters}, {"role", role_word}}};
}

// A text in a script written right to left, or whose letters join, prints
// otherwise than the browser's preview shows it: one glyph per character, in
// stored order, unjoined. Letters the face lacks are the missing-letter
// check's to name.
std::optional<LayerIssue> letter_by_letter(
    const CoverFont& font, const std::vector<TypesetLine>& lines, const LayerName& who)
{
    for (const TypesetLine& line : lines) {
        for (char32_t c : decode_utf8(line.text)) {
            // The first such letter settles it, so a layer carries this issue at most once.
            if (needs_shaping(c) && font.has_glyph(c))
                return named_issue(IssueKind::shaping, "lettering-letter-by-letter", who,
                    " prints letter by letter, left to right and unjoined: the cover lettering does not set "
                    "right-to-left or joined scripts as the preview shows them");
        }
    }
    return std::nullopt;
}

// Rounds outwards so that no part of the rectangle is cut off. The size is measured from the
// floored edge: left 10.4 and right 20.2 give left 10 and width 11. An inverted rectangle gets
// size 0.
PixelRect whole_pixels(const Rect& r)
{
    const double left = std::floor(r.left);
    const double top = std::floor(r.top);
    return {cover::saturate_i64(left), cover::saturate_i64(top),
        cover::saturate_i64(std::max(std::ceil(r.right) - left, 0.0)),
        cover::saturate_i64(std::max(std::ceil(r.bottom) - top, 0.0))};
}

} // namespace

std::optional<std::string> normalize_hex_color(std::string_view text)
{
    std::string_view t = trim_white_space(text);
    if (!t.empty() && t.front() == '#')
        t.remove_prefix(1);
    // Only one "#" was removed, so "##fff" still has four characters and is refused. Three digits
    // stay three; they are not widened to six.
    if (t.size() != 3 && t.size() != 6)
        return std::nullopt;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return hex_digit_value(c) >= 0; }))
        return std::nullopt;
    return "#" + std::string(t);
}

std::optional<PackedRgb> picture_accent(const imgops::RgbImage& picture)
{
    struct Bin {
        double weight = 0;
        double sum[3] = {0, 0, 0};
    };
    std::array<Bin, 24> bins{};
    const std::size_t pixels = std::size_t(picture.width) * picture.height;
    for (std::size_t i = 0; i < pixels && 3 * i + 2 < picture.pixels.size(); ++i) {
        const std::uint8_t* p = picture.pixels.data() + 3 * i;
        const Hsl hsl = rgb_to_hsl(cover::pack_rgb(p[0], p[1], p[2]));
        // Vivid pixels of middle lightness count most; greys, black and white count nothing. Pure
        // red has weight 1, while a saturation of 0.1 gives at most 0.01 and is skipped below.
        const double weight = hsl.saturation * hsl.saturation * std::sqrt(1 - std::abs(2 * hsl.lightness - 1));
        if (weight < 0.02)
            continue;
        // Each bin spans 15 degrees, so hue 200 falls in bin 13. The clamp keeps the index inside
        // the array.
        const int bin = std::clamp(int(std::floor(hsl.hue / 360 * 24)), 0, 23);
        bins[bin].weight += weight;
        for (int c = 0; c < 3; ++c)
            bins[bin].sum[c] += weight * p[c];
    }
    double total = 0;
    std::size_t best = 0;
    for (std::size_t b = 0; b < bins.size(); ++b) {
        total += bins[b].weight;
        if (bins[b].weight > bins[best].weight)
            best = b;
    }
    // The weights must add up to 0.5% of the pixel count: 10000 pixels need 50, as from 50 pure
    // red ones. The second test also catches an empty picture, where the first compares zero with
    // zero and the average below would divide by zero.
    if (total < 0.005 * double(pixels) || bins[best].weight < 0.000001)
        return std::nullopt;
    auto channel = [&](int c) { return std::uint8_t(std::clamp(bins[best].sum[c] / bins[best].weight, 0.0, 255.0)); };
    return cover::pack_rgb(channel(0), channel(1), channel(2));
}

std::string shape_path(TextShape kind, const Rect& s)
{
    const double w = s.right - s.left;
    const double h = s.bottom - s.top;
    switch (kind) {
    case TextShape::circle: {
        const double cx = (s.left + s.right) / 2;
        const double cy = (s.top + s.bottom) / 2;
        const double r = w / 2;
        // Two half circles, because an SVG arc that ends where it starts draws nothing. The radius
        // comes from the width alone.
        return format_path(
            "M{} {}A{} {} 0 1 0 {} {}A{} {} 0 1 0 {} {}Z", {cx - r, cy, r, r, cx + r, cy, r, r, cx - r, cy});
    }
    case TextShape::tag: {
        // Taking the shorter side keeps opposite corners from meeting: a 200 by 100 rectangle gets
        // a radius of 27.5, leaving straight stretches on all four sides.
        const double r = 0.55 * std::min(w, h) / 2;
        return format_path(
            "M{} {}H{}A{} {} 0 0 1 {} {}V{}A{} {} 0 0 1 {} {}H{}A{} {} 0 0 1 {} {}V{}A{} {} 0 0 1 {} {}Z",
            {s.left + r, s.top, s.right - r, r, r, s.right, s.top + r, s.bottom - r, r, r, s.right - r, s.bottom,
                s.left + r, r, r, s.left, s.bottom - r, s.top + r, r, r, s.left + r, s.top});
    }
    default: {
        // Both ends are notched inwards at mid-height, by 30 for a height of 100. The points run
        // clockwise from the top left corner.
        const double n = 0.3 * h;
        const double cy = (s.top + s.bottom) / 2;
        const Point points[] = {{s.left, s.top}, {s.right, s.top}, {s.right - n, cy}, {s.right, s.bottom},
            {s.left, s.bottom}, {s.left + n, cy}};
        std::string out;
        for (std::size_t i = 0; i < std::size(points); ++i)
            out += path_point(i == 0, points[i].x, points[i].y);
        return out + "Z";
    }
    }
}

std::vector<std::pair<std::size_t, TypesetLayer>> build_stack_layers(
    const StackLayersInput& in, LetteringPictures& pictures)
{
    const LetteringStack& stack = in.stack;
    const Placement& placed = in.placement;
    const model::CoverText& host = member_layer(stack, 0);
    const Background bg = stack_background(in.slot, placed.pixel_bounds, pictures);
    const bool back_picture = in.slot == model::TextSlot::back && side_picture(pictures, CoverSideKind::back);
    // The spine, and a back without a picture of its own, borrow the accent of the front picture.
    const std::optional<PackedRgb> accent =
        accent_of(pictures, back_picture ? CoverSideKind::back : CoverSideKind::front);
    const bool host_shape = host.shape != TextShape::none;
    const std::string shape_fill = shape_colour(host, accent, bg);
    // Letters on a shape are read against its fill, not against the cover, so the fill replaces
    // the ground for every member.
    Background letters_bg = bg;
    if (host_shape) {
        const PackedRgb c = cover::parse_packed_color(shape_fill);
        letters_bg = {luma_of(c), c};
    }

    std::vector<std::pair<std::size_t, TypesetLayer>> out;
    for (std::size_t i = 0; i < stack.members.size(); ++i) {
        const model::CoverText& text = member_layer(stack, i);
        // The placement must hold an entry for each member; at() throws if one is lacking. The own
        // issues may be fewer.
        const std::vector<TypesetLine>& lines = placed.lines.at(i);
        TypesetLayer layer;
        layer.id = text.id;
        layer.lines = lines;
        if (i < in.own_issues.size())
            layer.issues = in.own_issues[i];
        if (i == 0)
            layer.issues.insert(layer.issues.end(), in.stack_issues.begin(), in.stack_issues.end());
        if (auto missing = missing_letters(member_font(stack, i), lines, text.role))
            layer.issues.push_back(std::move(*missing));
        const LayerName name = layer_label(in.slot, text.role, member_text(stack, i));
        if (auto unshaped = letter_by_letter(member_font(stack, i), lines, name))
            layer.issues.push_back(std::move(*unshaped));
        layer.color = text_colour(text, host_shape, letters_bg, accent);
        // Reads layer.color, so it has to follow the line above.
        layer.effect_color = effect_colour(text, layer.color, letters_bg);
        layer.opacity = clamp_unit(text.opacity);

        std::optional<Rect> effect;
        // The effect box of each line is joined into one; a member without lines leaves it unset.
        for (const TypesetLine& line : lines) {
            const Rect e = line_effect_box(line);
            effect = effect ? Rect{std::min(effect->left, e.left), std::min(effect->top, e.top),
                                  std::max(effect->right, e.right), std::max(effect->bottom, e.bottom)}
                            : e;
        }
        // The shape belongs to the host, member 0, so it widens the bounds of that layer alone.
        const std::optional<ShapeRect> shape = i == 0 ? placed.shape : std::nullopt;
        const std::optional<Rect> bounds = rotated_union(effect, shape, placed.pivot, in.rotation);
        layer.bounds = whole_pixels(bounds.value_or(placed.bounds));
        if (shape) {
            const Rect& r = shape->rect;
            layer.shape = LayerShape{shape_path(shape->kind, r), shape_fill, r.left, r.top, r.right, r.bottom,
                clamp_unit(host.shape_opacity), shape->kind};
        }
        if (i != 0)
            layer.host = host.id;
        layer.box = placed.box;
        layer.safe = in.area;
        layer.rotation = in.rotation;
        layer.pivot = placed.pivot;
        // Members carry the host's position, since the stack is placed as one.
        layer.echo = {host.x, host.y};
        layer.order = text.order;
        layer.slot = text.slot;
        layer.effect = text.effect;
        layer.role = text.role;
        // The text's position goes along because sort_layers uses it to settle equal orders.
        out.emplace_back(stack.members[i].index, std::move(layer));
    }
    return out;
}

} // namespace folvyn::lettering
