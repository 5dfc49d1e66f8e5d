/*
 * Checks how a book's pages become interior slots and how the geometry follows from them. Pages
 * and automatic blanks form a slot list; a slot's position decides whether its page is recto or
 * verso, and the page count sets the gutter width. Side and gutter together give the content
 * rectangle and the border insets, which are finally turned into pixels. The tests build small
 * projects with book_with_pages and change settings on them, so expected values also depend on the
 * project defaults.
 */
#include "page_numbers/geometry.hpp"
#include "page_numbers/interior.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::page_numbers;

namespace {

// Ids count from zero, so the page at index 2 is "p2"; the lookups by id depend on this.
model::Project book_with_pages(std::size_t count)
{
    model::Project project = model::default_project();
    for (std::size_t i = 0; i < count; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        page.name = "Page " + std::to_string(i);
        project.pages.push_back(page);
    }
    return project;
}

// Writes a page slot as its index and a blank as "b", so page 0, a blank and page 1 read "0b1".
// The text is unambiguous only for up to ten pages.
std::string slots_text(const std::vector<InteriorSlot>& slots)
{
    std::string out;
    for (const InteriorSlot& s : slots)
        out += s.page ? std::to_string(*s.page) : std::string("b");
    return out;
}

} // namespace

TEST(InteriorSlots, BlanksBetweenAfterAndPadding)
{
    struct Case {
        const char* name;
        std::size_t pages;
        bool between, after, pad;
        // -1 means that no page suppresses its following blank; otherwise this is the index of the
        // page that does.
        int skip_after = -1;
        std::string slots;
    };
    // Padding comes last and looks at the total including blanks: "0b1b2" has five slots and gains
    // one, while "01b2" already has four. Two pages with a blank after the last make three, hence
    // "01bb". An empty book gets no blanks, whatever the settings.
    for (const Case& c : std::initializer_list<Case>{{"plain odd, padded", 3, false, false, true, -1, "012b"},
             {"plain odd, not padded", 3, false, false, false, -1, "012"},
             {"between", 3, true, false, false, -1, "0b1b2"}, {"between, padded", 3, true, false, true, -1, "0b1b2b"},
             {"between with a skip", 3, true, false, true, 0, "01b2"}, {"after last", 2, false, true, true, -1, "01bb"},
             {"no pages", 0, true, true, true, -1, ""}}) {
        SCOPED_TRACE(c.name);
        model::Project p = book_with_pages(c.pages);
        p.pdf.blank_page_between = c.between;
        p.pdf.blank_after_last = c.after;
        p.pdf.pad_to_even = c.pad;
        if (c.skip_after >= 0)
            p.pages[std::size_t(c.skip_after)].skip_blank_after = true;
        EXPECT_EQ(slots_text(interior_slots(p)), c.slots);
    }
    model::Project empty = book_with_pages(0);
    // With no pages there are no slots to count, so the result is 24 unless an override is set.
    EXPECT_EQ(interior_page_count(empty), 24u);
    empty.page_count_override = 130;
    EXPECT_EQ(interior_page_count(empty), 130u);
    model::Project one = book_with_pages(1);
    one.page_count_override = 130; // ignored once there is a page
    EXPECT_EQ(interior_page_count(one), 2u);
}

TEST(PageSides, AlternateGutterCountsAutomaticBlanks)
{
    model::Project p = book_with_pages(4);
    p.pdf.alternate_gutter = false;
    // With alternation off, position is ignored and even the blank replacement counts as recto.
    EXPECT_EQ(page_side_flags(p), std::vector<PageSide>(4, PageSide::recto));
    EXPECT_EQ(page_side_of(p, "blank-replacement"), PageSide::recto);

    p.pdf.alternate_gutter = true;
    EXPECT_EQ(page_side_flags(p),
        (std::vector<PageSide>{PageSide::recto, PageSide::verso, PageSide::recto, PageSide::verso}));
    // With a blank after every page, each page sits at an even position.
    p.pdf.blank_page_between = true;
    p.pages[1].skip_blank_after = true;
    // Slots: 0 b 1 2 b 3 -> positions 0, 2, 3, 5.
    EXPECT_EQ(page_side_flags(p),
        (std::vector<PageSide>{PageSide::recto, PageSide::recto, PageSide::verso, PageSide::verso}));
    // p2 has index 2 but sits at position 3, after one blank, so the odd position makes it verso.
    // Using the index would give recto.
    EXPECT_EQ(page_side_of(p, "p2"), PageSide::verso);
    EXPECT_EQ(page_side_of(p, "unknown"), PageSide::recto);
    EXPECT_EQ(page_side_of(p, "blank-replacement"), PageSide::verso);
}

