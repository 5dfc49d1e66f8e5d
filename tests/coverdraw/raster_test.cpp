/*
 * Checks that a project's cover settings turn into the expected pixels, and that the layout guide
 * marks the lettering and barcode areas. Tests write small synthetic pictures into a temporary
 * book folder, fill in a project, render it, then read single pixels at places taken from the same
 * panel geometry. Later tests compare whole covers with stored pictures: a fixture supplies the
 * folder and front picture and keeps fonts off the network, one helper either rewrites or
 * compares, and another counts differing pixels. Pictures must be on disk before the render that
 * reads them, and sizes must agree before pixels are compared.
 */
#include "coverdraw/guide.hpp"
#include "coverdraw/raster.hpp"

#include "base/files.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "fonts/fonts.hpp"
#include "support/pictures.hpp"
#include "support/books.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace folvyn::coverdraw {

using cover::CoverPanels;
using cover::CoverSize;
using cover::PixelRect;
using cover::cover_panel_rect;
using cover::cover_panels;
using cover::cover_size;
namespace {

namespace fs = std::filesystem;

// The page count sets the spine's thickness, so tests that name pixel columns depend on it: the 90
// pages of the card test below give a spine of 61 px at 300 px an inch.
model::Project book(std::size_t pages = 100)
{
    return test::book_of_pages(pages);
}

// The renderer looks for cover pictures under "cover" in the book folder, which is why the
// projects here store the bare file name and not a path.
void write_picture(const fs::path& book_folder, const std::string& name, const imgops::RgbImage& image)
{
    test::write_png(book_folder / "cover" / name, image);
}

// A 100 x 100 picture: its left 10 columns red, the rest blue.
imgops::RgbImage two_colour_picture() { return test::block_picture(100, 100, 0, 0, 10, 100, {255, 0, 0}, {0, 0, 255}); }

TEST(RenderCover, NoFrontPictureFailsForBothLayouts)
{
    test::TempDir dir;
    // A fresh book for each layout, with the front picture left unset. The folder is empty too, so
    // the message has to come from the missing choice and not from a failed load.
    for (model::CoverLayout layout : {model::CoverLayout::full_wrap, model::CoverLayout::front}) {
        model::Project p = book();
        p.cover.layout = layout;
        try {
            render_cover(p, dir.path());
            // FAIL() records the failure and returns, so the catch below cannot mistake it for the
            // expected exception.
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "no front cover image selected");
        }
    }
}

// Background, spine, back and front each get a colour of their own, so a single sampled pixel
// tells which step painted it last.
TEST(RenderCover, FullWrapPanelsAndColours)
{
    test::TempDir dir;
    write_picture(dir.path(), "front.png", imgops::solid_rgb_image(40, 40, {10, 200, 30}));
    model::Project p = book();
    p.cover.front = "front.png";
    p.cover.background = "#808080";
    p.cover.spine_color = "#ff0000";
    p.cover.back_mode = model::CoverBackground::solid;
    p.cover.back = "missing.png"; // solid mode never reads it
    p.cover.back_color = "#0000ff";
    // With the trim extent the panel colours stop at the trim line and the strip outside it, 38 px
    // wide, keeps the background. Row 10, column 10 and the column 5 px from the right edge all
    // fall in that strip, while mid_y stays clear of it at top and bottom.
    p.cover.extent = model::CoverExtent::trim;
    const RenderedCover out = render_cover(p, dir.path());
    const CoverSize size = cover_size(p);
    const CoverPanels panels = cover_panels(p, size);
    // Asserted, not just expected, because the samples below would index outside a smaller image.
    // At 300 px an inch, 3375 px is a height of 11.25 in.
    ASSERT_EQ(out.image.width, 5243u);
    ASSERT_EQ(out.image.height, 3375u);
    // Compared exactly: the reported width has to be the very number cover_size computed, not one
    // worked back from the rounded pixel count.
    EXPECT_EQ(out.width_in, size.width_in);
    EXPECT_FALSE(out.fallback);
    const auto mid_y = std::uint32_t(panels.height / 2);
    EXPECT_EQ(
        out.image.at(std::uint32_t(panels.spine.left + panels.spine.width / 2), mid_y), (imgops::Color{255, 0, 0}));
    EXPECT_EQ(out.image.at(std::uint32_t(panels.spine.left + 1), 10), (imgops::Color{128, 128, 128})); // top 38 px
    EXPECT_EQ(out.image.at(std::uint32_t(panels.back_trim.left + 50), mid_y), (imgops::Color{0, 0, 255}));
    EXPECT_EQ(out.image.at(10, mid_y), (imgops::Color{128, 128, 128})); // the bleed keeps the background
    EXPECT_EQ(out.image.at(std::uint32_t(panels.front_trim.left + 100), mid_y), (imgops::Color{10, 200, 30}));
    EXPECT_EQ(out.image.at(out.image.width - 5, mid_y), (imgops::Color{128, 128, 128}));
}

