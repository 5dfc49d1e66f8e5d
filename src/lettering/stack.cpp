/*
 * Turns a base size into pixel geometry for a stack: a host text, member 0, with further texts
 * below it. set_stack breaks the texts into lines and checks that they fit, giving a
 * StackCandidate; place_stack gives those lines coordinates at a chosen scale without breaking
 * them again; layer_bounds then measures the placed lines with effects, shape and rotation. All of
 * them draw on the same helpers for sizes, gaps and padding, so a change to one of these affects
 * the fit test, the placement and the bounds together.
 */
#include "lettering/stack.hpp"

#include "base/unicode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvyn::lettering {

namespace {

using model::TextRole;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double x) { return std::round(x); }

Rect union_of(const Rect& a, const Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The host's lines filled word by word, no limit on their number; none when a
// word alone is wider than the width.
std::optional<std::vector<std::string>> fill_lines(
    const CoverFont& font, std::string_view text, double size, double width, double tracking)
{
    std::vector<std::string> out;
    for (const std::string& line : explicit_lines(text)) {
        std::string current;
        for (const std::string& word : split_words(line)) {
            // Written as a negation so that a width that is not a number also fails. A word that
            // passes can start a line without being measured again.
            if (!(measure_text_width(font, word, size, tracking) <= width))
                return std::nullopt;
            if (current.empty()) {
                current = word;
                continue;
            }
            std::string candidate = current + " " + word;
            if (measure_text_width(font, candidate, size, tracking) > width) {
                out.push_back(std::move(current));
                current = word;
            } else {
                current = std::move(candidate);
            }
        }
        // An explicit line without words adds nothing, so blank lines vanish and a text without
        // words gives an empty list, not a failure.
        if (!current.empty())
            out.push_back(std::move(current));
    }
    return out;
}

} // namespace

const model::CoverText& member_layer(const LetteringStack& stack, std::size_t i)
{
    return stack.texts.at(stack.members.at(i).index);
}

// The resolved texts run parallel to stack.texts, so one index serves both. An index out of range
// throws.
const std::string& member_text(const LetteringStack& stack, std::size_t i)
{
    return stack.resolved.at(stack.members.at(i).index);
}

const CoverFont& member_font(const LetteringStack& stack, std::size_t i)
{
    return font_for_key(stack.fonts, stack.members.at(i).key);
}

// Tracking is given in thousandths of the size and held to -100 to 400. A value of 50 gives 0.05,
// which adds 2 pixels per letter at 40 pixels.
double tracking_ratio(const model::CoverText& layer)
{
    if (!std::isfinite(layer.tracking))
        return 0;
    return std::clamp(layer.tracking, -100.0, 400.0) / 1000;
}

std::string role_name(model::TextRole role) { return std::string(to_text(role)); }

double member_size_px(const LetteringStack& stack, std::size_t i, double base, double scale)
{
    if (i == 0)
        return base * scale;
    // A member with its own point size follows the scale but not the base, so the size search does
    // not shrink it. A size that is not finite counts as 100 pixels, the same as 24 points.
    const model::CoverText& layer = member_layer(stack, i);
    if (!layer.size.is_fit()) {
        if (!std::isfinite(layer.size.pt))
            return scale * 100;
        return scale * std::clamp(layer.size.pt, 4.0, 400.0) * 4.166666666666667;
    }
    // Fitted members take a share of the host's size within fixed limits, and the outer minimum
    // keeps them smaller than the host. A subtitle gets 84 at a host size of 200, and 35 at 50,
    // where 0.7 of the host overrides the lower limit of 50. Because the limits apply after
    // scaling, members do not shrink in step with the host: a subtitle has 50 at host sizes of
    // both 100 and 90.
    const double r = base * scale;
    switch (layer.role) {
    case TextRole::subtitle:
        return std::min(0.7 * r, std::clamp(0.42 * r, 50.0, 150.0));
    case TextRole::author:
        return std::min(0.6 * r, std::clamp(0.32 * r, 41.66666666666667, 100.0));
    default:
        return std::min(0.65 * r, std::clamp(0.36 * r, 41.66666666666667, 125.00000000000001));
    }
}

