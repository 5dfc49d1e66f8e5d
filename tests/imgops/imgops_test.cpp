/*
 * Checks colour parsing, flat fills, pasting, alpha flattening, resizing and the thumbnail cache
 * against values worked out by hand or reached by a second route through the same resizer. Table
 * tests run their cases under SCOPED_TRACE, so a failure names its row. gradient and red_rows
 * supply inputs whose misplacement shows and outputs that read as text. Most tests stand alone,
 * but the steps of the cache test depend on their order, because each one relies on the entries
 * and file times left by the one before.
 */
#include "imgops/decode.hpp"
#include "imgops/image.hpp"
#include "imgops/resize.hpp"
#include "imgops/thumbnail.hpp"
#include "imgops/encode.hpp"

#include "base/error.hpp"
#include "fixtures.hpp"
#include "support/temp_dir.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

using namespace folvyn;
using namespace folvyn::imgops;

namespace {

using folvyn::test::error_of;

// Red depends on x alone, green on y alone and blue on both, so a swapped axis or a shifted row
// changes bytes that a flat picture would leave equal.
RgbImage gradient(std::uint32_t w, std::uint32_t h)
{
    RgbImage image = solid_rgb_image(w, h, {0, 0, 0});
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * w + x) * 3;
            // The divisor is kept at 1 or more for one-pixel sides. In the last column x equals w
            // - 1, which gives exactly 255.
            p[0] = std::uint8_t(x * 255 / std::max(1u, w - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1u, h - 1));
            p[2] = std::uint8_t((x * 7 + y * 13) & 255);
        }
    return image;
}

} // namespace

TEST(ParseHexColor, Table)
{
    struct Case {
        std::string_view text;
        Color color;
    };
    // Outer white space, Unicode spaces included, and a run of # signs are dropped; then exactly
    // three or six hex digits must remain. Three digits are doubled: f0a is ff 00 aa, or 255, 0,
    // 170. Whatever else is left gives white, so the rows expecting other colours are the ones
    // that prove the digits are read. "+12345" and "#-1-2-3" have six characters after the # signs
    // but must not pass as signed numbers.
    for (const Case& c : std::initializer_list<Case>{{"#FFF", white}, {"fff", white}, {"  ###ffffff\t", white},
             {"#1a2B3c", {26, 43, 60}}, {"f0a", {255, 0, 170}}, {"\u00a0#000000\u2003", {0, 0, 0}}, {"", white},
             {"#", white}, {"#12345", white}, {"#1234567", white}, {"#ggg", white}, {"red", white}, {"#12 456", white},
             {"+12345", white}, {"#-1-2-3", white}}) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parse_hex_color(c.text), c.color);
    }
}

TEST(SolidAndLeftEdge, ColumnsAndEmptyImages)
{
    EXPECT_TRUE(solid_rgb_image(0, 5, {1, 2, 3}).pixels.empty());
    // With no column to average, the answer is the white fallback.
    EXPECT_EQ(left_edge_color(RgbImage{}), white);

    // 12 px wide: only the first column counts; 38 px: two columns (1.52 rounds to 2).
    RgbImage narrow = solid_rgb_image(12, 2, {200, 200, 200});
    // 1.52 of 38 is 4 %, and 4 % of 12 is 0.48, which still counts as one column. Its red mean is
    // (10 + 200) / 2 = 105.
    narrow.pixels[0] = 10; // (0,0) red
    narrow.pixels[3] = 0; // (1,0) red: outside the first column
    EXPECT_EQ(left_edge_color(narrow), (Color{105, 200, 200}));

    RgbImage wide = solid_rgb_image(38, 1, {0, 0, 0});
    // The mean of 0 and 201 is 100.5 and is expected as 100, so the division truncates. Had column
    // 2 counted, the result would be 152.
    wide.pixels[3] = 201; // column 1 counts
    wide.pixels[6] = 255; // column 2 does not
    EXPECT_EQ(left_edge_color(wide), (Color{100, 0, 0}));
}

namespace {

// Pixels as their red values, rows joined by "/".
std::string red_rows(const RgbImage& image)
{
    // Each red value becomes one character counted from '0', so the text reads as digits only for
    // values 0 to 9.
    std::string text;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        if (y > 0)
            text += '/';
        for (std::uint32_t x = 0; x < image.width; ++x)
            text += char('0' + image.at(x, y).r);
    }
    return text;
}

} // namespace