// The red strip is a tenth of the picture's width and the rest is blue, so red on the spine and
// back can only have come from the left edge, while blue in the middle of the front shows that the
// picture itself was drawn there.
TEST(RenderCover, SpineAndBackTakeThePicturesLeftEdge)
{
    test::TempDir dir;
    write_picture(dir.path(), "front.png", two_colour_picture());
    model::Project p = book();
    p.cover.front = "front.png";
    // Image mode without a file must not fail: the back then falls back to the front picture's
    // edge colour, just as the spine does.
    p.cover.back_mode = model::CoverBackground::image; // but no back file
    p.cover.fill_panels = false;
    const RenderedCover out = render_cover(p, dir.path());
    const CoverPanels panels = cover_panels(p, cover_size(p));
    const auto mid_y = std::uint32_t(panels.height / 2);
    EXPECT_EQ(out.image.at(std::uint32_t(panels.spine.left + 2), mid_y), (imgops::Color{255, 0, 0}));
    EXPECT_EQ(out.image.at(std::uint32_t(panels.back.left + 100), mid_y), (imgops::Color{255, 0, 0}));
    // Letterboxed: a square picture on the tall front panel leaves the background above it.
    EXPECT_EQ(
        out.image.at(std::uint32_t(panels.front.left + panels.front.width / 2), std::uint32_t(panels.front.top + 5)),
        (imgops::Color{255, 255, 255}));
    EXPECT_EQ(
        out.image.at(std::uint32_t(panels.front.left + panels.front.width / 2), mid_y), (imgops::Color{0, 0, 255}));
}

TEST(RenderCover, FrontLayoutStretchesToTheWholeCover)
{
    test::TempDir dir;
    write_picture(dir.path(), "front.png", imgops::solid_rgb_image(10, 10, {1, 2, 3}));
    model::Project p = book();
    p.cover.layout = model::CoverLayout::front;
    p.cover.front = "front.png";
    p.cover.fill_panels = true;
    const RenderedCover out = render_cover(p, dir.path());
    // Comparing every pixel proves that the stretch leaves no background line at an edge, where
    // rounding would show first. The expected image borrows the rendered size, so this says
    // nothing about the size itself.
    EXPECT_EQ(out.image, imgops::solid_rgb_image(out.image.width, out.image.height, {1, 2, 3}));
}

TEST(RenderCover, AFrontPictureThatDoesNotLoadStopsTheRenderAndItsHelpers)
{
    // The lettering and the sample cards are under way on other threads when
    // the front picture fails: the error comes back and nothing is left running.
    test::TempDir dir;
    // Page art is looked up under "art", cover pictures under "cover". The sample art is valid, so
    // the front picture is the one input here that cannot be decoded.
    test::write_png(dir.path() / "art" / "a.png", imgops::solid_rgb_image(60, 80, {9, 9, 9}));
    std::filesystem::create_directories(dir.path() / "cover");
    // The file exists but is no image, so it passes a check for presence and fails only when it is
    // decoded. That puts the error after the helper work has begun, unlike "missing.png" at the
    // end.
    write_file_atomic(dir.path() / "cover" / "broken.png", std::string("no picture"));
    model::Project p = book();
    p.cover.front = "broken.png";
    p.cover.lettering.mode = model::LetteringMode::typeset;
    model::CoverText title;
    title.id = "t";
    title.text = "Words";
    p.cover.texts = {title};
    p.cover.samples.enabled = true;
    for (int i = 0; i < 6; ++i) {
        // Sample cards name pages by id, and ids count from zero: "p0" is pages[0].
        p.pages[std::size_t(i)].file = "a.png";
        p.cover.samples.pages.push_back("p" + std::to_string(i));
    }
    for (model::CoverLayout layout : {model::CoverLayout::full_wrap, model::CoverLayout::front}) {
        p.cover.layout = layout;
        try {
            render_cover(p, dir.path());
            FAIL();
        } catch (const std::exception& e) {
            // The file name may sit in a nested exception and not in the outermost message, so the
            // whole chain is searched.
            EXPECT_NE(error_chain_text(e).find("broken.png"), std::string::npos) << error_chain_text(e);
        }
    }
    // A picture that is not in the folder at all is refused by its side before anything starts, with no path.
    p.cover.front = "missing.png";
    // The layout is still the front-only one left by the loop. The text is matched whole, which
    // also proves that neither the file name nor the folder appears in it.
    EXPECT_EQ(test::error_of([&] { render_cover(p, dir.path()); }),
        "The front cover picture is not in the book's folder. Put it back, or choose or make it again on the Cover "
        "tab, then export.");
}

