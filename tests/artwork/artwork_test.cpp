/*
 * Checks how page art is named, versioned, cleaned up and measured. The tests that touch the disk
 * work in a temporary folder of their own: one-byte files serve where only existence counts, and
 * real PNG files where the picture is decoded. Versions enter a page's history at the front and
 * are pruned from the back, and a pruned file is deleted only if no record still names it. The ink
 * tests first fix the tolerance and the box on a tiny picture, then hold the fast measurement of a
 * shrunk picture to the result of really shrinking it.
 */
#include "artwork/artwork.hpp"
#include "artwork/ink.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/time.hpp"
#include "imgops/decode.hpp"
#include "imgops/resize.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace folvyn;
using namespace folvyn::artwork;
using namespace folvyn::imgops;
namespace fs = std::filesystem;

namespace {

// The single byte is no valid picture, so this suits only tests that ask whether a file exists.
void touch(const fs::path& path) { write_file_atomic(path, std::vector<std::uint8_t>{1}); }

// Time and reason are the same for each version made here, so entries can be told apart by their
// file name alone.
model::PageVersion version(std::string file)
{
    model::PageVersion v;
    v.file = std::move(file);
    v.at = "2024-01-01T00:00:00Z";
    v.how = "old";
    return v;
}

} // namespace

// The plain name is tried first and numbering starts at 2. A gap is used as soon as it is met:
// with only page-1-2.png present the answer is page-1.png, and once both exist it is page-1-3.png.
TEST(UniqueArtPath, FirstFreeName)
{
    test::TempDir dir;
    EXPECT_EQ(unique_art_path(dir.path(), "page-1", {}), "page-1.png");
    touch(dir / "page-1-2.png");
    EXPECT_EQ(unique_art_path(dir.path(), "page-1", {}), "page-1.png");
    touch(dir / "page-1.png");
    EXPECT_EQ(unique_art_path(dir.path(), "page-1", {}), "page-1-3.png");
    // A dangling link still occupies its name.
    fs::create_symlink(dir / "nowhere", dir / "page-1-3.png");
    EXPECT_EQ(unique_art_path(dir.path(), "page-1", {}), "page-1-4.png");
    // A folder that does not exist holds no names, so the first choice is free and no error is
    // raised.
    EXPECT_EQ(unique_art_path(dir / "missing-folder", "x", {}), "x.png");
    // A name a book holds is taken though its file is away.
    EXPECT_EQ(unique_art_path(dir.path(), "page-1", {"page-1-4.png", "page-1-5.png"}), "page-1-6.png");
    EXPECT_EQ(unique_art_path(dir / "missing-folder", "x", {"x.png"}), "x-2.png");
}

TEST(RecordPageVersion, BlankDuplicatesAndSizes)
{
    model::Page page;
    page.file = "  ";
    record_page_version(page, "replaced");
    EXPECT_TRUE(page.history.empty());

    page.file = " a.png ";
    // a.png is already in the history, in second place. Recording it again moves it to the front
    // with the new reason and leaves three entries, b.png and c.png keeping their order.
    page.history = {version("b.png"), version("a.png"), version("c.png")};
    page.metrics = model::PageMetrics{2550, 3300};
    record_page_version(page, "replaced by a restore");
    ASSERT_EQ(page.history.size(), 3u);
    EXPECT_EQ(page.history[0].file, "a.png");
    EXPECT_EQ(page.history[0].how, "replaced by a restore");
    // Only the form of the time is checked, since its value depends on when the test runs.
    EXPECT_TRUE(parse_utc_timestamp(page.history[0].at).has_value());
    EXPECT_EQ(page.history[0].width, 2550u);
    EXPECT_EQ(page.history[0].height, 3300u);
    EXPECT_EQ(page.history[1].file, "b.png");
    EXPECT_EQ(page.history[2].file, "c.png");

    // A page without metrics is still recorded; its size is then stored as 0 by 0.
    model::Page bare;
    bare.file = "x.png";
    record_page_version(bare, "new");
    EXPECT_EQ(bare.history.at(0).width, 0u);
    EXPECT_EQ(bare.history.at(0).height, 0u);
}

