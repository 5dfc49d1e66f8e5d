/*
 * Checks the text and size of the prompts for a book's front and back cover panels. Each test
 * starts from the same 6 x 9 book, changes a few settings, builds the prompt and looks for pieces
 * of wording in it. Percentages in the text are derived from the panel's size in inches, so
 * changing the trim, the bleed or the safe distance changes the expected sentences.
 */
#include "prompts/cover_prompt.hpp"

#include <gtest/gtest.h>

#include <string>

namespace folvyn::prompts {
namespace {

bool has(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

// Each call returns a fresh book, so a test can change it freely. Lettering is set to drawn, which
// is why front prompts here mention the title and lettering.
model::Project cover_book()
{
    model::Project p = model::default_project();
    p.name = "Sea Animals";
    p.trim = {6, 9};
    p.cover.lettering.mode = model::LetteringMode::drawn;
    p.cover.front_prompt = "A whale under the waves";
    p.cover.samples.enabled = false;
    return p;
}

TEST(CoverPrompt, PanelsAndPlaceholders)
{
    model::Project p = cover_book();
    p.cover.front_prompt = "  ";
    // The first flag picks the back panel and the second says that the finished front is attached.
    // A blank description still gives usable text with a placeholder, and the empty flag reports
    // that it was blank.
    const ComposedPrompt front = build_cover_prompt(p, false, false);
    EXPECT_TRUE(front.empty);
    EXPECT_EQ(front.target, "front-panel");
    EXPECT_TRUE(has(front.text, "front cover illustration for a printed book: (describe the front cover here)"));
    EXPECT_TRUE(front.elements.empty());

    // Naming a front file does not make the back a continuation of it; only the attached flag
    // does, as the next two prompts show.
    p.cover.front = "front.png";
    const ComposedPrompt back = build_cover_prompt(p, true, false);
    EXPECT_FALSE(back.empty);
    EXPECT_EQ(back.target, "back-panel");
    EXPECT_TRUE(has(back.text, "back cover illustration for a printed book: a background that suits this book"));
    EXPECT_FALSE(has(back.text, "finished FRONT cover")) << "no front attached, no continuation";
    const ComposedPrompt continued = build_cover_prompt(p, true, true);
    EXPECT_TRUE(has(continued.text,
        "a calmer continuation of the front cover's setting. The attached image is the "
        "finished FRONT cover"));
    EXPECT_TRUE(continued.text.ends_with(" image now."));
}

TEST(CoverPrompt, SafetyAndBarcodeShares)
{
    model::Project p = cover_book();
    // 6 x 9 trim with bleed: the back panel is 6.125 x 9.25 inches.
    const ComposedPrompt back = build_cover_prompt(p, true, false);
    EXPECT_NEAR(back.width_in, 6.125, 0.01); // whole pixels at 300 per inch
    EXPECT_NEAR(back.height_in, 9.25, 0.01);
    // 33% of 6.125 inches is about 2 inches, and 13% of 9.25 is about 1.2.
    EXPECT_TRUE(has(back.text, "about 33% of the width by 13% of the height")) << back.text;
    EXPECT_TRUE(has(back.text,
        "A thin strip on three sides is trimmed off when the book is cut, and the RIGHT edge "
        "meets the spine: keep faces and focal subjects at least 4% of the width"))
        << back.text;
    // The back is told to draw no text, so it is not asked to place lettering.
    EXPECT_FALSE(has(back.text, "lettering")) << back.text;

    // Without full-bleed panels the prompt drops the talk of cutting and gives no percentage.
    p.cover.full_bleed_panels = false;
    const std::string safe = build_cover_prompt(p, false, false).text;
    EXPECT_TRUE(has(safe, "Keep faces, focal subjects and all lettering comfortably inside the picture")) << safe;

    p.cover.extent = model::CoverExtent::trim;
    // The panel is now the bare 6 x 9 trim: 0.5 / 6 is 8.3%, written as 8%, and 0.5 / 9 is 5.6%,
    // written as 6%.
    p.cover.safe_in = 0.5;
    const std::string trim = build_cover_prompt(p, false, false).text;
    EXPECT_TRUE(has(trim,
        "the LEFT edge meets the spine; the cut can wander, so keep faces, focal subjects and all "
        "lettering at least 8% of the width in from the left and right edges and 6% of the height"))
        << trim;

    p = cover_book();
    // With 0.125 of bleed the panel is 20 inches wide, where the 2 inches above would be only 10%,
    // so the lower limit of 15% applies.
    p.trim = {19.875, 9};
    EXPECT_TRUE(has(build_cover_prompt(p, true, false).text, "about 15% of the width")) << "held at 15%";
}

// A cover whose own style is empty takes the book's, so cover and pages
// match; the cover's own style wins when it has one.
TEST(CoverPrompt, StyleFallsBackToTheBooks)
{
    model::Project p = cover_book();
    p.style.prompt = " Soft watercolour washes ";
    const std::string lead = "Style (where it differs from the cover description above, the cover description wins): ";
    const std::string back = build_cover_prompt(p, true, false).text;
    EXPECT_TRUE(has(back, "back cover illustration for a printed book: a calm background in the Style")) << back;
    EXPECT_TRUE(has(back, lead + "Soft watercolour washes\n\n")) << back;
    EXPECT_TRUE(has(build_cover_prompt(p, false, false).text, lead + "Soft watercolour washes\n\n"));

    // The cover's style replaces the book's and is not added to it, so no word of the old one may
    // remain.
    p.cover.style = "Bold gouache";
    const std::string own = build_cover_prompt(p, false, false).text;
    EXPECT_TRUE(has(own, lead + "Bold gouache\n\n")) << own;
    EXPECT_FALSE(has(own, "watercolour"));
}

TEST(CoverPrompt, LetteredWords)
{
    struct Case {
        const char* name;
        std::string subtitle;
        std::string author;
        bool include_subtitle;
        std::string words;
    };
    // Each expected piece but the first ends in "directly", the word after the list, so an extra
    // name after it would break the match. The author row has a subtitle that is switched off and
    // must not appear. Sizes step down from "smaller" to "smallest" only when both are lettered.
    for (const Case& c : std::initializer_list<Case>{
             {"title only", "", "", true, "letter the title \"Sea Animals\" directly"},
             {"subtitle", "Deep blue", "", true,
                 "the title \"Sea Animals\" and the subtitle \"Deep blue\" smaller directly"},
             {"author", "Deep blue", "Ann Lee", false,
                 "the title \"Sea Animals\" and the author name \"Ann Lee\" smaller directly"},
             {"both", "Deep blue", "Ann Lee", true,
                 "the subtitle \"Deep blue\" smaller, and the author name \"Ann Lee\" smallest directly"},
         }) {
        SCOPED_TRACE(c.name);
        model::Project p = cover_book();
        p.subtitle = c.subtitle;
        p.cover.author = c.author;
        p.cover.include_subtitle = c.include_subtitle;
        const std::string text = build_cover_prompt(p, false, false).text;
        EXPECT_TRUE(has(text, c.words)) << text;
    }
    model::Project untitled = cover_book();
    untitled.cover.include_title = false;
    const std::string text = build_cover_prompt(untitled, false, false).text;
    EXPECT_TRUE(has(text, "create artwork only."));
    // With no words to letter, the safe-area sentence must leave lettering out as well.
    EXPECT_TRUE(has(text, "keep faces and focal subjects at least")) << text;
}

TEST(CoverPrompt, ScenePhrasesAndJoin)
{
    // A zone holds left, right, top and bottom as percentages, in that order. The suggested
    // scenery depends on where the zones lie: one low on the cover gets soft ground and no sky.
    const ScenePhrases two = scene_phrases({{10, 90, 2, 20}, {10, 90, 40, 50}});
    EXPECT_EQ(two.zones,
        "from 10% to 90% of the width and 2% to 20% of the height, and from 10% to 90% of the width and 40% to 50% of "
        "the height");
    EXPECT_EQ(two.scene, "open sky, a plain wall, still water");
    EXPECT_EQ(scene_phrases({{0, 100, 70, 90}}).scene, "soft ground, still water");

    EXPECT_EQ(join_with_middle_dot(" Sea Animals ", " Back cover"), "Sea Animals \u00b7 Back cover");
    EXPECT_EQ(join_with_middle_dot("", "x"), "x");
    // The joined text is cut to 200 characters, the last being the ellipsis. size() counts bytes,
    // and the ellipsis takes three in UTF-8, so it is measured and not taken as 1.
    EXPECT_EQ(join_with_middle_dot(std::string(300, 'a'), "b").size(), 199u + std::string("\u2026").size());
}

} // namespace
} // namespace folvyn::prompts