// Exercises the placing step and the pixmap conversion directly, without a project or files.
TEST(RasterOps, PanelPictureAndPixmap)
{
    const imgops::RgbImage square = imgops::solid_rgb_image(10, 10, {9, 9, 9});
    // A 10 x 10 square in a 10 x 30 panel: stretched, it reaches row 1, but fitted it covers just
    // rows 10 to 19, so row 1 tells the two modes apart.
    const auto stretched = place_panel_picture(square, 10, 30, true, 0xffffff);
    EXPECT_EQ(stretched.at(5, 1), (imgops::Color{9, 9, 9}));
    // The packed background carries red in its lowest byte: 0x0000ff comes out as {255, 0, 0}. A
    // colour written in web order, as "#0000ff" is elsewhere, would have its red and blue swapped
    // here.
    const auto boxed = place_panel_picture(square, 10, 30, false, 0x0000ff);
    EXPECT_EQ(boxed.at(5, 1), (imgops::Color{255, 0, 0}));
    // An empty panel is raised to at least one pixel across, so later steps do not get an image of
    // zero width.
    EXPECT_EQ(place_panel_picture(square, 0, 0, true, 0).width, 1u);
    try {
        rgb_to_pixmap(imgops::RgbImage{});
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "image too large for the rasteriser: 0x0");
    }
}

// ---- Layout guide ----------------------------------------------------------

model::CoverText front_text(std::string id, double y, model::TextShape shape = model::TextShape::none)
{
    // Every text made here is 8 high and 60 wide, so the distance between two y values, less 8, is
    // the clear gap between them. The guide tests rest on that.
    model::CoverText t;
    t.id = std::move(id);
    t.role = model::TextRole::custom;
    t.text = "Words";
    t.y = y;
    t.h = 8;
    t.w = 60;
    t.shape = shape;
    return t;
}

TEST(CoverGuide, ZonesMergeToAtMostThree)
{
    model::Project p = book();
    p.cover.lettering.mode = model::LetteringMode::typeset;
    // The y values 10, 30, 50, 70 and 90 leave gaps of 12. Five separate bands go in, and
    // neighbours have to be joined until three remain.
    for (int i = 0; i < 5; ++i)
        p.cover.texts.push_back(front_text("t" + std::to_string(i), 10 + i * 20));
    const auto zones = lettering_zones(p, model::CoverSide::front);
    ASSERT_EQ(zones.size(), 3u);
    // Zones come back from top to bottom, including those that were merged.
    EXPECT_LE(zones[0].y0, zones[1].y0);
    EXPECT_LE(zones[1].y0, zones[2].y0);

    model::Project near = book();
    near.cover.lettering.mode = model::LetteringMode::typeset;
    // The texts start 12 apart and are 8 high, so the gap is only 4. That is near enough to become
    // one zone although the limit of three is not reached.
    near.cover.texts = {front_text("a", 20), front_text("b", 32)};
    EXPECT_EQ(lettering_zones(near, model::CoverSide::front).size(), 1u);

    model::Project badge = book();
    badge.cover.lettering.mode = model::LetteringMode::typeset;
    // A circle does not take its zone from the text box as it stands: 30 by 20 gives a zone of 12
    // by 12, equal on both axes. Shrunk to 3 by 3, the same badge marks nothing at all.
    badge.cover.texts = {front_text("a", 50, model::TextShape::circle)};
    badge.cover.texts[0].w = 30;
    badge.cover.texts[0].h = 20;
    const auto marked = lettering_zones(badge, model::CoverSide::front);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_NEAR(marked[0].x1 - marked[0].x0, 12, 1e-9);
    EXPECT_NEAR(marked[0].y1 - marked[0].y0, 12, 1e-9);
    badge.cover.texts[0].w = 3;
    badge.cover.texts[0].h = 3;
    EXPECT_TRUE(lettering_zones(badge, model::CoverSide::front).empty());
}

