#pragma once

#include "model/cover_text.hpp"
#include "json/enum_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::model {

// Finished page size in inches. The record has no default when read (both
// keys are required); the initialisers are the new book's 8.5 x 11.
struct Trim {
    double width = 8.5;
    double height = 11;

    bool operator==(const Trim&) const = default;
};

// Interior paper and ink.
enum class Paper : std::uint8_t { white, cream, standard_color, premium_color };

// How the pages are drawn.
enum class ArtMode : std::uint8_t { line_art, monochrome, grayscale, color };

// The store listing.
struct Listing {
    std::string description;
    std::vector<std::string> keywords;
    std::vector<std::string> categories;

    bool operator==(const Listing&) const = default;
};

// The book's publishing choices (key "publishing"); the initialisers are
// the record default. Every text is free text.
struct Settings {
    std::string language = "english";
    std::string rights = "owned";
    std::string finish = "matte";
    std::string completion = "stop-at-pricing";
    std::string amazon_com_price;
    bool worldwide_rights = false;
    bool low_content = false;
    bool large_print = false;

    bool operator==(const Settings&) const = default;
};

// The art-style prompt pieces (key "style").
struct StyleSpec {
    std::optional<std::string> preset;
    std::string prompt;
    std::string extra;
    std::string avoid;
    std::string typography;

    bool operator==(const StyleSpec&) const = default;
};

// One named text style (an element of "textStyles").
struct TextStyle {
    std::string id;
    std::string name;
    std::string family;
    std::uint32_t weight = 0;
    double size_pt = 0;
    std::string color;
    TextAlign align = TextAlign::center;
    double line_height = 0;
    std::optional<double> space_below_in;
    bool hollow = false;
    double stroke_pt = 0;
    bool uppercase = false;

    bool operator==(const TextStyle&) const = default;
};

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 4> enum_texts<model::Paper>{
    "white", "cream", "standard-color", "premium-color"};
template <>
inline constexpr std::array<std::string_view, 4> enum_texts<model::ArtMode>{
    "line-art", "monochrome", "grayscale", "color"};

} // namespace folvyn
