/*
 * Reduces font names to comparison keys and looks them up in the constant tables, from the
 * strictest match to the loosest. resolve_font tries the preset text families first, then the
 * curated choice, which always yields a font. Notes quote the trimmed name as it was written, not
 * its key.
 */
#include "fontnames/fontnames.hpp"

#include "base/unicode.hpp"

#include <unicode/uchar.h>

namespace folvyn::fontnames {

namespace {

// Families whose key is this short are only ever matched whole, so that a
// name like "Syne Bold" is not taken for "Syne".
constexpr std::size_t min_prefix_key_length = 5;

// Any numeric type counts, so characters such as a superscript two are kept as well as decimal
// digits.
bool is_letter_or_digit(char32_t c)
{
    UChar32 u = static_cast<UChar32>(c);
    return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

} // namespace

std::string font_name_key(std::string_view name)
{
    // Malformed input is repaired before the code points are read.
    std::string valid = to_valid_utf8(name);
    std::string kept;
    std::size_t pos = 0;
    while (pos < valid.size()) {
        char32_t c = next_code_point(valid, pos);
        if (is_letter_or_digit(c))
            append_utf8(kept, c);
    }
    return to_lower_full(kept);
}

const CuratedFont* builtin_font_entry(std::string_view family)
{
    for (const CuratedFont& font : curated_fonts()) {
        if (font.family == family)
            return &font;
    }
    return nullptr;
}

CuratedChoice builtin_font_for_name(std::string_view name)
{
    const std::string key = font_name_key(name);
    // A name without letters or digits, such as "!!!", gets the default with no note.
    if (key.empty())
        return {&default_curated_font(), std::nullopt};
    for (const CuratedFont& font : curated_fonts()) {
        if (font_name_key(font.family) == key)
            return {&font, std::nullopt};
    }
    const std::string trimmed(trim_white_space(name));
    // "Sofia Sans" gives "sofiasans" and takes Sofia; the exact pass must come first, and the
    // earliest row wins.
    for (const CuratedFont& font : curated_fonts()) {
        std::string family_key = font_name_key(font.family);
        if (family_key.size() >= min_prefix_key_length && key.starts_with(family_key))
            return {&font, "cover font " + quoted(trimmed) + " is listed as " + quoted(font.family),
                FontSubstitution::prefix};
    }
    // "Modern" lands here and gives Bricolage Grotesque, without a note.
    for (const TypographyPreset& preset : typography_presets()) {
        if (font_name_key(preset.key) == key || font_name_key(preset.label) == key) {
            const CuratedFont* display = builtin_font_entry(preset.display_family);
            return {display ? display : &default_curated_font(), std::nullopt};
        }
    }
    return {&default_curated_font(),
        "cover font " + quoted(trimmed) + " is not on the curated list; set in " +
            std::string(default_curated_font().family) + " instead",
        FontSubstitution::unlisted};
}

std::optional<PresetTextFont> preset_text_font(std::string_view name)
{
    const std::string key = font_name_key(name);
    for (const TypographyPreset& preset : typography_presets()) {
        if (font_name_key(preset.text_family) == key)
            return PresetTextFont{preset.text_family, preset.text_weight};
    }
    return std::nullopt;
}

ResolvedFont resolve_font(std::string_view name)
{
    // Must precede the curated lookup: "Grenze" is a text family at 600, but there it would be
    // unlisted and become Sigmar.
    if (auto text = preset_text_font(name))
        return {std::string(text->family), text->weight, false, std::nullopt};
    CuratedChoice choice = builtin_font_for_name(name);
    return {std::string(choice.font->family), choice.font->weight, choice.font->caps_only, std::move(choice.note),
        choice.substitution};
}

} // namespace folvyn::fontnames
