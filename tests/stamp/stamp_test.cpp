/*
 * Pins down the texts and fingerprints that stand for a book's interior and cover. Golden strings
 * fix the exact form, and tables of changes show which edits alter a fingerprint and which leave
 * it alone. Most of these tests start from fixture_book, which builds a new project on each call.
 * The last three test the helpers for sample cards, the short title and cover texts on small books
 * of their own.
 */
#include "stamp/stamp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace folvyn;

namespace {

// A two-page book with a frame, a page title, a text block and a title style.
model::Project fixture_book()
{
    // The golden text and the expected fingerprint below spell out these values, among them
    // Some(40), 24.000000 and 0.900000, so a change here means changing them as well.
    model::Project book;
    book.name = "Forest Friends: A Colouring Book";
    book.border.enabled = true;
    book.border.page_numbers = true;
    book.border.number_end_page = 40;
    model::TextStyle title;
    title.id = "page-title";
    title.family = "Lato";
    title.size_pt = 24;
    title.color = "#112233";
    book.text_styles.push_back(title);
    model::Page fox;
    fox.id = "p1";
    fox.name = "Fox";
    fox.file = "fox.png";
    fox.title = "The Fox";
    fox.prompt = "a fox";
    fox.mono_processed = true;
    fox.mono_traced_with = model::MonoOptions{};
    model::Page owl;
    owl.id = "p2";
    owl.name = "Owl";
    owl.file = "owl.png";
    owl.border_zoom = 0.9;
    // The first value is the id of the style added above, not words to be drawn; the words are
    // "Hoo", followed by the block's position and width.
    owl.texts.push_back(model::PageText{"page-title", "Hoo", 0.5, 0.1, 0.8});
    book.pages = {fox, owl};
    return book;
}

} // namespace

TEST(StampNumber, Table)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::string_view text;
    };
    // Six decimals in every finite case, whatever the size of the number. Negative zero keeps its
    // sign, and a half in the seventh decimal does not always round up: 0.0000005 gives zero,
    // while 0.0000015 gives 0.000002.
    for (const Case& c : std::initializer_list<Case>{{8.5, "8.500000"}, {11, "11.000000"}, {-0.0, "-0.000000"},
             {0.0000005, "0.000000"}, {0.0000015, "0.000002"}, {1e20, "100000000000000000000.000000"},
             {std::nan(""), "NaN"}, {inf, "inf"}, {-inf, "-inf"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stamp::stamp_number(c.value), c.text);
    }
}

