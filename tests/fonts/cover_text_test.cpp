/*
 * Checks which texts of a cover are set in type and which font each one gets.
 * effective_cover_texts picks the layers, main_cover_font finds the cover's leading font among
 * them, and cover_text_font resolves a single layer with that font as its context. A layer without
 * a font of its own depends on the main font: a title takes it directly, while a subtitle, author
 * or badge takes the text font of its preset.
 */
#include "fonts/fonts.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::fonts;
using model::CoverText;
using model::TextRole;
using model::TextSlot;

namespace {

// Builds a layer with only the fields that decide its font. Slot and visibility keep the model's
// defaults, which the tests below count on being front and visible.
CoverText layer(TextRole role, std::string font = "", bool custom = false, std::optional<std::uint32_t> weight = {})
{
    CoverText text;
    text.role = role;
    text.font = std::move(font);
    text.custom_font = custom;
    text.weight = weight;
    return text;
}

model::CoverSpec typeset_cover(std::vector<CoverText> texts)
{
    model::CoverSpec cover;
    // Set explicitly because drawn lettering yields no typeset layers at all.
    cover.lettering.mode = model::LetteringMode::typeset;
    cover.texts = std::move(texts);
    return cover;
}

} // namespace

TEST(EffectiveCoverTexts, TitleOffOrDrawnGivesNone)
{
    model::CoverSpec cover = typeset_cover({layer(TextRole::title)});
    EXPECT_EQ(effective_cover_texts(cover).size(), 1u);
    cover.include_title = false;
    EXPECT_TRUE(effective_cover_texts(cover).empty());
    // Switched back on so that the drawn mode alone explains the empty result that follows.
    cover.include_title = true;
    cover.lettering.mode = model::LetteringMode::drawn;
    EXPECT_TRUE(effective_cover_texts(cover).empty());
}

TEST(EffectiveCoverTexts, EmptyListFallsBackToLettering)
{
    model::CoverSpec cover = typeset_cover({});
    cover.lettering.font = "Gloock";
    std::vector<CoverText> texts = effective_cover_texts(cover);
    ASSERT_FALSE(texts.empty());
    // The fallback must equal what the lettering itself produces, so the two paths cannot drift
    // apart.
    EXPECT_EQ(texts, model::lettering_cover_texts(cover.lettering));
}

TEST(MainCoverFont, PrefersVisibleFrontTitle)
{
    CoverText back = layer(TextRole::title, "Gloock");
    back.slot = TextSlot::back;
    CoverText hidden = layer(TextRole::title, "Griffy");
    hidden.visible = false;
    CoverText custom = layer(TextRole::title, "Comic Sans", true);
    CoverText front = layer(TextRole::title, "Coiny");
    // The wanted layer comes last on purpose: taking the first title would give Gloock, and
    // looking only at slot and visibility would give the custom font.
    std::vector<CoverText> texts{back, hidden, custom, front};
    EXPECT_EQ(main_cover_font(texts).family, "Coiny");
    texts.pop_back();
    EXPECT_EQ(main_cover_font(texts).family, "Gloock"); // any title that is not custom
    EXPECT_EQ(main_cover_font({}).family, "Sigmar");
}

TEST(CoverTextFont, Rules)
{
    const CuratedFont& sigmar = main_cover_font({});
    // Differs from Sigmar in both respects the rows need: it has the caps flag, and its preset's
    // text font is Newsreader at 500 instead of Lexend at 700.
    const CuratedFont& castoro = *fontnames::builtin_font_entry("Castoro Titling");
    struct Case {
        const char* what;
        CoverText text;
        // Not owned; it points at one of the two fonts looked up above, which outlive the rows.
        const CuratedFont* main;
        ResolvedFont expected;
    };
    // Custom weights outside the range are replaced, not clamped: 950 becomes 400, not 900.
    // Weights inside it are rounded down to a hundred, so 650 becomes 600, and 900 is still
    // accepted. A custom name is trimmed and used as given, without a note, whereas a name not
    // marked custom goes through the curated list.
    for (const Case& c :
        std::initializer_list<Case>{
            {"subtitle default of the bold preset", layer(TextRole::subtitle), &sigmar, {"Lexend", 700, false, {}}},
            {"author default", layer(TextRole::author), &sigmar, {"Lexend", 700, false, {}}},
            {"badge follows the main font's preset", layer(TextRole::badge), &castoro, {"Newsreader", 500, false, {}}},
            {"empty title takes the main font and its caps flag", layer(TextRole::title), &castoro,
                {"Castoro Titling", 400, true, {}}},
            {"empty custom layer takes the main font", layer(TextRole::custom, "", true), &sigmar,
                {"Sigmar", 400, false, {}}},
            {"custom weight 950", layer(TextRole::custom, "My Font", true, 950), &sigmar, {"My Font", 400, false, {}}},
            {"custom weight 99", layer(TextRole::custom, "My Font", true, 99), &sigmar, {"My Font", 400, false, {}}},
            {"custom without weight", layer(TextRole::custom, " My Font ", true), &sigmar, {"My Font", 400, false, {}}},
            {"custom weight 650", layer(TextRole::custom, "My Font", true, 650), &sigmar, {"My Font", 600, false, {}}},
            {"custom weight 900", layer(TextRole::custom, "My Font", true, 900), &sigmar, {"My Font", 900, false, {}}},
            {"custom font of spaces falls back to the role", layer(TextRole::subtitle, "   ", true), &sigmar,
                {"Lexend", 700, false, {}}},
            {"named preset text font", layer(TextRole::author, "mali"), &sigmar, {"Mali", 600, false, {}}},
            {"unknown display font is replaced with a note", layer(TextRole::title, "Papyrus"), &sigmar,
                {"Sigmar", 400, false, "cover font \"Papyrus\" is not on the curated list; set in Sigmar instead",
                    fontnames::FontSubstitution::unlisted}},
        }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cover_text_font(c.text, *c.main), c.expected);
    }
}
