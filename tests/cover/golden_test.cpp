// Whole covers compared with stored pictures (tests/cover/data/golden/*.png).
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

#include "cover/raster.hpp"

#include "fonts/fonts.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace folvyn::cover {
namespace {

namespace fs = std::filesystem;

// The limit is inclusive: a channel that is off by 2 still matches, one that is off by 3 makes its
// pixel count as differing.
constexpr int channel_tolerance = 2;
constexpr double mismatch_fraction = 0.0005;

void write_png(const fs::path& path, const imgops::RgbImage& image)
{
    fs::create_directories(path.parent_path());
    const auto png = imgops::encode_png(image);
    // The stream is a temporary, so it is closed at the end of this statement and the picture is
    // complete on disk when the function returns. The tests rely on that, since they render from
    // these files right afterwards.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Four flat quarters and a diagonal band: hard edges show how the pictures
// are resampled and where they land.
imgops::RgbImage quartered(std::uint32_t w, std::uint32_t h, imgops::Color a, imgops::Color b)
{
    imgops::RgbImage image = imgops::solid_rgb_image(w, h, a);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The diagonal's row for column x is x * h / w, and the band is the 15 rows within 7
            // of it. At 300 x 380, column 150 gives row 190, so rows 183 to 197 are painted.
            // Adding 8 on either side instead of subtracting keeps the unsigned values from
            // wrapping near row 0.
            const bool band = x * h / w + 8 > y && x * h / w < y + 8;
            // True for the top right and bottom left quarters, which get colour b; the top left
            // and bottom right keep a. A mirrored or turned picture therefore shows up as swapped
            // colours.
            const bool quarter = (x < w / 2) != (y < h / 2);
            const imgops::Color c = band ? imgops::Color{250, 240, 40} : quarter ? b : a;
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * w + x) * 3;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return image;
}

// A small book: 2 x 2.5 in, enough pages for spine text.
model::Project small_book(std::size_t pages)
{
    model::Project p = model::default_project();
    p.trim = {2, 2.5};
    // These three are set here and not left to the project defaults, so that the book's length,
    // and with it the spine's width, follows from `pages` alone.
    p.pdf.blank_page_between = false;
    p.pdf.blank_after_last = false;
    p.pdf.pad_to_even = false;
    for (std::size_t i = 0; i < pages; ++i) {
        model::Page page;
        // The ids run p0, p1, p2 and so on; the card test picks its sample pages by them. A page
        // has no picture until a test sets its `file`.
        page.id = "p" + std::to_string(i);
        p.pages.push_back(page);
    }
    // Cover pictures are named relative to the book's "cover" folder, where the fixture writes
    // this one.
    p.cover.front = "front.png";
    return p;
}

// Builds a text with a fixed height of 20; a test that needs another height sets `h` afterwards,
// as the title and badge do. Fields not set here keep the model's defaults.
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

// `differing` counts pixels, not channels. `largest` is the greatest channel difference of the
// whole picture, tolerated ones included.
struct Comparison {
    std::uint64_t differing = 0;
    int largest = 0;
    imgops::RgbImage diff;
};

// Both pictures must have the same size: `actual` is read at the golden's offsets with no check
// here. expect_golden compares the sizes before it calls this.
Comparison compare(const imgops::RgbImage& golden, const imgops::RgbImage& actual)
{
    Comparison c;
    c.diff = golden;
    for (std::size_t i = 0; i < golden.pixels.size(); i += 3) {
        // A pixel is judged by its worst channel. Golden (100, 50, 20) against (101, 47, 20) gives
        // 3, which is over the tolerance and counts as one differing pixel.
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
            // `diff` began as a copy of the golden, so d[k] still holds the golden's level. It is
            // squeezed into 192 to 255 (0 becomes 192, 255 becomes 192 + 63 = 255), which fits a
            // byte and leaves the red pixels easy to see.
            for (std::size_t k = 0; k < 3; ++k)
                d[k] = std::uint8_t(192 + d[k] / 4);
        }
    }
    return c;
}

