#pragma once

#include "model/cover_text.hpp"

#include <optional>
#include <string>
#include <vector>

namespace folvyn::model {

// Who letters the front's title, subtitle and author.
enum class LetteringMode : std::uint8_t { drawn, typeset };

// The band of the front the words sit in.
enum class LetteringPosition : std::uint8_t { top, middle, bottom };

enum class LetteringEffect : std::uint8_t { none, outline, shadow };

// The cover's older lettering settings (key "lettering" of the cover).
// The member initialisers are the record default.
struct CoverLettering {
    LetteringMode mode = LetteringMode::drawn;
    std::string font;
    std::string color;
    LetteringPosition position = LetteringPosition::top;
    LetteringEffect effect = LetteringEffect::none;
    std::optional<std::string> effect_color;
    double scale = 1;
    bool uppercase = false;

    bool operator==(const CoverLettering&) const = default;
};

// The title, subtitle and author layers that the lettering settings stand
// for, in that order. Reads only `lettering` (not its mode); cannot fail.
std::vector<CoverText> lettering_cover_texts(const CoverLettering& lettering);

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 2> enum_texts<model::LetteringMode>{"drawn", "typeset"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::LetteringPosition>{"top", "middle", "bottom"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::LetteringEffect>{"none", "outline", "shadow"};

} // namespace folvyn