// Known values of 64-bit FNV-1a, written as 16 lower-case hex digits. The empty text gives the
// algorithm's starting value.
TEST(Fingerprint, Fnv1a)
{
    EXPECT_EQ(stamp::fingerprint_of(""), "cbf29ce484222325");
    EXPECT_EQ(stamp::fingerprint_of("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(stamp::fingerprint_of("foobar"), "85944171f73967e8");
}

TEST(InteriorStamp, GoldenText)
{
    const model::Project book = fixture_book();
    // Names and words carry their length in bytes, as in 10:page-title and 3:Hoo, and a lone dash
    // stands where a page has no value. Any change to the order or form of these fields gives
    // existing books a new fingerprint even if nothing in them changed.
    EXPECT_EQ(stamp::interior_stamp_text(book),
        "interior/v7-print-safe-image-bounds;8.500000;11.000000;LineArt;White;100;"
        "#ffffff;false;false;true;true;true;auto;"
        "true;true;1;Some(40);corner;false;14.000000;5.760000;3.000000;36.000000;0.375000;0.120000;1.000000;#000000;"
        "Lossless;88;300.000000;"
        "styles:1;|10:page-title;4:Lato;0;24.000000;#112233;center;0.000000;-;false;0.000000;false;"
        "Artwork;;|p1;fox.png;-;-;-;true;128;auto;2.200000;0.000020;#e4e4e7;true;title:7:The Fox;"
        "Artwork;;|p2;owl.png;-;0.900000;-;false;-;text:10:page-title;3:Hoo;0.500000;0.100000;0.800000;");
    EXPECT_EQ(stamp::interior_stamp(book), stamp::fingerprint_of(stamp::interior_stamp_text(book)));
    EXPECT_EQ(stamp::interior_stamp(book), "e21e6ebce13bf00e");
}

// Everything drawn into the interior PDF changes its fingerprint; what is
// not drawn (the prompt, the cover) leaves it alone.
TEST(InteriorStamp, WhichChangesCount)
{
    struct Case {
        std::string_view what;
        std::function<void(model::Project&)> change;
        bool changes;
    };
    const std::vector<Case> cases{
        {"page title", [](model::Project& b) { b.pages[0].title = "The Red Fox"; }, true},
        {"title added", [](model::Project& b) { b.pages[1].title = "Owl"; }, true},
        {"text block words", [](model::Project& b) { b.pages[1].texts[0].text = "Hoot"; }, true},
        {"text block moved", [](model::Project& b) { b.pages[1].texts[0].y = 0.2; }, true},
        {"text block removed", [](model::Project& b) { b.pages[1].texts.clear(); }, true},
        {"style size", [](model::Project& b) { b.text_styles[0].size_pt = 30; }, true},
        {"style family", [](model::Project& b) { b.text_styles[0].family = "Merriweather"; }, true},
        {"style hollow", [](model::Project& b) { b.text_styles[0].hollow = true; }, true},
        {"artwork file", [](model::Project& b) { b.pages[0].file = "fox-2.png"; }, true},
        {"frame override", [](model::Project& b) { b.pages[0].border_enabled = false; }, true},
        {"mono flag", [](model::Project& b) { b.pages[1].mono_skip = true; }, true},
        {"copyright text", [](model::Project& b) { b.pages[1].copyright_text = "(c)"; }, true},
        {"page order", [](model::Project& b) { std::swap(b.pages[0], b.pages[1]); }, true},
        {"frame colour", [](model::Project& b) { b.border.color = "#ff0000"; }, true},
        {"title moved into the words",
            [](model::Project& b) {
                // The title "The" and a block with the style id "Fox" spell the same letters as
                // the old title "The Fox". The lengths in front, 7 against 3 and 3, keep the two
                // texts apart.
                b.pages[0].title = "The";
                b.pages[0].texts.push_back(model::PageText{"Fox", "", 0, 0, 0});
            },
            true},
        {"prompt", [](model::Project& b) { b.pages[0].prompt = "a red fox"; }, false},
        {"style name", [](model::Project& b) { b.text_styles[0].name = "Titles"; }, false},
        {"cover title", [](model::Project& b) { b.cover.title = "Other"; }, false},
        {"page name", [](model::Project& b) { b.pages[0].name = "Vixen"; }, false},
    };
    const std::string before = stamp::interior_stamp(fixture_book());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new book for each row, so that a change which counts cannot hide a later one that
        // should not.
        model::Project book = fixture_book();
        c.change(book);
        EXPECT_EQ(stamp::interior_stamp(book) != before, c.changes);
    }
}

// A book without titles, text blocks or styles keeps the stamp it always had.
TEST(InteriorStamp, BookWithoutWordsKeepsItsForm)
{
    // The optional parts show up only when set: compared with the golden text above, this one
    // gains grayscale-interior and replacement:blank.png, the page ends in original, noblank and
    // fullink, and there is no styles part at all.
    model::Project book;
    book.pdf.margin_in = 0.5;
    book.pdf.grayscale_interior = true;
    book.pdf.blank_replacement.enabled = true;
    book.pdf.blank_replacement.page.file = "blank.png";
    model::Page page;
    page.id = "a";
    page.mono_skip = true;
    page.skip_blank_after = true;
    page.ink_darkness_skip = true;
    book.pages.push_back(page);
    EXPECT_EQ(stamp::interior_stamp_text(book),
        "interior/v7-print-safe-image-bounds;8.500000;11.000000;LineArt;White;100;grayscale-interior;"
        "replacement:blank.png;#ffffff;false;false;true;true;true;0.500000;"
        "false;false;1;None;corner;false;14.000000;5.760000;3.000000;36.000000;0.375000;0.120000;1.000000;#000000;"
        "Lossless;88;300.000000;"
        "Artwork;;|a;;-;-;-;false;original;noblank;fullink;-;");
}

TEST(CoverStamp, GoldenTextAndWhatCounts)
{
    model::Project book = fixture_book();
    book.cover.front = "front.png";
    book.cover.full_bleed_panels = false;
    book.cover.lettering.mode = model::LetteringMode::typeset;
    book.cover.samples.enabled = true;
    // An unknown id and a repeated one are mixed in; the end of the expected text lists p2 and
    // then p1, each once and in this order.
    book.cover.samples.pages = {"p2", "zz", "p2", "p1"};
    const std::string text = stamp::cover_stamp_text(book);
    // Only the start, the short title and the end are compared, which leaves the JSON of the cover
    // texts between them free to change.
    EXPECT_TRUE(text.starts_with("cover/v6-floating-numbers;8.500000;11.000000;White;2;FullWrap;front.png;-;Image;-;-;"
                                 "#ffffff;false;false;Safe;default;92;texts;[{"))
        << text;
    EXPECT_NE(text.find("]|Forest Friends||;"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("|p2;owl.png;false;-;0.900000;-;|p1;fox.png;true;-;-;-;")) << text;

    const std::string before = stamp::cover_stamp(book);
    book.pages[0].title = "Another";
    book.pages[1].texts.clear();
    // Page titles and text blocks belong to the interior, so editing them leaves the cover's
    // fingerprint as it was.
    EXPECT_EQ(stamp::cover_stamp(book), before);
    book.pdf.pad_to_even = false;
    book.pages.push_back(book.pages[0]);
    book.pages.back().id = "p3"; // three pages: the count changes
    EXPECT_NE(stamp::cover_stamp(book), before);
}

TEST(SampleCardPages, SkipsUnknownAndRepeatedIdsAndStopsAtSix)
{
    model::Project book;
    for (int i = 0; i < 8; ++i) {
        book.pages.emplace_back();
        book.pages.back().id = "p" + std::to_string(i);
    }
    // Follows the list's order, not the book's. The unknown id and the second p3 use up no place,
    // so p5 is the sixth card and p6 is left out.
    book.cover.samples.pages = {"p3", "nope", "p3", "p0", "p1", "p2", "p4", "p5", "p6"};
    EXPECT_EQ(stamp::sample_card_pages(book), (std::vector<std::size_t>{3, 0, 1, 2, 4, 5}));
}

TEST(ShortTitle, Table)
{
    struct Case {
        std::string_view name;
        std::string_view title;
    };
    // A colon cuts the name with or without blanks around it, while a hyphen or bar needs them:
    // "Owls-Night" stays whole. In "Owls - Night: x" the earlier separator wins.
    for (const Case& c : std::initializer_list<Case>{{"  Owls: Night Birds ", "Owls"}, {"Owls:Night", "Owls"},
             {"Owls|Night", "Owls|Night"}, {"Owls-Night", "Owls-Night"}, {"Owls - Night: x", "Owls"},
             {"Owls \u2014 Night", "Owls"}, {"Owls | Night", "Owls"}}) {
        SCOPED_TRACE(c.name);
        model::Project book;
        // Emptied so that the book's name is used; the last check shows that a cover title takes
        // its place and is trimmed.
        book.cover.title = "";
        book.name = std::string(c.name);
        EXPECT_EQ(stamp::short_title(book), c.title);
    }
    model::Project book;
    book.cover.title = "  Cover Title ";
    EXPECT_EQ(stamp::short_title(book), "Cover Title");
}

TEST(ResolvedCoverText, Roles)
{
    model::Project book;
    book.author = " Ann Lee ";
    book.subtitle = "Sub";
    book.cover.author = "Cover Ann";
    model::CoverText author;
    author.role = model::TextRole::author;
    author.text = "Layer Author";
    EXPECT_EQ(stamp::resolved_cover_text(book, author), "Layer Author");
    // With an author id set, the book's trimmed author overrides the layer's own words. Without
    // one the layer's text wins, and if that is blank the cover's author follows, not the book's.
    book.author_id = "a1";
    EXPECT_EQ(stamp::resolved_cover_text(book, author), "Ann Lee");
    book.author_id.reset();
    author.text = " ";
    EXPECT_EQ(stamp::resolved_cover_text(book, author), "Cover Ann");
    model::CoverText subtitle;
    subtitle.role = model::TextRole::subtitle;
    subtitle.uppercase = true;
    // Nothing is drawn while the subtitle is not included, although the book has one. Once it is,
    // the layer's uppercase setting turns "Sub" into "SUB".
    EXPECT_EQ(stamp::resolved_cover_text(book, subtitle), "");
    book.cover.include_subtitle = true;
    EXPECT_EQ(stamp::resolved_cover_text(book, subtitle), "SUB");
}
