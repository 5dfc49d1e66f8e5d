/*
 * Pins down how a free-form font name becomes a curated font. Names are reduced to a key of
 * letters and digits before the lookup, preset names lead to the preset's display font, and a name
 * with letters that matches nothing ends at Sigmar with a note. Counts, families and note texts
 * are asserted literally, so a change to the tables or the wording has to be made here as well.
 */
#include "fontnames/fontnames.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace folvyn::fontnames;

TEST(CuratedFonts, TableShape)
{
    ASSERT_EQ(curated_fonts().size(), 44u);
    EXPECT_EQ(default_curated_font().family, "Sigmar");
    EXPECT_EQ(default_curated_font().group, "bold");
    // A font's group has to be one of these keys, because typography_preset answers an unknown key
    // with the bold preset and the mismatch would go unnoticed.
    std::set<std::string_view> groups;
    for (const TypographyPreset& preset : typography_presets())
        groups.insert(preset.key);
    for (const CuratedFont& font : curated_fonts()) {
        SCOPED_TRACE(font.family);
        EXPECT_TRUE(groups.contains(font.group));
    }
    // Every preset's display family is a curated row.
    for (const TypographyPreset& preset : typography_presets())
        EXPECT_NE(builtin_font_entry(preset.display_family), nullptr) << preset.key;
}

TEST(TypographyPreset, ExactKeyElseBold)
{
    EXPECT_EQ(typography_preset("spooky").text_family, "Grenze");
    // This lookup neither trims nor folds case, unlike the font name lookup below.
    for (std::string_view key : {"Bold", "retro", "", " bold"})
        EXPECT_EQ(typography_preset(key).key, "bold") << key;
}

TEST(FontNameKey, LettersAndDigitsLowerCased)
{
    EXPECT_EQ(font_name_key("Sour Gummy"), "sourgummy");
    EXPECT_EQ(font_name_key("SOUR-GUMMY"), "sourgummy");
    EXPECT_EQ(font_name_key("Bold & fun"), "boldfun");
    // Letters outside ASCII are kept and folded too: Ü becomes ü, and only the space is dropped.
    EXPECT_EQ(font_name_key("Ünïcode 3"), "ünïcode3");
    // An empty key counts as no name at all, which is why "#!?" below gets Sigmar without a note.
    EXPECT_EQ(font_name_key("&*  !"), "");
}

TEST(BuiltinFontForName, Rules)
{
    struct Case {
        std::string_view name;
        std::string_view family;
        std::optional<std::string> note;
        FontSubstitution substitution = FontSubstitution::none;
    };
    const std::string not_listed = " is not on the curated list; set in Sigmar instead";
    // "Sigmar One" has the key "sigmarone", which starts with the listed "sigmar", so it counts as
    // a prefix match, and the note quotes the trimmed name. "Syne Bold" only ends in a preset's
    // word and is unlisted.
    for (const Case& c : std::initializer_list<Case>{
             {"Fraunces", "Fraunces", std::nullopt},
             {"fRAUNCES", "Fraunces", std::nullopt},
             {"sour-gummy", "Sour Gummy", std::nullopt},
             {"  Sigmar One ", "Sigmar", "cover font \"Sigmar One\" is listed as \"Sigmar\"", FontSubstitution::prefix},
             {"Syne Bold", "Sigmar", "cover font \"Syne Bold\"" + not_listed, FontSubstitution::unlisted},
             {"vintage", "Macondo", std::nullopt},
             {"Vintage & storybook", "Macondo", std::nullopt},
             {"Bold & fun", "Sigmar", std::nullopt},
             {"spooky", "Griffy", std::nullopt},
             {"Comic Sans", "Sigmar", "cover font \"Comic Sans\"" + not_listed, FontSubstitution::unlisted},
             {"", "Sigmar", std::nullopt},
             {"   ", "Sigmar", std::nullopt},
             {"#!?", "Sigmar", std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        CuratedChoice choice = builtin_font_for_name(c.name);
        EXPECT_EQ(choice.font->family, c.family);
        EXPECT_EQ(choice.note, c.note);
        EXPECT_EQ(choice.substitution, c.substitution);
    }
}

TEST(ResolveFont, PresetTextFontsFirst)
{
    EXPECT_EQ(resolve_font("lexend"), (ResolvedFont{"Lexend", 700, false, std::nullopt}));
    // Grenze and Grenze Gotisch are separate families, so the shorter name must not capture the
    // longer one.
    EXPECT_EQ(resolve_font("Grenze"), (ResolvedFont{"Grenze", 600, false, std::nullopt}));
    EXPECT_EQ(resolve_font("Grenze Gotisch"), (ResolvedFont{"Grenze Gotisch", 700, false, std::nullopt}));
    EXPECT_EQ(resolve_font("castoro titling"), (ResolvedFont{"Castoro Titling", 400, true, std::nullopt}));
    ResolvedFont unknown = resolve_font("Papyrus");
    EXPECT_EQ(unknown.family, "Sigmar");
    EXPECT_TRUE(unknown.note.has_value());
}
