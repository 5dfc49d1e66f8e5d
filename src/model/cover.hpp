#pragma once

#include "model/cover_text.hpp"
#include "json/enum_text.hpp"
#include "model/lettering.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::model {

// A full wrap, or the front panel alone.
enum class CoverLayout : std::uint8_t { full_wrap, front };

// The box a drawn panel picture is made for.
enum class CoverExtent : std::uint8_t { bleed, trim, safe };

// What the back panel shows.
enum class CoverBackground : std::uint8_t { solid, image };

// A cover panel.
enum class CoverSide : std::uint8_t { front, back };

// Miniatures of interior pages on the back panel. The initialisers are the
// record default.
struct SampleGrid {
    bool enabled = false;
    std::vector<std::string> pages;
    std::uint8_t rows = 2;
    double gap_in = 0.2;
    double radius_in = 0.05;
    bool original_art = false;
    std::optional<double> card_width_in;
    std::optional<double> x_in;
    std::optional<double> y_in;

    bool operator==(const SampleGrid&) const = default;
};

// One picture made for (or put into) a cover panel.
struct CoverVersion {
    std::optional<CoverSide> slot;
    std::string file;
    std::string at;
    std::string how;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const CoverVersion&) const = default;
};

// The cover (key "cover"). The initialisers are the record default, which
// `default_cover_spec` returns.
struct CoverSpec {
    CoverLayout layout = CoverLayout::full_wrap;
    std::optional<CoverExtent> extent;
    std::optional<std::string> front;
    std::optional<std::string> back;
    std::string front_prompt;
    std::string back_prompt;
    std::string style;
    bool match_front = true;
    bool include_title = true;
    std::string title;
    bool include_subtitle = false;
    std::string author;
    CoverLettering lettering;
    std::vector<CoverText> texts;
    std::vector<CoverVersion> versions;
    CoverBackground back_mode = CoverBackground::image;
    std::optional<std::string> back_color;
    std::optional<std::string> spine_color;
    std::optional<double> safe_in;
    std::string background = "#ffffff";
    bool fill_panels = false; // a picture keeps its shape unless the user asks for stretching
    bool full_bleed_panels = true;
    SampleGrid samples;

    bool operator==(const CoverSpec&) const = default;
};

CoverSpec default_cover_spec();

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 2> enum_texts<model::CoverLayout>{"full-wrap", "front"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::CoverExtent>{"bleed", "trim", "safe"};
template <>
inline constexpr std::array<std::string_view, 2> enum_texts<model::CoverBackground>{"solid", "image"};
template <>
inline constexpr std::array<std::string_view, 2> enum_texts<model::CoverSide>{"front", "back"};

} // namespace folvyn
