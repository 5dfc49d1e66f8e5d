#pragma once

// The curated cover typefaces as the lettering editor lists them, with their
// groups and companion text faces. Constant data.

#include "json/record.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::covercmd {

struct CoverFontRow {
    std::string family;
    std::uint32_t weight = 0;
    std::string group;
    std::string group_label;
    std::string use_for;
    std::string why;
    bool caps_only = false;
    bool thin_at_thumb = false;
    std::string companion;
    std::uint32_t companion_weight = 0;
    bool is_companion = false;
};

// The 44 display faces in their fixed order, then one text face per preset.
std::vector<CoverFontRow> cover_font_rows();

// A curated face that lacks letters of a text, with those letters.
struct FaceLetters {
    std::string family;
    std::uint32_t weight = 0;
    std::string letters;
};

// The faces of cover_font_rows, in that order, whose built-in bytes have no
// glyph for some letters of `text`, each with the letters it lacks (as the
// lettering's missing-letter warning counts them).
std::vector<FaceLetters> faces_lacking_letters(std::string_view text);

} // namespace folvyn::covercmd

namespace folvyn {

template <>
struct RecordInfo<covercmd::CoverFontRow> {
    using R = covercmd::CoverFontRow;
    static constexpr std::string_view name = "CoverFont";
    static constexpr auto fields = std::tuple{
        field("family", &R::family),
        field("weight", &R::weight),
        field("group", &R::group),
        field("groupLabel", &R::group_label),
        field("useFor", &R::use_for),
        field("why", &R::why),
        field("capsOnly", &R::caps_only),
        field("thinAtThumb", &R::thin_at_thumb),
        field("companion", &R::companion),
        field("companionWeight", &R::companion_weight),
        field("isCompanion", &R::is_companion),
    };
};

template <>
struct RecordInfo<covercmd::FaceLetters> {
    using R = covercmd::FaceLetters;
    static constexpr std::string_view name = "FaceLetters";
    static constexpr auto fields = std::tuple{
        field("family", &R::family),
        field("weight", &R::weight),
        field("letters", &R::letters),
    };
};

} // namespace folvyn
