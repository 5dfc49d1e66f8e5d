#include "textout/page_raster.hpp"
#include "textout/textout.hpp"

#include "artwork/artwork.hpp"
#include "imgops/decode.hpp"
#include "support/errors.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace folvyn;
using imgops::Color;
using imgops::RgbImage;

namespace {

constexpr Color white{255, 255, 255};
constexpr Color black{0, 0, 0};

model::TextStyle lato_style(std::string id, double size_pt = 24)
{
    model::TextStyle style;
    style.id = std::move(id);
    style.family = "Lato";
    style.size_pt = size_pt;
    style.color = "#000000";
    return style;
}

std::size_t count_where(const RgbImage& image, const std::function<bool(Color)>& pred)
{
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            n += pred(image.at(x, y));
    return n;
}

bool is_white(Color c) { return c == white; }

// Columns and rows that hold anything but white: {left, top, right, bottom}, right/bottom exclusive.
std::array<std::uint32_t, 4> inked_bounds(const RgbImage& image)
{
    std::array<std::uint32_t, 4> b{image.width, image.height, 0, 0};
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            if (image.at(x, y) != white) {
                b[0] = std::min(b[0], x);
                b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], x + 1);
                b[3] = std::max(b[3], y + 1);
            }
    return b;
}

// A 200 x 200 picture: a black square from 50 to 150 on white.
RgbImage square_art() { return test::block_picture(200, 200, 50, 50, 150, 150, black); }

// A book of three artwork pages, all drawing art/square.png.
struct FixtureBook {
    test::TempDir dir;
    model::Project project;

    FixtureBook()
    {
        test::write_png(dir.path() / "art" / "square.png", square_art());
        project.name = "Fixture";
        project.pdf.pad_to_even = false;
        for (int i = 1; i <= 3; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i);
            page.name = "Page " + std::to_string(i);
            page.file = "square.png";
            project.pages.push_back(page);
        }
        project.text_styles.push_back(lato_style("page-title"));
    }
    RgbImage render(std::size_t page, std::uint32_t side = 440)
    {
        return textout::render_page_raster(project, dir.path(), project.pages[page], true, side, false);
    }
};

} // namespace

TEST(Fonts, BuiltInFacesAndTheSeam)
{
    EXPECT_GT(textout::load_font({}, "Lato", 700, false)->units_per_em, 0u);
    EXPECT_EQ(test::error_of([] { textout::load_font({}, "Comic Neue", 400, false); }),
        "\"Comic Neue\" (400) is not a usable font: no font file for this family");
    static const std::uint8_t junk[] = {1, 2, 3, 4};
    std::string asked;
    textout::set_font_lookup([&](const std::filesystem::path&, std::string_view family, std::uint32_t weight, bool) {
        asked = std::string(family) + "/" + std::to_string(weight);
        return textout::FontData{junk, nullptr};
    });
    const textout::PreparedTextStyle broken = textout::prepare_text_style(lato_style("x"), {}, 72);
    textout::set_font_lookup({});
    EXPECT_EQ(asked, "Lato/700");
    // A face that cannot be had is replaced by the shipped one, with the reason.
    EXPECT_EQ(broken.font, textout::fallback_font(700).font);
    ASSERT_TRUE(broken.font_fallback);
    EXPECT_TRUE(
        broken.font_fallback->sentence.starts_with("\"Lato\" (700) cannot be loaded, so the text style \"x\" prints "
                                                   "in Lato Bold instead: \"Lato\" (700) is not a usable font: "))
        << broken.font_fallback->sentence;
    EXPECT_FALSE(textout::prepare_text_style(lato_style("x"), {}, 72).font_fallback);
    EXPECT_EQ(textout::fallback_font(599).name, "Lato Regular");
}