TEST(CoverGuide, RenderAndSave)
{
    test::TempDir dir;
    model::Project p = book();
    // With nothing to mark on the front there is no guide: both calls return an empty optional,
    // and saving must not even create the "guides" folder.
    p.cover.include_title = false; // no lettering at all
    EXPECT_FALSE(render_cover_guide(p, model::CoverSide::front));
    EXPECT_FALSE(save_cover_guide(p, dir.path(), model::CoverSide::front));
    EXPECT_FALSE(fs::exists(dir.path() / "guides"));

    // The back has the barcode zone even without text.
    const auto back = render_cover_guide(p, model::CoverSide::back);
    ASSERT_TRUE(back);
    const PixelRect panel = cover_panel_rect(p, true);
    // The longer side is fixed at 1024 and the other follows from the panel's shape, so the
    // samples below are placed as fractions of the returned size. Pixel (0, 0) lies outside any
    // zone and stays white.
    EXPECT_EQ(std::max(back->width, back->height), 1024u);
    EXPECT_EQ(back->at(0, 0), (imgops::Color{255, 255, 255}));
    // Three quarters across, and a twentieth of the height plus 10 px above the bottom edge: a
    // point inside the barcode zone.
    EXPECT_EQ(back->at(back->width * 3 / 4, back->height - back->height / 20 - 10), (imgops::Color{0xf6, 0xd7, 0xa5}))
        << panel.width;

    // Saving the same guide twice has to give the same path and leave one file, so the name must
    // depend on the content and not on a counter or the time.
    const auto first = save_cover_guide(p, dir.path(), model::CoverSide::back);
    const auto second = save_cover_guide(p, dir.path(), model::CoverSide::back);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->filename().string().substr(0, 5), "back-");
    // Five characters of prefix, 16 that tell guides apart, and 4 for the ending: 25 in all.
    EXPECT_EQ(first->filename().string().size(), 5 + 16 + 4u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path() / "guides"))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(CoverGuide, FillFractionRectClampsAndRounds)
{
    imgops::RgbImage image = imgops::solid_rgb_image(10, 10, imgops::white);
    // The arguments are left, top, right and bottom as fractions of the image. Left -0.5 is
    // clamped to 0 and bottom 2.0 to 1. The rectangle then grows outward to whole pixels: top 0.5
    // goes down to row 0 and right 1.1 up to 2, so columns 0 and 1 are painted and column 2 is
    // not.
    fill_fraction_rect(image, -0.5, 0.05, 0.11, 2.0, 0x0000ff);
    EXPECT_EQ(image.at(0, 0), (imgops::Color{255, 0, 0})); // floor(0.5) = row 0
    EXPECT_EQ(image.at(1, 9), (imgops::Color{255, 0, 0})); // ceil(1.1) = 2 columns
    EXPECT_EQ(image.at(2, 5), (imgops::Color{255, 255, 255}));
    const auto copy = image;
    // Left and right are equal, so the rectangle has no width. Both land on column 5 exactly, and
    // nothing is painted.
    fill_fraction_rect(image, 0.5, 0.5, 0.5, 0.9, 0);
    EXPECT_EQ(image, copy);
}

// ---- Golden pictures -------------------------------------------------------
//
// Whole covers compared with stored pictures (tests/coverdraw/data/golden/*.png).
//
// A pixel matches when every channel is within `channel_tolerance` levels of
// the golden; a cover matches when at most `mismatch_fraction` of its pixels
// do not (room for a glyph rasteriser's or resampler's anti-aliasing to move
// an edge pixel, nothing more). On a mismatch the rendered cover and a diff
// picture (differing pixels red on a faded copy of the golden) are written to
// "<build>/golden-failures/" and named in the failure.
//
// To regenerate the goldens after an intended change of the drawing, run
//     FOLVYN_UPDATE_GOLDENS=1 ./cover_test --gtest_filter='CoverGolden.*'
// in the build folder and look at every rewritten picture before committing.

