#include "covercmd/cover_texts.hpp"

#include "fontnames/fontnames.hpp"

namespace folvyn::covercmd {

namespace {

constexpr std::string_view companion_label = "Small lines";
constexpr std::string_view companion_use = "subtitles, author names and taglines";
constexpr std::string_view companion_why = "a calm text face that stays legible small";

} // namespace

std::vector<CoverFontRow> cover_font_rows()
{
    std::vector<CoverFontRow> rows;
    for (const fontnames::CuratedFont& font : fontnames::curated_fonts()) {
        const fontnames::TypographyPreset& preset = fontnames::typography_preset(font.group);
        rows.push_back({std::string(font.family), font.weight, std::string(font.group), std::string(preset.label),
            std::string(font.use_for), std::string(font.why), font.caps_only, font.thin_at_thumb,
            std::string(preset.text_family), preset.text_weight, false});
    }
    for (const fontnames::TypographyPreset& preset : fontnames::typography_presets()) {
        rows.push_back({std::string(preset.text_family), preset.text_weight, std::string(preset.key),
            std::string(companion_label), std::string(companion_use), std::string(companion_why), false, false,
            std::string(preset.text_family), preset.text_weight, true});
    }
    return rows;
}

} // namespace folvyn::covercmd
