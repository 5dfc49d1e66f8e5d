/*
 * Tests how a book plan becomes a project, with all the cleaning that this takes. Each test gives
 * JSON members to a helper that reads the plan and converts it together with an idea, which
 * supplies values the plan leaves out, and then compares fields of the project. The inputs are
 * untidy on purpose: blanks, other spellings, wrong types, duplicates and numbers out of range.
 * The expected results show which of these are repaired, which are limited and which are dropped,
 * and none of them stops the conversion.
 */
#include "json/json_parse.hpp"
#include "bookplan/convert.hpp"

#include "support/books.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::bookplan;
using model::CoverText;

namespace {

// The project for a plan given as JSON members added to a one-page plan.
model::Project convert(const Json& members, const IdeaSpec& idea = {}, std::optional<std::string> preset = {})
{
    // The plan is read without a call to plan_shape_check, so a test can use a blank title, which
    // that check refuses. As a member replaces the whole value, giving pages removes the crab
    // page.
    Json plan = {{"title", "Ocean Friends"}, {"pages", {{{"prompt", "a crab"}}}}};
    for (auto it = members.begin(); it != members.end(); ++it)
        plan[it.key()] = it.value();
    return project_from_plan(idea, deserialize_book_plan(std::move(plan)), std::move(preset));
}

using test::plan_prompts;

} // namespace

TEST(PlanConversion, TitlesListingSetupAndStyle)
{
    // These values differ from what the plan says, or stand in where it says nothing, so each
    // result shows which source won.
    IdeaSpec idea;
    idea.trim = {6, 9};
    idea.paper = model::Paper::cream;
    idea.art_mode = model::ArtMode::grayscale;
    idea.blank_page_between = false;
    idea.style_prompt = "idea style";
    idea.avoid = "idea avoid";
    std::vector<std::string> keywords{" ", "  one  "};
    for (int i = 2; i <= 9; ++i)
        keywords.push_back("kw" + std::to_string(i));
    // Index 2 held "kw2", since two entries come before the numbered ones. The 60 letters take its
    // place to test the length limit.
    keywords[2] = std::string(60, 'k');
    const model::Project project = convert(
        {
            {"title", "   "},
            {"subtitle", " Sub "},
            {"pages", {{{"name", "A"}, {"prompt", "a"}}, {{"name", " "}, {"prompt", "b"}}, {{"prompt", " c "}}}},
            {"listing",
                {{"description", " " + std::string(4999, 'd') + "é "}, {"keywords", keywords},
                    {"categories", {" ", "c1", "c2", "c3", "c4"}}}},
            {"setup", {{"paper", "white"}}},
            {"style", "  "},
            {"typography", " round "},
            {"styleExtra", " extra "},
            {"textStyles",
                {{{"id", "h"}, {"name", "first"}}, {{"id", "h"}, {"name", "second"}}, {{"id", " h "}}, {{"id", " "}}}},
        },
        idea, "kawaii");
    EXPECT_EQ(project.name, "Untitled book");
    EXPECT_EQ(project.subtitle, "Sub");
    // A blank name is treated like an absent one, and the name made up for it counts pages from 1.
    EXPECT_EQ(project.pages.at(1).name, "Page 2");
    EXPECT_EQ(project.pages.at(2).name, "Page 3");
    EXPECT_EQ(project.pages.at(2).prompt, "c");
    // The text is trimmed and cut to 4000 characters. The accented letter stands at position 5000,
    // so it is lost with the rest.
    EXPECT_EQ(project.listing.description, std::string(3999, 'd') + "d");
    // The blank entry is dropped, "one" is trimmed and the long word is cut to 50 letters. The
    // list stops at seven, so kw8 and kw9 are left out.
    EXPECT_EQ(project.listing.keywords,
        (std::vector<std::string>{"one", std::string(50, 'k'), "kw3", "kw4", "kw5", "kw6", "kw7"}));
    // The blank is dropped before counting, so the limit of three still leaves room for c3.
    EXPECT_EQ(project.listing.categories, (std::vector<std::string>{"c1", "c2", "c3"}));
    // The plan's setup gives only the paper, so that comes from the plan while the trim, the art
    // mode and the blank pages come from the idea.
    EXPECT_EQ(project.trim, (model::Trim{6, 9}));
    EXPECT_EQ(project.paper, model::Paper::white);
    EXPECT_EQ(project.art_mode, model::ArtMode::grayscale);
    EXPECT_FALSE(project.pdf.blank_page_between);
    EXPECT_EQ(project.style.preset, "kawaii");
    // A style of blanks counts as not given, so the idea's prompt is used.
    EXPECT_EQ(project.style.prompt, "idea style");
    EXPECT_EQ(project.style.typography, "round");
    EXPECT_EQ(project.style.extra, "extra");
    EXPECT_EQ(project.style.avoid, "idea avoid");
    // The second "h" is a duplicate and the blank id is dropped. Ids are compared and kept as
    // written, so " h " is a style of its own.
    ASSERT_EQ(project.text_styles.size(), 2u);
    EXPECT_EQ(project.text_styles[0].name, "first");
    EXPECT_EQ(project.text_styles[1].id, " h ");
    // The conversion leaves the project's own id and creation time empty, unlike page ids, which
    // it does fill in.
    EXPECT_TRUE(project.id.empty());
    EXPECT_TRUE(project.created_at.empty());
    EXPECT_FALSE(project.author_id);
}

