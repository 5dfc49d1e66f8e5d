/*
 * Builds one list of cover typefaces from the curated fonts and the typography presets, and walks
 * that same list to find the faces that cannot spell a given text. The list is built afresh on
 * each call, and no state is kept between calls.
 */
#include "covercmd/cover_texts.hpp"

#include "fontnames/fontnames.hpp"
#include "fonts/fonts.hpp"
#include "lettering/colours.hpp"
#include "lettering/measure.hpp"

#include <memory>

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
        // The font's group picks the preset, which supplies the group label and the text face to
        // pair with this display face.
        const fontnames::TypographyPreset& preset = fontnames::typography_preset(font.group);
        rows.push_back({std::string(font.family), font.weight, std::string(font.group), std::string(preset.label),
            std::string(font.use_for), std::string(font.why), font.caps_only, font.thin_at_thumb,
            std::string(preset.text_family), preset.text_weight, false});
    }
    for (const fontnames::TypographyPreset& preset : fontnames::typography_presets()) {
        // A companion row names its own face and weight as the companion, so those two fields are
        // set in both kinds of row.
        rows.push_back({std::string(preset.text_family), preset.text_weight, std::string(preset.key),
            std::string(companion_label), std::string(companion_use), std::string(companion_why), false, false,
            std::string(preset.text_family), preset.text_weight, true});
    }
    return rows;
}

std::vector<FaceLetters> faces_lacking_letters(std::string_view text)
{
    std::vector<FaceLetters> lacking;
    for (const CoverFontRow& row : cover_font_rows()) {
        const auto bytes = fonts::builtin_font_data(row.family, row.weight);
        // A face without built-in bytes is skipped, so its absence from the result does not prove
        // that it has the letters.
        if (!bytes)
            continue;
        // The loader takes shared ownership of a byte vector, so the built-in bytes are copied
        // into one.
        auto owned = std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(), bytes->end());
        const lettering::CoverFont font = lettering::new_cover_font(
            fonts::load_font_bytes(std::move(owned), row.family + ".ttf"), row.family, row.weight);
        std::string letters = lettering::letters_missing(font, text);
        if (!letters.empty())
            lacking.push_back({row.family, row.weight, std::move(letters)});
    }
    return lacking;
}

} // namespace folvyn::covercmd
