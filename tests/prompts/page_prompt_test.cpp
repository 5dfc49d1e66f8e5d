/*
 * Checks the full prompt for a book page, paragraph by paragraph, along with its size, aspect and
 * element kinds. The constants hold the expected sentences, book_with puts one page into a default
 * book, compose builds the prompt, and paragraphs joins the expected parts for comparison. Some
 * tests compare the whole text, which fixes the order of paragraphs, while others look for one
 * sentence or its absence. The spaces at the ends of the constants matter, because they are joined
 * with nothing in between.
 */
#include "json/record_text_writer.hpp"
#include "prompts/page_prompt.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::prompts;
using K = model::ElementKind;

namespace {

// The fixed sentences, spelled out here independently of the composer.
const std::string line_art_rule =
    "black outlines on a PURE WHITE background, with only white inside every shape. Do NOT use solid black fills, "
    "grey, shading or hatching, so every area can be coloured in. Every area meant for colour is a closed shape, with "
    "no slivers or gaps where lines almost meet, and every line is crisp and solid, never a faint hairline.";
const std::string mono_rule =
    "SOLID BLACK shapes on a PURE WHITE background, exactly two tones with crisp edges: the black areas ARE the "
    "artwork, not outlines waiting to be filled. No grey, halftone, dot screens, gradients or hatching, and every "
    "black shape and every gap is thick enough to print cleanly, with no hairline slivers.";
const std::string grey_rule =
    "GREYSCALE is the ink palette, not a drawing style: neutral greys and black on a pure white paper background, with "
    "no colour tint, and every tone meant to print is at least a light grey. The drawing technique follows the Style.";
const std::string colour_rule =
    "Finished FULL-COLOUR artwork, printed exactly as drawn, with clean, well-separated colours.";
const std::string print = "Print rules (these hold even where the Style says otherwise): ";
// This sentence is in the print paragraph only when the page has no lettering, title or text band;
// in those cases another paragraph carries its own rule about text.
const std::string no_text = " No text, letters, numbers, logos or watermarks.";
const std::string flat = " Flat artwork seen straight on, not a photo or mockup of a page. ";
// Exactly one of margin and bleed ends the print paragraph. Both forbid a border, and they differ
// in whether the design may reach the image edges.
const std::string margin =
    "Completely borderless: no border, frame or box around the artwork (one is added later), and the whole design sits "
    "inside a small even margin: nothing may touch, cross or run off an edge.";
const std::string bleed =
    "Completely borderless: no border, frame or box around the artwork (one is added later); the design may continue "
    "to the image edges as the page description asks, with nothing important cropped.";
const std::string quality =
    "Quality: finished to a professional, publishable standard at whatever level of detail the Style sets. ";
// This form follows a colon when the page has no known element kinds. The capitalised one below
// starts a new sentence after the clauses for the kinds.
const std::string closing = "lines join cleanly, overlaps read clearly, and there are no stray marks and no fused, "
                            "floating or duplicated parts.";
const std::string closing_upper = "Lines join cleanly, overlaps read clearly, and there are no stray marks and no "
                                  "fused, floating or duplicated parts.";
// The clauses for the page's kinds follow the dash, joined by "; " and closed with a full stop.
// Without kinds the text has a colon in place of the dash.
const std::string built = "Every object is complete and correctly built \u2014 ";
const std::string animal_clause =
    "animals have the right number of legs, ears, eyes, wings and tails, each attached where it belongs";
const std::string building_clause = "walls, roof, doors and windows connect in one consistent perspective, and the "
                                    "building rests on whatever supports it";
const std::string food_clause = "each food item is complete and correctly formed, and any food shown on a dish or in a "
                                "cup sits properly on or in it";
const std::string person_clause =
    "people have correct anatomy wherever they are shown: no extra or missing arms, legs or fingers (five on each "
    "visible hand), features in place, and limbs attached at shoulder and hip";

// Puts a blank line between parts and none after the last, which is how the composed prompt must
// end.
std::string paragraphs(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "\n\n") + p;
    return out;
}

// A one-page book on the default 8.5 x 11 trim without a frame: the live
// area is 7.875 x 10.5 inches (gutter 0.375, outer margins 0.25).
model::Project book_with(model::Page page)
{
    model::Project book = model::default_project();
    book.id = "b";
    page.id = "p1";
    book.pages.push_back(std::move(page));
    return book;
}

