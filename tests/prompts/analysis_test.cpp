/*
 * Checks the text analysis that decides what a page prompt says. positive_phrases cuts a
 * description down to the parts that are not negated, and most of the later checks take its
 * output: keyword matching, page treatment, full bleed and the filtering of things to leave out.
 * element_kinds_in_text reads the raw text instead, so negated words still count there. Two small
 * helpers for JSON merging and character replacement are checked at the end.
 */
#include "json/json_parse.hpp"
#include "prompts/analysis.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::prompts;
using K = model::ElementKind;
using Phrases = std::vector<std::string>;

TEST(PositivePhrases, NegatedStretchesAreDropped)
{
    struct Case {
        const char* text;
        Phrases phrases;
    };
    // Phrases come out in lower case with a space at each end, so a whole word can be found by
    // searching for it between spaces. A negation runs on past a comma, as in "free of clutter,
    // calm", until a semicolon, a full stop, or a word such as "but" or "instead" ends it.
    // "instead of" does the opposite and starts one.
    for (const Case& c : std::initializer_list<Case>{
             {"A cat on a sofa, no background", {" a cat on a sofa "}},
             {"Do not draw any mazes", {" do "}},
             {"A garden maze, but no people", {" a garden maze but "}},
             {"no mazes but a garden", {" a garden "}},
             {"owls rather than bats in a tree", {" owls "}},
             {"owls instead of bats; a tree", {" owls ", " a tree "}},
             {"free of clutter, calm", {}},
             {"no clutter instead a calm sky", {" a calm sky "}},
             {"Never dark. A bright sky", {" a bright sky "}},
             {"Cats & DOGS, don\u2019t add mice", {" cats and dogs "}},
             {"Don't add mice", {}},
             {"a ÉTÉ scene\nno text", {" a été scene "}},
             {"", {}},
         }) {
        EXPECT_EQ(positive_phrases(c.text), c.phrases) << c.text;
    }
}

TEST(PhrasesMention, WholeWordsPluralsAndStems)
{
    const auto mention = [](const char* text, std::string_view keyword) {
        const std::array keywords{keyword};
        return phrases_mention(positive_phrases(text), keywords);
    };
    // A trailing star accepts any ending but not a different beginning, so "maze*" finds
    // "maze-like" and not "amazed". A keyword without the star still matches its plural, as "ear"
    // does "ears" below.
    EXPECT_TRUE(mention("two mazes", "maze*"));
    EXPECT_TRUE(mention("a maze-like path", "maze*"));
    EXPECT_FALSE(mention("amazed faces", "maze*"));
    EXPECT_TRUE(mention("long ears", "ear"));
    EXPECT_FALSE(mention("early morning", "ear"));
    // Hyphens count as spaces on both sides of the comparison.
    EXPECT_TRUE(mention("a dot to dot page", "dot-to-dot"));
    EXPECT_TRUE(mention("connect the dots", "connect the dots"));
    EXPECT_FALSE(mention("no crossword", "crossword*"));
}

TEST(ElementKindsInText, GuessesEveryWordInKindOrder)
{
    EXPECT_EQ(element_kinds_in_text("Ice-cream party"), std::vector<K>{K::food});
    EXPECT_EQ(element_kinds_in_text("3 cats"), std::vector<K>{K::animal});
    // The negation is not looked at here, so "no people" still yields the person kind.
    EXPECT_EQ(element_kinds_in_text("a park with no people"), std::vector<K>{K::person});
    // The result follows the order of the kinds, not of the words: the teapot is named last, yet
    // object comes before scenery.
    EXPECT_EQ(element_kinds_in_text("Stained glass window seat by the SEA, with a teapot"),
        (std::vector<K>{K::furniture, K::object, K::scenery, K::pattern}));
    EXPECT_EQ(element_kinds_in_text("catalog of boxes"), std::vector<K>{}); // "catalog" is no cat
}

