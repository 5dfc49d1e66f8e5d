/*
 * Checks the cover arithmetic with numbers worked out by hand: overall size, panels, barcode box,
 * sample cards and colours. Most tests build a small project with book(), change a few cover
 * settings and compare pixel boxes at 300 pixels per inch. Extreme inputs such as NaN, 1e300 and a
 * zero trim check that results saturate instead of overflowing. The colour test alone needs files,
 * which it writes to a temporary folder.
 */
#include "cover/cards.hpp"
#include "cover/geometry.hpp"

#include "imgops/image.hpp"
#include "support/books.hpp"
#include "support/errors.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace folvyn::cover {

// GoogleTest finds this by the namespace of its argument, so it has to stay outside the unnamed
// namespace below; failed comparisons then show the four numbers.
void PrintTo(const PixelRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}

namespace {

using model::CoverLayout;
using model::Paper;
using model::Project;

Project book(double w, double h, Paper paper, std::size_t pages, CoverLayout layout = CoverLayout::full_wrap)
{
    Project p = test::book_of_pages(pages, {w, h});
    p.paper = paper;
    p.cover.layout = layout;
    return p;
}

TEST(CoverSize, WorkedNumbers)
{
    struct Case {
        const char* name;
        Project book;
        CoverSize size;
    };
    // With neither pages nor an override, the size is worked out for 24 pages.
    Project cream_fallback = book(6, 9, Paper::cream, 0);
    Project overridden = book(6, 9, Paper::cream, 0);
    overridden.page_count_override = 150;
    // First row: the width is 0.125 + 8.5 + 0.225 + 8.5 + 0.125 = 17.475 in, and 17.475 * 300 =
    // 5242.5 rounds to 5243 px. The rows with 79 and 80 pages lie on either side of the limit for
    // spine text. The last row shows that a side of zero inches still gives 1 px.
    for (const Case& c : std::initializer_list<Case>{
             {"white 100 8.5x11", book(8.5, 11, Paper::white, 100), {0.225, 17.475, 11.25, 100, 5243, 3375, true}},
             {"cream fallback 24 6x9", cream_fallback, {0.06, 12.31, 9.25, 24, 3693, 2775, false}},
             {"cream override 150", overridden, {0.375, 12.625, 9.25, 150, 3788, 2775, true}},
             {"standard colour 200 8x10", book(8, 10, Paper::standard_color, 200),
                 {0.45, 16.7, 10.25, 200, 5010, 3075, true}},
             {"premium colour 79", book(8.5, 8.5, Paper::premium_color, 79),
                 {0.185, 17.435, 8.75, 79, 5231, 2625, false}},
             {"premium colour 80", book(8.5, 8.5, Paper::premium_color, 80),
                 {0.188, 17.438, 8.75, 80, 5231, 2625, true}},
             {"front only", book(8.5, 11, Paper::white, 100, CoverLayout::front),
                 {0.225, 8.5, 11, 100, 2550, 3300, true}},
             {"zero trim front only", book(0, 0, Paper::white, 1, CoverLayout::front), {0.002, 0, 0, 1, 1, 1, false}},
         }) {
        SCOPED_TRACE(c.name);
        const CoverSize got = cover_size(c.book);
        EXPECT_DOUBLE_EQ(got.spine_in, c.size.spine_in);
        EXPECT_DOUBLE_EQ(got.width_in, c.size.width_in);
        EXPECT_DOUBLE_EQ(got.height_in, c.size.height_in);
        EXPECT_EQ(got.page_count, c.size.page_count);
        EXPECT_EQ(got.width_px, c.size.width_px);
        EXPECT_EQ(got.height_px, c.size.height_px);
        EXPECT_EQ(got.spine_text_allowed, c.size.spine_text_allowed);
    }
}

TEST(CoverSize, HostileTrimSaturates)
{
    // NaN ends up as the smallest side, 1 px, and 1e300 as the largest value the type holds.
    Project p = book(std::numeric_limits<double>::quiet_NaN(), 1e300, Paper::white, 10);
    const CoverSize size = cover_size(p);
    EXPECT_EQ(size.width_px, 1u);
    EXPECT_EQ(size.height_px, std::numeric_limits<std::uint32_t>::max());
    const CoverPanels panels = cover_panels(p, size); // must not overflow
    EXPECT_GT(panels.back_trim.height, 0);
}

TEST(InteriorSlots, BlanksAndPadding)
{
    // Writes the slots as text, p for a page and b for a blank, so an expected order can be read
    // at a glance.
    auto shape = [](const Project& p) {
        std::string s;
        for (const auto& slot : interior_slots(p))
            s += slot.is_blank() ? 'b' : 'p';
        return s;
    };
    Project p = book(6, 9, Paper::white, 3);
    p.pdf.blank_page_between = true;
    EXPECT_EQ(shape(p), "pbpbp");
    p.pages[1].skip_blank_after = true;
    // The flag on the second page removes the blank after that page; the one after the first page
    // stays.
    EXPECT_EQ(shape(p), "pbpp");
    p.pdf.blank_page_between = false;
    p.pdf.blank_after_last = true;
    p.pdf.pad_to_even = true;
    // Three pages and the closing blank already make four, so no padding is added.
    EXPECT_EQ(shape(p), "pppb");
    p.pages.pop_back();
    // Two pages and the closing blank make three, so a second blank pads them to four. The second
    // page is now the last one, and its skip flag does not hold back the closing blank.
    EXPECT_EQ(shape(p), "ppbb");
    EXPECT_EQ(interior_page_count(p), 4u);
    p.pages.clear();
    p.page_count_override = 150;
    // Without pages there are no slots, not even closing or padding blanks, while the page count
    // comes from the override.
    EXPECT_EQ(shape(p), "");
    EXPECT_EQ(interior_page_count(p), 150u);
}

TEST(CoverPanels, TileTheCoverAndClampSafeBoxes)
{
    Project p = book(8.5, 11, Paper::white, 100);
    const CoverPanels panels = cover_panels(p, cover_size(p));
    // The spine takes 0.225 * 300 = 67.5, rounded to 68 px. The other 5175 px cannot be halved
    // evenly, so the back gets 2588 and the front 2587, and the three panels add up to exactly
    // 5243.
    EXPECT_EQ(panels.back, (PixelRect{0, 0, 2588, 3375}));
    EXPECT_EQ(panels.spine, (PixelRect{2588, 0, 68, 3375}));
    EXPECT_EQ(panels.front, (PixelRect{2656, 0, 2587, 3375}));
    EXPECT_EQ(panels.back_trim, (PixelRect{38, 38, 2550, 3300}));
    EXPECT_EQ(panels.front_trim, (PixelRect{2656, 38, 2550, 3300}));
    EXPECT_EQ(panels.back_safe, (PixelRect{76, 76, 2474, 3224}));
    EXPECT_EQ(panels.front_safe, (PixelRect{2694, 76, 2474, 3224}));
    // The spine's side margins are 19 px each, half the 38 used elsewhere: 2588 + 19 = 2607, and
    // 68 - 38 = 30 wide.
    EXPECT_EQ(panels.spine_safe, (PixelRect{2607, 76, 30, 3224}));

    p.cover.safe_in = 6; // 1800 px, more than half of either trim side
    const CoverPanels wide = cover_panels(p, cover_size(p));
    EXPECT_EQ(wide.front_safe.width, 1);
    EXPECT_EQ(wide.front_safe.height, 1);
    // The front box is held at 1 px, whereas the spine box keeps its negative height of -300, so
    // code that uses it must expect that.
    EXPECT_EQ(wide.spine_safe.height, 3300 - 3600);
    EXPECT_EQ(wide.safe_px, 1800);
}

TEST(Barcode, PlacedInsideBackTrimAndCut)
{
    Project p = book(8.5, 11, Paper::white, 100);
    // The box is 600 x 360 px and sits 75 px in from the right and bottom trim edges, hence 675
    // and 435.
    EXPECT_EQ(barcode_box_px(p), (PixelRect{38 + 2550 - 675, 38 + 3300 - 435, 600, 360}));
    p.trim = {2, 1}; // 600 x 300 px trim box
    // The usual left edge would be 38 + 600 - 675 = -37, so it is moved to the trim edge at 38,
    // and the height is cut from 360 to the 300 available.
    EXPECT_EQ(barcode_box_px(p), (PixelRect{38, 38, 600, 300}));
    p.cover.layout = CoverLayout::front;
    EXPECT_EQ(barcode_box_px(p), std::nullopt);
}

TEST(PanelRect, ByExtentAndLayout)
{
    Project p = book(8.5, 11, Paper::white, 100);
    const CoverPanels panels = cover_panels(p, cover_size(p));
    EXPECT_EQ(cover_panel_rect(p, false), panels.front); // full-bleed panels by default
    p.cover.full_bleed_panels = false;
    EXPECT_EQ(cover_panel_rect(p, true), panels.back_safe);
    p.cover.extent = model::CoverExtent::trim;
    EXPECT_EQ(cover_panel_rect(p, true), panels.back_trim);
    p.cover.layout = CoverLayout::front;
    // A cover with a front alone has no back, so asking for the back still gives the whole front,
    // starting at 0, 0.
    EXPECT_EQ(cover_panel_rect(p, true), (PixelRect{0, 0, 2550, 3300}));
}

TEST(Saturate, NanAndLimits)
{
    EXPECT_EQ(saturate_i64(std::nan("")), 0);
    EXPECT_EQ(saturate_i64(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturate_i64(-1e30), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturate_u32(-5), 0u);
    EXPECT_EQ(saturate_u32(4294967295.0), 4294967295u);
    EXPECT_EQ(saturate_u32(4294967296.0), 4294967295u);
    // Halves are rounded away from zero on both sides.
    EXPECT_EQ(nearest(2.5), 3);
    EXPECT_EQ(nearest(-2.5), -3);
}

Project sample_book(std::vector<std::string> ids)
{
    Project p = book(6, 9, Paper::white, 7);
    p.cover.samples.enabled = true;
    p.cover.samples.pages = std::move(ids);
    return p;
}

TEST(SampleCards, PagesRowsAndPlacement)
{
    const PixelRect box{38, 38, 1800, 2700};
    // Seven ids with a repeat and an unknown one: six distinct known pages.
    auto grid = sample_card_grid(sample_book({"p6", "p0", "p0", "zz", "p1", "p2", "p3", "p4", "p5"}), box);
    ASSERT_TRUE(grid);
    // Cards follow the order of the ids, not the order of the book. p5 would be the seventh
    // distinct page and is dropped, as six fit.
    EXPECT_EQ(grid->pages, (std::vector<std::size_t>{6, 0, 1, 2, 3, 4}));
    EXPECT_EQ(grid->columns, 3u);
    EXPECT_EQ(grid->rows, 2u);

    Project one = sample_book({"p2"});
    grid = sample_card_grid(one, box);
    ASSERT_TRUE(grid);
    // 80 % of 1800 = 1440; 55 % of 2700 * 2/3 = 990: the height decides.
    EXPECT_EQ(grid->cards, (std::vector<PixelRect>{{38 + 405, 38 + 608, 990, 1485}}));

    Project three = sample_book({"p0", "p1", "p2"});
    three.cover.samples.rows = 5;
    grid = sample_card_grid(three, box);
    ASSERT_TRUE(grid);
    // Five rows are asked for, but three cards are laid out as two rows of two, with the third
    // card starting the second row at the left.
    EXPECT_EQ(grid->rows, 2u);
    EXPECT_EQ(grid->columns, 2u);
    EXPECT_EQ(grid->cards.size(), 3u);
    EXPECT_EQ(grid->cards[2].left, grid->cards[0].left);
    EXPECT_GT(grid->cards[2].top, grid->cards[0].top);

    Project wide = sample_book({"p0"});
    wide.cover.samples.card_width_in = 10;
    wide.cover.samples.x_in = -1;
    grid = sample_card_grid(wide, box);
    ASSERT_TRUE(grid);
    // A width that is set is used as it stands, even beyond the 1800 px box: 10 in are 3000 px,
    // and the 6 x 9 trim makes the height 4500. The offset of -1 in counts from the left edge of
    // the box.
    EXPECT_EQ(grid->cards[0].width, 3000);
    EXPECT_EQ(grid->cards[0].height, 4500);
    EXPECT_EQ(grid->origin_x, 38 - 300);
}

TEST(SampleCards, None)
{
    const PixelRect box{38, 38, 1800, 2700};
    Project p = sample_book({"p0"});
    p.cover.samples.enabled = false;
    EXPECT_FALSE(sample_card_grid(p, box));
    p = sample_book({"nope"});
    EXPECT_FALSE(sample_card_grid(p, box));
    p = sample_book({"p0"});
    p.cover.layout = CoverLayout::front;
    EXPECT_FALSE(sample_card_grid(p, box));
}

TEST(SampleCards, HostileNumbersStayBounded)
{
    Project p = sample_book({"p0", "p1", "p2"});
    p.trim = {0, 0};
    p.cover.samples.card_width_in = 1e300;
    p.cover.samples.gap_in = 1e300;
    p.cover.samples.x_in = -1e300;
    auto grid = sample_card_grid(p, {38, 38, 0, 0});
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->cards[0].width, std::int64_t(px_limit));
    EXPECT_EQ(grid->cards[0].height, std::int64_t(px_limit)); // 0 / 0 trim reads as the 0.05 floor
    // The offset is limited before the edge of the box is added, which keeps the sum within range.
    EXPECT_EQ(grid->origin_x, 38 - std::int64_t(px_limit));
}

TEST(CoverColors, EdgeAndSetColours)
{
    test::TempDir dir;
    Project p = book(6, 9, Paper::white, 10);
    // With no picture and no colours set, both sides get the same default grey.
    EXPECT_EQ(color_text(cover_colors(p, dir.path()).spine), "#94a3b8");
    EXPECT_EQ(color_text(cover_colors(p, dir.path()).back), "#94a3b8");

    // A set spine colour on a full wrap: the picture (missing here) is not opened.
    p.cover.front = "missing.png";
    p.cover.spine_color = "#123";
    const CoverColors set = cover_colors(p, dir.path());
    EXPECT_EQ(color_text(set.spine), "#112233");
    // The back has no colour of its own here and takes that of the spine.
    EXPECT_EQ(color_text(set.back), "#112233");

    // Otherwise the front picture's left edge decides, and a missing picture fails.
    p.cover.spine_color.reset();
    // Any error will do; its wording is left open.
    EXPECT_NE(test::error_of([&] { cover_colors(p, dir.path()); }), "(no error)");
    test::write_png(dir.path() / "cover" / "front.png", imgops::solid_rgb_image(40, 20, {200, 10, 20}));
    p.cover.front = "front.png";
    p.cover.back_color = "0000ff";
    const CoverColors edge = cover_colors(p, dir.path());
    // The picture is one flat colour, 200, 10, 20, which is c8, 0a, 14 in hex. The back colour is
    // set separately and is accepted without its leading #.
    EXPECT_EQ(color_text(edge.spine), "#c80a14");
    EXPECT_EQ(color_text(edge.back), "#0000ff");
    p.cover.front = "../front.png";
    EXPECT_EQ(test::error_of([&] { cover_colors(p, dir.path()); }), "invalid file name: ../front.png");
}

} // namespace
} // namespace folvyn::cover
