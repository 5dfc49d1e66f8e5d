/*
 * Checks the model's plain rules without reading or writing a document: enumeration texts, field
 * tables, default values, page lookup, cover layers made from lettering, layer copies, text sizes
 * and refusal messages. The tests share no state; each builds its own values, mostly from
 * default_project() or lettering_cover_texts(), and compares the results with literals. Field
 * counts are checked while compiling, the rest at run time. Table-driven tests wrap each row in
 * SCOPED_TRACE so that a failure names its row.
 */
#include "model/fields.hpp"
#include "model/project.hpp"
#include "model/refusal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace folvyn;
using namespace folvyn::model;

namespace {

// Walks the names by index and casts the index to E, so it holds only for enumerators numbered
// from 0 without gaps, in the same order as variant_names. Reordering one side alone fails here.
// The last check compares an optional with a value, so a text that is not recognised fails as
// well.
template <class E>
void expect_texts_round_trip()
{
    const auto names = variant_names<E>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(to_text(static_cast<E>(i)), names[i]);
        EXPECT_EQ(from_text<E>(names[i]), static_cast<E>(i));
    }
}

} // namespace

TEST(Enumerations, TextsRoundTripAndMatchExactly)
{
    expect_texts_round_trip<Paper>();
    expect_texts_round_trip<ArtMode>();
    expect_texts_round_trip<PageKind>();
    expect_texts_round_trip<PageStatus>();
    expect_texts_round_trip<MonoPattern>();
    expect_texts_round_trip<Complexity>();
    expect_texts_round_trip<ElementKind>();
    expect_texts_round_trip<InteriorEncoding>();
    expect_texts_round_trip<CoverLayout>();
    expect_texts_round_trip<CoverExtent>();
    expect_texts_round_trip<CoverBackground>();
    expect_texts_round_trip<CoverSide>();
    expect_texts_round_trip<LetteringMode>();
    expect_texts_round_trip<LetteringPosition>();
    expect_texts_round_trip<LetteringEffect>();
    expect_texts_round_trip<TextSlot>();
    expect_texts_round_trip<TextRole>();
    expect_texts_round_trip<TextAnchor>();
    expect_texts_round_trip<TextAlign>();
    expect_texts_round_trip<TextEffect>();
    expect_texts_round_trip<TextShape>();
    expect_texts_round_trip<TextSizeMode>();

    // Matching ignores neither case nor blanks: "Cream" and " line-art" find nothing. The other
    // texts are refused although a related enumeration has a value of that name, such as
    // TextAnchor::center against LetteringPosition or TextSlot::spine against CoverSide.
    EXPECT_FALSE(from_text<Paper>("Cream"));
    EXPECT_FALSE(from_text<PageKind>("Artwork"));
    EXPECT_FALSE(from_text<TextAnchor>("middle"));
    EXPECT_FALSE(from_text<LetteringPosition>("center"));
    EXPECT_FALSE(from_text<CoverSide>("spine"));
    EXPECT_FALSE(from_text<ArtMode>(" line-art"));
    EXPECT_EQ(variant_names<ElementKind>().size(), 11u);
    EXPECT_EQ(variant_names<TextAnchor>().back(), "bottom-right");
}