TEST(PruneHistory, KeepsThirtyAndFilesThatAnyRecordNames)
{
    test::TempDir dir;
    const fs::path art = dir / "art";
    fs::create_directories(art);
    model::Project project = model::default_project();
    model::Page page;
    page.id = "p1";
    page.file = "current.png";
    page.candidates = {"candidate.png"};
    for (int i = 0; i < 30; ++i)
        page.history.push_back(version("v" + std::to_string(i) + ".png"));
    project.pages.push_back(page);

    // Exactly 30: nothing happens.
    prune_page_history(dir.path(), project, project.pages[0]);
    EXPECT_EQ(project.pages[0].history.size(), 30u);

    // Entries that fall out: plain ones go; the ones still named somewhere stay.
    const std::vector<std::string> dropped{"gone.png", "current.png", "candidate.png", "v3.png", "other-page.png",
        "trashed.png", "cover-front.png", "cover-version.png", "replacement.png", "../outside.png"};
    for (const std::string& name : dropped) {
        // Appended behind v29.png, these ten bring the history to 40 entries, so they are exactly
        // the ones beyond the limit of 30.
        project.pages[0].history.push_back(version(name));
        touch(art / name);
    }
    touch(dir / "outside.png");
    model::Page other;
    other.id = "p2";
    other.history = {version("other-page.png")};
    // Adding a page may move the vector's elements, so the first page is reached through
    // project.pages[0] each time and never through a kept reference.
    project.pages.push_back(other);
    model::TrashedPage trashed;
    trashed.page.file = "trashed.png";
    project.trash.push_back(trashed);
    project.cover.front = "cover-front.png";
    model::CoverVersion cover_version;
    cover_version.file = "cover-version.png";
    project.cover.versions.push_back(cover_version);
    project.pdf.blank_replacement.page.candidates = {"replacement.png"};

    prune_page_history(dir.path(), project, project.pages[0]);
    EXPECT_EQ(project.pages[0].history.size(), 30u);
    EXPECT_EQ(project.pages[0].history.back().file, "v29.png");
    EXPECT_FALSE(fs::exists(art / "gone.png"));
    for (const char* kept : {"current.png", "candidate.png", "v3.png", "other-page.png", "trashed.png",
             "cover-front.png", "cover-version.png", "replacement.png"})
        EXPECT_TRUE(fs::exists(art / kept)) << kept;
    EXPECT_TRUE(fs::exists(dir / "outside.png"));

    // A page not yet in the book is consulted too.
    model::Page fresh;
    fresh.file = "fresh.png";
    for (int i = 0; i < 31; ++i)
        fresh.history.push_back(version("f" + std::to_string(i) + ".png"));
    // The 31st entry, the one that falls out, now names the page's current art. As fresh is not in
    // project.pages, only a look at the page passed in can keep that file.
    fresh.history.back().file = "fresh.png";
    touch(art / "fresh.png");
    prune_page_history(dir.path(), project, fresh);
    EXPECT_TRUE(fs::exists(art / "fresh.png"));
}