// Call this last in a test. GTEST_SKIP and FAIL return from this function only, so statements
// after the call in the test would still run.
void expect_golden(const std::string& name, const imgops::RgbImage& actual)
{
    const fs::path golden_path = fs::path(FOLVYN_TEST_DATA) / "golden" / (name + ".png");
    // Only the variable's presence counts, so setting it to 0 rewrites the goldens as well.
    if (std::getenv("FOLVYN_UPDATE_GOLDENS")) {
        write_png(golden_path, actual);
        // Reported as skipped, so that a run which compared nothing cannot be taken for a pass.
        GTEST_SKIP() << "rewrote " << golden_path;
    }
    const imgops::RgbImage golden = imgops::load_image_scaled(golden_path, imgops::white);
    const fs::path failures = fs::path(FOLVYN_BUILD_DIR) / "golden-failures";
    const fs::path actual_path = failures / (name + "-actual.png");
    const fs::path diff_path = failures / (name + "-diff.png");
    // A size mismatch ends the check here, with the rendered cover but no diff picture, because
    // compare needs equal sizes.
    if (golden.width != actual.width || golden.height != actual.height) {
        write_png(actual_path, actual);
        FAIL() << name << ": " << actual.width << "x" << actual.height << " against the golden's " << golden.width
               << "x" << golden.height << "; rendered cover in " << actual_path;
    }
    const Comparison c = compare(golden, actual);
    // The product is formed in double, so it cannot overflow 32 bits, and is then cut to a whole
    // number: 1000 x 1001 pixels give 500.5, so 500 may differ and the 501st fails the cover.
    const auto allowed = std::uint64_t(double(golden.width) * golden.height * mismatch_fraction);
    if (c.differing > allowed) {
        write_png(actual_path, actual);
        write_png(diff_path, c.diff);
        ADD_FAILURE() << name << ": " << c.differing << " pixels differ by more than " << channel_tolerance
                      << " levels (at most " << allowed << " may; largest difference " << c.largest
                      << "); rendered cover in " << actual_path << ", differences in " << diff_path;
    }
}

// Each test gets a fresh fixture and so its own book folder, already holding the front picture.
// The font service is global state: SetUp redirects it and TearDown puts it back, so that later
// tests in the same program do not inherit it.
class CoverGolden : public testing::Test {
protected:
    // Fonts come from the built-in set; a download would be a fault here.
    void SetUp() override
    {
        // Both addresses lie on the local machine, so a font lookup cannot reach the network and
        // the result does not depend on it.
        fonts::set_font_service({"https://127.0.0.1:1/css2", "https://127.0.0.1:1/metadata/fonts", std::nullopt});
        // 300 x 380 is a ratio of 0.789, close to the 2 x 2.5 in trim's 0.8 but not equal, so the
        // picture does not fit the trim exactly.
        write_picture("cover/front.png", quartered(300, 380, {30, 90, 160}, {200, 60, 50}));
    }
    void TearDown() override { fonts::set_font_service({}); }

    // `name` carries its subfolder: "cover/" for panel pictures, "art/" for page pictures.
    void write_picture(const std::string& name, const imgops::RgbImage& image)
    {
        write_png(m_book.path() / name, image);
    }
    RenderedCover render(const model::Project& p) { return render_cover(p, m_book.path()); }

    test::TempDir m_book;
};

// One front-only cover holds a text for each of shadow, outline, glow and no effect, so a single
// golden covers the four. The badge also combines rotation, a shape and partial opacity.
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

// The 90 pages put the book over the 80 that spine text needs.
TEST_F(CoverGolden, FullWrapWithSpineTextAndCards)
{
    write_picture("art/a.png", quartered(120, 150, {240, 240, 240}, {20, 20, 20}));
    // At 90 x 120 this picture is narrower (0.75) than a.png (0.8), so the cards have to place two
    // different proportions.
    write_picture("art/b.png", imgops::solid_rgb_image(90, 120, {220, 180, 60}));
    model::Project p = small_book(90);
    p.pages[0].file = "a.png";
    p.pages[1].file = "b.png";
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

TEST_F(CoverGolden, FullWrapBackPictureLetterboxedWithoutLettering)
{
    // A wide picture for a tall panel: at the full 2 in width it is only 1.2 in high against 2.5
    // in. With `fill_panels` off, the background colour shows in the rest.
    write_picture("cover/back.png", quartered(200, 120, {240, 230, 210}, {90, 40, 110}));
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
} // namespace folvyn::cover
