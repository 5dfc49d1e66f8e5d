/*
 * Checks the mask operations that cover lettering is painted with, and the lettering itself. Masks
 * hold one coverage byte per pixel, row by row; their results are compared with hand-worked
 * numbers or with slow reference versions that visit each pixel. The lettering tests build a
 * project, lay it out with typeset_cover_lettering and, in several cases, paint it with
 * draw_cover_lettering, which must report the same warnings. The font service is global, so the
 * test that redirects it also restores it.
 */
#include "coverdraw/drawing.hpp"
#include "lettering/typeset.hpp"

#include "cover/geometry.hpp"
#include "fonts/fonts.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace folvyn::coverdraw {

using lettering::TypesetLayer;
using lettering::TypesetLettering;
using lettering::typeset_cover_lettering;
namespace {

// A mask with a single fully inked pixel, which makes the spread of a blur or growth easy to read
// off. x and y must lie inside w and h.
std::vector<std::uint8_t> dot(std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y)
{
    std::vector<std::uint8_t> d(std::size_t(w) * h, 0);
    d[std::size_t(y) * w + x] = 255;
    return d;
}

TEST(MaskOps, BlendFollowsOpacity)
{
    // Its address serves as a mask of 1 x 1 pixel, placed at x = 1, y = 0 of the raster below, so
    // the pixel at x = 0 must stay black.
    const std::uint8_t full = 255;
    struct Case {
        float opacity;
        // Half opacity gives 127.5, which is rounded up to 128 and not cut to 127.
        std::uint8_t expected; // red channel of black painted red over black
    } cases[] = {{0.0f, 0}, {0.5f, 128}, {1.0f, 255}};
    for (const Case& c : cases) {
        imgops::RgbImage raster = imgops::solid_rgb_image(2, 1, {0, 0, 0});
        blend_mask(raster, &full, 1, 1, 1, 0, {255, 0, 0}, c.opacity);
        EXPECT_EQ(raster.at(1, 0).r, c.expected) << c.opacity;
        EXPECT_EQ(raster.at(0, 0).r, 0);
    }
    // Outside the raster nothing is painted and nothing breaks.
    imgops::RgbImage raster = imgops::solid_rgb_image(2, 2, {0, 0, 0});
    // The position is one pixel left of the raster and three rows below its last one, so clipping
    // has to work on both axes, negative positions included.
    blend_mask(raster, &full, 1, 1, -1, 5, {255, 0, 0}, 1);
    EXPECT_EQ(raster, imgops::solid_rgb_image(2, 2, {0, 0, 0}));
}

TEST(MaskOps, BoxBlurTruncatesThreePasses)
{
    // Radius 0 must return the mask unchanged.
    EXPECT_EQ(box_blur_mask(dot(3, 3, 1, 1), 3, 3, 0), dot(3, 3, 1, 1));
    // One pass of radius 1 on a single 255 gives 85 per step; three passes
    // spread it 3 pixels and lose to truncation, and the result stays symmetric.
    const auto out = box_blur_mask(dot(9, 9, 4, 4), 9, 9, 1);
    EXPECT_EQ(out[4 * 9 + 4], out[4 * 9 + 4]);
    EXPECT_GT(out[4 * 9 + 4], 0);
    EXPECT_GT(out[4 * 9 + 1], 0); // reaches 3 px
    EXPECT_EQ(out[4 * 9 + 0], 0); // and no further
    EXPECT_EQ(out[4 * 9 + 1], out[4 * 9 + 7]);
    EXPECT_EQ(out[1 * 9 + 4], out[7 * 9 + 4]);
    // After one pass across and down, 255 becomes 85 and then 28 (28.33 cut), so nine pixels hold
    // 252 in all; later passes lose more. The sum starts from an int 0 and so does not wrap at
    // 255.
    EXPECT_LT(std::accumulate(out.begin(), out.end(), 0), 255);
}

TEST(MaskOps, DilateUsesChamferDistance)
{
    const auto out = dilate_mask(dot(11, 11, 5, 5), 11, 11, 2.0f);
    // Coverage is radius + 0.5 - distance, clamped to 0 to 1 and scaled to 255. Here 2.5 - 1 = 1.5
    // clamps to full, while two pixels away 0.5 * 255 = 127.5 rounds to 128.
    EXPECT_EQ(out[5 * 11 + 6], 255); // 1 px right: full
    EXPECT_EQ(out[5 * 11 + 7], 128); // 2 px right: the half pixel soft edge
    EXPECT_EQ(out[5 * 11 + 8], 0); // 3 px right: 2.5 - 3 < 0
    EXPECT_EQ(out[6 * 11 + 6], 255); // diagonal 7/5 = 1.4
    EXPECT_EQ(out[7 * 11 + 7], 0); // diagonal 14/5 = 2.8
    // Knight's step 11/5 = 2.2: 2.5 - 2.2 is a hair under 0.3 in doubles.
    EXPECT_EQ(out[6 * 11 + 7], 76);
    // With radius 0 the nearest neighbour gets 0.5 - 1, below zero, so nothing grows and the ink
    // itself is kept.
    EXPECT_EQ(dilate_mask(dot(3, 3, 1, 1), 3, 3, 0.0f), dot(3, 3, 1, 1));
}

// The blur and the growth over the whole mask, pixel by pixel: the drawing
// works on the inked box only and must give the same bytes.
std::vector<std::uint8_t> whole_mask_blur(std::vector<std::uint8_t> m, int w, int h, int k)
{
    // Pixels beyond the mask read as 0 while the divisor stays 2k + 1, so ink on an edge fades
    // just as it does next to empty pixels.
    auto at = [&](const std::vector<std::uint8_t>& v, int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : v[std::size_t(y) * w + x];
    };
    // Three rounds, each across and then down. Each division truncates, so the number and order of
    // the passes are part of the expected bytes.
    for (int pass = 0; pass < 3; ++pass)
        for (bool across : {true, false}) {
            // Each pass writes to a new buffer; writing into `m` would feed already blurred pixels
            // into the sums of their neighbours.
            std::vector<std::uint8_t> out(m.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int sum = 0;
                    for (int d = -k; d <= k; ++d)
                        sum += across ? at(m, x + d, y) : at(m, x, y + d);
                    out[std::size_t(y) * w + x] = std::uint8_t(sum / (2 * k + 1));
                }
            m = out;
        }
    return m;
}

// Finds each pixel's distance to the nearest solid ink with one forward and one backward sweep,
// then turns it into coverage with a soft edge. Distances are whole fifths of a pixel: 5 for a
// straight step, 7 for a diagonal (1.4 px), 11 for a knight's step (2.2 px).
std::vector<std::uint8_t> whole_mask_growth(const std::vector<std::uint8_t>& m, int w, int h, float r)
{
    std::vector<std::int32_t> f(m.size());
    // Pixels of 128 and above are the ink that growth starts from, at distance 0. The others start
    // at a value far beyond reach that still leaves room to add a step without overflowing 32
    // bits.
    for (std::size_t i = 0; i < m.size(); ++i)
        f[i] = m[i] >= 128 ? 0 : 0x3fffffff;
    // Each entry is dx, dy and cost. These neighbours come earlier in row order, so the forward
    // sweep has already settled them; `sign` -1 mirrors them for the backward sweep.
    const int steps[8][3] = {
        {-1, 0, 5}, {0, -1, 5}, {-1, -1, 7}, {1, -1, 7}, {-2, -1, 11}, {-1, -2, 11}, {1, -2, 11}, {2, -1, 11}};
    auto relax = [&](int x, int y, int sign) {
        for (const auto& st : steps) {
            const int nx = x + sign * st[0], ny = y + sign * st[1];
            if (nx >= 0 && ny >= 0 && nx < w && ny < h)
                f[std::size_t(y) * w + x] = std::min(f[std::size_t(y) * w + x], f[std::size_t(ny) * w + nx] + st[2]);
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            relax(x, y, 1);
    // The forward sweep carries distances mainly down and to the right; this one, from the last
    // pixel to the first, brings them back up and to the left. Without it, pixels above the ink
    // would never be reached.
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x)
            relax(x, y, -1);
    std::vector<std::uint8_t> out(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
        const double cover = std::clamp(double(r) + 0.5 - double(f[i]) / 5.0, 0.0, 1.0);
        // The larger value wins, so growth never lightens a pixel. Ink fainter than 128 starts no
        // growth but is kept as it was.
        out[i] = std::max(m[i], std::uint8_t(std::clamp(std::round(cover * 255.0), 0.0, 255.0)));
    }
    return out;
}

// Runs the drawing's blur and growth and the two references above on the same masks and asks for
// equal bytes, so a box cut too tight around the ink shows up as a difference.
TEST(MaskOps, BoxedBlurAndGrowthMatchTheWholeMask)
{
    // Ink well inside wide padding, ink on the mask's edges, faint ink only.
    struct Case {
        const char* name;
        // x1 and y1 are exclusive: the centre case inks columns 40 to 51 and rows 30 to 36.
        int w, h, x0, y0, x1, y1;
        std::uint8_t ink;
    } cases[] = {{"centre", 90, 70, 40, 30, 52, 37, 255}, {"edges", 40, 30, 0, 0, 40, 3, 200},
        {"corner", 25, 25, 20, 21, 25, 25, 255}, {"faint", 30, 30, 10, 10, 20, 20, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> m(std::size_t(c.w) * c.h, 0);
        // The pattern takes 0 to 39 off the ink, which gives uneven levels without going below
        // zero. The faint case ends up at 51 to 90, below the 128 that growth starts from, so its
        // growth must return the mask unchanged.
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x)
                m[std::size_t(y) * c.w + x] = std::uint8_t(c.ink - (x * 7 + y * 3) % 40); // anti-aliasing of sorts
        // Radius 30 reaches 90 px over three passes, past the edges of each of these masks, so the
        // inked box has to be clipped to the mask.
        for (std::uint32_t k : {1u, 4u, 30u})
            EXPECT_EQ(box_blur_mask(m, c.w, c.h, k), whole_mask_blur(m, c.w, c.h, int(k))) << k;
        // The fractional radii exercise the soft edge. At 80 px the growth passes the farthest
        // corner of each mask, so the box becomes the whole mask.
        for (float r : {0.7f, 3.0f, 12.5f, 80.0f})
            EXPECT_EQ(dilate_mask(m, c.w, c.h, r), whole_mask_growth(m, c.w, c.h, r)) << r;
    }
}

TEST(MaskOps, RotateMask)
{
    // A solid bar 40 wide and 10 high with its top left at (100, 200), so its centre is (120,
    // 205), the point the quarter turn below uses.
    CoverageMask m{std::vector<std::uint8_t>(40 * 10, 255), 40, 10, 100, 200};
    // An angle this close to zero counts as no rotation: the bytes and position come back as they
    // were, with no resampling to soften them.
    const CoverageMask same = rotate_mask(m, 0.0000005, 0, 0);
    EXPECT_EQ(same.data, m.data);
    EXPECT_EQ(same.x, 100);
    const CoverageMask turned = rotate_mask(m, 90, 120, 205);
    // A quarter turn swaps 40 x 10 to 10 x 40, and the result is 2 pixels larger each way. That
    // border is why the first byte is empty although the bar is solid.
    EXPECT_EQ(turned.width, 12u);
    EXPECT_EQ(turned.height, 42u);
    // Clockwise about the centre: the turned bar stands on the same centre.
    EXPECT_EQ(turned.data[std::size_t(21) * turned.width + 6], 255);
    EXPECT_EQ(turned.data[0], 0);
}

TEST(MaskOps, ShapeGeometry)
{
    // A ribbon 100 px tall has notches 30 px deep at both ends.
    const auto ribbon = shape_mask({"", "#000000", 0, 0, 200, 100, 1, model::TextShape::ribbon});
    ASSERT_TRUE(ribbon);
    // Takes raster coordinates and subtracts the mask's own x and y, since a mask covers only its
    // part of the raster. The point must lie inside the mask.
    auto at = [&](const CoverageMask& m, int x, int y) { return m.data[std::size_t(y - m.y) * m.width + (x - m.x)]; };
    EXPECT_EQ(at(*ribbon, 5, 50), 0); // in the left notch
    EXPECT_EQ(at(*ribbon, 35, 50), 255); // past its tip
    EXPECT_EQ(at(*ribbon, 195, 50), 0);
    EXPECT_EQ(at(*ribbon, 2, 2), 255); // the band's corners stay
    // No shape, or a position that is not a number, yields no mask at all, so callers must test
    // the result before they use it.
    EXPECT_FALSE(shape_mask({"", "", 0, 0, 10, 10, 1, model::TextShape::none}));
    EXPECT_FALSE(shape_mask({"", "", 0, NAN, 10, 10, 1, model::TextShape::tag}));
    const auto circle = shape_mask({"", "", 10, 10, 50, 50, 1, model::TextShape::circle});
    ASSERT_TRUE(circle);
    // The circle's box starts at 10, 10 and is 50 wide, so the centre is 35, 35 and the radius 25.
    // The point 30, 30 is about 7 px from the centre; 11, 11 is about 34 px away, in the box but
    // outside the circle.
    EXPECT_EQ(at(*circle, 30, 30), 255);
    EXPECT_EQ(at(*circle, 11, 11), 0);
}

// A project in typeset mode whose page entries have ids but no pictures. Switching the three PDF
// settings off makes the counted pages equal `pages`, which the 79-page spine test depends on.
model::Project lettered(std::vector<model::CoverText> texts, std::size_t pages = 100)
{
    model::Project p = model::default_project();
    p.cover.lettering.mode = model::LetteringMode::typeset;
    p.cover.texts = std::move(texts);
    for (std::size_t i = 0; i < pages; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        p.pages.push_back(page);
    }
    p.pdf.blank_page_between = false;
    p.pdf.blank_after_last = false;
    p.pdf.pad_to_even = false;
    return p;
}

// Leaves position and size at the model's defaults, so tests with two texts on the front move the
// second down by setting `y`.
model::CoverText text(
    std::string id, model::TextSlot slot, model::TextRole role, std::string words, std::int32_t order = 0)
{
    model::CoverText t;
    t.id = std::move(id);
    t.slot = slot;
    t.role = role;
    t.text = std::move(words);
    t.order = order;
    return t;
}

TEST(Typeset, NotTypesetIsAnError)
{
    test::TempDir book;
    // Two ways out of typesetting: the lettering mode, and `include_title` switched off although
    // the mode still says typeset.
    model::Project drawn = lettered({text("a", model::TextSlot::front, model::TextRole::title, "Hello")});
    drawn.cover.lettering.mode = model::LetteringMode::drawn;
    model::Project untitled = lettered({text("a", model::TextSlot::front, model::TextRole::title, "Hello")});
    untitled.cover.include_title = false;
    for (const model::Project& p : {drawn, untitled}) {
        try {
            typeset_cover_lettering(p, book.path(), true);
            // FAIL returns from the test and does not throw, so the handler below sees only what
            // the call itself threw.
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "the cover's lettering is not typeset by the app");
        }
        imgops::RgbImage raster = imgops::solid_rgb_image(4, 4, imgops::white);
        std::vector<std::string> warnings;
        // The same project that makes the layout throw is an ordinary case for drawing: no
        // fallback and no warning, as a cover without typeset lettering is valid.
        EXPECT_FALSE(draw_cover_lettering(raster, p, book.path(), warnings));
        EXPECT_TRUE(warnings.empty());
    }
}

// Layers follow `order`, and equal orders keep the list's sequence: b and d, both 1, come before a
// with 2, and b stays ahead of d. A text that cannot be printed where it stands keeps its layer,
// without lines and with an issue giving the reason.
TEST(Typeset, LeftOffSlotsAndOrder)
{
    test::TempDir book;
    // The hidden text has order 0, so it would come first if it were not skipped.
    auto hidden = text("h", model::TextSlot::front, model::TextRole::tagline, "Hidden");
    hidden.visible = false;
    const model::Project p = lettered({text("a", model::TextSlot::front, model::TextRole::title, "Hello", 2),
                                          text("b", model::TextSlot::spine, model::TextRole::title, "Hello", 1),
                                          text("c", model::TextSlot::back, model::TextRole::custom, "   ", 1), hidden,
                                          text("d", model::TextSlot::front, model::TextRole::author, "Ann Lee", 1)},
        79);
    const TypesetLettering out = typeset_cover_lettering(p, book.path(), true);
    ASSERT_EQ(out.layers.size(), 3u); // blank and hidden texts make no layer
    EXPECT_EQ(out.layers[0].id, "b");
    EXPECT_EQ(out.layers[1].id, "d");
    EXPECT_EQ(out.layers[2].id, "a");
    EXPECT_TRUE(out.layers[0].lines.empty());
    ASSERT_FALSE(out.layers[0].issues.empty());
    EXPECT_EQ(out.layers[0].issues[0].message,
        "The spine title was left off: KDP prints spine text only on books of 80 pages or more, and this book has 79");
    EXPECT_FALSE(out.layers[2].lines.empty());
    EXPECT_FALSE(out.fallback);

    // Both texts have order 0, so the back title is the second layer.
    model::Project front_only = lettered({text("a", model::TextSlot::front, model::TextRole::title, "Hello"),
        text("b", model::TextSlot::back, model::TextRole::title, "Back words")});
    front_only.cover.layout = model::CoverLayout::front;
    const TypesetLettering f = typeset_cover_lettering(front_only, book.path(), true);
    ASSERT_EQ(f.layers.size(), 2u);
    EXPECT_EQ(f.layers[1].issues.at(0).message, "The back title was left off: a front-only cover has no back");
}

TEST(Typeset, MissingFontFallsBackOnceToLato)
{
    test::TempDir book;
    fonts::set_font_service({"https://127.0.0.1:1/css2", "https://127.0.0.1:1/metadata/fonts", std::nullopt});
    auto a = text("a", model::TextSlot::front, model::TextRole::title, "Hello");
    a.font = "Nowhere Sans";
    a.custom_font = true;
    a.weight = 400;
    a.color = "#112233";
    auto b = a;
    b.id = "b";
    b.role = model::TextRole::author;
    b.y = 85;
    testing::internal::CaptureStderr();
    const TypesetLettering out = typeset_cover_lettering(lettered({a, b}), book.path(), false);
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before the ASSERT checks below, which can leave the test early and would otherwise
    // leave the redirected service to later tests.
    fonts::set_font_service({});
    EXPECT_TRUE(out.fallback);
    // One line break in the captured output means one log line for the two texts.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("cover font \"Nowhere Sans\" 400: ", 0), 0u) << err;
    const std::string note_start = "\"Nowhere Sans\" is not downloaded yet (";
    std::size_t notes = 0;
    for (const auto& w : out.warnings)
        notes += w.rfind(note_start, 0) == 0;
    EXPECT_EQ(notes, 1u);
    // Each sentence again with its code; the stand-in face's with the family and the loader's reason.
    ASSERT_EQ(out.checks.size(), out.warnings.size());
    for (std::size_t i = 0; i < out.checks.size(); ++i)
        EXPECT_EQ(out.checks[i].text, out.warnings[i]);
    const auto fallback_note = std::find_if(
        out.checks.begin(), out.checks.end(), [](const model::Check& c) { return c.code == "font-not-downloaded"; });
    ASSERT_NE(fallback_note, out.checks.end());
    ASSERT_EQ(fallback_note->figures.size(), 2u);
    EXPECT_EQ(fallback_note->figures[0], (model::Figure{"family", "Nowhere Sans"}));
    EXPECT_EQ(fallback_note->figures[1].name, "reason");
    // The reason is stored as a figure of its own and must also stand, word for word, in brackets
    // in the sentence, so the two cannot drift apart.
    EXPECT_NE(fallback_note->text.find("(" + fallback_note->figures[1].value + ")"), std::string::npos);
    for (const TypesetLayer& layer : out.layers) {
        ASSERT_FALSE(layer.lines.empty());
        EXPECT_EQ(layer.lines[0].family, "KdpPageNumbers");
    }
    // Drawing the same cover paints the fallback face and reports it.
    const model::Project project = lettered({a, b});
    const cover::CoverSize size = cover::cover_size(project);
    const imgops::RgbImage blank = imgops::solid_rgb_image(size.width_px, size.height_px, imgops::white);
    imgops::RgbImage raster = blank;
    std::vector<std::string> warnings;
    // Redirected again because the first half has already restored it; drawing looks the font up
    // anew.
    fonts::set_font_service({"https://127.0.0.1:1/css2", "https://127.0.0.1:1/metadata/fonts", std::nullopt});
    testing::internal::CaptureStderr();
    const bool fallback = draw_cover_lettering(raster, project, book.path(), warnings);
    // The captured text is dropped; the capture only keeps the expected log line out of the test's
    // output.
    testing::internal::GetCapturedStderr();
    fonts::set_font_service({});
    EXPECT_TRUE(fallback);
    EXPECT_EQ(warnings, out.warnings);
    EXPECT_NE(raster, blank);
    // 0x11 is the red byte of #112233, while the blank cover holds only 0xff. Partly covered edge
    // pixels blend to other values, so more than 100 hits mean solid strokes in the chosen colour.
    const auto dark = std::count(raster.pixels.begin(), raster.pixels.end(), std::uint8_t(0x11));
    EXPECT_GT(dark, 100);
}

// Paints a project's lettering on a white raster of the cover's own size, so that two projects can
// be compared by their pixels.
imgops::RgbImage drawn(
    const model::Project& project, const std::filesystem::path& book, std::vector<std::string>& warnings)
{
    const cover::CoverSize size = cover::cover_size(project);
    imgops::RgbImage raster = imgops::solid_rgb_image(size.width_px, size.height_px, imgops::white);
    draw_cover_lettering(raster, project, book, warnings);
    return raster;
}

TEST(Typeset, InvisibleMarksPrintNothing)
{
    test::TempDir book;
    const model::Project plain = lettered({text("a", model::TextSlot::front, model::TextRole::title, "Lions 12")});
    // The marked title adds a right-to-left mark, a word joiner and a zero-width no-break space to
    // the same words. The first must not set off the right-to-left warning either, which the
    // comparison of warnings covers.
    const model::Project marked =
        lettered({text("a", model::TextSlot::front, model::TextRole::title, "\u200FLions\u2060 12\uFEFF")});
    const TypesetLettering a = typeset_cover_lettering(plain, book.path(), true);
    const TypesetLettering b = typeset_cover_lettering(marked, book.path(), true);
    ASSERT_EQ(b.layers.size(), 1u);
    // The line counts must agree before the first lines are compared; the widths are then equal
    // exactly, so the marks add no advance at all.
    ASSERT_EQ(b.layers[0].lines.size(), a.layers[0].lines.size());
    EXPECT_EQ(b.layers[0].lines[0].text_width, a.layers[0].lines[0].text_width);
    EXPECT_EQ(b.layers[0].bounds, a.layers[0].bounds);
    EXPECT_EQ(b.warnings, a.warnings); // no letter named missing
    // No box and no gap: the cover prints exactly as without the marks.
    std::vector<std::string> plain_warnings;
    std::vector<std::string> marked_warnings;
    EXPECT_EQ(drawn(marked, book.path(), marked_warnings), drawn(plain, book.path(), plain_warnings));
    EXPECT_EQ(marked_warnings, plain_warnings);
}

TEST(Typeset, RightToLeftTitleSaysItPrintsLetterByLetter)
{
    test::TempDir book;
    // A downloaded face with Arabic letters, in the book's font cache.
    const auto cached = fonts::font_cache_path(book.path(), "DejaVu Sans", 400);
    std::filesystem::create_directories(cached.parent_path());
    // Putting the file at the cache path makes it count as downloaded, so no service is needed.
    // The font must be installed at this system path: copy_file throws if it is not, and the test
    // fails there.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", cached);
    auto title = text("a", model::TextSlot::front, model::TextRole::title,
        "\u0642\u0637\u0637 \u0627\u0644\u063A\u0627\u0628\u0629 2");
    title.font = "DejaVu Sans";
    title.custom_font = true;
    title.weight = 400;
    auto latin = text("b", model::TextSlot::front, model::TextRole::author, "Ann Lee");
    latin.y = 85;
    const model::Project project = lettered({title, latin});
    const TypesetLettering out = typeset_cover_lettering(project, book.path(), false);
    ASSERT_EQ(out.layers.size(), 2u);
    EXPECT_FALSE(out.fallback);
    const std::string sentence = "The title prints letter by letter, left to right and unjoined: the cover lettering "
                                 "does not set right-to-left or joined scripts as the preview shows them";
    // Comparing the whole list shows that the Latin author line adds no warning and that no letter
    // is reported as lacking in the face.
    EXPECT_EQ(out.warnings, std::vector<std::string>{sentence});
    ASSERT_EQ(out.checks.size(), 1u);
    EXPECT_EQ(out.checks[0].code, "lettering-letter-by-letter");
    EXPECT_EQ(out.checks[0].text, sentence);
    for (const TypesetLayer& layer : out.layers) {
        if (layer.id == "b")
            EXPECT_TRUE(layer.issues.empty());
        else
            EXPECT_EQ(layer.lines.at(0).family, "DejaVu Sans");
    }
    // The print says the same.
    std::vector<std::string> warnings;
    // Called for its warnings only; the picture is not looked at.
    drawn(project, book.path(), warnings);
    EXPECT_EQ(warnings, out.warnings);
}

} // namespace
} // namespace folvyn::coverdraw