TEST(GutterMargin, StepsByInteriorPageCountAndMarginFloor)
{
    struct Case {
        std::uint32_t pages;
        std::optional<double> margin;
        double gutter;
    };
    // The steps change just after 150, 300, 500 and 700 pages. A margin set by the user can only
    // widen the gutter: at 100 pages 0.6 wins over 0.375 but 0.2 does not, and at 600 pages 0.5
    // stays below 0.75.
    for (const Case& c : std::initializer_list<Case>{{150, {}, 0.375}, {151, {}, 0.5}, {300, {}, 0.5}, {301, {}, 0.625},
             {500, {}, 0.625}, {501, {}, 0.75}, {700, {}, 0.75}, {701, {}, 0.875}, {100, 0.6, 0.6}, {100, 0.2, 0.375},
             {600, 0.5, 0.75}}) {
        SCOPED_TRACE(std::to_string(c.pages));
        // An empty book lets the override stand in as the page count, so no test needs hundreds of
        // pages.
        model::Project p = book_with_pages(0);
        p.page_count_override = c.pages;
        p.pdf.margin_in = c.margin;
        EXPECT_DOUBLE_EQ(gutter_margin_in(p), c.gutter);
    }
}

TEST(ContentRect, SidesOuterMarginTinyTrimAndNoMargins)
{
    model::Project p = book_with_pages(0);
    p.page_count_override = 100;
    // The gutter is on the left of a recto and on the right of a verso, so only x moves. The width
    // stays 8.5 - 0.375 - 0.25 = 7.875 either way.
    EXPECT_EQ(page_content_rect(p, PageSide::recto), (ContentRect{0.375, 0.25, 7.875, 10.5}));
    EXPECT_EQ(page_content_rect(p, PageSide::verso), (ContentRect{0.25, 0.25, 7.875, 10.5}));
    // A trim smaller than both margins has an empty live area.
    p.trim = {0.5, 0.4};
    // 0.5 - 0.625 and 0.4 - 0.5 are both negative, so the size stops at zero while the origin
    // keeps its margins.
    EXPECT_EQ(page_content_rect(p, PageSide::recto), (ContentRect{0.375, 0.25, 0, 0}));
    // Without margins (the ebook's working copy) the live area is the whole trim.
    p.trim = {6, 9};
    p.pdf.no_margins = true;
    EXPECT_EQ(page_content_rect(p, PageSide::verso), (ContentRect{0, 0, 6, 9}));
}

TEST(PixelSize, FullResolutionAndPreview)
{
    EXPECT_EQ(page_pixel_size(8.5, 11, false, 100), (PagePixelSize{2550, 3300, 300}));
    // The preview height never enlarges the page: 5000 still gives the 3300 pixels of 300 dpi. A
    // height of 1100 lowers the resolution to 1100 / 11 = 100 dpi.
    EXPECT_EQ(page_pixel_size(8.5, 11, true, 3300), (PagePixelSize{2550, 3300, 300}));
    EXPECT_EQ(page_pixel_size(8.5, 11, true, 5000), (PagePixelSize{2550, 3300, 300}));
    const PagePixelSize preview = page_pixel_size(8.5, 11, true, 1100);
    EXPECT_EQ(preview.width, 850u);
    EXPECT_EQ(preview.height, 1100u);
    EXPECT_DOUBLE_EQ(preview.dpi, 100);
    // Sizes of 0 and 0.3 pixels would round to zero, so each dimension is held to at least 1.
    EXPECT_EQ(page_pixel_size(0, 0.001, false, 0), (PagePixelSize{1, 1, 300}));
    EXPECT_EQ(page_pixel_size(8.5, 11, true, 1).width, 1u);
    EXPECT_EQ(page_pixel_size(6.0017, 9, false, 0).width, 1801u); // 1800.51 rounds up
    // Halves round up, negative values become 0, and values too large for 32 bits stop at the
    // maximum.
    EXPECT_EQ(to_pixels(2.5), 3u);
    EXPECT_EQ(to_pixels(-4), 0u);
    EXPECT_EQ(to_pixels(1e20), 4294967295u);
}