double line_height_px(const LetteringStack& stack, std::size_t i, double size)
{
    const model::CoverText& layer = member_layer(stack, i);
    // A line height that is zero, negative or not finite falls through to the font's own metrics.
    if (std::isfinite(layer.line_height) && layer.line_height > 0)
        return size * std::clamp(layer.line_height, 0.5, 3.0);
    const CoverFont& font = member_font(stack, i);
    const LineMetrics m = line_metrics(font, size);
    const double h = m.ascent + m.descent;
    // Capitals have no descenders to clear, so the host's lines close up to the height of H plus
    // 0.18 of the size, but no further apart than the font asks. A font whose H has no height
    // counts as 0.7: at size 100 that gives 88.
    if (i == 0 && (stack.members[0].caps_only || layer.uppercase)) {
        double cap = double(font.glyph_metrics(font.glyph_index(U'H'), size).height);
        if (cap == 0)
            cap = 0.7 * size;
        return std::min(0.18 * size + cap, h);
    }
    return h;
}

// The gap above a member is a multiple of the host's size, not of its own: at 200, a subtitle
// without a gap of its own gets 32 and an author 44.
double stack_gap_px(const LetteringStack& stack, std::size_t i, double host_size)
{
    const model::CoverText& layer = member_layer(stack, i);
    double g = 0.18;
    if (layer.stack_gap && std::isfinite(*layer.stack_gap))
        g = std::clamp(*layer.stack_gap, 0.0, 3.0);
    else if (layer.role == TextRole::subtitle)
        g = 0.16;
    else if (layer.role == TextRole::author)
        g = 0.22;
    return host_size * g;
}

// Widths are whole pixels with a minimum, so effects do not vanish on small text. At strength 1 a
// host of 200 gets an outline of 11, a shadow of 9 or a glow of 16. Smaller members take a heavier
// outline in proportion: 3 at size 40.
EffectWidths effect_widths(const LetteringStack& stack, std::size_t i, double size)
{
    const model::CoverText& layer = member_layer(stack, i);
    const double k = std::isfinite(layer.effect_strength) ? std::clamp(layer.effect_strength, 0.5, 2.0) : 1.0;
    switch (layer.effect) {
    case model::TextEffect::none:
        return {};
    case model::TextEffect::outline:
        return {round_half_away(std::max(size * (i == 0 ? 0.055 : 0.075) * k, 2.0)), 0, 0};
    case model::TextEffect::shadow:
        return {0, round_half_away(std::max(size * 0.045 * k, 2.0)), 0};
    case model::TextEffect::glow:
        return {0, 0, round_half_away(std::max(size * 0.08 * k, 3.0))};
    }
    return {};
}

// How far a glow reaches past the letters: three times its rounded half width, at least 3, plus
// the half width. A glow of 16 reaches 32. Zero, negative and not-a-number widths give 0.
double glow_spread(double glow)
{
    if (!(glow > 0))
        return 0;
    return 3 * std::max(round_half_away(glow / 2), 1.0) + glow / 2;
}

// Uses the host's effect for the whole stack. The sum has to match the one in line_effect_box, or
// the space reserved here and the bounds measured later would drift apart. A host shadow of 9
// reserves 38 pixels.
double effect_padding(const LetteringStack& stack, double host_size)
{
    const EffectWidths e = effect_widths(stack, 0, host_size);
    return e.stroke + 4 * e.shadow + glow_spread(e.glow) + 2;
}

double shape_padding(const LetteringStack& stack, double host_size)
{
    const model::CoverText& host = member_layer(stack, 0);
    if (host.shape == model::TextShape::none)
        return 0;
    // The padding is a percentage of the host's size, 30 when it is not finite: at 200 that is 60
    // pixels a side.
    const double p = std::isfinite(host.shape_padding) ? std::clamp(host.shape_padding, 0.0, 200.0) : 30.0;
    return host_size * p / 100;
}

// The room needed above and below the block. When lines are set closer than the font's ascent plus
// descent, half the difference sticks out at each end and is added. Even without shape or effect
// the margin is at least 4 pixels.
double outer_margin(const LetteringStack& stack, double host_size)
{
    const LineMetrics m = line_metrics(member_font(stack, 0), host_size);
    const double l = line_height_px(stack, 0, host_size);
    return shape_padding(stack, host_size) + std::max((m.ascent + m.descent - l) / 2, 0.0) +
        effect_padding(stack, host_size) + 2;
}

