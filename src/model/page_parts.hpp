#pragma once

#include "json/enum_text.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace folvyn::model {

// One earlier drawing of a page (an entry of its "history").
struct PageVersion {
    std::string file;
    std::string at;
    std::string how;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const PageVersion&) const = default;
};

// One block of text placed on a page (an entry of its "texts").
struct PageText {
    std::string style;
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;

    bool operator==(const PageText&) const = default;
};

// Bounding box of a picture's inked pixels, as fractions of its size. No
// record default when read (all four keys are required); the initialisers
// are the whole picture, which the measurement stores for a picture
// without ink.
struct InkBox {
    float x = 0;
    float y = 0;
    float width = 1;
    float height = 1;

    bool operator==(const InkBox&) const = default;
};

// The measurement of a page's artwork. No record default when read:
// `width`, `height` and `ink` are required.
struct PageMetrics {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    InkBox ink;
    std::optional<InkBox> mono_ink;
    // Whether the artwork carries colour; absent in metrics measured before
    // the program recorded it.
    std::optional<bool> has_color;
    // The share (0 to 1) of the artwork's drawn points that its monochrome
    // trace kept; known only from tracing, so absent before the program
    // recorded it, without a trace, and for art with nothing drawn.
    std::optional<float> mono_kept;

    bool operator==(const PageMetrics&) const = default;
};

// The metrics without what a trace gave them, for a page whose trace is gone.
inline void forget_trace_metrics(PageMetrics& metrics)
{
    metrics.mono_ink.reset();
    metrics.mono_kept.reset();
}

// A page's own label for how much it carries.
enum class Complexity : std::uint8_t { simple, medium, rich };

// A kind of thing a page shows.
enum class ElementKind : std::uint8_t {
    person,
    animal,
    plant,
    furniture,
    object,
    vehicle,
    building,
    fabric,
    food,
    scenery,
    pattern,
};

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::Complexity>{"simple", "medium", "rich"};
template <>
inline constexpr std::array<std::string_view, 11> enum_texts<model::ElementKind>{
    "person", "animal", "plant", "furniture", "object", "vehicle", "building", "fabric", "food", "scenery", "pattern"};

} // namespace folvyn