// The page handed over is the one inside the book, not a copy. title is the height in inches taken
// by a printed title, and leaving it out means that the page has none.
ComposedPrompt compose(const model::Project& book, std::optional<double> title = std::nullopt)
{
    return build_page_prompt(book, book.pages.front(), title);
}

} // namespace

TEST(PagePrompt, BarePageHasFourParagraphs)
{
    const model::Project book = book_with({});
    const ComposedPrompt p = compose(book);
    // Without a style, notes, lettering or things to leave out, those paragraphs vanish entirely
    // and leave no empty gap behind.
    EXPECT_EQ(p.text,
        paragraphs({
            "Draw a new PORTRAIT (about 3:4) black-and-white coloring page for a printed coloring book: (describe this "
            "page's subject here)",
            print + line_art_rule + no_text + flat + margin,
            quality + "Every object is complete and correctly built: " + closing,
            "Generate this as one PORTRAIT image now.",
        }));
    EXPECT_TRUE(p.empty);
    EXPECT_TRUE(p.elements.empty());
    EXPECT_EQ(p.target, "live-area");
    EXPECT_DOUBLE_EQ(p.width_in, 7.875);
    EXPECT_DOUBLE_EQ(p.height_in, 10.5);
    // At 300 pixels per inch 7.875 inches is 2362.5, and the nearest multiple of 16 is 2368.
    // Likewise 10.5 inches is 3150, which becomes 3152.
    EXPECT_EQ(p.width_px, 2368u);
    EXPECT_EQ(p.height_px, 3152u);
    EXPECT_EQ(p.aspect, "3:4");
    // 7.875 / 10.5 is exactly 0.75, while the rounded pixel sides would give about 0.7513, so the
    // ratio must not be taken from them.
    EXPECT_DOUBLE_EQ(p.ratio, 0.75);
    // Fixes the key names and their order in the written record. The text goes through the same
    // writer, so its line breaks and quotes are escaped alike on both sides.
    EXPECT_EQ(to_json_compact(p),
        std::string(R"({"text":)") + to_json_compact(p.text) +
            R"(,"widthIn":7.875,"heightIn":10.5,"widthPx":2368,"heightPx":3152,"aspect":"3:4","ratio":0.75,"empty":true,"target":"live-area","elements":[]})");
}

TEST(PagePrompt, GreyscaleActivityPageWithLettering)
{
    model::Page page;
    page.prompt = "  A worksheet: trace the word \"CAT\" and count the apples. ";
    page.has_text = true;
    model::Project book = book_with(page);
    book.art_mode = model::ArtMode::grayscale;
    // The spaces and the doubled full stop are cleaned up, so the prompt reads "Rounded bold
    // letters." with a single stop.
    book.style.typography = " Rounded bold letters.. ";
    // "text" is dropped because this page has lettering, and "extra legs" stays because the quoted
    // word CAT makes it a page with an animal.
    book.style.avoid = "No text, extra legs";
    const ComposedPrompt p = compose(book);
    // The lettering paragraph already says which words may appear, so the print paragraph goes
    // without the no-text sentence.
    EXPECT_EQ(p.text,
        paragraphs({
            "Draw a new PORTRAIT (about 3:4) greyscale activity page for a printed activity book: A worksheet: trace "
            "the word \"CAT\" and count the apples.",
            "Lettering: letter every heading, instruction, word, number and label the page description asks for, "
            "exactly as written in quotes, spelled correctly and easy to read at print size, in this lettering: "
            "Rounded bold letters. Draw the writing lines and empty answer boxes it asks for, leave every answer "
            "blank, and add no words beyond the exact words the page description asks for.",
            "Activity: keep every item, row, panel and answer area the description lists, in its order and count; "
            "illustrations never cover text, writing lines or answer areas.",
            print + grey_rule + flat + margin,
            quality + built + animal_clause + "; " + food_clause + ". " + closing_upper,
            "Leave out: extra legs.",
            "Generate this as one PORTRAIT image now.",
        }));
    EXPECT_FALSE(p.empty);
    // The cat and the apples give the two kinds, and the quality paragraph lists their clauses in
    // the same order.
    EXPECT_EQ(p.elements, (std::vector<K>{K::animal, K::food}));
}