TEST(Fields, KeysAndPositions)
{
    // Adding or removing a keyed member stops the build here until the count is updated. Since the
    // array form of a record goes by position, a member inserted in the middle also shifts the
    // elements behind it.
    static_assert(field_count<Project> == 26);
    static_assert(field_count<Page> == 28);
    static_assert(field_count<CoverText> == 31);
    static_assert(field_count<CoverSpec> == 23);
    static_assert(field_count<SampleGrid> == 9);
    static_assert(field_count<CoverVersion> == 6);
    static_assert(field_count<CoverLettering> == 8);
    static_assert(field_count<MonoOptions> == 10);
    static_assert(field_count<TextStyle> == 12);
    static_assert(field_count<PdfOptions> == 9);
    static_assert(field_count<BorderSpec> == 14);
    EXPECT_EQ(field_position<Project>("id"), 0u);
    EXPECT_EQ(field_position<Project>("export"), 23u);
    EXPECT_EQ(field_position<Project>("lastCover"), 25u);
    // An unknown key yields the field count itself, one past the last position: 26 for Project,
    // whose last key sits at 25. Callers must compare with the count before using the position.
    EXPECT_EQ(field_position<Project>("Name"), 26u);
    EXPECT_EQ(field_position<Page>("skipBlankAfter"), 26u);
    EXPECT_EQ(field_position<Page>("monoColourScreened"), 27u);
    EXPECT_EQ(RecordInfo<Trim>::name, "Trim");
}

TEST(DefaultProject, HoldsTheNewBookValues)
{
    const Project book = default_project();
    EXPECT_EQ(book.name, "Untitled");
    EXPECT_EQ(book.trim, (Trim{8.5, 11}));
    EXPECT_EQ(book.paper, Paper::white);
    EXPECT_EQ(book.art_mode, ArtMode::line_art);
    EXPECT_EQ(book.ink_darkness, 100);
    // The members are joined with ||, so a single filled optional is enough to fail the line.
    EXPECT_FALSE(book.author_id || book.page_count_override || book.last_interior || book.last_cover);
    EXPECT_TRUE(book.pages.empty() && book.trash.empty() && book.text_styles.empty());
    EXPECT_EQ(book.publishing.completion, "stop-at-pricing");
    EXPECT_EQ(book.cover, default_cover_spec());
    EXPECT_EQ(book.cover.samples.rows, 2);
    EXPECT_EQ(book.export_options.cover_jpeg_quality, 92);

    const Page& blank = book.pdf.blank_replacement.page;
    EXPECT_FALSE(book.pdf.blank_replacement.enabled);
    EXPECT_EQ(blank.id, "blank-replacement");
    EXPECT_EQ(blank.name, "Blank-page artwork");
    EXPECT_TRUE(blank.ink_darkness_skip && blank.mono_skip);
    EXPECT_EQ(blank.border_enabled, false);
    EXPECT_EQ(blank.kind, PageKind::artwork);
    // A second call must give an equal book, which rules out a default taken from the clock or
    // from a fresh id.
    EXPECT_EQ(book, default_project());
}

TEST(FindPage, ListFirstForReadingReplacementFirstForChanging)
{
    // The first page borrows the replacement page's id, two pages share "dup", and the last keeps
    // an empty id. The vector takes copies, so results are compared with addresses inside book,
    // not with a, b or c.
    Project book = default_project();
    Page a;
    a.id = "blank-replacement";
    a.name = "list page";
    Page b;
    b.id = "dup";
    b.name = "first";
    Page c = b;
    c.name = "second";
    Page unnamed;
    unnamed.name = "no id";
    book.pages = {a, b, c, unnamed};

    // An id on both a list page and the replacement page.
    EXPECT_EQ(find_page(book, "blank-replacement"), &book.pages[0]);
    // For the same id the changing lookup prefers the replacement page, while the reading one
    // above returns the list page. A caller that reads with one and edits with the other may hold
    // two different pages.
    EXPECT_EQ(find_page_mut(book, "blank-replacement"), &book.pdf.blank_replacement.page);

    // Duplicates: the first in list order, both ways.
    EXPECT_EQ(find_page(book, "dup")->name, "first");
    EXPECT_EQ(find_page_mut(book, "dup")->name, "first");

    // An empty id matches a page whose id is empty; ids match exactly.
    EXPECT_EQ(find_page(book, "")->name, "no id");
    EXPECT_EQ(find_page(book, "Dup"), nullptr);
    EXPECT_EQ(find_page(book, "du"), nullptr);
    EXPECT_EQ(find_page_mut(book, "missing"), nullptr);

    // The disabled replacement page is still found when the list lacks the id.
    book.pages.erase(book.pages.begin());
    // Guards the premise of the two checks below: they show that lookup pays no heed to the
    // enabled flag.
    ASSERT_FALSE(book.pdf.blank_replacement.enabled);
    EXPECT_EQ(find_page(book, "blank-replacement"), &book.pdf.blank_replacement.page);
    EXPECT_EQ(find_page_mut(book, "blank-replacement"), &book.pdf.blank_replacement.page);
}