// Returns nothing as soon as one included text cannot be broken, so leaving a text out is the
// caller's choice through `included`. That needs a flag for each member. The host is set here
// whatever its flag says, but place_stack skips it when the flag is false, so the first flag has
// to be true.
std::optional<StackCandidate> set_stack(const LetteringStack& stack, double host_size,
    const std::vector<bool>& included, bool balanced, std::size_t host_max_lines, double available_height)
{
    // Padding comes off both sides before any line is broken; a size whose padding uses up the
    // width is refused here.
    const double width = stack.width - 2 * effect_padding(stack, host_size) - 2 * shape_padding(stack, host_size);
    if (!(width > 1))
        return std::nullopt;
    StackCandidate candidate;
    candidate.included = included;
    candidate.base = host_size;
    candidate.lines.resize(stack.members.size());

    const CoverFont& host_font = member_font(stack, 0);
    const double host_tracking = tracking_ratio(member_layer(stack, 0));
    auto host_lines = balanced
        ? break_lines(host_font, member_text(stack, 0), host_size, width, host_max_lines, host_tracking)
        : fill_lines(host_font, member_text(stack, 0), host_size, width, host_tracking);
    if (!host_lines)
        return std::nullopt;
    candidate.lines[0] = std::move(*host_lines);

    for (std::size_t i = 1; i < stack.members.size(); ++i) {
        if (!included.at(i))
            continue;
        const model::CoverText& layer = member_layer(stack, i);
        const std::size_t max_lines = layer.role == TextRole::author ? 2 : 3;
        auto lines = break_lines(member_font(stack, i), member_text(stack, i), member_size_px(stack, i, host_size, 1),
            width, max_lines, tracking_ratio(layer));
        if (!lines)
            return std::nullopt;
        candidate.lines[i] = std::move(*lines);
    }
    // An infinite available height passes this test, which is how a search by width alone uses it.
    if (!(available_height >= stack_block_height(stack, candidate, 1) + 2 * outer_margin(stack, host_size)))
        return std::nullopt;
    return candidate;
}

double stack_block_height(const LetteringStack& stack, const StackCandidate& candidate, double scale)
{
    const double t = candidate.base * scale;
    // The host is counted without a gap; each further member with lines adds its lines and the gap
    // above it. Two host lines of 180 and a subtitle line of 100.8 with a gap of 32 make 492.8.
    // place_stack has to advance by the same amounts, or the block would miss its anchor.
    double h = line_height_px(stack, 0, t) * double(candidate.lines.at(0).size());
    for (std::size_t i = 1; i < stack.members.size(); ++i) {
        if (!candidate.included.at(i) || candidate.lines.at(i).empty())
            continue;
        const double size = member_size_px(stack, i, candidate.base, scale);
        h += line_height_px(stack, i, size) * double(candidate.lines[i].size()) + stack_gap_px(stack, i, t);
    }
    return h;
}