TEST(PageTreatment, DecidedByPositiveWordsAndLettering)
{
    struct Case {
        const char* description;
        bool lettering;
        bool pattern_only;
        PageTreatment expected;
    };
    // Some words need the lettering flag to count: "label the parts" is a diagram with it and
    // nothing special without it. A puzzle or a mandala needs no flag, and pattern_only gives a
    // pattern when the words decide nothing else.
    for (const Case& c : std::initializer_list<Case>{
             {"a forest scene, no crossword", false, false, PageTreatment::none},
             {"A garden maze, but no people", false, false, PageTreatment::puzzle},
             {"a cross-section of a volcano", true, false, PageTreatment::diagram},
             {"label the parts of a flower", true, false, PageTreatment::diagram},
             {"label the parts of a flower", false, false, PageTreatment::none},
             {"trace the letters", true, false, PageTreatment::activity},
             {"trace the letters", false, true, PageTreatment::pattern},
             {"a seamless floral mandala", false, false, PageTreatment::pattern},
             {"a seamless floral mandala", true, false, PageTreatment::pattern},
         }) {
        EXPECT_EQ(page_treatment(positive_phrases(c.description), c.lettering, c.pattern_only), c.expected)
            << c.description;
    }
}

TEST(WantsFullBleed, DescriptionOrPatternStyle)
{
    const Phrases bleed = positive_phrases("flowers edge to edge");
    const Phrases plain = positive_phrases("flowers");
    EXPECT_TRUE(wants_full_bleed(bleed, PageTreatment::none, ""));
    // Style wording counts only on a pattern page, and a negated mention does not count even
    // there. The description alone is enough for any other page.
    EXPECT_FALSE(wants_full_bleed(plain, PageTreatment::none, "full bleed designs"));
    EXPECT_TRUE(wants_full_bleed(plain, PageTreatment::pattern, "calm\nfull bleed designs"));
    EXPECT_FALSE(wants_full_bleed(plain, PageTreatment::pattern, "never full bleed"));
}

TEST(LeaveOutItems, FilteredToWhatStillApplies)
{
    struct Case {
        const char* avoid;
        const char* description;
        std::vector<K> kinds;
        bool text_flag;
        Phrases expected;
    };
    // Leading words such as "No", "Never" and "AVOID", bullets and closing full stops are stripped
    // before an item is judged. An item goes if the description asks for the same thing, if it
    // concerns a kind the page does not show, or if it names text on a page that has some. "uneven
    // rows" stays beside "three rows of cups" because the description never asks for uneven ones.
    // Repeats are compared without case, and the first spelling is kept.
    for (const Case& c : std::initializer_list<Case>{
             {"No grids, extra fingers; watermarks.", "a cat in a grid of boxes", {K::animal}, false,
                 {"extra fingers", "watermarks"}},
             {"lettering", "", {}, true, {}},
             {"lettering", "", {}, false, {"lettering"}},
             {"Clutter, clutter", "a calm room", {}, false, {"Clutter"}},
             {"- Never broken straps.\n\u2022 AVOID loose handles\n,,", "a sofa", {}, false, {}},
             {"broken straps", "a bag", {K::object}, false, {"broken straps"}},
             {"extra paws (or claws)", "a sofa", {K::furniture}, false, {}},
             {"rows, Rows of cups; uneven rows", "three rows of cups", {K::object}, false, {"uneven rows"}},
             {"crowded grid (broken)", "a grid", {}, false, {"crowded grid (broken)"}},
             {"word, numbers, texts, typography, numerals", "", {}, true, {"numerals"}},
         }) {
        EXPECT_EQ(leave_out_items(c.avoid, positive_phrases(c.description), c.kinds, c.text_flag), c.expected)
            << c.avoid;
    }
}

TEST(MergeJsonPatch, MergesObjectsAndReplacesEverythingElse)
{
    Json target = parse_json_value(R"({"a": {"b": 1, "c": 2}})");
    // A null is stored as a value here, unlike in the standard JSON Merge Patch, where it would
    // remove the key.
    merge_json_patch(target, parse_json_value(R"({"a": {"b": 3}, "d": null})"));
    EXPECT_EQ(target, parse_json_value(R"({"a": {"b": 3, "c": 2}, "d": null})"));

    merge_json_patch(target, parse_json_value(R"({"a": [1, 2]})"));
    EXPECT_EQ(target, parse_json_value(R"({"a": [1, 2], "d": null})"));
    merge_json_patch(target, parse_json_value("7"));
    EXPECT_EQ(target, Json(7));
}

TEST(ReplaceCharWithText, EveryOccurrence)
{
    EXPECT_EQ(replace_char_with_text("a|b||c", '|', " or "), "a or b or  or c");
    EXPECT_EQ(replace_char_with_text("", '|', "x"), "");
}