TEST(PlanConversion, PagesGetIdsKindsAndWords)
{
    const model::Project project = convert({{"pages",
        {{{"prompt", "a"}, {"title", " Hi "}, {"elements", {"flowers", "dragon", "Dragons", "gizmo"}},
             {"complexity", "Detailed"}, {"hasText", true}, {"texts", {{{"style", "h"}, {"text", "Hello"}}}}},
            {{"prompt", "b"}, {"complexity", "extreme"}}}}});
    const model::Page& page = project.pages.at(0);
    // Page ids have the length of a UUID in text form and must differ between pages.
    EXPECT_EQ(page.id.size(), 36u);
    EXPECT_NE(page.id, project.pages.at(1).id);
    EXPECT_EQ(page.title, "Hi");
    // Both spellings of dragon give one entry and the unknown "gizmo" is dropped. The result does
    // not follow the plan's order, as flowers came first there.
    EXPECT_EQ(page.elements, (std::vector{model::ElementKind::animal, model::ElementKind::plant}));
    EXPECT_EQ(page.complexity, model::Complexity::rich);
    EXPECT_TRUE(page.has_text);
    EXPECT_EQ(page.texts.at(0).text, "Hello");
    EXPECT_EQ(page.status, model::PageStatus::unreviewed);
    // An unknown word leaves the complexity unset and does not pick a nearby value.
    EXPECT_EQ(project.pages.at(1).complexity, std::nullopt);
}

TEST(PlanConversion, CoverLettering)
{
    struct Case {
        Json lettering;
        model::CoverLettering expected;
    };
    using M = model::LetteringMode;
    using E = model::LetteringEffect;
    // A bare word other than a mode means typeset lettering but sets no font. In objects, "Sigmar
    // One" becomes "Sigmar", a scale of 3 is held to 1.4 and "colour" is read like "color". The
    // colour "red" is dropped while the hex values are kept. An outline flag gives the outline
    // effect even beside "glow", which on its own leaves the effect at its default. A font that is
    // not a string is dropped, and the family next to it is not used instead.
    const std::vector<Case> cases{
        {" Drawn ", {.mode = M::drawn}},
        {"Sigmar", {.mode = M::typeset}},
        {Json{{"font", "Sigmar One"}, {"scale", 3}, {"colour", "#ABC"}},
            {.mode = M::typeset, .font = "Sigmar", .color = "#ABC", .scale = 1.4}},
        {Json{{"color", "red"}, {"effect", "glow"}, {"outline", true}, {"position", "Centre"}},
            {.mode = M::typeset, .position = model::LetteringPosition::middle, .effect = E::outline}},
        {Json{{"effect", "glow"}, {"outlineColor", "#000"}, {"mode", "drawn"}, {"uppercase", true}},
            {.mode = M::drawn, .effect_color = "#000", .uppercase = true}},
        {Json{{"font", 5}, {"family", "Gluten"}}, {.mode = M::typeset}},
    };
    for (const Case& c : cases) {
        const model::Project project = convert({{"coverLettering", c.lettering}});
        EXPECT_EQ(project.cover.lettering, c.expected) << c.lettering.dump();
        EXPECT_TRUE(project.cover.include_title);
    }
    // The cover's own lettering wins over the top-level one.
    EXPECT_EQ(convert({{"cover", {{"lettering", "drawn"}}}, {"coverLettering", "x"}}).cover.lettering.mode, M::drawn);
}

