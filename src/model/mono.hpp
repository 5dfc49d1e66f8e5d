#pragma once

#include "json/enum_text.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace folvyn::model {

// How the inside of a traced shape is painted.
enum class MonoPattern : std::uint8_t { solid, dots };

// Monochrome tracing settings (the book's "mono", a page's "mono" and
// "monoTracedWith"). The initialisers are the record default. Equality
// compares floats as numbers, so a NaN never equals anything.
struct MonoOptions {
    std::uint8_t threshold = 128;
    std::optional<double> stroke_px;
    double thin_factor = 2.2;
    double min_area_frac = 0.00002;
    std::string fill = "#e4e4e7";
    bool tint = true;
    MonoPattern pattern = MonoPattern::dots;
    double dot_pitch = 0.004;
    double dot_size = 0.4;
    std::string dot_color = "#444444";

    bool operator==(const MonoOptions&) const = default;
};

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 2> enum_texts<model::MonoPattern>{"solid", "dots"};

} // namespace folvyn