TEST(PagePrompt, MonochromeSquareFullBleedWithStyleAndNotes)
{
    model::Page page;
    // "edge to edge" in the description is enough to swap the margin sentence for the bleed one.
    page.prompt = "A dragon flying over a castle, edge to edge";
    model::Project book = book_with(page);
    book.trim = {8.5, 8.5}; // live area 7.875 x 8
    book.art_mode = model::ArtMode::monochrome;
    book.style.prompt = "Bold woodcut look";
    // The notes gain a full stop because another sentence follows them. The style text ends its
    // paragraph and is left without one.
    book.style.extra = "Pip the dragon appears often";
    const ComposedPrompt p = compose(book);
    EXPECT_EQ(p.text,
        paragraphs({
            "Draw a new SQUARE (1:1) black-and-white illustration made of solid black shapes for a printed book: A "
            "dragon flying over a castle, edge to edge",
            "Style (where it differs from the page description above, the page description wins): Bold woodcut look",
            "Book notes, in words only: Pip the dragon appears often. Include a recurring character from these notes "
            "only when the page description names it.",
            print + mono_rule + no_text + flat + bleed,
            quality + built + animal_clause + "; " + building_clause + ". " + closing_upper,
            "Generate this as one SQUARE image now.",
        }));
    // 7.875 by 8 is not quite square, but 1:1 is the nearest shape offered.
    EXPECT_EQ(p.aspect, "1:1");
    EXPECT_EQ(p.width_px, 2368u);
    EXPECT_EQ(p.height_px, 2400u);
}

TEST(PagePrompt, ColourLandscapePatternPage)
{
    model::Page page;
    page.prompt = "A mandala of flowers";
    // Kinds set on the page are used in place of guesses from its text, with repeats removed, so
    // the flowers in the prompt add none.
    page.elements = {K::pattern, K::pattern};
    model::Project book = book_with(page);
    book.trim = {11, 8.5}; // live area 10.375 x 8
    book.art_mode = model::ArtMode::color;
    // On a pattern page the book notes can ask for full bleed too. The exclamation mark already
    // ends the sentence, so no full stop is added.
    book.style.extra = "Designs run edge to edge!";
    // "a flower (cropped)" stays although the description asks for flowers, because the words in
    // brackets belong to the item.
    book.style.avoid = "grids; Rows; a flower (cropped)";
    const ComposedPrompt p = compose(book);
    EXPECT_EQ(p.text,
        paragraphs({
            "Draw a new LANDSCAPE (about 4:3) full-colour illustration for a printed book: A mandala of flowers",
            "Book notes, in words only: Designs run edge to edge! Include a recurring character from these notes only "
            "when the page description names it.",
            print + colour_rule + no_text + flat + bleed,
            quality + built + "each repeat is built the same way inside its own region. " + closing_upper,
            "Leave out: grids, Rows, a flower (cropped).",
            "Generate this as one LANDSCAPE image now.",
        }));
    EXPECT_EQ(p.elements, std::vector<K>{K::pattern});
    // 10.375 inches is 3112.5 pixels, and the nearest multiple of 16 is 3120.
    EXPECT_EQ(p.width_px, 3120u);
    EXPECT_EQ(p.height_px, 2400u);
}

// Boats and aircraft are not asked for round wheels; a page that names a
// wheeled vehicle beside them still is.
TEST(PagePrompt, WheelsOnlyForVehiclesThatHaveThem)
{
    const std::string wheels = "wheels are round, matched and attached, and repeated parts line up";
    const std::string wheelless =
        "every vehicle is whole and correctly shaped, its matched parts match, and repeated parts line up";
    struct Case {
        const char* prompt;
        std::string clause;
    };
    // The third row mixes both sorts: the boat alone would get the wheelless clause, but the
    // tractor brings the wheels back.
    for (const Case& c : std::initializer_list<Case>{
             {"A sailboat and two canoes", wheelless},
             {"A helicopter above a ship", wheelless},
             {"A tractor pulling a boat trailer", wheels},
             {"A red car", wheels},
         }) {
        SCOPED_TRACE(c.prompt);
        model::Page page;
        page.prompt = c.prompt;
        const std::string text = compose(book_with(page)).text;
        // The dash before and the full stop after the clause show that it is the only one in the
        // sentence.
        EXPECT_NE(text.find(built + c.clause + ". "), std::string::npos) << text;
        EXPECT_EQ(text.find(c.clause == wheels ? wheelless : wheels), std::string::npos);
    }
}

