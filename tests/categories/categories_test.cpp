/*
 * Tests the way from free text to suggested book categories: text becomes a set of search words,
 * these score the placements that suit the audience, and ranked paths come back without repeated
 * nodes. Small fixtures pin the rules and the loader's two input forms. The last test runs on the
 * shipped catalogue, so its exact paths and counts change with that data.
 */
#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "categories/categories.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace folvyn;
using namespace folvyn::categories;

namespace {

// Two placements share node 20 so that the dropping of repeats shows; those without a node id are
// not taken for repeats of each other.
std::vector<Placement> fixture()
{
    return {
        {"Children's Books > Animals > Dinosaurs", "10"},
        {"Children's Books > Activities > Coloring Books", std::nullopt},
        {"Crafts > Coloring Books for Grown-Ups > Mandalas & Patterns", std::nullopt},
        {"Crafts > Coloring Books for Grown-Ups > Animals", std::nullopt},
        {"Crafts > Coloring", std::nullopt},
        {"Arts > Drawing > Mandala Art", "20"},
        {"Arts > Mandala Art", "20"}, // the same node by another path
        {"Teen & Young Adult > Hobbies > Coloring", std::nullopt},
        {"Teen & Young Adult > Mandalas", std::nullopt},
    };
}

} // namespace

TEST(CategorySearchWords, LowerCasedRunsWithoutShortAndStopWordsAndTrailingS)
{
    struct Case {
        std::string text;
        std::set<std::string> words;
    };
    // Words split at apostrophes and hyphens, and "colouring" becomes "coloring" so both spellings
    // match. Three letters are enough to stay: "Dress-up" splits into "dress" and "up", and only
    // "dre" is left.
    for (const Case& c : std::vector<Case>{
             {"Dinosaur COLOURING book for kids", {"dinosaur", "coloring"}},
             {"Glass, Class's & Dress-up", {"gla", "cla", "dre"}}, // every trailing "s" goes; "up" is too short
             {"The Kids Book of an Ox", {}}, {"Écoles 2024 ab", {"école", "2024"}},
             {"Children's Books > Arts", {"art"}}, // "children" is a stop word, the "s" after "'" too short
         }) {
        EXPECT_EQ(category_search_words(c.text), c.words) << c.text;
    }
}

TEST(SuggestCategories, ScoresFiltersByAudienceOrdersAndDropsRepeatedNodes)
{
    const std::vector<Placement> placements = fixture();
    struct Case {
        std::string subject, audience;
        std::vector<std::string> paths;
    };
    // For "Mandala coloring", the "Mandalas & Patterns" path gets 3 for its last level and 1 for
    // "Coloring" above it, 4 in all; "Arts > Mandala Art" and "Crafts > Coloring" get 3, the
    // "Animals" path 1. When score and depth are both equal, the path text decides: in the first
    // case "Activities" precedes "Animals" although the fixture lists them the other way round.
    for (const Case& c : std::vector<Case>{
             // Children: only the children's branch; equal scores, fewer levels first.
             {"dinosaur colouring", "preschoolers",
                 {"Children's Books > Activities > Coloring Books", "Children's Books > Animals > Dinosaurs"}},
             // Grown-ups: last-level words count three times; no teen or children's paths; node 20 once.
             {"Mandala coloring", "adults",
                 {"Crafts > Coloring Books for Grown-Ups > Mandalas & Patterns", "Arts > Mandala Art",
                     "Crafts > Coloring", "Crafts > Coloring Books for Grown-Ups > Animals"}},
             // Teens see their branch too; the audience adds no search words.
             {"mandala", "teenagers",
                 {"Arts > Mandala Art", "Teen & Young Adult > Mandalas",
                     "Crafts > Coloring Books for Grown-Ups > Mandalas & Patterns"}},
             {"The Kids Book", "", {}},
         }) {
        // A subject made only of stop words returns no paths, not the whole list.
        EXPECT_EQ(suggest_categories(placements, c.subject, c.audience), c.paths) << c.subject;
    }
    std::vector<Placement> many;
    // Starting at 100 keeps the numbers three digits wide, so text order equals number order when
    // the 30 equal scores are cut to 24.
    for (int i = 0; i < 30; ++i)
        many.push_back({"Crafts > Puzzle " + std::to_string(100 + i), std::nullopt});
    const std::vector<std::string> capped = suggest_categories(many, "puzzle", "");
    ASSERT_EQ(capped.size(), 24u);
    EXPECT_EQ(capped.front(), "Crafts > Puzzle 100");
}