StackLines place_stack(const LetteringStack& stack, const StackCandidate& candidate, double scale, const PixelRect& box,
    std::int64_t range_top, std::int64_t range_height, double vertical_anchor, bool clamp)
{
    const double t = candidate.base * scale;
    const double u = outer_margin(stack, t);
    const double h = stack_block_height(stack, candidate, scale);
    double y;
    // Anchors below 0.25 hold the block to the top and above 0.75 to the bottom, with the outer
    // margin kept free; the rest centre it. A block of 400 in a box of 600 starting at 100 is
    // placed at 200.
    if (vertical_anchor < 0.25)
        y = double(box.top) + u;
    else if (vertical_anchor > 0.75)
        y = double(box.top + box.height) - h - u;
    else
        y = double(box.top) + (double(box.height) - h) * 0.5;
    // Pulls the block up from the range's lower edge first, then down from its upper edge, so the
    // top wins when the block is too tall. In a range from 0 to 1000, a block of 400 with a margin
    // of 20 moves from 700 to 580.
    if (clamp)
        y = std::max(std::min(y, double(range_top + range_height) - h - u), double(range_top) + u);
    const double inset = effect_padding(stack, t) + shape_padding(stack, t);
    // The host's alignment applies to the whole stack; the members' own is not read.
    const model::TextAlign align = member_layer(stack, 0).align;

    StackLines out(stack.members.size());
    for (std::size_t i = 0; i < stack.members.size(); ++i) {
        if (!candidate.included.at(i) || candidate.lines.at(i).empty())
            continue;
        if (i >= 1)
            y += stack_gap_px(stack, i, t);
        const model::CoverText& layer = member_layer(stack, i);
        const CoverFont& font = member_font(stack, i);
        const double size = member_size_px(stack, i, candidate.base, scale);
        const LineMetrics m = line_metrics(font, size);
        const double line_h = line_height_px(stack, i, size);
        const EffectWidths effects = effect_widths(stack, i, size);
        const double tracking = tracking_ratio(layer);
        for (const std::string& text : candidate.lines[i]) {
            const TextRun run = measure_text_run(font, text, size, tracking);
            double x;
            switch (align) {
            case model::TextAlign::left:
                x = double(box.left) + inset;
                break;
            case model::TextAlign::right:
                x = double(box.left + box.width) - inset - run.width;
                break;
            default:
                x = double(box.left) + (double(box.width) - run.width) * 0.5;
                break;
            }
            double ink_min = std::numeric_limits<double>::infinity();
            double ink_max = -std::numeric_limits<double>::infinity();
            // The run's positions are indexed by code point, so the text is decoded instead of
            // walked byte by byte.
            const std::u32string chars = decode_utf8(text);
            for (std::size_t c = 0; c < chars.size(); ++c) {
                if (prints_nothing(chars[c]))
                    continue;
                const GlyphMetrics g = font.glyph_metrics(font.glyph_index(chars[c]), size);
                if (g.width == 0)
                    continue;
                // Ink can start left of the pen or end past the advance width, so it is tracked
                // apart from run.width. Characters that print nothing and glyphs without width are
                // skipped above.
                ink_min = std::min(ink_min, run.positions[c] + double(g.xmin));
                ink_max = std::max(ink_max, run.positions[c] + double(g.xmin) + double(g.width));
            }
            // With no inked glyph the two infinities stay reversed, and the advance width stands
            // in for the ink below.
            const bool inked = ink_min <= ink_max;
            TypesetLine line;
            line.role = role_name(layer.role);
            line.text = text;
            line.family = font.family();
            line.weight = font.weight();
            line.size_px = size;
            line.left = box.left;
            line.width = box.width;
            line.x = x;
            line.inset_px = inset;
            // Rounding touches the stored values and not y, which runs on exactly, so errors do
            // not add up over many lines.
            line.top = cover::round_px(y);
            line.height = cover::round_px(line_h);
            // Centres the font's ascent and descent in the line height. An ascent of 90 and
            // descent of 30 in a line of 88 put the baseline at 74, with an overhang of 16 above
            // and below.
            line.ascent_px = (m.ascent + line_h - m.descent) / 2;
            line.text_width = run.width;
            line.letter_spacing_px = size * tracking;
            line.stroke_px = effects.stroke;
            line.shadow_px = effects.shadow;
            line.glow_px = effects.glow;
            line.overhang_px = std::max((m.ascent + m.descent - line_h) / 2, 0.0);
            line.ink_left = inked ? x + ink_min : x;
            line.ink_right = inked ? x + ink_max : x + run.width;
            out[i].push_back(std::move(line));
            y += line_h;
        }
    }
    return out;
}

Rect line_effect_box(const TypesetLine& line)
{
    // Takes the effect widths stored on the line, so a member is measured with its own effect,
    // unlike effect_padding, which goes by the host.
    const double e = line.stroke_px + 4 * line.shadow_px + glow_spread(line.glow_px) + 2;
    return {std::min(line.x, line.ink_left) - e, double(line.top) - e - line.overhang_px,
        std::max(line.x + line.text_width, line.ink_right) + e, double(line.top + line.height) + e + line.overhang_px};
}

