/*
 * Checks the helpers that turn loosely written plan values into usable ones, and the two functions
 * that deal with cover text layers. The value helpers answer `nullopt` for input they cannot use,
 * leaving the choice of a default to the caller. `default_cover_text` builds a new layer with
 * regard to the layers already there, while `sanitize_cover_texts` repairs a whole list in place
 * and returns notes on part of what it changed.
 */
#include "bookplan/cover_texts.hpp"
#include "bookplan/values.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace folvyn;
using namespace folvyn::bookplan;
using model::CoverText;
using model::TextAnchor;
using model::TextRole;
using model::TextSize;
using model::TextSlot;

TEST(PlanValues, ComplexityWordsAndColours)
{
    EXPECT_EQ(parse_complexity("  Detailed "), model::Complexity::rich);
    EXPECT_EQ(parse_complexity("EASY"), model::Complexity::simple);
    EXPECT_EQ(parse_complexity("balanced"), model::Complexity::medium);
    // The whole trimmed text must be a known word; containing one is not enough.
    EXPECT_EQ(parse_complexity("very rich"), std::nullopt);
    EXPECT_EQ(parse_complexity(""), std::nullopt);

    // Surrounding spaces and extra `#` signs go, a missing `#` is added, and letter case stays.
    // Three or six digits are accepted, so the four of "#abcd" are refused.
    EXPECT_EQ(normalize_hex_color("##abc"), "#abc");
    EXPECT_EQ(normalize_hex_color(" #A1b2C3 "), "#A1b2C3");
    EXPECT_EQ(normalize_hex_color("#abcd"), std::nullopt);
    EXPECT_EQ(normalize_hex_color("xyz"), std::nullopt);
    EXPECT_EQ(json_hex_color_field(Json{{"c", "fff"}}, "c"), "#fff");
    EXPECT_EQ(json_hex_color_field(Json{{"c", 5}}, "c"), std::nullopt);
    EXPECT_EQ(json_hex_color_field(Json::array(), "c"), std::nullopt);
}

TEST(PlanValues, TextAndNumberFields)
{
    const Json object = {{"tag", " <title here> "}, {"blank", "   "}, {"n", 5}, {"pct", " 80 % "}, {"exp", "1e3"},
        {"inf", "inf"}, {"flag", true}, {"deg", "12°"}, {"word", "big"}, {"x", "25%"}};
    // Text in angle brackets is a placeholder left unfilled and counts as absent, whereas a blank
    // string is a given, empty value.
    EXPECT_EQ(json_text_field(object, "tag"), std::nullopt);
    EXPECT_EQ(json_text_field(object, "blank"), "");
    EXPECT_EQ(json_text_field(object, "n"), std::nullopt);
    EXPECT_EQ(json_text_field(object, "absent"), std::nullopt);
    EXPECT_EQ(json_number_field(object, "n"), 5.0);
    EXPECT_EQ(json_number_field(object, "pct"), 80.0);
    EXPECT_EQ(json_number_field(object, "exp"), 1000.0);
    EXPECT_EQ(json_number_field(object, "deg"), 12.0);
    EXPECT_EQ(json_number_field(object, "x"), 25.0);
    // Number parsers commonly accept "inf", so this guards against a value that is not finite. A
    // trailing unit such as % or ° is allowed, but a word or a boolean is not a number.
    EXPECT_EQ(json_number_field(object, "inf"), std::nullopt);
    EXPECT_EQ(json_number_field(object, "flag"), std::nullopt);
    EXPECT_EQ(json_number_field(object, "word"), std::nullopt);
}