TEST(WrapTextLines, Table)
{
    const textout::PreparedTextStyle style = textout::prepare_text_style(lato_style("s", 20), {}, 72);
    const float word = textout::measure_text_width(style, "word");
    const float two = textout::measure_text_width(style, "word word");
    struct Case {
        std::string_view text;
        float width;
        std::vector<std::string> lines;
    };
    for (const Case& c :
        std::initializer_list<Case>{{"word word", two, {"word word"}}, {"word word", two - 0.01f, {"word", "word"}},
            {"word  word", 1000, {"word  word"}}, {"a\nb", 1000, {"a", "b"}}, {"a\n", 1000, {"a", ""}},
            {"wordword x", word, {"wordword", "x"}}, {"", 10, {""}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textout::wrap_text_lines(style, c.text, c.width), c.lines);
    }
}

TEST(FitPageTitle, ErrorsAndSpaceBelow)
{
    FixtureBook book;
    model::Project& p = book.project;
    p.pages[0].title = "Fox";
    const auto layout = [&] { return textout::layout_page_title(p, p.pages[0], book.dir.path()); };
    const textout::TitleLayout base = *layout();
    EXPECT_EQ(base.text.style, "page-title");
    EXPECT_EQ(base.text.text, "Fox");
    EXPECT_NEAR(base.block_height_in, base.line_height_pt / 72.0 + 0.08 + 0.3, 1e-9);

    p.text_styles[0].space_below_in = 5;
    EXPECT_NEAR(layout()->block_height_in, base.block_height_in - 0.3 + 2, 1e-9);
    p.text_styles[0].space_below_in.reset();

    p.pages[1].title = "  ";
    EXPECT_FALSE(textout::layout_page_title(p, p.pages[1], book.dir.path()));

    struct Case {
        std::string_view what;
        std::function<void(model::Project&)> change;
        std::string error;
    };
    const std::vector<Case> cases{
        {"no style", [](model::Project& b) { b.text_styles.clear(); },
            "Choose a page-title font on the Style tab before adding titles"},
        {"no width",
            [](model::Project& b) {
                b.border.enabled = true;
                b.border.inset_in = 4.1;
            },
            "the page title has no usable width; reduce the frame inset"},
        {"wide word",
            [](model::Project& b) {
                b.text_styles[0].size_pt = 60;
                b.pages[0].title = "Supercalifragilisticexpialidocious";
            },
            "page \"Page 1\": a title word is too wide; shorten it or reduce the title size"},
        {"too tall",
            [](model::Project& b) {
                b.text_styles[0].size_pt = 150;
                b.pages[0].title = "A\nB\nC\nD";
            },
            "page \"Page 1\": the title leaves less than half an inch for artwork; shorten it, reduce the title "
            "size or reduce the space below title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Project changed = p;
        c.change(changed);
        EXPECT_EQ(
            test::error_of([&] { textout::layout_page_title(changed, changed.pages[0], book.dir.path()); }), c.error);
    }
}

// Without margins the title may use the whole trim width; a word at most
// 0.1 pt wider than that is still accepted.
TEST(FitPageTitle, TenthOfAPointOfSlack)
{
    model::Project p;
    p.pdf.no_margins = true;
    p.text_styles.push_back(lato_style("page-title"));
    model::Page page;
    page.name = "W";
    page.title = "Wonderland";
    const textout::PreparedTextStyle style = textout::prepare_text_style(p.text_styles[0], {}, 72);
    const float word = textout::measure_text_width(style, "Wonderland");
    for (const auto& [over, fits] : {std::pair{0.05, true}, std::pair{0.2, false}}) {
        SCOPED_TRACE(over);
        p.trim.width = (word - over) / 72;
        const std::string error = test::error_of([&] { textout::fit_page_title(p, page, style); });
        EXPECT_EQ(error == "(no error)", fits) << error;
    }
    p.trim.width = 8.5;
    const textout::TitleLayout layout = textout::fit_page_title(p, page, style);
    EXPECT_DOUBLE_EQ(layout.text.width, 1.0);
    EXPECT_DOUBLE_EQ(layout.text.y, 0.08 / 11); // 0.08 in below the page edge
}

TEST(DrawTextBlock, PlacementHollowAndMissingGlyphs)
{
    model::TextStyle style = lato_style("body", 40);
    RgbImage raster = imgops::solid_rgb_image(600, 300, white);
    // width 0 is 90 % of the page, x 0 centres it; right alignment puts the
    // line's end on the box's right edge (30 + 540).
    style.align = model::TextAlign::right;
    EXPECT_TRUE(textout::draw_page_text_block(raster, {"body", "HI", 0, 0.5, 0}, style, {}, 72, false).empty());
    EXPECT_NEAR(double(inked_bounds(raster)[2]), 570, 4);
    style.size_pt = 10;
    RgbImage low = imgops::solid_rgb_image(600, 300, white);
    textout::draw_page_text_block(low, {"body", "HI", 0, 1, 0}, style, {}, 72, false);
    EXPECT_GE(inked_bounds(low)[1], std::uint32_t(0.98 * 300)); // y 1 is drawn at 98 % of the height
    EXPECT_LT(inked_bounds(low)[1], 300u);

    // A hollow style draws a ring around the strokes and leaves their middle unpainted.
    style.align = model::TextAlign::left;
    style.size_pt = 200;
    RgbImage solid = imgops::solid_rgb_image(400, 300, white);
    RgbImage hollow = solid;
    textout::draw_page_text_block(solid, {"body", "I", 0.2, 0, 0.3}, style, {}, 72, false);
    style.hollow = true;
    style.stroke_pt = 2;
    textout::draw_page_text_block(hollow, {"body", "I", 0.2, 0, 0.3}, style, {}, 72, false);
    const auto sb = inked_bounds(solid);
    const std::uint32_t mid_x = (sb[0] + sb[2]) / 2;
    const std::uint32_t mid_y = (sb[1] + sb[3]) / 2;
    EXPECT_EQ(solid.at(mid_x, mid_y), black);
    EXPECT_EQ(hollow.at(mid_x, mid_y), white);
    EXPECT_GT(count_where(hollow, [](Color c) { return c == black; }), 100u);
    EXPECT_LT(hollow.at(sb[0] - 2, mid_y).r, 64);
    EXPECT_EQ(solid.at(sb[0] - 2, mid_y), white);

    style.hollow = false;
    style.size_pt = 20;
    RgbImage any = imgops::solid_rgb_image(400, 100, white);
    EXPECT_EQ(textout::draw_page_text_block(any, {"body", "a\u2603b\u2603\u2604", 0, 0, 0}, style, {}, 72, false),
        (textout::Warnings{{"missing-glyphs", {{"family", "Lato"}, {"letters", "\u2603\u2604"}},
            "\"Lato\" has no glyphs for: \u2603\u2604"}}));
}

TEST(DrawPageTexts, ProblemsBecomeWarnings)
{
    model::Page page;
    page.name = "Owl";
    page.texts = {{"missing", "Hello", 0.5, 0.1, 0.5}, {"body", "   ", 0.5, 0.1, 0.5}, {"odd", "Hi", 0.5, 0.1, 0.5}};
    model::TextStyle odd = lato_style("odd");
    odd.family = "Nope";
    odd.name = "Odd";
    RgbImage raster = imgops::solid_rgb_image(200, 200, white);
    EXPECT_EQ(textout::draw_page_texts(raster, page, {lato_style("body"), odd}, {}, 72),
        (textout::Warnings{{"no-text-style", {{"page", "Owl"}, {"style", "missing"}},
                               "page \"Owl\": no text style \"missing\" \u2014 the text was not typeset"},
            {"text-font-fallback",
                {{"style", "Odd"}, {"family", "Nope"}, {"weight", "700"}, {"face", "Lato Bold"},
                    {"reason", "\"Nope\" (700) is not a usable font: no font file for this family"}},
                "\"Nope\" (700) cannot be loaded, so the text style \"Odd\" prints in Lato Bold instead: \"Nope\" "
                "(700) is not a usable font: no font file for this family"}}));
    EXPECT_LT(count_where(raster, is_white), 200u * 200u); // typeset in the stand-in face
}

// Odd positions put the badge at the frame's bottom-right corner, even ones
// bottom-left; the digits are black on a light badge and white on a dark one.
TEST(PageNumber, PositionColourAndRange)
{
    FixtureBook book;
    model::Project& p = book.project;
    p.border.enabled = true;
    p.border.page_numbers = true;
    p.border.color = "#ffffff";
    const double r = 100;
    const auto badge_bounds = [&](std::size_t index, const std::string& color) {
        p.border.color = color;
        RgbImage raster = imgops::solid_rgb_image(850, 1100, Color{0, 128, 0});
        textout::draw_page_number(raster, p, p.pages[index], r);
        const Color badge = imgops::parse_hex_color(color);
        std::array<std::uint32_t, 4> b{raster.width, raster.height, 0, 0};
        std::size_t digit_pixels = 0;
        for (std::uint32_t y = 0; y < raster.height; ++y)
            for (std::uint32_t x = 0; x < raster.width; ++x) {
                const Color c = raster.at(x, y);
                if (c == Color{0, 128, 0})
                    continue;
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
                digit_pixels += c != badge;
            }
        return std::pair{b, digit_pixels};
    };
    const page_numbers::FrameGeometry g =
        page_numbers::frame_geometry(850, 1100, page_numbers::effective_border(p, p.pages[0]), r);
    const auto [right, right_digits] = badge_bounds(0, "#ffffff"); // position 1
    EXPECT_EQ(right[2], g.left + g.frame_width);
    EXPECT_EQ(right[3], 1100 - g.inset);
    EXPECT_GT(right_digits, 20u);
    const auto [left, left_digits] = badge_bounds(1, "#000000"); // position 2
    EXPECT_EQ(left[0], g.left);
    EXPECT_EQ(left[3], 1100 - g.inset);

    struct Colour {
        std::string badge;
        Color digits;
    };
    for (const Colour& c : std::initializer_list<Colour>{{"#ffffff", black}, {"#000000", white}, {"#969696", white}}) {
        SCOPED_TRACE(c.badge);
        p.border.color = c.badge;
        RgbImage raster = imgops::solid_rgb_image(850, 1100, white);
        textout::draw_page_number(raster, p, p.pages[0], r);
        EXPECT_GT(count_where(raster, [&](Color x) { return x == c.digits; }), 20u);
    }

    struct Range {
        std::uint32_t start;
        std::optional<std::uint32_t> end;
        bool frame;
        std::array<bool, 3> drawn;
    };
    for (const Range& c : std::initializer_list<Range>{{0, std::nullopt, true, {true, true, true}},
             {3, std::nullopt, true, {false, false, true}}, {1, 2, true, {true, true, false}},
             {1, std::nullopt, false, {false, false, false}}}) {
        SCOPED_TRACE(c.start);
        p.border.color = "#000000";
        p.border.number_start_page = c.start;
        p.border.number_end_page = c.end;
        p.border.enabled = c.frame;
        for (std::size_t i = 0; i < 3; ++i) {
            RgbImage raster = imgops::solid_rgb_image(850, 1100, white);
            textout::draw_page_number(raster, p, p.pages[i], r);
            EXPECT_EQ(count_where(raster, is_white) != 850u * 1100u, c.drawn[i]) << i;
        }
    }
}

TEST(PageNumber, AutomaticBlanksCountInPositions)
{
    FixtureBook book;
    book.project.pdf.blank_page_between = true;
    EXPECT_EQ(textout::page_number_of(book.project, "p1"), 1u);
    EXPECT_EQ(textout::page_number_of(book.project, "p2"), 3u);
    EXPECT_EQ(textout::page_number_of(book.project, "p3"), 5u);
    EXPECT_EQ(textout::page_number_of(book.project, "zz"), std::nullopt);
}

TEST(TrimUniformMargins, SameFractionFromEverySide)
{
    // Ink from 50 to 150 across and 80 to 120 down: the nearest edge is 25 % away.
    const RgbImage art = test::block_picture(200, 200, 50, 80, 150, 120, black);
    const RgbImage trimmed = textout::trim_uniform_margins(art, white);
    EXPECT_EQ(trimmed.width, 100u);
    EXPECT_EQ(trimmed.height, 100u);
    EXPECT_EQ(trimmed.at(0, 30), black);
    EXPECT_EQ(trimmed.at(0, 29), white);
    const RgbImage edge = textout::trim_uniform_margins(square_art(), Color{0, 0, 0});
    EXPECT_EQ(edge.width, 200u); // ink (white) touches the edges: unchanged
}

TEST(FitArtIntoBox, ZoomAndPlacement)
{
    const RgbImage art = square_art();
    for (double zoom : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(zoom);
        EXPECT_EQ(textout::fit_art_into_box(art, 100, 60, white, false, zoom),
            textout::fit_art_into_box(art, 100, 60, white, false, 1));
    }
    // 200 x 200 into 100 x 60: 60 x 60, centred across.
    const RgbImage box = textout::fit_art_into_box(art, 100, 60, Color{1, 2, 3}, false, 1);
    EXPECT_EQ(box.at(19, 30), (Color{1, 2, 3}));
    EXPECT_EQ(box.at(50, 30), black);
    // Trimmed to the ink, the black square fills the height.
    EXPECT_EQ(textout::fit_art_into_box(art, 100, 60, white, true, 1).at(50, 1), black);
    // Landscape art in a tall box is centred down as well: 100 x 50 into 100 x 150.
    const RgbImage wide =
        textout::fit_art_into_box(test::block_picture(200, 100, 0, 0, 200, 100, black), 100, 150, white, false, 1);
    EXPECT_EQ(inked_bounds(wide), (std::array<std::uint32_t, 4>{0, 50, 100, 100}));
}

// The framed page at 100 px per inch: the inner corners are cut round when
// the radius exceeds thickness plus padding, square otherwise; the frame
// line lies on the frame rectangle.
TEST(RenderFramedArt, FrameAndRoundedMask)
{
    model::BorderSpec frame;
    frame.enabled = true;
    frame.inset_in = 0.5;
    frame.padding_in = 0;
    frame.thickness_pt = 7.2; // 10 px
    frame.radius_pt = 72; // 100 px
    frame.color = "#ff0000";
    const RgbImage art = imgops::solid_rgb_image(28, 38, Color{0, 0, 255}); // the inner box's shape: fills it
    const RgbImage page = textout::render_framed_art(art, 400, 500, frame, white, false, 100, 0);
    const Color red{255, 0, 0}, blue{0, 0, 255};
    EXPECT_EQ(page.at(200, 52), red); // top edge of the frame line
    EXPECT_EQ(page.at(55, 250), red); // left edge
    EXPECT_EQ(page.at(200, 250), blue); // the art
    EXPECT_EQ(page.at(62, 62), white); // inner corner cut round
    EXPECT_EQ(page.at(20, 20), white); // outside the frame
    frame.radius_pt = 7.2; // radius = thickness: square corners, no mask
    const RgbImage square = textout::render_framed_art(art, 400, 500, frame, white, false, 100, 0);
    EXPECT_EQ(square.at(61, 61), blue);
    frame.radius_pt = 0.03; // 0.04 px: a plain rectangle
    EXPECT_EQ(textout::render_framed_art(art, 400, 500, frame, white, false, 100, 0).at(50, 50), red);
}

// Framed art without a title fills the inner width (280 x 380 px here) and
// is cut evenly at top and bottom, but only where that cut is blank paper:
// art that would lose ink there is fitted whole and centred instead.
TEST(RenderFramedArt, FillNeverCutsInk)
{
    model::BorderSpec frame;
    frame.enabled = true;
    frame.inset_in = 0.5;
    frame.padding_in = 0;
    frame.thickness_pt = 7.2;
    frame.radius_pt = 0;
    frame.color = "#ff0000";
    // Rows and columns of dark pixels: the black art, not the red frame line.
    const auto art_bounds = [&](const RgbImage& art, bool trim) {
        const RgbImage page = textout::render_framed_art(art, 400, 500, frame, white, trim, 100, 0);
        std::array<std::uint32_t, 4> b{page.width, page.height, 0, 0};
        for (std::uint32_t y = 0; y < page.height; ++y)
            for (std::uint32_t x = 0; x < page.width; ++x)
                if (const Color c = page.at(x, y); c.r < 128 && c.g < 128) {
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
                }
        return b;
    };
    struct Case {
        const char* name;
        RgbImage art;
        bool trim;
        std::array<std::uint32_t, 4> bounds; // left, top, right, bottom of the ink on the page
    };
    for (const Case& c : std::initializer_list<Case>{
             // A giraffe: ink from head to hooves of a 1 x 3 picture, fitted whole: 127 x 380.
             {"tall ink", test::block_picture(100, 300, 0, 0, 100, 300, black), false, {137, 60, 264, 440}},
             // Blank paper above and below: the fill cuts only that, as before.
             {"tall margins", test::block_picture(100, 300, 0, 100, 100, 200, black), false, {60, 110, 340, 390}},
             // An eagle in the top corner of its picture, touching its top edge:
             // cropped to its ink, fitted whole and centred.
             {"off-centre ink", test::block_picture(100, 140, 20, 0, 60, 40, black), true, {60, 110, 340, 390}},
             // Wide art is never cut by the fill.
             {"wide", test::block_picture(300, 100, 0, 0, 300, 100, black), false, {60, 203, 340, 297}},
         }) {
        SCOPED_TRACE(c.name);
        const std::array<std::uint32_t, 4> got = art_bounds(c.art, c.trim);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(double(got[i]), double(c.bounds[i]), 1.0) << i;
    }
}

// Without a frame or a title the art is fitted whole in the live area. With
// the whitespace trim its ink box alone is fitted: an eagle in the top half
// of its picture fills the live area's width and prints in the middle.
// Untrimmed, the picture keeps its composition.
TEST(PageRaster, UntitledArtIsPlacedByItsInk)
{
    FixtureBook book;
    test::write_png(book.dir.path() / "art" / "eagle.png", test::block_picture(200, 400, 40, 0, 160, 120, black));
    book.project.pages[0].file = "eagle.png";
    const auto live = page_numbers::page_content_rect(book.project, page_numbers::page_side_of(book.project, "p1"));
    const double scale = 440.0 / book.project.trim.height;
    const double middle = (live.y + live.height / 2) * scale;
    for (const bool trim : {true, false}) {
        SCOPED_TRACE(trim);
        book.project.pdf.trim_whitespace = trim;
        const auto ink = inked_bounds(book.render(0));
        EXPECT_NEAR((ink[0] + ink[2]) / 2.0, (live.x + live.width / 2) * scale, 1.5);
        if (trim)
            EXPECT_NEAR(double(ink[2] - ink[0]), live.width * scale, 1.5);
        // Untrimmed, the ink is the top 30 % of a picture that fills the live area's height.
        const double untrimmed = live.y * scale + 0.15 * live.height * scale;
        EXPECT_NEAR((ink[1] + ink[3]) / 2.0, trim ? middle : untrimmed, 1.5);
    }
}

TEST(PageRaster, ArtTitleTextsAndGrey)
{
    FixtureBook book;
    model::Project& p = book.project;
    // No frame, no title: the square in the live area, with a text block.
    p.pages[0].texts.push_back({"page-title", "WORDS", 0.5, 0.02, 0.8});
    const RgbImage plain = book.render(0);
    EXPECT_EQ(plain.width, 340u);
    EXPECT_EQ(plain.height, 440u);
    const auto words_and_art = inked_bounds(plain);
    EXPECT_LT(words_and_art[1], 15u);

    // A title hides the text blocks and pushes the art below its block.
    p.pages[0].title = "Fox";
    const RgbImage titled = book.render(0);
    const textout::TitleLayout layout = *textout::layout_page_title(p, p.pages[0], book.dir.path());
    std::uint32_t first_art_row = 0;
    for (std::uint32_t y = 440; y-- > 0;)
        if (titled.at(170, y) == black && (y == 0 || titled.at(170, y - 1) != black))
            first_art_row = y;
    const page_numbers::ContentRect c = page_numbers::page_content_rect(p, page_numbers::PageSide::recto);
    EXPECT_GE(first_art_row, std::uint32_t((c.y + layout.block_height_in) * 40) - 1);

    // Grey conversion also applies to a colour page and a blank page.
    p.art_mode = model::ArtMode::color;
    p.pdf.grayscale_interior = true;
    p.border.enabled = true;
    p.border.color = "#ff0000";
    const RgbImage grey = book.render(1);
    EXPECT_EQ(count_where(grey, [](Color x) { return x.r != x.g || x.g != x.b; }), 0u);
    EXPECT_GT(count_where(grey, [](Color x) { return x.r == 54; }), 100u); // red's luma
    p.pages[2].kind = model::PageKind::blank;
    EXPECT_EQ(count_where(book.render(2), is_white), 340u * 440u);
}

TEST(PageRaster, ArtModesAndInkDarkness)
{
    FixtureBook book;
    model::Project& p = book.project;
    const auto darkest = [&] {
        const RgbImage page = book.render(0);
        std::uint8_t low = 255;
        for (std::uint8_t v : page.pixels)
            low = std::min(low, v);
        return low;
    };
    EXPECT_EQ(darkest(), 0);
    p.art_mode = model::ArtMode::grayscale;
    EXPECT_EQ(darkest(), 38);
    p.art_mode = model::ArtMode::line_art;
    p.ink_darkness = 0;
    EXPECT_EQ(darkest(), 255);
    p.ink_darkness = 50;
    EXPECT_EQ(darkest(), 128);
    p.pages[0].ink_darkness_skip = true;
    EXPECT_EQ(darkest(), 0);
    p.pages[0].ink_darkness_skip = false;
    p.art_mode = model::ArtMode::color;
    EXPECT_EQ(darkest(), 0);

    // A traced page draws its trace; when the trace is gone, its artwork.
    p.art_mode = model::ArtMode::monochrome;
    p.ink_darkness = 100;
    p.pages[0].mono_processed = true;
    test::write_png(artwork::mono_art_path(book.dir.path(), "p1"), imgops::solid_rgb_image(20, 20, Color{9, 9, 9}));
    EXPECT_EQ(darkest(), 9);
    std::filesystem::remove(artwork::mono_art_path(book.dir.path(), "p1"));
    EXPECT_EQ(darkest(), 0);
}

TEST(PageRaster, Errors)
{
    FixtureBook book;
    model::Project& p = book.project;
    p.pages[0].file = " ";
    EXPECT_EQ(test::error_of([&] { book.render(0); }),
        "page \"Page 1\" has no artwork yet \u2014 generate it, or import a file");
    p.pages[0].file = "gone.png";
    EXPECT_TRUE(test::error_of([&] { book.render(0); }).starts_with("page \"Page 1\": "));
    p.pages[0].file = "../square.png";
    EXPECT_EQ(test::error_of([&] { book.render(0); }), "page \"Page 1\": invalid file name: ../square.png");
    p.trim.width = 120; // 36,000 px at print resolution
    EXPECT_EQ(test::error_of([&] { textout::render_page_raster(p, book.dir.path(), p.pages[1], false, 0, false); }),
        "a page raster of 36000 x 3300 pixels is over the 30000-pixel side limit");
}

TEST(PageRaster, GoldenFramedTitledPage)
{
    FixtureBook book;
    model::Project& p = book.project;
    p.border.enabled = true;
    p.border.page_numbers = true;
    p.border.color = "#1f4e79";
    p.border.number_match_radius = true;
    p.pages[1].title = "The Square";
    const RgbImage page = book.render(1, 440);
    const std::filesystem::path golden = std::filesystem::path(FOLVYN_TEST_DATA) / "framed_titled_page.png";
    if (std::getenv("FOLVYN_UPDATE_GOLDEN"))
        test::write_png(golden, page);
    const RgbImage expected = imgops::load_image_scaled(golden, white);
    ASSERT_EQ(page.width, expected.width);
    ASSERT_EQ(page.height, expected.height);
    // Anti-aliasing may differ by a step or two between library builds.
    std::size_t off = 0;
    for (std::size_t i = 0; i < page.pixels.size(); ++i)
        off += std::abs(int(page.pixels[i]) - int(expected.pixels[i])) > 8;
    EXPECT_LT(off, page.pixels.size() / 500);
}