// The upright box around the rectangle turned by `angle` degrees; with y running down, positive
// angles turn clockwise. A rectangle of 100 by 40 turned by 90 about its centre becomes 40 by 100.
// Angles under a millionth of a degree return the input exactly, free of rounding noise.
Rect rotated_rect_bounds(const Rect& rect, Point pivot, double angle)
{
    if (std::abs(angle) < 0.000001)
        return rect;
    const double a = angle * 0.017453292519943295;
    const double c = std::cos(a);
    const double s = std::sin(a);
    Rect out{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Point& p : {Point{rect.left, rect.top}, Point{rect.right, rect.top}, Point{rect.left, rect.bottom},
             Point{rect.right, rect.bottom}}) {
        const double x = (p.x - pivot.x) * c - (p.y - pivot.y) * s + pivot.x;
        const double y = (p.y - pivot.y) * c + (p.x - pivot.x) * s + pivot.y;
        out = {std::min(out.left, x), std::min(out.top, y), std::max(out.right, x), std::max(out.bottom, y)};
    }
    return out;
}

std::optional<Rect> rotated_union(
    const std::optional<Rect>& effect_box, const std::optional<ShapeRect>& shape, Point pivot, double angle)
{
    std::optional<Rect> out;
    if (effect_box)
        out = rotated_rect_bounds(*effect_box, pivot, angle);
    if (shape) {
        Rect r = shape->rect;
        // A circle looks the same at any angle, so its square is moved with its turned centre and
        // not turned itself. Turning the square by 45 degrees would make the bounds about 1.41
        // times too wide.
        if (shape->kind == model::TextShape::circle) {
            const Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            // A rectangle without extent serves as a point here, so left and top hold the turned
            // centre.
            const Rect turned = rotated_rect_bounds({centre.x, centre.y, centre.x, centre.y}, pivot, angle);
            const double dx = turned.left - centre.x;
            const double dy = turned.top - centre.y;
            r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        } else {
            r = rotated_rect_bounds(r, pivot, angle);
        }
        out = out ? union_of(*out, r) : r;
    }
    return out;
}

// The shape is returned unrotated, while the bounds include the rotation. `host_size` has to be
// the size the lines were placed at, scale included, because the shape's padding is derived from
// it.
StackBounds layer_bounds(const LetteringStack& stack, const StackLines& lines, double host_size, Point pivot,
    double rotation, const PixelRect& box)
{
    std::optional<Rect> text;
    std::optional<Rect> effect;
    for (const auto& member : lines) {
        for (const TypesetLine& line : member) {
            const Rect t{std::min(line.x, line.ink_left), double(line.top),
                std::max(line.x + line.text_width, line.ink_right), double(line.top + line.height)};
            text = text ? union_of(*text, t) : t;
            const Rect e = line_effect_box(line);
            effect = effect ? union_of(*effect, e) : e;
        }
    }
    // A stack without lines takes up its whole box, neither rotated nor given a shape.
    if (!text)
        return {Rect{double(box.left), double(box.top), double(box.left + box.width), double(box.top + box.height)},
            std::nullopt};
    std::optional<ShapeRect> shape;
    const model::CoverText& host = member_layer(stack, 0);
    if (host.shape != model::TextShape::none) {
        const double w = shape_padding(stack, host_size);
        const Rect& t = *text;
        switch (host.shape) {
        case model::TextShape::circle: {
            const double cx = (t.left + t.right) / 2;
            const double cy = (t.top + t.bottom) / 2;
            // Half the diagonal reaches the corners of the text, and 0.8 of the padding is added.
            // Text of 300 by 400 with a padding of 60 gets a radius of 298.
            const double rho = 0.8 * w + 0.5 * std::hypot(t.right - t.left, t.bottom - t.top);
            shape = ShapeRect{host.shape, {cx - rho, cy - rho, cx + rho, cy + rho}};
            break;
        }
        case model::TextShape::tag:
            shape = ShapeRect{host.shape, {t.left - w, t.top - 0.6 * w, t.right + w, t.bottom + 0.6 * w}};
            break;
        default: {
            const double top = t.top - 0.5 * w;
            const double bottom = t.bottom + 0.5 * w;
            // The remaining shapes extend past the padding at both ends by 0.4 of their height.
            // Text 100 high with a padding of 60 gives a height of 160, so each end reaches 124
            // beyond the text.
            const double n = (bottom - top) * 0.4;
            shape = ShapeRect{host.shape, {t.left - w - n, top, t.right + w + n, bottom}};
            break;
        }
        }
    }
    // The union can be dereferenced because any line that set `text` has set `effect` as well.
    return {*rotated_union(effect, shape, pivot, rotation), shape};
}

} // namespace folvyn::lettering