TEST(LetteringCoverTexts, DefaultLetteringGivesThreeStackedLayers)
{
    const auto layers = lettering_cover_texts(CoverLettering{});
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].id, "title");
    EXPECT_EQ(layers[0].role, TextRole::title);
    EXPECT_EQ(layers[0].y, 0);
    EXPECT_EQ(layers[0].anchor, TextAnchor::top);
    EXPECT_EQ(layers[0].h, 32);
    EXPECT_FALSE(layers[0].stack_after);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layers[i].h, 30);
        EXPECT_EQ(layers[i].y, 50);
        EXPECT_EQ(layers[i].anchor, TextAnchor::center);
        // Subtitle and author both hang from the title; the author does not follow the subtitle.
        EXPECT_EQ(layers[i].stack_after, "title");
    }
    EXPECT_EQ(layers[1].role, TextRole::subtitle);
    EXPECT_EQ(layers[2].role, TextRole::author);
    EXPECT_EQ(layers[2].id, "author");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layers[i].order, i);
        EXPECT_TRUE(layers[i].size.is_fit());
        EXPECT_EQ(layers[i].slot, TextSlot::front);
        EXPECT_TRUE(layers[i].text.empty());
    }
}

TEST(LetteringCoverTexts, TitleHeightFollowsPositionAndEffectiveScale)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double scale;
        LetteringPosition position;
        double h;
        double y;
        TextAnchor anchor;
    };
    // The base height is 34 for middle and 32 for top and bottom. A positive finite scale is held
    // between 0.6 and 1.4, so 3 gives 32 * 1.4 = 44.8 and 0.2 in the middle gives 34 * 0.6 = 20.4.
    // Zero, negative, infinite and NaN scales count as 1 instead: infinity gives 32, not 44.8.
    for (const Case& c : std::initializer_list<Case>{
             {1.2, LetteringPosition::middle, 34 * 1.2, 50, TextAnchor::center},
             {3, LetteringPosition::top, 32 * 1.4, 0, TextAnchor::top},
             {0.2, LetteringPosition::top, 32 * 0.6, 0, TextAnchor::top},
             {0.2, LetteringPosition::middle, 34 * 0.6, 50, TextAnchor::center},
             {0.9, LetteringPosition::bottom, 32 * 0.9, 100, TextAnchor::bottom},
             {0, LetteringPosition::top, 32, 0, TextAnchor::top},
             {-1, LetteringPosition::middle, 34, 50, TextAnchor::center},
             {inf, LetteringPosition::top, 32, 0, TextAnchor::top},
             {-inf, LetteringPosition::top, 32, 0, TextAnchor::top},
             {std::nan(""), LetteringPosition::middle, 34, 50, TextAnchor::center},
         }) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << to_text(c.position));
        CoverLettering lettering;
        lettering.scale = c.scale;
        lettering.position = c.position;
        const auto layers = lettering_cover_texts(lettering);
        EXPECT_DOUBLE_EQ(layers[0].h, c.h);
        EXPECT_EQ(layers[0].y, c.y);
        EXPECT_EQ(layers[0].anchor, c.anchor);
        EXPECT_EQ(layers[0].x, 50);
        EXPECT_EQ(layers[0].w, 92);
        EXPECT_EQ(layers[1].h, 30); // only the title is scaled
    }
    CoverLettering scaled_middle;
    scaled_middle.scale = 1.2;
    scaled_middle.position = LetteringPosition::middle;
    // This is an exact comparison, whereas EXPECT_DOUBLE_EQ in the loop tolerates a few units in
    // the last place. A rearranged calculation that rounds differently can pass there and fail
    // here.
    EXPECT_EQ(lettering_cover_texts(scaled_middle)[0].h, 40.8);
}