TEST(PlanValues, ListingSteps)
{
    EXPECT_EQ(trimmed_or("  Bugs ", "x"), "Bugs");
    // The fallback comes back as given, spaces included; only the first argument is trimmed.
    EXPECT_EQ(trimmed_or("  ", " fallback "), " fallback ");
    // `pos` is a cursor that each call moves past the keyword it returns. Blank entries are
    // skipped, the 71-character one is cut to 50, and the last call runs over the final blank to
    // 4, the size of the list.
    const std::vector<std::string> keywords{" ", "abc", std::string(70, 'k') + "é", "  "};
    std::size_t pos = 0;
    EXPECT_EQ(next_keyword(keywords, pos), "abc");
    EXPECT_EQ(next_keyword(keywords, pos), std::string(50, 'k'));
    EXPECT_EQ(next_keyword(keywords, pos), std::nullopt);
    EXPECT_EQ(pos, 4u);
    // The cursor is at the end after the calls above and has to be set back before the next
    // search.
    pos = 0;
    EXPECT_EQ(first_nonblank(keywords, pos), "abc");
    // Characters are counted, not bytes: é takes two bytes in UTF-8, so a byte count of 2 would
    // keep just one.
    EXPECT_EQ(first_chars("ééé", 2), "éé");
}

TEST(CoverTextDefaults, RoleSlotBoxesIdsAndStacking)
{
    const CoverText title = default_cover_text(TextRole::title, TextSlot::front, {});
    EXPECT_EQ(title.id, "title");
    EXPECT_EQ(title.order, 0);
    EXPECT_EQ(title.y, 0);
    EXPECT_EQ(title.h, 32);
    EXPECT_EQ(title.anchor, TextAnchor::top);
    EXPECT_TRUE(title.size.is_fit());

    std::vector<CoverText> existing{title};
    // With one layer of order 4, the new order must be 4 + 1 = 5; taking the number of layers
    // would give 1.
    existing[0].order = 4;
    const CoverText second = default_cover_text(TextRole::title, TextSlot::front, existing);
    EXPECT_EQ(second.id, "title-2");
    EXPECT_EQ(second.order, 5);

    CoverText back_title = default_cover_text(TextRole::title, TextSlot::back, {});
    EXPECT_EQ(back_title.id, "back-title");
    const CoverText stacked = default_cover_text(TextRole::subtitle, TextSlot::back, std::vector{back_title});
    EXPECT_EQ(stacked.stack_after, "back-title");
    EXPECT_EQ((std::array{stacked.x, stacked.y, stacked.w, stacked.h}), (std::array{50.0, 50.0, 92.0, 30.0}));
    // A hidden title leaves nothing to stack under, so the subtitle gets a fixed box of its own.
    back_title.visible = false;
    const CoverText alone = default_cover_text(TextRole::subtitle, TextSlot::back, std::vector{back_title});
    EXPECT_FALSE(alone.stack_after);
    EXPECT_EQ((std::array{alone.y, alone.w, alone.h}), (std::array{36.0, 84.0, 12.0}));
    EXPECT_EQ(alone.anchor, TextAnchor::top);
    EXPECT_EQ(alone.size, TextSize::points(22));

    const CoverText badge = default_cover_text(TextRole::badge, TextSlot::back, {});
    EXPECT_EQ(badge.text, "50 Designs");
    EXPECT_EQ(badge.x, 20);
    EXPECT_TRUE(badge.uppercase);
    EXPECT_EQ(badge.rotation, -8);
    EXPECT_EQ(badge.shape_padding, 35);
    EXPECT_EQ(default_cover_text(TextRole::custom, TextSlot::front, {}).id, "text");
    const CoverText spine_title = default_cover_text(TextRole::title, TextSlot::spine, {});
    const CoverText spine_tagline = default_cover_text(TextRole::tagline, TextSlot::spine, {});
    EXPECT_EQ(spine_title.id, "spine-title");
    EXPECT_EQ(spine_title.text, "");
    EXPECT_EQ(spine_tagline.text, "Your words");
    EXPECT_EQ((std::array{spine_tagline.w, spine_tagline.h}), (std::array{84.0, 100.0}));
    EXPECT_TRUE(spine_tagline.size.is_fit());
    // Along the spine the title's stretch (anchored at its start) ends before
    // the author's (anchored at its end) begins.
    const CoverText spine_author = default_cover_text(TextRole::author, TextSlot::spine, std::vector{spine_title});
    EXPECT_EQ(spine_title.anchor, TextAnchor::top);
    EXPECT_EQ(spine_author.anchor, TextAnchor::bottom);
    // On the spine `w` is the length along it, hence `y` is combined with `w` and not `h`: the
    // title covers `y` to `y + w`, the author `y - w` to `y`.
    EXPECT_LT(spine_title.y + spine_title.w, spine_author.y - spine_author.w);
}

