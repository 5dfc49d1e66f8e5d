/*
 * Looks up fonts whose bytes the program carries, and settles the family and weight for each text
 * on a cover. For lettering, effective_cover_texts yields the layers, main_cover_font picks one
 * display font out of them, and cover_text_font falls back on that font for layers that name none
 * of their own.
 */
#include "fonts/fonts.hpp"

#include "base/unicode.hpp"
#include "fonts/builtin_table.hpp"
#include "model/lettering.hpp"
#include "page_numbers/builtin_fonts.hpp"

namespace folvyn::fonts {

std::span<const BuiltinFont> builtin_fonts() { return builtin_font_table(); }

std::optional<std::span<const std::uint8_t>> builtin_font_data(std::string_view family, std::uint32_t weight)
{
    for (const BuiltinFont& font : builtin_font_table()) {
        if (font.family == family && font.weight == weight)
            return font.bytes;
    }
    // The page faces the program carries for copyright pages and numbers are
    // as much its own as the cover fonts: a text style in Lato never needs
    // the network.
    if (family == "Lato" && weight == 400)
        return page_numbers::lato_regular_ttf();
    if (family == "Lato" && weight == 700)
        return page_numbers::lato_bold_ttf();
    return std::nullopt;
}

std::vector<model::CoverText> effective_cover_texts(const model::CoverSpec& cover)
{
    if (!cover.include_title || cover.lettering.mode == model::LetteringMode::drawn)
        return {};
    if (!cover.texts.empty())
        return cover.texts;
    return model::lettering_cover_texts(cover.lettering);
}

const CuratedFont& main_cover_font(std::span<const model::CoverText> texts)
{
    const model::CoverText* title = nullptr;
    for (const model::CoverText& text : texts) {
        if (text.role == model::TextRole::title && text.visible && !text.custom_font &&
            text.slot == model::TextSlot::front) {
            title = &text;
            break;
        }
    }
    // Without a visible front title, take the first title in any slot, hidden or not, as long as
    // its font is not custom. If that fails too, the lookup gets an empty name and must still
    // yield a font.
    if (!title) {
        for (const model::CoverText& text : texts) {
            if (text.role == model::TextRole::title && !text.custom_font) {
                title = &text;
                break;
            }
        }
    }
    return *fontnames::builtin_font_for_name(title ? std::string_view(title->font) : std::string_view()).font;
}

ResolvedFont cover_text_font(const model::CoverText& text, const CuratedFont& main)
{
    const std::string name(trim_white_space(text.font));
    if (!name.empty() && text.custom_font) {
        std::uint32_t weight = 400;
        // Rounds down to a whole hundred: 650 becomes 600. A weight outside 100 to 900, such as
        // 950, is not clamped but leaves the default of 400.
        if (text.weight && *text.weight >= 100 && *text.weight <= 900)
            weight = *text.weight / 100 * 100;
        return {name, weight, false, std::nullopt};
    }
    if (!name.empty())
        return fontnames::resolve_font(name);
    switch (text.role) {
    case model::TextRole::subtitle:
    case model::TextRole::author:
    case model::TextRole::tagline:
    case model::TextRole::badge: {
        // These layers take the text face that the typography preset pairs with the main font's
        // group, not the main font itself.
        const TypographyPreset& preset = typography_preset(main.group);
        return {std::string(preset.text_family), preset.text_weight, false, std::nullopt};
    }
    case model::TextRole::title:
    case model::TextRole::custom:
        break;
    }
    return {std::string(main.family), main.weight, main.caps_only, std::nullopt};
}

} // namespace folvyn::fonts
