#pragma once

// Stacks of cover texts: a host text and the texts stacked under it. Sizes,
// line heights, gaps and effect widths of every member follow from the
// host's size; set_stack breaks the members into lines at one host size,
// place_stack puts those lines into the box, layer_bounds gives the area a
// placed stack covers with its effects, its shape and its rotation.

#include "lettering/measure.hpp"
#include "lettering/records.hpp"
#include "model/cover_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folvyn::lettering {

inline constexpr double px_per_pt = 300.0 / 72.0;

struct StackMember {
    FontKey key;
    std::size_t index = 0; // into LetteringStack::texts and ::resolved
    bool caps_only = false;
};

// The working record of one stack; member 0 is the host. The referenced
// lists outlive the stack.
struct LetteringStack {
    const FontTable& fonts;
    const std::vector<model::CoverText>& texts;
    const std::vector<std::string>& resolved;
    std::vector<StackMember> members;
    double width = 0; // of the host's box
};

struct StackCandidate {
    std::vector<std::vector<std::string>> lines; // per member; empty when left out
    std::vector<bool> included;
    double base = 0; // host size in pixels
    bool operator==(const StackCandidate&) const = default;
};

struct EffectWidths {
    double stroke = 0;
    double shadow = 0;
    double glow = 0;
};

const model::CoverText& member_layer(const LetteringStack& stack, std::size_t i);
const std::string& member_text(const LetteringStack& stack, std::size_t i);
const CoverFont& member_font(const LetteringStack& stack, std::size_t i);

// The layer's tracking as a fraction of the em (0 when not finite).
double tracking_ratio(const model::CoverText& layer);
// "title", "subtitle", ...
std::string role_name(model::TextRole role);

double member_size_px(const LetteringStack& stack, std::size_t i, double base, double scale);
double line_height_px(const LetteringStack& stack, std::size_t i, double size);
double stack_gap_px(const LetteringStack& stack, std::size_t i, double host_size);
EffectWidths effect_widths(const LetteringStack& stack, std::size_t i, double size);
double glow_spread(double glow);
double effect_padding(const LetteringStack& stack, double host_size);
double shape_padding(const LetteringStack& stack, double host_size);
double outer_margin(const LetteringStack& stack, double host_size);

std::optional<StackCandidate> set_stack(const LetteringStack& stack, double host_size,
    const std::vector<bool>& included, bool balanced, std::size_t host_max_lines, double available_height);
double stack_block_height(const LetteringStack& stack, const StackCandidate& candidate, double scale);

using StackLines = std::vector<std::vector<TypesetLine>>;

StackLines place_stack(const LetteringStack& stack, const StackCandidate& candidate, double scale, const PixelRect& box,
    std::int64_t range_top, std::int64_t range_height, double vertical_anchor, bool clamp);

Rect line_effect_box(const TypesetLine& line);

struct ShapeRect {
    model::TextShape kind = model::TextShape::none;
    Rect rect;
    bool operator==(const ShapeRect&) const = default;
};

struct StackBounds {
    Rect bounds;
    std::optional<ShapeRect> shape;
};

StackBounds layer_bounds(const LetteringStack& stack, const StackLines& lines, double host_size, Point pivot,
    double rotation, const PixelRect& box);
Rect rotated_rect_bounds(const Rect& rect, Point pivot, double angle);
std::optional<Rect> rotated_union(
    const std::optional<Rect>& effect_box, const std::optional<ShapeRect>& shape, Point pivot, double angle);

} // namespace folvyn::lettering