TEST(CoverTextRepair, IdsFontsColoursRangesAndStacking)
{
    // One layer more than the 12 that are kept. Those not assigned below share the id "x", so the
    // first keeps it and the next becomes "x-2".
    std::vector<CoverText> layers(13);
    for (CoverText& layer : layers)
        layer.id = "x";
    // Numbers outside their range move to the nearest limit, such as rotation 90 to 15 and width 0
    // to 1. The weight is cleared here, while Lexend's 450 below becomes 400.
    layers[0] = {.id = "title",
        .font = "Sigmar One",
        .weight = 950,
        .size = TextSize::points(2),
        .x = -5,
        .w = 0,
        .line_height = 5,
        .rotation = 90,
        .color = "#12"};
    layers[1] = {
        .id = "title", .font = "lexend", .weight = 450, .line_height = -1, .color = " #abc ", .effect_color = ""};
    // `custom_font` keeps a face that is not listed. NaN compares false with any limit, so plain
    // clamping would not catch it; it is replaced by 50.
    layers[2] = {.id = " ",
        .role = TextRole::custom,
        .font = "My Own Face",
        .custom_font = true,
        .x = std::nan(""),
        .shape_color = "red",
        .stack_after = "ghost"};
    layers[3] = {.id = "self", .stack_after = "self", .stack_gap = 9};
    // No layer has this id yet; the second "title" receives it during the repair. Ids must
    // therefore be settled before stacking targets are checked, or this valid link would be
    // dropped.
    layers[4].stack_after = "title-2";

    const std::vector<std::string> notes = sanitize_cover_texts(layers, "coverTexts");
    ASSERT_EQ(layers.size(), 12u);
    EXPECT_EQ(layers[0].id, "title");
    EXPECT_EQ(layers[1].id, "title-2");
    EXPECT_EQ(layers[2].id, "text");
    EXPECT_EQ(layers[4].id, "x");
    EXPECT_EQ(layers[5].id, "x-2");

    EXPECT_EQ(layers[0].font, "Sigmar");
    EXPECT_EQ(layers[0].x, 0);
    EXPECT_EQ(layers[0].w, 1);
    EXPECT_EQ(layers[0].rotation, 15);
    EXPECT_EQ(layers[0].size.pt, 4);
    EXPECT_EQ(layers[0].line_height, 3);
    EXPECT_FALSE(layers[0].weight);
    EXPECT_EQ(layers[0].color, "");
    EXPECT_EQ(layers[1].font, "Lexend");
    EXPECT_EQ(layers[1].weight, 400u);
    EXPECT_EQ(layers[1].line_height, 0);
    EXPECT_EQ(layers[1].color, " #abc ");
    EXPECT_FALSE(layers[1].effect_color);
    EXPECT_EQ(layers[4].stack_after, "title-2"); // an id made by the repair
    EXPECT_EQ(layers[2].font, "My Own Face");
    EXPECT_EQ(layers[2].x, 50);
    EXPECT_FALSE(layers[2].stack_after);
    EXPECT_FALSE(layers[3].stack_after);
    EXPECT_EQ(layers[3].stack_gap, 3);

    // Notes name layers by their repaired ids. Clamped numbers, new ids, the changed case of
    // "lexend" and dropped stacking links are repaired without a note.
    EXPECT_EQ(notes,
        (std::vector<std::string>{
            "coverTexts: only the first 12 text layers are kept",
            "coverTexts[title].font: cover font \"Sigmar One\" is listed as \"Sigmar\"",
            "coverTexts[title].color was not a #rrggbb colour (\"#12\"), cleared to automatic",
            "coverTexts[title-2].effectColor was not a #rrggbb colour, cleared to automatic",
            "coverTexts[text].shapeColor was not a #rrggbb colour, cleared to automatic",
        }));
}