TEST(Paste, ClipsToTheTargetAndTheBox)
{
    // The four source pixels get the red values 1 2 / 3 4, so the expected text shows which source
    // pixel landed where.
    RgbImage source = solid_rgb_image(2, 2, {0, 0, 0});
    for (std::uint8_t i = 0; i < 4; ++i)
        source.pixels[i * 3] = std::uint8_t(i + 1);
    struct Case {
        const char* what;
        std::int64_t x, y;
        std::optional<PixelBox> within;
        std::string_view expected;
    };
    // Positions may be negative, and a box is x, y, width, height in target coordinates. For the
    // box {3, -5, 10, 7} only column 3 and rows up to 1 lie in both box and target. The source
    // placed at (2, 1) covers columns 2 and 3 and rows 1 and 2, so just its top-right pixel, 2, is
    // drawn.
    for (const Case& c : std::initializer_list<Case>{
             {"inside", 1, 1, std::nullopt, "0000/0120/0340"},
             {"over the top-left corner", -1, -1, std::nullopt, "4000/0000/0000"},
             {"over the bottom-right corner", 3, 2, std::nullopt, "0000/0000/0001"},
             {"wholly off", 4, 0, std::nullopt, "0000/0000/0000"},
             {"one column of the box", 0, 0, PixelBox{1, 0, 1, 3}, "0200/0400/0000"},
             {"box partly off the target", 2, 1, PixelBox{3, -5, 10, 7}, "0000/0002/0000"},
             {"empty box", 0, 0, PixelBox{0, 0, 0, 3}, "0000/0000/0000"},
         }) {
        SCOPED_TRACE(c.what);
        // A fresh target for each case keeps earlier pastes out of the comparison.
        RgbImage target = solid_rgb_image(4, 3, {0, 0, 0});
        if (c.within)
            paste(target, source, c.x, c.y, *c.within);
        else
            paste(target, source, c.x, c.y);
        EXPECT_EQ(red_rows(target), c.expected);
    }
}

