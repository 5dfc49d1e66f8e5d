#pragma once

#include "json/enum_text.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace folvyn::model {

// The panel a cover text layer sits on.
enum class TextSlot : std::uint8_t { front, back, spine };

// What a layer's words are; drives the default words and face only.
enum class TextRole : std::uint8_t { title, subtitle, author, tagline, badge, custom };

// The point of a layer's box that stands at (x, y).
enum class TextAnchor : std::uint8_t {
    top_left,
    top,
    top_right,
    left,
    center,
    right,
    bottom_left,
    bottom,
    bottom_right,
};

// Line alignment inside a box (cover text layers and text styles).
enum class TextAlign : std::uint8_t { left, center, right };

enum class TextEffect : std::uint8_t { none, outline, shadow, glow };

// A shape drawn behind a layer's words.
enum class TextShape : std::uint8_t { none, circle, tag, ribbon };

// The tag ("mode") of a TextSize.
enum class TextSizeMode : std::uint8_t { fit, pt };

// The size of a layer's words: fitted to the box, or a point size.
// `pt` means something only in the `pt` mode; two fitted sizes are equal
// whatever it holds.
struct TextSize {
    TextSizeMode mode = TextSizeMode::fit;
    double pt = 0;

    static constexpr TextSize fit() { return {}; }
    static constexpr TextSize points(double points) { return {TextSizeMode::pt, points}; }
    bool is_fit() const { return mode == TextSizeMode::fit; }

    bool operator==(const TextSize& other) const
    {
        return mode == other.mode && (mode == TextSizeMode::fit || pt == other.pt);
    }
};

// One typeset text layer of the cover. The member initialisers are the
// layer's record default.
struct CoverText {
    std::string id;
    TextSlot slot = TextSlot::front;
    TextRole role = TextRole::title;
    std::string text;
    std::string font;
    bool custom_font = false;
    std::optional<std::uint32_t> weight;
    TextSize size;
    double x = 50;
    double y = 50;
    TextAnchor anchor = TextAnchor::center;
    double w = 92;
    double h = 30;
    TextAlign align = TextAlign::center;
    double tracking = 0;
    double line_height = 0;
    bool uppercase = false;
    double rotation = 0;
    std::string color;
    double opacity = 1;
    TextEffect effect = TextEffect::none;
    std::optional<std::string> effect_color;
    double effect_strength = 1;
    TextShape shape = TextShape::none;
    std::string shape_color;
    double shape_opacity = 1;
    double shape_padding = 30;
    bool visible = true;
    std::int32_t order = 0;
    std::optional<std::string> stack_after;
    std::optional<double> stack_gap;

    bool operator==(const CoverText&) const = default;
};

// An independent copy of a layer (every field equal, no shared storage).
CoverText clone_cover_text(const CoverText& layer);

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::TextSlot>{"front", "back", "spine"};
template <>
inline constexpr std::array<std::string_view, 6> enum_texts<model::TextRole>{
    "title", "subtitle", "author", "tagline", "badge", "custom"};
template <>
inline constexpr std::array<std::string_view, 9> enum_texts<model::TextAnchor>{
    "top-left", "top", "top-right", "left", "center", "right", "bottom-left", "bottom", "bottom-right"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::TextAlign>{"left", "center", "right"};
template <>
inline constexpr std::array<std::string_view, 4> enum_texts<model::TextEffect>{"none", "outline", "shadow", "glow"};
template <>
inline constexpr std::array<std::string_view, 4> enum_texts<model::TextShape>{"none", "circle", "tag", "ribbon"};
template <>
inline constexpr std::array<std::string_view, 2> enum_texts<model::TextSizeMode>{"fit", "pt"};

} // namespace folvyn
