/*
 * Builds a new cover text layer from a role and a slot, and repairs a whole list of layers.
 * Positions and sizes are percentages of the slot's safe area, so defaults and repair work with
 * the same number ranges. A new layer takes its id and order from the layers passed in, so a
 * caller adding several has to append each one before asking for the next. The repair cuts the
 * list to length, settles the ids, fixes each layer's values and checks stacking last, because
 * stacking needs the final ids.
 */
#include "bookplan/cover_texts.hpp"

#include "json/json_messages.hpp"
#include "base/unicode.hpp"
#include "fontnames/fontnames.hpp"
#include "bookplan/values.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace folvyn::bookplan {

using model::CoverText;
using model::TextAnchor;
using model::TextRole;
using model::TextSize;
using model::TextSlot;

namespace {

// x and y place the anchor point, and w and h extend from it: {50, 100, 80, 8, bottom} is centred
// across and fills 92 to 100 down the slot. The boxes below are filled by position, so the member
// order matters.
struct Box {
    double x, y, w, h;
    TextAnchor anchor;
};

void place(CoverText& layer, Box box, TextSize size)
{
    layer.x = box.x;
    layer.y = box.y;
    layer.w = box.w;
    layer.h = box.h;
    layer.anchor = box.anchor;
    layer.size = size;
}

std::string numbered(std::string_view base, std::size_t n) { return std::string(base) + "-" + std::to_string(n); }

// A number brought into range: `fallback` when it is not finite.
double ranged(double value, double fallback, double low, double high)
{
    // std::clamp would pass a NaN straight through, since every comparison with it is false.
    // Infinity takes the fallback too, not the nearer limit.
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

} // namespace

std::string_view cover_text_role_name(TextRole role)
{
    return role == TextRole::custom ? std::string_view("text") : to_text(role);
}

CoverText default_cover_text(TextRole role, TextSlot slot, std::span<const CoverText> existing)
{
    std::string base(cover_text_role_name(role));
    if (slot != TextSlot::front)
        base = std::string(to_text(slot)) + "-" + base;
    auto taken = [&](const std::string& id) {
        return std::any_of(existing.begin(), existing.end(), [&](const CoverText& layer) { return layer.id == id; });
    };
    // The plain name counts as the first, so numbering starts at 2: with "back-title" and
    // "back-title-2" taken, the result is "back-title-3".
    std::string id = base;
    for (std::size_t n = 2; taken(id); ++n)
        id = numbered(base, n);

    CoverText layer;
    layer.id = std::move(id);
    layer.role = role;
    layer.slot = slot;
    if (!existing.empty()) {
        // The highest order is searched for because the list need not be sorted by it. At
        // INT32_MAX the new layer shares that order, as adding one would overflow.
        const std::int32_t highest =
            std::max_element(existing.begin(), existing.end(), [](const auto& a, const auto& b) {
                return a.order < b.order;
            })->order;
        layer.order = highest == INT32_MAX ? highest : highest + 1;
    }

    const bool spine = slot == TextSlot::spine;
    const bool front = slot == TextSlot::front;
    constexpr std::string_view your_words = "Your words";
    // Read along the spine, the title covers 4 to 62 and the author 66 to 96. The early return
    // keeps the role looks further down, such as the badge's tilt, off the spine.
    if (spine) {
        // Along the spine the title reads first and the author after it at
        // the far end, each in its own stretch, so the two never overprint.
        const Box box = role == TextRole::title ? Box{50, 4, 58, 100, TextAnchor::top}
            : role == TextRole::author          ? Box{50, 96, 30, 100, TextAnchor::bottom}
                                                : Box{50, 50, 84, 100, TextAnchor::center};
        place(layer, box, TextSize::fit());
        if (role != TextRole::title && role != TextRole::author)
            layer.text = your_words;
        return layer;
    }
    switch (role) {
    case TextRole::title:
        place(
            layer, front ? Box{50, 0, 92, 32, TextAnchor::top} : Box{50, 4, 92, 18, TextAnchor::top}, TextSize::fit());
        break;
    case TextRole::subtitle: {
        // A title that is itself stacked is passed over. Without a match the subtitle gets a fixed
        // place at 36, just below the front title's box of 0 to 32.
        auto title = std::find_if(existing.begin(), existing.end(), [&](const CoverText& other) {
            return other.role == TextRole::title && other.slot == slot && other.visible && !other.stack_after;
        });
        if (title != existing.end()) {
            place(layer, {50, 50, 92, 30, TextAnchor::center}, TextSize::fit());
            layer.stack_after = title->id;
        } else {
            place(layer, {50, 36, 84, 12, TextAnchor::top}, TextSize::points(22));
        }
        break;
    }
    case TextRole::author:
        place(layer, {50, 100, 80, 8, TextAnchor::bottom}, TextSize::points(18));
        break;
    case TextRole::tagline:
        layer.text = "A short line about the book";
        place(layer, front ? Box{50, 100, 84, 10, TextAnchor::bottom} : Box{50, 6, 84, 10, TextAnchor::top},
            TextSize::points(20));
        break;
    case TextRole::badge:
        layer.text = "50 Designs";
        // Anchored at its centre, the badge spans 71 to 97 across the front or 7 to 33 across the
        // back, before the tilt.
        place(layer, {front ? 84.0 : 20.0, 16, 26, 16, TextAnchor::center}, TextSize::points(18));
        layer.uppercase = true;
        layer.rotation = -8;
        layer.shape_padding = 35;
        break;
    case TextRole::custom:
        layer.text = your_words;
        place(layer, {50, 50, 60, 12, TextAnchor::center}, TextSize::points(24));
        break;
    }
    return layer;
}

std::vector<std::string> sanitize_cover_texts(std::vector<CoverText>& layers, std::string_view path)
{
    std::vector<std::string> notes;
    // Cutting comes before the ids are settled, so a dropped layer neither uses up an id nor
    // remains a valid stacking target.
    if (layers.size() > max_cover_text_layers) {
        notes.push_back(
            std::string(path) + ": only the first " + std::to_string(max_cover_text_layers) + " text layers are kept");
        layers.resize(max_cover_text_layers);
    }

    std::set<std::string> given;
    for (CoverText& layer : layers) {
        // Ids "title", " title " and an empty one on a title layer become "title", "title-2" and
        // "title-3". The first holder keeps its id, so a stack_after naming it still finds that
        // layer.
        const std::string_view trimmed = trim_white_space(layer.id);
        const std::string base(trimmed.empty() ? cover_text_role_name(layer.role) : trimmed);
        std::string id = base;
        for (std::size_t n = 2; given.contains(id); ++n)
            id = numbered(base, n);
        given.insert(id);
        layer.id = std::move(id);
    }

    for (CoverText& layer : layers) {
        const std::string prefix = std::string(path) + "[" + layer.id + "]";
        const std::string_view font = trim_white_space(layer.font);
        if (font.empty()) {
            layer.font.clear();
        } else if (layer.custom_font) {
            layer.font = std::string(font);
        } else {
            fontnames::ResolvedFont resolved = fontnames::resolve_font(font);
            if (resolved.note)
                notes.push_back(prefix + ".font: " + *resolved.note);
            layer.font = std::move(resolved.family);
        }
        // A blank colour already means automatic and passes without a note. A valid one is only
        // tested here and keeps its spelling.
        if (!trim_white_space(layer.color).empty() && !normalize_hex_color(layer.color)) {
            notes.push_back(prefix + ".color was not a #rrggbb colour (" + quoted_message_text(layer.color) +
                "), cleared to automatic");
            layer.color.clear();
        }
        if (!trim_white_space(layer.shape_color).empty() && !normalize_hex_color(layer.shape_color)) {
            notes.push_back(prefix + ".shapeColor was not a #rrggbb colour, cleared to automatic");
            layer.shape_color.clear();
        }
        if (layer.effect_color && !normalize_hex_color(*layer.effect_color)) {
            notes.push_back(prefix + ".effectColor was not a #rrggbb colour, cleared to automatic");
            layer.effect_color.reset();
        }

        // The second argument is used only for a value that is not finite: an x of 140 becomes
        // 100, a NaN becomes 50. None of these number repairs adds a note.
        layer.x = ranged(layer.x, 50, 0, 100);
        layer.y = ranged(layer.y, 50, 0, 100);
        layer.w = ranged(layer.w, 92, 1, 100);
        layer.h = ranged(layer.h, 30, 1, 100);
        layer.rotation = ranged(layer.rotation, 0, -15, 15);
        layer.opacity = ranged(layer.opacity, 1, 0, 1);
        layer.shape_opacity = ranged(layer.shape_opacity, 1, 0, 1);
        layer.shape_padding = ranged(layer.shape_padding, 30, 0, 200);
        layer.effect_strength = ranged(layer.effect_strength, 1, 0.5, 2);
        layer.tracking = ranged(layer.tracking, 0, -100, 400);
        // Zero is a value of its own outside the 0.5 to 3 range: -1 becomes 0, while 0.2 becomes
        // 0.5.
        layer.line_height =
            !std::isfinite(layer.line_height) || layer.line_height <= 0 ? 0 : std::clamp(layer.line_height, 0.5, 3.0);
        if (layer.size.mode == model::TextSizeMode::pt)
            layer.size.pt = ranged(layer.size.pt, 24, 4, 400);
        if (layer.stack_gap) {
            if (std::isfinite(*layer.stack_gap))
                layer.stack_gap = std::clamp(*layer.stack_gap, 0.0, 3.0);
            else
                layer.stack_gap.reset();
        }
        if (layer.weight) {
            // Whole-number division rounds down to a full hundred: 650 becomes 600. A weight of
            // 950 is out of range and is cleared.
            if (*layer.weight >= 100 && *layer.weight <= 900)
                layer.weight = *layer.weight / 100 * 100;
            else
                layer.weight.reset();
        }
    }

    // A separate pass, because a layer may stack on one that stands later in the list.
    for (CoverText& layer : layers) {
        if (layer.stack_after && (*layer.stack_after == layer.id || !given.contains(*layer.stack_after)))
            layer.stack_after.reset();
    }
    return notes;
}

} // namespace folvyn::bookplan