TEST(LetteringCoverTexts, StyleCarriesToAllLayersFontOnlyToTitleModeIgnored)
{
    CoverLettering lettering;
    lettering.effect = LetteringEffect::shadow;
    lettering.effect_color = "#000000";
    lettering.uppercase = true;
    lettering.color = "#fafafa";
    lettering.font = "Gloock";
    const auto drawn = lettering_cover_texts(lettering);
    for (const CoverText& layer : drawn) {
        SCOPED_TRACE(layer.id);
        EXPECT_EQ(layer.effect, TextEffect::shadow);
        EXPECT_EQ(layer.effect_color, "#000000");
        EXPECT_TRUE(layer.uppercase);
        EXPECT_EQ(layer.color, "#fafafa");
    }
    EXPECT_EQ(drawn[0].font, "Gloock");
    EXPECT_EQ(drawn[1].font, "");
    EXPECT_EQ(drawn[2].font, "");

    lettering.effect = LetteringEffect::outline;
    EXPECT_EQ(lettering_cover_texts(lettering)[2].effect, TextEffect::outline);

    lettering.mode = LetteringMode::typeset;
    // Only the mode differs between the two calls, so equal layers show that it has no influence
    // on them.
    auto typeset = lettering_cover_texts(lettering);
    lettering.mode = LetteringMode::drawn;
    EXPECT_EQ(typeset, lettering_cover_texts(lettering));
}

TEST(CloneCoverText, CopyIsEqualAndIndependent)
{
    CoverText layer = lettering_cover_texts(CoverLettering{})[1];
    // A short string could sit inside the object, where two copies have different addresses
    // anyway. Heap text makes the address check below able to reveal a shared buffer.
    layer.text = "A subtitle long enough to live on the heap, not in a small buffer";
    CoverText copy = clone_cover_text(layer);
    EXPECT_EQ(copy, layer);
    EXPECT_NE(copy.text.data(), layer.text.data());
    copy.text[0] = 'B';
    *copy.stack_after = "other";
    EXPECT_EQ(layer.text[0], 'A');
    EXPECT_EQ(layer.stack_after, "title");
}

TEST(TextSize, FittedSizesAreEqualWhateverPointsTheyCarry)
{
    // Here b carries 12 points yet equals a, which was never given any, and differs from
    // points(12), which carries the same 12. Points count only when neither side is fitted.
    TextSize a = TextSize::fit();
    TextSize b = TextSize::fit();
    b.pt = 12;
    EXPECT_EQ(a, b);
    EXPECT_NE(TextSize::points(12), TextSize::points(13));
    EXPECT_NE(TextSize::points(12), b);
}

TEST(Refusals, FiguresFillThePlacesTheyName)
{
    struct Case {
        Refusal refusal;
        std::vector<Figure> figures;
        std::string_view text;
    };
    // The first row puts "{count}" inside a figure: it stays literal while the message's own place
    // becomes 2, so inserted text is not expanded again. The second leaves {height} and {max}
    // standing because no figure names them. The third passes a figure the message has no place
    // for, and it is ignored.
    for (const Case& c : std::initializer_list<Case>{
             {Refusal::pages_undrawn, {{"pages", "Cat, {count}"}, {"count", "2"}},
                 "2 page(s) have no artwork yet: Cat, {count}. Generate or import them, remove them, or export "
                 "without them."},
             {Refusal::trim_too_large, {{"width", "8.5"}},
                 "The trim size 8.5 x {height} inches is too large to print (at most {max} inches a side)"},
             {Refusal::no_pages, {{"count", "1"}}, "this project has no pages yet"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal_text(c.refusal, c.figures), c.text);
    }
}