TEST(PlanConversion, CoverTextLayers)
{
    // The list gets 15 entries: six special ones and then t0 to t8. The limit of 12 counts entries
    // as given, before unusable ones are skipped, so t5 is the last to be read.
    Json texts = Json::array();
    texts.push_back({{"role", "title"}, {"font", "Fraunces"}, {"size", "24 PT"}, {"weight", 650}});
    texts.push_back({{"role", "Sub Title"}});
    texts.push_back({{"role", "tagline"}, {"text", "<tagline>"}});
    // The doubled backslash puts a backslash and an n into the text as two characters, which the
    // conversion must turn into a real line break.
    texts.push_back({{"role", "subtitle"}, {"text", "Line\\nTwo"}, {"x", "25%"}, {"rotation", "12°"},
        {"anchor", "bottom left"}, {"align", "Centre"}, {"shape", "PILL"}, {"visible", "false"}, {"size", "auto"}});
    texts.push_back(
        {{"role", "badge"}, {"text", "New"}, {"slot", "back"}, {"rotation", 40}, {"weight", "bold"}, {"size", "big"}});
    texts.push_back("not an object");
    for (int i = 0; i < 9; ++i)
        texts.push_back({{"role", "custom"}, {"text", "t" + std::to_string(i)}});
    const model::Project project = convert({{"coverTexts", texts}});
    const std::vector<CoverText>& layers = project.cover.texts;
    // Of the first 12 elements: the sub-title without text, the placeholder
    // tagline and the text are skipped.
    ASSERT_EQ(layers.size(), 9u);
    EXPECT_EQ(layers[0].id, "title");
    EXPECT_EQ(layers[0].font, "Fraunces");
    EXPECT_EQ(layers[0].size, model::TextSize::points(24));
    // The weight of 650 is stored as 600, so weights are not kept exactly as given.
    EXPECT_EQ(layers[0].weight, 600u);
    // A title layer is kept without words of its own, while the subtitle without text was skipped.
    EXPECT_EQ(layers[0].text, "");
    const CoverText& subtitle = layers[1];
    EXPECT_EQ(subtitle.text, "Line\nTwo");
    EXPECT_EQ(subtitle.x, 25);
    EXPECT_EQ(subtitle.rotation, 12);
    EXPECT_EQ(subtitle.anchor, model::TextAnchor::bottom_left);
    EXPECT_EQ(subtitle.align, model::TextAlign::center);
    EXPECT_EQ(subtitle.shape, model::TextShape::tag);
    EXPECT_FALSE(subtitle.visible);
    EXPECT_TRUE(subtitle.size.is_fit());
    EXPECT_FALSE(subtitle.stack_after); // given a position, it does not stack under the title
    const CoverText& badge = layers[2];
    // The slot becomes part of the id, so a badge on the back is told apart from one on the front.
    EXPECT_EQ(badge.id, "back-badge");
    // The angle of 40 is limited to 15. The weight and size are words that cannot be read as
    // numbers, so the weight stays unset and the size becomes 18 points.
    EXPECT_EQ(badge.rotation, 15);
    EXPECT_FALSE(badge.weight);
    EXPECT_EQ(badge.size, model::TextSize::points(18));
    EXPECT_EQ(layers[8].text, "t5");
    // The plan gives no cover lettering here, so its mode and font follow the title layer.
    EXPECT_EQ(project.cover.lettering.mode, model::LetteringMode::typeset);
    EXPECT_EQ(project.cover.lettering.font, "Fraunces");
    EXPECT_TRUE(project.cover.include_title);
}