TEST(RemoveFileQuiet, IgnoresEveryFailure)
{
    test::TempDir dir;
    // There is nothing to compare here: the call passes by returning without an exception.
    remove_file_quiet(dir / "missing.png");
    fs::create_directories(dir / "full" / "inside");
    remove_file_quiet(dir / "full"); // a non-empty folder cannot be removed: ignored
    EXPECT_TRUE(fs::exists(dir / "full"));
    touch(dir / "x.png");
    remove_file_quiet(dir / "x.png");
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST(MonoArtPath, SafeNames)
{
    EXPECT_EQ(mono_art_path("/b", "page-1"), fs::path("/b/mono/page-1.png"));
    // The parent_path call strips the file name again, so the expected path is /b/mono/x-y.png.
    // The dots, slashes and other unfit characters at either end leave no trace, and the result
    // cannot climb out of the mono folder.
    EXPECT_EQ(mono_art_path("/b", "../x y/é"), fs::path("/b/mono/x-y--.png").parent_path() / "x-y.png");
    EXPECT_EQ(mono_art_path("/b", "..."), fs::path("/b/mono/untitled.png"));
    // The name is cut to 80 characters, and ".png" brings it to 84.
    EXPECT_EQ(mono_art_path("/b", std::string(100, 'a')).filename().string().size(), 84u);
}

TEST(MeasurePageMetrics, SizeInkTraceAndErrors)
{
    test::TempDir dir;
    model::Page page;
    page.id = "p1";
    page.name = "Fox";

    // The lambda turns the exception into its text. If nothing is thrown it returns an empty
    // string, so the comparison fails as it should.
    EXPECT_EQ(
        [&] {
            try {
                measure_page_metrics("#ffffff", dir.path(), page);
            } catch (const std::exception& e) {
                return error_chain_text(e);
            }
            return std::string();
        }(),
        "page \"Fox\" has no artwork yet");

    page.file = "fox.png";
    const fs::path missing = dir / "art" / "fox.png";
    try {
        measure_page_metrics("#ffffff", dir.path(), page);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(error_chain_text(e), "page \"Fox\": cannot open " + missing.string() + ": No such file or directory");
    }

    // 4000 x 3000, ink in a block; measured on a 1500 x 1125 copy.
    test::write_png(dir / "art" / "fox.png", test::block_picture(4000, 3000, 1000, 600, 3000, 2400, {0, 0, 0}));
    model::PageMetrics metrics = measure_page_metrics("#fff", dir.path(), page);
    EXPECT_EQ(metrics.width, 4000u);
    EXPECT_EQ(metrics.height, 3000u);
    // The block runs from 1000 to 3000 across and from 600 to 2400 down: 1000/4000 is 0.25,
    // 600/3000 is 0.2, 2000/4000 is 0.5 and 1800/3000 is 0.6. The tolerance allows for edges
    // blurred on the smaller copy, where one pixel is about 0.0007 of the width.
    EXPECT_NEAR(metrics.ink.x, 0.25, 0.003);
    EXPECT_NEAR(metrics.ink.y, 0.2, 0.003);
    EXPECT_NEAR(metrics.ink.width, 0.5, 0.005);
    EXPECT_NEAR(metrics.ink.height, 0.6, 0.005);
    EXPECT_FALSE(metrics.mono_ink.has_value());

    // A trace gives monoInk; a damaged trace is no error.
    RgbImage trace = solid_rgb_image(100, 100, white);
    // Three bytes are one pixel, so only the top left corner is black: 1 of 100 across and down,
    // hence 0.01. The trace is found by the page's id, not by its art file's name.
    std::fill_n(trace.pixels.begin(), 3, 0);
    test::write_png(mono_art_path(dir.path(), "p1"), trace);
    metrics = measure_page_metrics("#ffffff", dir.path(), page);
    ASSERT_TRUE(metrics.mono_ink.has_value());
    EXPECT_EQ(*metrics.mono_ink, (model::InkBox{0, 0, 0.01f, 0.01f}));
    write_file_atomic(mono_art_path(dir.path(), "p1"), std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
    EXPECT_FALSE(measure_page_metrics("#ffffff", dir.path(), page).mono_ink.has_value());

    // Artwork entirely in the background colour (an unreadable colour text is white).
    test::write_png(dir / "art" / "fox.png", solid_rgb_image(30, 20, white));
    metrics = measure_page_metrics("not a colour", dir.path(), page);
    EXPECT_EQ(metrics.ink, (model::InkBox{0, 0, 1, 1}));
    EXPECT_EQ(metrics.width, 30u);

    // A file name that would leave the art folder is refused.
    page.file = "../fox.png";
    try {
        measure_page_metrics("#ffffff", dir.path(), page);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(error_chain_text(e), "page \"Fox\": invalid file name: ../fox.png");
    }
}

TEST(InkBox, BoundsAndTolerance)
{
    RgbImage image = solid_rgb_image(10, 20, white);
    // The pixel rectangle reports a blank picture as nothing, while the box in fractions falls
    // back to the whole picture. Callers of ink_box therefore cannot tell blank from full.
    EXPECT_EQ(ink_pixel_rect(image, white), std::nullopt);
    EXPECT_EQ(ink_box(image, white), (InkBox{0, 0, 1, 1}));
    auto set = [&](std::uint32_t x, std::uint32_t y, Color c) {
        std::uint8_t* p = image.pixels.data() + (std::size_t(y) * 10 + x) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    };
    set(5, 5, {243, 255, 255}); // differs by exactly 12: not ink
    EXPECT_EQ(ink_pixel_rect(image, white), std::nullopt);
    set(2, 3, {255, 242, 255}); // by 13: ink
    set(7, 15, {0, 0, 0});
    // Both end pixels count: columns 2 to 7 make a width of 6, rows 3 to 15 a height of 13. In
    // fractions of 10 by 20 that is 0.2, 0.15, 0.6 and 0.65.
    EXPECT_EQ(ink_pixel_rect(image, white), (PixelRect{2, 3, 6, 13}));
    EXPECT_EQ(ink_box(image, white), (InkBox{0.2f, 0.15f, 0.6f, 0.65f}));
}

// The box found from the edges inwards is the box of the whole shrunk copy,
// to the bit: specks that fade in the shrinking, faint noise everywhere,
// ink at the very edges, a coloured background and one channel of ink, and
// a light wash that stays ink, and the grey form of the same picture.
TEST(InkBox, ShrunkWithoutShrinkingTheWhole)
{
    // The function gives the colour at a coordinate, so a picture is described by a rule;
    // background is the paper colour handed to the measurement.
    struct Case {
        const char* name;
        std::uint32_t width, height;
        Color background;
        std::function<Color(std::uint32_t, std::uint32_t)> pixel;
    };
    const Color cream{250, 244, 228};
    // Scatters values from 0 to 9972 in the same way on each run: (1, 0) gives 7919 and (1, 1)
    // gives 2945. A test for less than 20 thus picks about one pixel in 500.
    const auto hash = [](std::uint32_t x, std::uint32_t y) { return (x * 7919u + y * 104729u) % 9973u; };
    const std::vector<Case> cases = {
        {"blob and specks", 300, 240, white,
            [&](std::uint32_t x, std::uint32_t y) {
                if (x > 100 && x < 180 && y > 60 && y < 200)
                    return Color{20, 20, 20};
                return hash(x, y) < 20 ? Color{0, 0, 0} : white;
            }},
        {"faint noise all over", 260, 310, white,
            [&](std::uint32_t x, std::uint32_t y) {
                // The remainder is at most 10, so v stays between 245 and 255, within the
                // tolerance of 12: the noise alone is not ink.
                const auto v = std::uint8_t(255 - hash(x, y) % 11);
                // Left of 40 the unsigned difference wraps round, but its square wraps back to the
                // right value, so this is a true disc of radius 17 around (40, 250).
                return (x - 40) * (x - 40) + (y - 250) * (y - 250) < 300 ? Color{90, 90, 90} : Color{v, v, v};
            }},
        {"ink at the corners", 211, 333, white,
            [&](std::uint32_t x, std::uint32_t y) {
                return (x < 2 && y < 2) || (x > 208 && y > 330) ? Color{0, 0, 0} : white;
            }},
        {"lines on cream", 400, 150, cream,
            [&](std::uint32_t x, std::uint32_t y) {
                // Only blue departs from the paper, by 128, so a check of one other channel or of
                // brightness alone could miss these lines.
                return x % 97 == 0 || y == 149 ? Color{250, 244, 100} : cream;
            }},
        {"light wash beside dark ink", 280, 280, white,
            [&](std::uint32_t x, std::uint32_t y) {
                if (x > 120 && x < 160 && y > 120 && y < 160)
                    return Color{0, 0, 0};
                // 238 is 17 below white, just past the tolerance, so the box has to reach this
                // patch as well as the black block.
                return x < 30 && y > 10 && y < 40 ? Color{238, 238, 238} : white;
            }},
        {"only faint", 320, 200, white,
            [&](std::uint32_t x, std::uint32_t y) {
                const auto v = std::uint8_t(255 - hash(x, y) % 9);
                return Color{v, v, v};
            }},
        {"paper only", 500, 120, white, [&](std::uint32_t, std::uint32_t) { return white; }},
        // Grey samples near one channel of the paper and far from another.
        {"grey art on cream", 330, 140, cream,
            [&](std::uint32_t x, std::uint32_t y) {
                // Against cream, 240 differs by 10, 4 and 12 and is paper, while 236 differs by 14
                // in red and is ink. The lighter middle is therefore the blank part here.
                const std::uint8_t v = x > 70 && x < 260 && y > 30 && y < 100 ? 240 : 236;
                return x == 200 && y == 120 ? Color{216, 216, 216} : Color{v, v, v};
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage image = solid_rgb_image(c.width, c.height, white);
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const Color p = c.pixel(x, y);
                std::uint8_t* at = image.pixels.data() + (std::size_t(y) * c.width + x) * 3;
                at[0] = p.r;
                at[1] = p.g;
                at[2] = p.b;
            }
        // The last length exceeds the longest side in the table, 500, and so covers pictures that
        // need no shrinking.
        for (const std::uint32_t longest : {100u, 173u, 10'000u}) {
            SCOPED_TRACE(longest);
            const ImageSize small = shrunk_size({c.width, c.height}, longest);
            const InkBox expected = ink_box(resize_rgb(image, small.width, small.height, ResizeFilter::lanczos3), c.background);
            EXPECT_EQ(shrunk_ink_box(image, c.background, longest), expected);
            // take_grey gets a copy because the colour picture is needed again for the next
            // length. Where it yields no grey form, the second comparison is skipped.
            RgbImage copy = image;
            if (std::optional<GreyImage> grey = take_grey(copy))
                EXPECT_EQ(shrunk_ink_box(*grey, c.background, longest), expected);
        }
    }
}