// A page asked for "full-page" artwork is not told to keep a margin.
TEST(PagePrompt, FullPageAsksForTheWholePage)
{
    model::Page page;
    page.prompt = "A full-page mandala of leaves";
    const std::string text = compose(book_with(page)).text;
    // flat is followed directly by bleed, so finding the two joined shows that no margin wording
    // came between them.
    EXPECT_NE(text.find(flat + bleed), std::string::npos) << text;
    EXPECT_EQ(text.find("small even margin"), std::string::npos);
}

TEST(PagePrompt, TitleTakesItsBlockAndSilencesTheBands)
{
    model::Page page;
    page.prompt = "A park with no people";
    // This text would normally reserve a band, but with a title given the whole prompt below has
    // none.
    page.texts = {{"body", "Hello", 0, 0.1, 0.9}};
    const model::Project book = book_with(page);
    const ComposedPrompt p = compose(book, 1.0);
    // "no people" still brings in the clause on anatomy, because kinds are guessed without regard
    // to negation. The ban on other text moves into the title paragraph and leaves the print
    // rules.
    EXPECT_EQ(p.text,
        paragraphs({
            "Draw a new PORTRAIT (about 4:5) black-and-white coloring page for a printed coloring book: A park with no "
            "people",
            "The page title is printed above this image by the app: draw no title, heading or title banner. Do not "
            "reserve blank space for it. No other text, letters, numbers, logos or watermarks.",
            print + line_art_rule + flat + margin,
            quality + built + person_clause + ". " + closing_upper,
            "Generate this as one PORTRAIT image now.",
        }));
    // The title's 1 inch comes off the 10.5 of the live area. 9.5 inches is 2850 pixels, which
    // rounds down to 2848, and 7.875 / 9.5 is about 0.83, nearer to 4:5 than to 3:4.
    EXPECT_DOUBLE_EQ(p.height_in, 9.5);
    EXPECT_EQ(p.height_px, 2848u);

    // Once the page has lettering of its own, a ban on all other text would contradict it.
    page.has_text = true;
    EXPECT_EQ(compose(book_with(page), 1.0).text.find("No other text"), std::string::npos);
}

TEST(PagePrompt, TextBandsDownThePage)
{
    // 32 pt at 1.15 with 1.2 leading: two lines take 0.1115 of the 11-inch
    // trim, plus 0.015; the live area starts 0.25 in down and is 10.5 in high.
    model::Page page;
    page.prompt = "A farm";
    // The CR LF pair is one line break and the final newline adds no line, so this is two lines. A
    // style name that the book does not define still gets a band.
    page.texts = {{"missing-style", "Hello\r\nWorld\n", 0, 0.1, 0}};
    // Positions are fractions of the trim, but the prompt counts from the top of the live area.
    // The band starts at (0.1 x 11 - 0.25) / 10.5, or 8%, and ends at (0.2265 x 11 - 0.25) / 10.5,
    // or 21%.
    const std::string one_band =
        "Keep the band from 8% to 21% down the page plain background with nothing drawn in it: the app typesets text "
        "there. Do NOT render any text. Never draw the typeset words yourself.";
    EXPECT_EQ(compose(book_with(page)).text,
        paragraphs({
            "Draw a new PORTRAIT (about 3:4) black-and-white coloring page for a printed coloring book: A farm",
            one_band,
            print + line_art_rule + flat + margin,
            quality + "Every object is complete and correctly built: " + closing,
            "Generate this as one PORTRAIT image now.",
        }));

    page.texts.push_back({"x", "  ", 0, 0.3, 0.5}); // blank: no band
    // One line takes 0.0558 plus 0.015 of the trim, so the second band ends at (0.5708 x 11 -
    // 0.25) / 10.5, or 57%.
    page.texts.push_back({"x", "Bye", 0, 0.5, 0.5});
    // With lettering on the page the ban on text must allow the words asked for, so its sentence
    // changes along with the plural "bands".
    page.has_text = true;
    const std::string text = compose(book_with(page)).text;
    EXPECT_NE(text.find("\n\nKeep the bands from 8% to 21% and from 50% to 57% down the page plain background with "
                        "nothing drawn in them: the app typesets text there. Do NOT render any text beyond the exact "
                        "words asked for. Never draw the typeset words yourself.\n\n"),
        std::string::npos)
        << text;
}

