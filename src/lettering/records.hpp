#pragma once

// The records of one lettering run: set lines, issues, shapes and the laid
// out cover texts. Plain data; a run's result owns its font table.

#include "json/enum_text.hpp"
#include "cover/geometry.hpp"
#include "lettering/measure.hpp"
#include "model/check.hpp"
#include "model/cover_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::lettering {

using cover::PixelRect;

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A rectangle in cover pixels by its edges.
struct Rect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// One placed line of lettering.
struct TypesetLine {
    std::string role;
    std::string text;
    std::string family;
    std::uint32_t weight = 0;
    double size_px = 0;
    std::int64_t left = 0;
    std::int64_t width = 0;
    double x = 0;
    double inset_px = 0;
    std::int64_t top = 0;
    std::int64_t height = 0;
    double ascent_px = 0;
    double text_width = 0;
    double letter_spacing_px = 0;
    double stroke_px = 0;
    double shadow_px = 0;
    double glow_px = 0;
    double overhang_px = 0;
    double ink_left = 0;
    double ink_right = 0;

    bool operator==(const TypesetLine&) const = default;
};

// What an issue is about; "shaping": a text in a right-to-left or joining
// script, which prints letter by letter.
enum class IssueKind : std::uint8_t {
    safe,
    spine,
    barcode,
    samples,
    overlap,
    fallback,
    glyphs,
    too_long,
    font,
    shaping
};

// Whom an issue names: the English words ("The back tagline "Tea time"")
// and the figures the interface names it by: "slot" (front, back or spine;
// empty for a text named by its role alone, "The subtitle"), "role" and
// "words" (the first words of a tagline, badge or other text, else empty).
struct LayerName {
    std::string text;
    std::vector<model::Figure> figures;
    bool operator==(const LayerName&) const = default;
};

// The sentence, and the code and figures the interface words it by.
struct LayerIssue {
    std::string message;
    IssueKind kind = IssueKind::safe;
    std::string code;
    std::vector<model::Figure> figures;
    bool operator==(const LayerIssue&) const = default;
};

// An issue whose sentence starts with `who`: its figures are `who`'s, then
// `figures`.
LayerIssue named_issue(IssueKind kind, std::string code, const LayerName& who, std::string_view rest,
    std::vector<model::Figure> figures = {});

struct LayerShape {
    std::string path;
    std::string color;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double opacity = 1;
    model::TextShape kind = model::TextShape::circle;
    bool operator==(const LayerShape&) const = default;
};

struct TypesetLayer {
    std::string id;
    std::vector<TypesetLine> lines;
    std::string color;
    std::string effect_color;
    std::vector<LayerIssue> issues;
    std::optional<std::string> host;
    std::optional<LayerShape> shape;
    PixelRect box;
    PixelRect safe;
    double rotation = 0;
    Point pivot;
    double opacity = 1;
    PixelRect bounds;
    Point echo;
    std::int32_t order = 0;
    model::TextSlot slot = model::TextSlot::front;
    model::TextEffect effect = model::TextEffect::none;
    model::TextRole role = model::TextRole::title;
};

struct TypesetLettering {
    std::vector<TypesetLayer> layers;
    std::vector<std::string> warnings; // the layers' issues, each sentence once
    std::vector<model::Check> checks; // the same with their codes and figures
    bool fallback = false;
    FontTable fonts;
};

} // namespace folvyn::lettering

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 10> enum_texts<lettering::IssueKind>{
    "safe", "spine", "barcode", "samples", "overlap", "fallback", "glyphs", "too-long", "font", "shaping"};

} // namespace folvyn