TEST(EffectiveBorder, OverridesInsetsAndBlankReplacement)
{
    model::Project p = book_with_pages(2);
    p.page_count_override.reset();
    p.border.enabled = true;
    p.border.page_numbers = true;
    p.border.inset_in = 0.2; // below the outer margin: raised to 0.25
    p.pages[1].border_enabled = false;
    p.pages[1].border_zoom = 1.5;
    p.pages[1].border_color = "#ff0000";

    const model::BorderSpec recto = effective_border(p, p.pages[0]);
    EXPECT_TRUE(recto.enabled);
    EXPECT_DOUBLE_EQ(recto.inset_in, 0.25);
    // The pair is left then right: the gutter of 0.375 is on the left here and swaps sides on the
    // verso page below.
    EXPECT_EQ(recto.side_insets_in, (std::pair{0.375, 0.25}));

    const model::BorderSpec verso = effective_border(p, p.pages[1]);
    EXPECT_FALSE(verso.enabled);
    EXPECT_DOUBLE_EQ(verso.zoom, 1.5);
    EXPECT_EQ(verso.color, "#ff0000");
    EXPECT_EQ(verso.side_insets_in, (std::pair{0.25, 0.375}));

    model::Page replacement = p.pdf.blank_replacement.page;
    // Asking for a border on the replacement page itself has no effect; both the border and its
    // page numbers stay off.
    replacement.border_enabled = true;
    const model::BorderSpec blank = effective_border(p, replacement);
    EXPECT_FALSE(blank.enabled);
    EXPECT_FALSE(blank.page_numbers);

    p.pdf.no_margins = true;
    p.border.inset_in = 0.375;
    EXPECT_EQ(effective_border(p, p.pages[0]).side_insets_in, (std::pair{0.375, 0.375}));
}

TEST(FrameGeometry, PixelsAndSaturation)
{
    model::BorderSpec border; // 3 pt, 36 pt radius, 0.375 in inset, 0.12 in padding
    border.side_insets_in = std::pair{0.5, 0.375};
    const FrameGeometry f = frame_geometry(2550, 3300, border, 300);
    // At 300 dpi, 3 pt is 12.5 pixels, rounded to 13, and the 0.375 in inset is 112.5, rounded to
    // 113. Thickness 13 plus padding 36 gives the 49 that separates frame and inner area on each
    // side, so the inner width is 2287 - 98.
    EXPECT_EQ(f,
        (FrameGeometry{
            113, 150, 13, 150, 36, 2550 - 150 - 113, 3300 - 226, 199, 162, 2287 - 98, 3300 - 2 * (113 + 49)}));

    // A raster smaller than its margins keeps every size at least 1.
    const FrameGeometry tiny = frame_geometry(10, 10, border, 300);
    // 10 - 150 - 113 is below zero, so the subtraction has to stop instead of wrapping to a huge
    // size.
    EXPECT_EQ(tiny.frame_width, 1u);
    EXPECT_EQ(tiny.frame_height, 1u);
    EXPECT_EQ(tiny.inner_width, 1u);
    EXPECT_EQ(tiny.inner_height, 1u);
    // A hairline frame is still one pixel thick.
    border.thickness_pt = 0.01;
    EXPECT_EQ(frame_geometry(100, 100, border, 72).thickness, 1u);
}