constexpr int channel_tolerance = 2;
// The allowance is rounded down: a cover of 1000 x 1000 pixels may have 500 mismatches, and one
// under 2000 pixels none.
constexpr double mismatch_fraction = 0.0005;

// Four flat quarters and a diagonal band: hard edges show how the pictures
// are resampled and where they land.
imgops::RgbImage quartered(std::uint32_t w, std::uint32_t h, imgops::Color a, imgops::Color b)
{
    imgops::RgbImage image = imgops::solid_rgb_image(w, h, a);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // True where the row is within 7 of the diagonal. The 8 is added on either side
            // because these are unsigned numbers, and a plain difference would wrap below zero. In
            // a 300 x 380 picture, column 150 meets the diagonal at row 190, so rows 183 to 197
            // are band.
            const bool band = x * h / w + 8 > y && x * h / w < y + 8;
            // True when exactly one half test holds: top right and bottom left take b, top left
            // and bottom right take a. The band is chosen first and covers both.
            const bool quarter = (x < w / 2) != (y < h / 2);
            const imgops::Color c = band ? imgops::Color{250, 240, 40} : quarter ? b : a;
            // Rows are packed without padding, three bytes a pixel. The cast comes before the
            // multiplication so that the offset is not computed in 32 bits.
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * w + x) * 3;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return image;
}

// A small book: 2 x 2.5 in, its front picture "front.png" stretched to its
// panel, as these goldens were drawn.
model::Project small_book(std::size_t pages)
{
    // At 300 px an inch a 2 in panel is 600 px wide, which keeps the stored pictures small and the
    // pixel loops short.
    model::Project p = book(pages);
    p.trim = {2, 2.5};
    p.cover.front = "front.png";
    p.cover.fill_panels = true;
    return p;
}

// Sets what the golden covers have in common. The x position, width, shape and colours keep the
// model's defaults unless the caller changes them afterwards.
model::CoverText text(
    std::string id, model::TextSlot slot, model::TextRole role, std::string words, double y, model::TextEffect effect)
{
    model::CoverText t;
    t.id = std::move(id);
    t.slot = slot;
    t.role = role;
    t.text = std::move(words);
    t.y = y;
    t.h = 20;
    t.effect = effect;
    return t;
}

// The number of pixels beyond the tolerance, the largest channel difference found anywhere, even
// within the tolerance, and the picture to write out on failure.
struct Comparison {
    std::uint64_t differing = 0;
    int largest = 0;
    imgops::RgbImage diff;
};

// Both images must have the same size: the loop runs over the golden's bytes and reads the other
// at the same index. expect_golden checks this first.
Comparison compare(const imgops::RgbImage& golden, const imgops::RgbImage& actual)
{
    Comparison c;
    c.diff = golden;
    for (std::size_t i = 0; i < golden.pixels.size(); i += 3) {
        // A pixel is judged by its worst channel and counted once. With a tolerance of 2, a
        // channel of 100 against 102 still matches, and 103 makes the pixel differ.
        int worst = 0;
        for (std::size_t k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(golden.pixels[i + k]) - int(actual.pixels[i + k])));
        c.largest = std::max(c.largest, worst);
        std::uint8_t* d = c.diff.pixels.data() + i;
        if (worst > channel_tolerance) {
            ++c.differing;
            d[0] = 255;
            d[1] = 0;
            d[2] = 0;
        } else {
            // Squeezes the golden into the light range 192 to 255, so 0 becomes 192, 128 becomes
            // 224 and 255 stays 255. The result fits a byte, and the red marks stand out on it.
            for (std::size_t k = 0; k < 3; ++k)
                d[k] = std::uint8_t(192 + d[k] / 4);
        }
    }
    return c;
}