TEST(CategoryCatalog, ReadsBothPlacementFormsAndNamesItsErrors)
{
    // A null node id becomes nullopt, and the unknown key "extra" is ignored.
    const CategoryCatalog catalog = load_category_catalog(
        R"({"capturedOn": "2026-01-02", "placements": [{"path": "A > B", "nodeId": "5", "extra": 1},
            {"path": "A > C", "nodeId": null}, ["A > D", "7"]]})");
    EXPECT_EQ(catalog.captured_on, "2026-01-02");
    EXPECT_EQ(catalog.placements, (std::vector<Placement>{{"A > B", "5"}, {"A > C", std::nullopt}, {"A > D", "7"}}));
    struct Case {
        std::string text, message;
    };
    // Text that does not parse gets one message; valid JSON without the date or without a path
    // gets the other.
    for (const Case& c :
        std::vector<Case>{{"{", "category catalog JSON"}, {R"({"placements": []})", "category catalog fields"},
            {R"({"capturedOn": "x", "placements": [{"nodeId": "1"}]})", "category catalog fields"}}) {
        try {
            load_category_catalog(c.text);
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

TEST(CategoryCatalog, ShippedCatalogueIsHonestAndAnswersTheUsualBriefs)
{
    const Json document = parse_json_value(category_catalog_text());
    EXPECT_EQ(document["completeTree"], false);
    EXPECT_EQ(document["format"], "paperback");
    const CategoryCatalog& catalog = category_catalog();
    // Both calls return the same object, not a fresh load.
    EXPECT_EQ(&catalog, &category_catalog());
    std::set<std::string> paths;
    for (const Placement& placement : catalog.placements)
        EXPECT_TRUE(paths.insert(placement.path).second) << "twice: " << placement.path;
    for (const char* named : {"Children's Books > Animals > Dinosaurs > Fiction",
             "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General",
             "Crafts, Hobbies & Home > Home Improvement & Design > Residential Architecture",
             "Arts & Photography > Architecture > Criticism", "Arts & Photography > Themes > Plants & Animals"})
        EXPECT_TRUE(paths.contains(named)) << named;

    // With no audience given, "kids" in the subject still keeps the grown-ups' coloring paths out.
    // Each path here matches one word above its last level, so the scores are equal and the
    // four-level dinosaur paths precede the five-level coloring ones.
    EXPECT_EQ(suggest_categories(catalog.placements, "dinosaur colouring book for kids", ""),
        (std::vector<std::string>{"Children's Books > Animals > Dinosaurs > Fiction",
            "Children's Books > Animals > Dinosaurs > Nonfiction",
            "Children's Books > Activities, Crafts & Games > Activity Books > Coloring Books > Fiction",
            "Children's Books > Activities, Crafts & Games > Activity Books > Coloring Books > Nonfiction"}));
    const std::vector<std::string> mandala = suggest_categories(catalog.placements, "Mandala coloring book", "adults");
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(mandala.size(), 11u);
    EXPECT_EQ(mandala[0], "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > Mandalas & Patterns");
    for (const std::string& path : mandala)
        EXPECT_TRUE(path.starts_with("Crafts, Hobbies & Home > Coloring Books for Grown-Ups > ")) << path;
    const std::vector<std::string> ocean = suggest_categories(catalog.placements, "Ocean animals", "teens");
    EXPECT_EQ(ocean.size(), 24u);
    EXPECT_TRUE(std::ranges::any_of(ocean, [](const std::string& p) { return p.starts_with("Teen & Young Adult >"); }));
}