TEST(PlanConversion, IncludeTitleFollowsWhatThePlanGave)
{
    // An empty list counts as giving no texts at all, so it leaves the same defaults as a plan
    // without the member.
    const model::Project empty = convert({{"coverTexts", Json::array()}});
    EXPECT_FALSE(empty.cover.include_title);
    EXPECT_EQ(empty.cover.lettering, model::CoverLettering{});
    // This badge has no text and is skipped, yet the list was not empty. That is enough to include
    // the title, now with drawn lettering, although no layer is left.
    const model::Project skipped = convert({{"coverTexts", {{{"role", "badge"}}}}});
    EXPECT_TRUE(skipped.cover.include_title);
    EXPECT_TRUE(skipped.cover.texts.empty());
    EXPECT_EQ(skipped.cover.lettering.mode, model::LetteringMode::drawn);
    EXPECT_FALSE(convert(Json::object()).cover.include_title);
    // An explicit false wins over the title layer, which would otherwise ask for the title.
    const model::Project told = convert({{"cover",
        {{"includeTitle", false}, {"includeSubtitle", true}, {"texts", {{{"role", "title"}}}}, {"frontPrompt", " sea "},
            {"backPrompt", " "}}}});
    EXPECT_FALSE(told.cover.include_title);
    EXPECT_TRUE(told.cover.include_subtitle);
    EXPECT_EQ(told.cover.front_prompt, "sea");
    EXPECT_EQ(told.cover.back_prompt, "");
}

TEST(PlanConversion, SampleCards)
{
    // Page numbers count from 1, so 0 and 99 match none of the ten pages. The second 2 is a
    // duplicate, the order given is kept and the list ends at six, which leaves out page 7.
    const model::Project project = convert({{"pages", plan_prompts(10)},
        {"cover",
            {{"samples",
                {{"pages", {0, 2, 2, 99, 1, 3, 4, 5, 6, 7}}, {"rows", 0}, {"gapIn", 9}, {"radiusIn", -1},
                    {"cardWidthIn", 0}, {"xIn", 0}, {"yIn", -2}, {"originalArt", true}}}}}});
    const model::SampleGrid& grid = project.cover.samples;
    const auto id = [&](std::size_t n) { return project.pages.at(n - 1).id; };
    EXPECT_EQ(grid.pages, (std::vector<std::string>{id(2), id(1), id(3), id(4), id(5), id(6)}));
    EXPECT_TRUE(grid.enabled);
    // Rows, gap and radius are moved to the nearest allowed value: 0 becomes 1, 9 becomes 2 and -1
    // becomes 0. The card width of 0 and the negative y are dropped instead, while an x of 0 is a
    // real position and stays.
    EXPECT_EQ(grid.rows, 1);
    EXPECT_EQ(grid.gap_in, 2);
    EXPECT_EQ(grid.radius_in, 0);
    EXPECT_EQ(grid.card_width_in, std::nullopt);
    EXPECT_EQ(grid.x_in, 0.0);
    EXPECT_EQ(grid.y_in, std::nullopt);
    EXPECT_TRUE(grid.original_art);

    // When no page number is usable the samples are switched off, and the 5 rows asked for come
    // out as 2.
    const model::Project none = convert({{"cover", {{"samples", {{"pages", {99}}, {"rows", 5}}}}}});
    EXPECT_TRUE(none.cover.samples.pages.empty());
    EXPECT_FALSE(none.cover.samples.enabled);
    EXPECT_EQ(none.cover.samples.rows, 2);
}