// Returns void because FAIL and GTEST_SKIP contain a bare return. They leave this helper and not
// the calling test, so callers make it their last step.
void expect_golden(const std::string& name, const imgops::RgbImage& actual)
{
    const fs::path golden_path = fs::path(FOLVYN_TEST_DATA) / "golden" / (name + ".png");
    // The variable counts as set whatever its value, even an empty one. The test then reports
    // itself as skipped, so a rewriting run cannot pass for a comparison.
    if (std::getenv("FOLVYN_UPDATE_GOLDENS")) {
        test::write_png(golden_path, actual);
        GTEST_SKIP() << "rewrote " << golden_path;
    }
    const imgops::RgbImage golden = imgops::load_image_scaled(golden_path, imgops::white);
    const fs::path failures = fs::path(FOLVYN_BUILD_DIR) / "golden-failures";
    const fs::path actual_path = failures / (name + "-actual.png");
    const fs::path diff_path = failures / (name + "-diff.png");
    // Has to come before compare, which trusts equal sizes. No diff picture can be made in this
    // case, so only the rendered cover is saved.
    if (golden.width != actual.width || golden.height != actual.height) {
        test::write_png(actual_path, actual);
        FAIL() << name << ": " << actual.width << "x" << actual.height << " against the golden's " << golden.width
               << "x" << golden.height << "; rendered cover in " << actual_path;
    }
    const Comparison c = compare(golden, actual);
    const auto allowed = std::uint64_t(double(golden.width) * golden.height * mismatch_fraction);
    if (c.differing > allowed) {
        test::write_png(actual_path, actual);
        test::write_png(diff_path, c.diff);
        ADD_FAILURE() << name << ": " << c.differing << " pixels differ by more than " << channel_tolerance
                      << " levels (at most " << allowed << " may; largest difference " << c.largest
                      << "); rendered cover in " << actual_path << ", differences in " << diff_path;
    }
}

// GoogleTest builds a new fixture object for every test, so each one starts with its own book
// folder holding nothing but the front picture.
class CoverGolden : public testing::Test {
protected:
    // Fonts come from the built-in set; a download would be a fault here.
    void SetUp() override
    {
        fonts::set_font_service({"https://127.0.0.1:1/css2", "https://127.0.0.1:1/metadata/fonts", std::nullopt});
        write_file("cover/front.png", quartered(300, 380, {30, 90, 160}, {200, 60, 50}));
    }
    // The font service is set outside the fixture object, so it would outlive the test if it were
    // not put back here.
    void TearDown() override { fonts::set_font_service({}); }

    void write_file(const std::string& name, const imgops::RgbImage& image)
    {
        test::write_png(m_book.path() / name, image);
    }
    RenderedCover render(const model::Project& p) { return render_cover(p, m_book.path()); }

    test::TempDir m_book;
};

// Four texts at different heights, one each with shadow, outline, glow and no effect. The last two
// also carry a filled shape, one of them rotated and partly transparent, so a change in any of
// these moves the golden.
TEST_F(CoverGolden, FrontOnlyWithEachEffect)
{
    model::Project p = small_book(24);
    p.cover.layout = model::CoverLayout::front;
    p.cover.lettering.mode = model::LetteringMode::typeset;
    auto title =
        text("t", model::TextSlot::front, model::TextRole::title, "Harbour Lights", 14, model::TextEffect::shadow);
    title.h = 16;
    title.effect_strength = 2;
    auto subtitle = text(
        "s", model::TextSlot::front, model::TextRole::subtitle, "A Colouring Book", 46, model::TextEffect::outline);
    subtitle.color = "#fff2c0";
    subtitle.effect_color = "#1a1a1a";
    auto badge = text("b", model::TextSlot::front, model::TextRole::badge, "New", 66, model::TextEffect::glow);
    badge.x = 70;
    badge.w = 30;
    badge.h = 14;
    badge.rotation = -12;
    badge.shape = model::TextShape::tag;
    badge.shape_color = "#2a7a3a";
    badge.shape_opacity = 0.8;
    auto author = text("a", model::TextSlot::front, model::TextRole::author, "Ann Lee", 88, model::TextEffect::none);
    author.shape = model::TextShape::ribbon;
    author.shape_color = "#303030";
    p.cover.texts = {title, subtitle, badge, author};
    const RenderedCover out = render(p);
    EXPECT_FALSE(out.fallback);
    expect_golden("front-only-effects", out.image);
}

