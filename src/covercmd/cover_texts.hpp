#pragma once

// The cover lettering editor's tables: the curated cover typefaces with
// their groups and companions, and the new layer the editor adds for a role
// on a slot. Constant data and pure functions.

#include "base/record.hpp"
#include "model/cover_text.hpp"

#include <cstdint>
#include <string>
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

// A new layer for the role on the slot, with an id free among `existing` and
// the next order; changes nothing.
model::CoverText default_cover_text(
    model::TextRole role, model::TextSlot slot, const std::vector<model::CoverText>& existing);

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

} // namespace folvyn