TEST(PagePrompt, TextBelowTheFrameGivesNoBand)
{
    model::Page page;
    // 0.98 of 11 inches is 10.78, while the inside of the frame ends near 10.46, so the text lies
    // wholly below the picture.
    page.texts = {{"body", "Low", 0, 0.98, 0.9}};
    model::Project book = book_with(page);
    book.border.enabled = true;
    const ComposedPrompt p = compose(book);
    EXPECT_EQ(p.target, "frame");
    EXPECT_EQ(p.text.find("Keep the"), std::string::npos);
    // With no band left to carry the rule about text, the general no-text sentence is back in the
    // print paragraph.
    EXPECT_NE(p.text.find(line_art_rule + no_text + flat), std::string::npos);
    // 8.5 less two 0.375 insets less 2 x (3 pt + 0.12 in); 11 less 2 x (0.375 + 3 pt + 0.12).
    EXPECT_NEAR(p.width_in, 8.5 - 0.75 - 2 * (3.0 / 72 + 0.12), 1e-12);
    EXPECT_NEAR(p.height_in, 11 - 2 * (0.375 + 3.0 / 72 + 0.12), 1e-12);
}

TEST(PagePrompt, NegatedWordsDoNotMakeAPuzzle)
{
    model::Page page;
    page.prompt = "a forest scene, no crossword";
    // Lettering is on, so a crossword that counted would have had its chance to turn this into a
    // puzzle page.
    page.has_text = true;
    const ComposedPrompt p = compose(book_with(page));
    EXPECT_EQ(p.text.find("Puzzle:"), std::string::npos);
    EXPECT_NE(p.text.find("black-and-white coloring page for a printed coloring book"), std::string::npos);
    // With no typography set, a stock description of the lettering is used. "Add no words" follows
    // at once, without the writing lines and answer boxes of an activity page.
    EXPECT_NE(p.text.find("at print size, in this lettering: clear, consistent printed lettering. Add no words"),
        std::string::npos);
    EXPECT_EQ(p.elements, std::vector<K>{K::plant});
}

TEST(PagePrompt, KindsFallBackToTheStyleText)
{
    model::Page page;
    page.prompt = "a quiet morning";
    model::Project book = book_with(page);
    // The style is searched for kinds only when the page's own words give none. With "a cup"
    // below, the cottages no longer count.
    book.style.prompt = "Cosy cottages";
    EXPECT_EQ(compose(book).elements, std::vector<K>{K::building});
    book.pages.front().prompt = "a cup";
    EXPECT_EQ(compose(book).elements, std::vector<K>{K::object});
}

TEST(PictureSize, InchesToTheSixteenPixelGrid)
{
    struct Case {
        double inches;
        std::uint32_t px;
    };
    // Sides are rounded to the nearest multiple of 16 and held between 256 and 3840: 0.9 inches is
    // 270 pixels and gives 272, while 14 inches would be 4200. The limits and the NaN case have to
    // be dealt with while the value is still a double, because converting one that does not fit to
    // an unsigned integer is undefined.
    for (const Case& c : std::initializer_list<Case>{{8, 2400}, {10.5, 3152}, {7.5, 2256}, {0.5, 256}, {0.9, 272},
             {14, 3840}, {20, 3840}, {12.8, 3840}, {-3, 256}, {std::nan(""), 256}, {1e300, 3840}}) {
        EXPECT_EQ(picture_side_px(c.inches), c.px) << c.inches;
    }
}

TEST(SentenceEnd, AddsAFullStopOnlyWhereNeeded)
{
    // A closing double quote, straight or curly, or a closing bracket counts as an end, but a
    // single quote does not and gets the full stop after it.
    for (auto [in, out] : std::initializer_list<std::pair<const char*, const char*>>{{" Calm ", "Calm."},
             {"Done.", "Done."}, {"Why?", "Why?"}, {"Go!", "Go!"}, {"say \"hi\"", "say \"hi\""},
             {"say \u201Chi\u201D", "say \u201Chi\u201D"}, {"(aside)", "(aside)"}, {"quote'", "quote'."}}) {
        EXPECT_EQ(ensure_sentence_end(in), out);
    }
}