TEST_F(CoverGolden, FullWrapWithSpineTextAndCards)
{
    write_file("art/a.png", quartered(120, 150, {240, 240, 240}, {20, 20, 20}));
    write_file("art/b.png", imgops::solid_rgb_image(90, 120, {220, 180, 60}));
    model::Project p = small_book(90);
    p.pages[0].file = "a.png";
    p.pages[1].file = "b.png";
    // The file name is a single blank, which counts as no picture. The fourth card must keep its
    // own place and not move up into the gap.
    p.pages[2].file = " "; // leaves its place empty
    p.pages[3].file = "a.png";
    p.cover.back_mode = model::CoverBackground::solid;
    p.cover.back_color = "#203040";
    p.cover.spine_color = "#e0d0b0";
    p.cover.samples.enabled = true;
    p.cover.samples.pages = {"p0", "p1", "p2", "p3"};
    p.cover.samples.rows = 2;
    p.cover.samples.gap_in = 0.1;
    p.cover.lettering.mode = model::LetteringMode::typeset;
    auto spine =
        text("sp", model::TextSlot::spine, model::TextRole::title, "Harbour Lights", 50, model::TextEffect::none);
    spine.color = "#202020";
    p.cover.texts = {
        text("t", model::TextSlot::front, model::TextRole::title, "Harbour Lights", 20, model::TextEffect::shadow),
        text("a", model::TextSlot::front, model::TextRole::author, "Ann Lee", 88, model::TextEffect::outline), spine};
    const RenderedCover out = render(p);
    EXPECT_FALSE(out.fallback);
    expect_golden("full-wrap-cards", out.image);
}

// A card placed across the spine's fold shows on the spine and lies under
// the front picture, which is drawn as if there were no card.
TEST_F(CoverGolden, ACardReachingOntoTheFrontLiesUnderIt)
{
    write_file("art/b.png", imgops::solid_rgb_image(90, 120, {220, 180, 60}));
    model::Project p = small_book(90);
    p.pages[0].file = "b.png";
    p.cover.extent = model::CoverExtent::bleed;
    p.cover.lettering.mode = model::LetteringMode::drawn;
    // Copied before the cards are switched on, so the two projects differ in the samples alone and
    // any change in the pixels is due to the card.
    model::Project plain = p;
    p.cover.samples.enabled = true;
    p.cover.samples.pages = {"p0"};
    p.cover.samples.card_width_in = 1;
    p.cover.samples.x_in = 462.0 / 300; // from the back trim box at 38: the card spans 500 to 800
    p.cover.samples.y_in = 1;
    const PixelRect front = cover_panels(p, cover_size(p)).front;
    // Guards the numbers that follow. The spine runs from 638 to 698, and a card from 500 to 800
    // crosses it and reaches 101 px onto the front. With another spine width, column 650 might no
    // longer test the spine.
    ASSERT_EQ(front.left, 699); // 38 + 600 + a spine of 61
    const imgops::RgbImage with_card = render(p).image;
    const imgops::RgbImage without = render(plain).image;
    // The middle of the card's page, on the spine.
    EXPECT_EQ(with_card.at(650, 525), (imgops::Color{220, 180, 60}));
    EXPECT_NE(without.at(650, 525), (imgops::Color{220, 180, 60}));
    // Walks the whole front, bleed included. ASSERT stops at the first differing pixel, where
    // EXPECT could report many thousands.
    for (std::uint32_t y = 0; y < with_card.height; ++y)
        for (std::uint32_t x = std::uint32_t(front.left); x < with_card.width; ++x)
            ASSERT_EQ(with_card.at(x, y), without.at(x, y)) << x << ", " << y;
}

// A 200 x 120 picture is wider than it is high and the back panel is taller than wide, so fitting
// it without stretching leaves background above and below. The golden fixes where those edges
// fall.
TEST_F(CoverGolden, FullWrapBackPictureLetterboxedWithoutLettering)
{
    write_file("cover/back.png", quartered(200, 120, {240, 230, 210}, {90, 40, 110}));
    model::Project p = small_book(40);
    p.cover.back = "back.png";
    p.cover.back_mode = model::CoverBackground::image;
    p.cover.fill_panels = false;
    p.cover.background = "#f4f0e8";
    p.cover.extent = model::CoverExtent::trim;
    const RenderedCover out = render(p);
    EXPECT_TRUE(out.warnings.empty());
    expect_golden("full-wrap-back-picture", out.image);
}

} // namespace
} // namespace folvyn::coverdraw
