/*
 * Pairs the members of the lettering and page-title records with the keys they have in the JSON
 * reply, as compile-time tables for the record writer. Layers, the lettering as a whole and title
 * layouts are first copied into the reply structs defined here, while lines, shapes and issues are
 * written straight from the typesetter's own types. The keys are what the interface reads, so a
 * C++ member can be renamed freely but a key cannot. Fields marked nullable_float are written as
 * null when their number is not finite.
 */
#pragma once

// The written forms of the geometry report's lettering and page-title
// members, described for the record layer: "pivot" is an array of two
// numbers while "echo" is an object, so a layer is written through its own
// reply record.

#include "json/record.hpp"
#include "cover/geometry.hpp"
#include "kdp/kdp.hpp"
#include "lettering/records.hpp"
#include "model/fields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace folvyn::covercmd {

// Two named members make this an object in the reply, {"x":1,"y":2}, where the pivot with the same
// kind of content is written as [1,2].
struct EchoOut {
    double x = 0;
    double y = 0;
};

// One layer as the reply shows it. layer_out fills it by position, so a member added, removed or
// moved here needs the same change there. Neighbours of one type, such as box and safe or color
// and opacity's surrounding numbers, deserve care: swapping box and safe would still compile.
struct LayerOut {
    std::string id;
    model::TextSlot slot = model::TextSlot::front;
    model::TextRole role = model::TextRole::title;
    std::optional<std::string> host;
    std::int32_t order = 0;
    cover::PixelRect box;
    cover::PixelRect safe;
    double rotation = 0;
    // Holds x, then y, once layer_out has filled it; a default-made layer has an empty list, not
    // two zeros.
    std::vector<double> pivot;
    std::vector<lettering::TypesetLine> lines;
    std::string color;
    double opacity = 1;
    model::TextEffect effect = model::TextEffect::none;
    std::string effect_color;
    std::optional<lettering::LayerShape> shape;
    cover::PixelRect bounds;
    std::vector<lettering::LayerIssue> issues;
    EchoOut echo;
};

// The whole typeset lettering in its reply form. geometry_report_text makes it with no layers,
// copies the fallback mark and the warnings across, and then appends the converted layers.
struct LetteringOut {
    std::vector<LayerOut> layers;
    bool fallback = false;
    std::vector<std::string> warnings;
};

// The reply form of one fitted title. It is filled by position from the title's text, its block
// height and its line height, the last widened to double for the writer.
struct TitleLayoutOut {
    model::PageText text;
    // Takes the layout's block_height_in, the same height that geometry_blocking hands to the
    // picture facts for that page.
    double reserve_in = 0;
    double line_height_pt = 0;
};

} // namespace folvyn::covercmd

namespace folvyn {

// The specialisations stand in folvyn because C++ does not allow a template to be specialised from
// inside a nested namespace such as covercmd.
template <>
struct RecordInfo<covercmd::EchoOut> {
    static constexpr std::string_view name = "Echo";
    static constexpr auto fields = std::tuple{
        field("x", &covercmd::EchoOut::x).nullable_float(),
        field("y", &covercmd::EchoOut::y).nullable_float(),
    };
};

// Describes the typesetter's own line type, so a member renamed there stops this table from
// compiling instead of silently changing the reply.
template <>
struct RecordInfo<lettering::TypesetLine> {
    using L = lettering::TypesetLine;
    static constexpr std::string_view name = "TypesetLine";
    static constexpr auto fields = std::tuple{
        field("role", &L::role),
        field("text", &L::text),
        field("family", &L::family),
        field("weight", &L::weight),
        field("sizePx", &L::size_px).nullable_float(),
        field("left", &L::left),
        field("width", &L::width),
        field("x", &L::x).nullable_float(),
        field("insetPx", &L::inset_px).nullable_float(),
        field("top", &L::top),
        field("height", &L::height),
        field("ascentPx", &L::ascent_px).nullable_float(),
        field("textWidth", &L::text_width).nullable_float(),
        field("letterSpacingPx", &L::letter_spacing_px).nullable_float(),
        field("strokePx", &L::stroke_px).nullable_float(),
        field("shadowPx", &L::shadow_px).nullable_float(),
        field("glowPx", &L::glow_px).nullable_float(),
        field("overhangPx", &L::overhang_px).nullable_float(),
        field("inkLeft", &L::ink_left).nullable_float(),
        field("inkRight", &L::ink_right).nullable_float(),
    };
};

// A layer holds its shape as an optional, so this table applies only to layers that have one.
template <>
struct RecordInfo<lettering::LayerShape> {
    using S = lettering::LayerShape;
    static constexpr std::string_view name = "LayerShape";
    static constexpr auto fields = std::tuple{
        field("kind", &S::kind),
        field("left", &S::left).nullable_float(),
        field("top", &S::top).nullable_float(),
        field("right", &S::right).nullable_float(),
        field("bottom", &S::bottom).nullable_float(),
        field("path", &S::path),
        field("color", &S::color),
        field("opacity", &S::opacity).nullable_float(),
    };
};

// An overlap issue appears twice in the reply: here under its layer with the plain message, and in
// the report's preflight with a longer sentence built from that message and the same figures.
template <>
struct RecordInfo<lettering::LayerIssue> {
    static constexpr std::string_view name = "LayerIssue";
    static constexpr auto fields = std::tuple{
        field("kind", &lettering::LayerIssue::kind),
        field("message", &lettering::LayerIssue::message),
        field("code", &lettering::LayerIssue::code),
        field("figures", &lettering::LayerIssue::figures),
    };
};

// The record carries the typesetter's name for a layer, not that of the reply struct. The pivot is
// a list and not a single number, so it has no nullable_float mark.
template <>
struct RecordInfo<covercmd::LayerOut> {
    using L = covercmd::LayerOut;
    static constexpr std::string_view name = "TypesetLayer";
    static constexpr auto fields = std::tuple{
        field("id", &L::id),
        field("slot", &L::slot),
        field("role", &L::role),
        field("host", &L::host),
        field("order", &L::order),
        field("box", &L::box),
        field("safe", &L::safe),
        field("rotation", &L::rotation).nullable_float(),
        field("pivot", &L::pivot),
        field("lines", &L::lines),
        field("color", &L::color),
        field("opacity", &L::opacity).nullable_float(),
        field("effect", &L::effect),
        field("effectColor", &L::effect_color),
        field("shape", &L::shape),
        field("bounds", &L::bounds),
        field("issues", &L::issues),
        field("echo", &L::echo),
    };
};

template <>
struct RecordInfo<covercmd::LetteringOut> {
    static constexpr std::string_view name = "TypesetLettering";
    static constexpr auto fields = std::tuple{
        field("layers", &covercmd::LetteringOut::layers),
        field("fallback", &covercmd::LetteringOut::fallback),
        field("warnings", &covercmd::LetteringOut::warnings),
    };
};

// Each title is written under its page id, so a page "p1" could give
// "p1":{"text":…,"reserveIn":0.5,"lineHeightPt":18}.
template <>
struct RecordInfo<covercmd::TitleLayoutOut> {
    static constexpr std::string_view name = "TitleLayout";
    static constexpr auto fields = std::tuple{
        field("text", &covercmd::TitleLayoutOut::text),
        field("reserveIn", &covercmd::TitleLayoutOut::reserve_in).nullable_float(),
        field("lineHeightPt", &covercmd::TitleLayoutOut::line_height_pt).nullable_float(),
    };
};

} // namespace folvyn