TEST(Flatten, AlphaAndSampleConversions)
{
    // Makes a picture of one row whose width follows from the byte count, four bytes per pixel.
    // The sample type keeps its default.
    auto rgba8 = [](std::initializer_list<std::uint8_t> px) {
        DecodedPicture p;
        p.width = std::uint32_t(px.size() / 4);
        p.height = 1;
        p.channels = 4;
        p.data = px;
        return p;
    };
    struct Case {
        const char* name;
        DecodedPicture picture;
        Color background;
        Color expected;
    };
    std::vector<Case> cases;
    // The blend is (colour x alpha + background x (255 - alpha)) / 255, here 255 x 127 / 255 =
    // 127.
    cases.push_back({"black a128 on white", rgba8({0, 0, 0, 128}), white, {127, 127, 127}});
    // The smallest non-zero alpha must still leave a trace: 255 x 1 / 255 = 1.
    cases.push_back({"white a1 on black", rgba8({255, 255, 255, 1}), {0, 0, 0}, {1, 1, 1}});
    cases.push_back({"a0 keeps background", rgba8({9, 9, 9, 0}), {10, 20, 30}, {10, 20, 30}});
    cases.push_back({"a255 keeps colour", rgba8({9, 8, 7, 255}), {10, 20, 30}, {9, 8, 7}});
    cases.push_back({"truncates", rgba8({100, 0, 0, 201}), {0, 0, 0}, {78, 0, 0}}); // 20100/255 = 78.8
    {
        // Checked on its own because the loop below looks at pixel (0, 0) only. The three samples
        // cover full scale, the middle, and a value too small to reach 1.
        DecodedPicture grey16;
        grey16.width = 3;
        grey16.height = 1;
        grey16.channels = 1;
        grey16.sample = SampleType::u16;
        const std::uint16_t v[3] = {65535, 32768, 128};
        grey16.data.resize(6);
        // The picture holds raw bytes, so 16-bit samples are copied in with the machine's own byte
        // order.
        std::memcpy(grey16.data.data(), v, 6);
        RgbImage out = flatten_on_background(grey16, {0, 0, 0});
        EXPECT_EQ(out.at(0, 0), (Color{255, 255, 255}));
        EXPECT_EQ(out.at(1, 0), (Color{128, 128, 128}));
        EXPECT_EQ(out.at(2, 0), (Color{0, 0, 0}));
    }
    {
        DecodedPicture f;
        f.width = 1;
        f.height = 1;
        f.channels = 4;
        f.sample = SampleType::f32;
        // Values outside 0 to 1 are clamped, and 0.5 x 255 = 127.5 is expected as 128. Alpha is 1,
        // so the white background must not show.
        const float v[4] = {-0.5f, 1.5f, 0.5f, 1.0f};
        f.data.resize(16);
        std::memcpy(f.data.data(), v, 16);
        cases.push_back({"float clamps", f, white, {0, 255, 128}});
    }
    {
        DecodedPicture ga;
        ga.width = 1;
        ga.height = 1;
        ga.channels = 2;
        ga.sample = SampleType::u16;
        // Both grey and alpha are 0: if the alpha channel were ignored, the result would be black
        // instead of the background.
        const std::uint16_t v[2] = {0, 0};
        ga.data.resize(4);
        std::memcpy(ga.data.data(), v, 4);
        cases.push_back({"grey alpha 0 (16-bit)", ga, {5, 6, 7}, {5, 6, 7}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flatten_on_background(c.picture, c.background).at(0, 0), c.expected);
    }
}

TEST(ShrunkSize, RoundingTable)
{
    struct Case {
        ImageSize in;
        std::uint32_t limit;
        ImageSize out;
    };
    // The limit applies to the longer side, and a picture already within it keeps its size. In the
    // last row 2550 x 1500 / 3300 = 1159.1, rounded to 1159.
    for (const Case& c : std::initializer_list<Case>{{{3000, 2000}, 1500, {1500, 1000}},
             {{1200, 800}, 1500, {1200, 800}}, {{10000, 10}, 1500, {1500, 2}}, // 10 x 0.15 = 1.5 rounds up
             {{10000, 10}, 256, {256, 1}}, // 0.256 rounds to 0, raised to 1
             {{10, 10000}, 256, {1, 256}}, {{1500, 1500}, 1500, {1500, 1500}}, {{4000, 3000}, 1500, {1500, 1125}},
             {{2550, 3300}, 1500, {1159, 1500}}}) {
        SCOPED_TRACE(std::to_string(c.in.width) + "x" + std::to_string(c.in.height));
        EXPECT_EQ(shrunk_size(c.in, c.limit), c.out);
    }
}

TEST(Resize, FlatStaysFlatAndFiltersAverage)
{
    for (ResizeFilter filter : {ResizeFilter::lanczos3, ResizeFilter::triangle}) {
        SCOPED_TRACE(filter == ResizeFilter::lanczos3 ? "lanczos3" : "triangle");
        // A flat picture must come back byte for byte at each size, which holds only if the
        // weights for every output pixel add up to one after rounding. The sizes cover shrinking,
        // enlarging and a single row or pixel.
        const RgbImage flat = solid_rgb_image(301, 97, {12, 200, 255});
        for (auto [w, h] : {std::pair{100u, 30u}, std::pair{700u, 400u}, std::pair{1u, 1u}, std::pair{301u, 1u}}) {
            const RgbImage out = resize_rgb(flat, w, h, filter);
            ASSERT_EQ(out.pixels.size(), std::size_t(w) * h * 3);
            EXPECT_EQ(out, solid_rgb_image(w, h, {12, 200, 255}));
        }
        // A 1-px checkerboard halved averages to mid grey.
        std::vector<std::uint8_t> checker(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                checker[y * 64 + x] = (x + y) % 2 ? 255 : 0;
        const std::vector<std::uint8_t> half = resize_pixels(checker, 64, 64, 1, 32, 32, filter);
        // The outer four pixels are skipped because the filter window is cut off at the border
        // there. At half size lanczos3 reaches three output pixels to each side.
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 28; ++x)
                EXPECT_NEAR(half[y * 32 + x], 128, 2) << x << "," << y;
    }
    // Alpha channels are resampled like colour ones; a ramp keeps its order.
    std::vector<std::uint8_t> ramp(256 * 4);
    // Channels 0 and 3 get the same ramp and the two between stay 0, so mixed-up channels would
    // show as well.
    for (int x = 0; x < 256; ++x)
        ramp[x * 4 + 0] = ramp[x * 4 + 3] = std::uint8_t(x);
    const std::vector<std::uint8_t> small = resize_pixels(ramp, 256, 1, 4, 64, 1, ResizeFilter::triangle);
    for (int x = 1; x < 64; ++x)
        EXPECT_GT(small[x * 4 + 3], small[(x - 1) * 4 + 3]);
    EXPECT_NEAR(small[32 * 4], 130, 2); // the centre of output 32 is input 129.5
    EXPECT_EQ(
        error_of([] { resize_pixels({}, 0, 0, 3, 1, 1, ResizeFilter::triangle); }), "cannot resample an empty image");
}

TEST(Resize, ThreadedPassesMatchSingleRowAndColumnJobs)
{
    // The whole picture is split across threads; a one-row or one-column
    // picture runs on the caller's thread. Each output row (column) of a
    // width-only (height-only) resize depends on that input row (column) alone.
    const RgbImage big = gradient(2000, 1600);
    const RgbImage wide = resize_rgb(big, 900, 1600, ResizeFilter::lanczos3);
    const RgbImage tall = resize_rgb(big, 2000, 700, ResizeFilter::lanczos3);
    // Both ends are covered, and so are rows near 200 and 800, which are slice edges when 1600
    // rows are cut into 8 or 2 equal parts.
    for (std::uint32_t y : {0u, 199u, 200u, 201u, 799u, 800u, 1599u}) {
        // 6000 is the input row in bytes, 2000 x 3. The output rows of wide are 900 x 3 = 2700
        // bytes.
        RgbImage row{2000, 1, {big.pixels.begin() + y * 6000, big.pixels.begin() + (y + 1) * 6000}};
        const RgbImage one = resize_rgb(row, 900, 1, ResizeFilter::lanczos3);
        EXPECT_TRUE(std::equal(one.pixels.begin(), one.pixels.end(), wide.pixels.begin() + y * 2700)) << y;
    }
    for (std::uint32_t x : {0u, 999u, 1999u}) {
        RgbImage column{1, 1600, {}};
        // The pixels of a column lie 2000 apart in the raster, so they are collected one by one.
        for (std::uint32_t y = 0; y < 1600; ++y)
            for (int c = 0; c < 3; ++c)
                column.pixels.push_back(big.pixels[(y * 2000 + x) * 3 + c]);
        const RgbImage one = resize_rgb(column, 1, 700, ResizeFilter::lanczos3);
        for (std::uint32_t y = 0; y < 700; ++y)
            ASSERT_EQ(one.at(0, y), tall.at(x, y)) << x << "," << y;
    }
    // Both sides of the comparisons above come from the same resizer and would also agree on a
    // blank result. This makes sure the left-to-right rise of the gradient is still there.
    EXPECT_LT(wide.at(10, 350).r, wide.at(450, 350).r);
}

TEST(Resize, BandsMatchTheTwoPassesAndWriteOnlyTheirRows)
{
    // Both sides change: input rows are resampled across a band at a time,
    // reusing those shared with the band before. The result must be that of
    // the width-only pass followed by the height-only pass.
    const RgbImage big = gradient(1200, 900);
    // The sizes mix the directions: narrower but taller, smaller on both sides, and one pixel
    // wider but much lower.
    for (auto [w, h] : {std::pair{700u, 1500u}, std::pair{333u, 257u}, std::pair{1201u, 64u}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The width pass has to come first. Its result is rounded to bytes before the second pass,
        // so the other order could give different values.
        const RgbImage across = resize_rgb(big, w, 900, ResizeFilter::lanczos3);
        EXPECT_EQ(resize_rgb(big, w, h, ResizeFilter::lanczos3), resize_rgb(across, w, h, ResizeFilter::lanczos3));
    }
    // Into a larger raster: the rows land at the stride, nothing around them changes.
    const RgbImage small = gradient(40, 30);
    RgbImage canvas = solid_rgb_image(100, 80, {1, 2, 3});
    // The target starts at column 7 of row 5, and the last argument is the canvas row in bytes,
    // 300, not the width of the resized picture.
    resize_pixels_into(
        small.pixels, 40, 30, 3, 50, 20, ResizeFilter::lanczos3, canvas.pixels.data() + (5 * 100 + 7) * 3, 100 * 3);
    const RgbImage expected = resize_rgb(small, 50, 20, ResizeFilter::lanczos3);
    for (std::uint32_t y = 0; y < 80; ++y)
        for (std::uint32_t x = 0; x < 100; ++x) {
            // The 50 x 20 result covers columns 7 to 56 and rows 5 to 24; each pixel around it
            // must keep the fill colour.
            const bool inside = x >= 7 && x < 57 && y >= 5 && y < 25;
            ASSERT_EQ(canvas.at(x, y), (inside ? expected.at(x - 7, y - 5) : Color{1, 2, 3})) << x << "," << y;
        }
    // A row of 50 RGB pixels needs 150 bytes, so a stride of 149 is the largest one that must be
    // refused.
    EXPECT_EQ(error_of([&] {
        resize_pixels_into(small.pixels, 40, 30, 3, 50, 20, ResizeFilter::lanczos3, canvas.pixels.data(), 149);
    }),
        "the target rows are shorter than the picture");
}

TEST(Resize, LineArtKeepsItsBytes)
{
    // Line art is mostly paper: windows of one flat colour and windows
    // across ink edges, in grey and in colour, shrunk and enlarged, on one
    // side and on both. The bytes are those the weighted sums gave when
    // every output was summed tap by tap.
    RgbImage art = solid_rgb_image(600, 450, white);
    for (std::uint32_t y = 0; y < 450; ++y)
        for (std::uint32_t x = 0; x < 600; ++x) {
            // The ring lies between 150 and 160 pixels from the centre, the stroke is a slanted
            // line where x + 2y is 501 to 503, and the blot is a filled square of 49 x 49.
            const int dx = int(x) - 300, dy = int(y) - 225;
            const bool ring = dx * dx + dy * dy < 160 * 160 && dx * dx + dy * dy > 150 * 150;
            const bool stroke = x + 2 * y > 500 && x + 2 * y < 504;
            const bool blot = x > 420 && x < 470 && y > 40 && y < 90;
            std::uint8_t* p = art.pixels.data() + (std::size_t(y) * 600 + x) * 3;
            // The ink varies from 0 to 39, so windows on a line do not hold just one dark value.
            if (ring || stroke)
                p[0] = p[1] = p[2] = std::uint8_t((x * 31 + y) % 40);
            if (blot)
                p[0] = 200, p[1] = 30, p[2] = 90;
        }
    // The grey picture is the green channel, in which the coloured blot appears as 30.
    std::vector<std::uint8_t> grey(600 * 450);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = art.pixels[i * 3 + 1];
    // Folds the output bytes into one number by xor and a multiplication that wraps at 64 bits.
    // The order counts, so the sizes and the three calls per size cannot be rearranged without
    // changing the expected value.
    std::uint64_t hash = 14695981039346656037ull;
    // 577 x 450 changes the width alone and 600 x 431 the height alone; the others change both
    // sides.
    for (auto [w, h] : {std::pair{333u, 257u}, std::pair{577u, 450u}, std::pair{600u, 431u}, std::pair{900u, 700u},
             std::pair{37u, 29u}}) {
        for (const std::vector<std::uint8_t>& out : {resize_pixels(grey, 600, 450, 1, w, h, ResizeFilter::lanczos3),
                 resize_pixels(art.pixels, 600, 450, 3, w, h, ResizeFilter::lanczos3),
                 resize_pixels(grey, 600, 450, 1, w, h, ResizeFilter::triangle)})
            for (std::uint8_t byte : out)
                hash = (hash ^ byte) * 1099511628211ull;
    }
    // Drawing, size list, filters and rounding all feed this value. A mismatch says that some byte
    // differs, not which one.
    EXPECT_EQ(hash, 9935130225726870374u);
}

TEST(Resize, FailureOnAWorkerSliceReachesTheCaller)
{
    // Enough work for several threads; the slices after the first fail.
    std::atomic<std::uint32_t> done{0};
    // An exception that leaves a thread's own function ends the process, so the failure has to be
    // carried back to the calling thread. With one hardware thread, or an unknown count reported
    // as 0, a single slice starting at row 0 is expected and nothing throws.
    EXPECT_EQ(error_of([&] {
        parallel_for_rows(64, std::uint64_t(1) << 30, [&](std::uint32_t begin, std::uint32_t end) {
            if (begin > 0)
                throw Error("slice failed");
            // Slices may finish at the same time, hence the atomic counter.
            done += end - begin;
        });
    }),
        std::thread::hardware_concurrency() > 1 ? "slice failed" : "(no error)");
    // The slice that starts at row 0 must have run even though the others failed.
    EXPECT_GT(done.load(), 0u);
}

TEST(ThumbnailCache, ReusesUntilTheFileChangesAndEmptiesWhenFull)
{
    test::TempDir dir;
    const std::string path = (dir / "a.bmp").string();
    // Uncompressed bitmaps, so both files have the same size.
    auto bitmap = [](Color c) {
        // The first 40 bytes are the bitmap header: its own size, width, height, one plane and 24
        // bits per pixel, with the rest left 0 for no compression. A row is 600 x 3 = 1800 bytes,
        // a multiple of four, so it needs no padding. Pixels are stored blue first.
        fixtures::Bytes dib;
        for (std::uint32_t v : {40u, 600u, 300u})
            fixtures::put_u32_le(dib, v);
        fixtures::put_u16_le(dib, 1);
        fixtures::put_u16_le(dib, 24);
        dib.resize(40, 0);
        for (int i = 0; i < 600 * 300; ++i)
            dib.insert(dib.end(), {c.b, c.g, c.r});
        return fixtures::make_bmp(dib, 40);
    };
    const auto red = bitmap({255, 0, 0});
    const auto blue = bitmap({0, 0, 255});
    // The reuse step below needs files that differ in content but not in size, so the test stops
    // here if they do.
    ASSERT_EQ(red.size(), blue.size());
    fixtures::write_file(path, red);
    const RgbImage first = load_thumbnail_cached(path, white);
    // The longer side shrinks from 600 to 256, and 300 x 256 / 600 = 128.
    EXPECT_EQ(first.width, 256u);
    EXPECT_EQ(first.height, 128u);
    EXPECT_EQ(first.at(0, 0), (Color{255, 0, 0}));

    // Same size and modification time: the cached picture is served without a decode.
    const auto stamp = std::filesystem::last_write_time(path);
    // Writing the blue picture moves the modification time, so the old one is put back. A red
    // pixel can then come only from the cache, as the file holds no red any more.
    fixtures::write_file(path, blue);
    std::filesystem::last_write_time(path, stamp);
    EXPECT_EQ(load_thumbnail_cached(path, white).at(0, 0), (Color{255, 0, 0}));
    // A new modification time makes it stale.
    std::filesystem::last_write_time(path, stamp + std::chrono::seconds(5));
    // Five seconds is well clear of file systems that store times in steps of one or two seconds.
    EXPECT_EQ(load_thumbnail_cached(path, white).at(0, 0), (Color{0, 0, 255}));

    // rfind with position 0 is a prefix test; the rest of the message is left open.
    EXPECT_EQ(error_of([&] { load_thumbnail_cached(dir / "missing.png", white); }).rfind("cannot open ", 0), 0u);

    // Fill the cache to 48 entries with other pictures; the 49th empties it first.
    const auto tiny = encode_png(solid_rgb_image(2, 2, white));
    int n = 0;
    // Counts the entries instead of assuming a number, because the bitmap steps above have already
    // added to the cache. Each file has its own name and so its own entry despite equal bytes. The
    // limit of 200 ends the loop if the count never reaches capacity, and the assertion after it
    // then fails.
    while (thumbnail_cache_size() < thumbnail_cache_capacity && n < 200) {
        const std::string other = (dir / ("t" + std::to_string(n++) + ".png")).string();
        fixtures::write_file(other, tiny);
        load_thumbnail_cached(other, white);
    }
    ASSERT_EQ(thumbnail_cache_size(), thumbnail_cache_capacity);
    fixtures::write_file((dir / "last.png").string(), tiny);
    load_thumbnail_cached(dir / "last.png", white);
    // Only the newest picture is left: the full cache was emptied before it was stored, not
    // trimmed by one entry.
    EXPECT_EQ(thumbnail_cache_size(), 1u);
}
