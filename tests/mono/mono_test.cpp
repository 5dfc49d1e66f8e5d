#include "mono/mono.hpp"

#include "artwork/artwork.hpp"
#include "base/ids.hpp"
#include "imgops/resize.hpp"
#include "json/record_text_writer.hpp"

#include "support/errors.hpp"
#include "imgops/decode.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

using namespace folvyn;
using imgops::Color;
using imgops::RgbImage;

namespace {

constexpr Color black{0, 0, 0};
constexpr Color paper{255, 255, 255};

RgbImage canvas(std::uint32_t w, std::uint32_t h) { return imgops::solid_rgb_image(w, h, paper); }

void set(RgbImage& image, std::uint32_t x, std::uint32_t y, Color c = black)
{
    std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void fill_where(RgbImage& image, const std::function<bool(double, double)>& inside, Color c = black)
{
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            if (inside(x + 0.5, y + 0.5))
                set(image, x, y, c);
}

std::size_t count_color(const RgbImage& image, Color c)
{
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            n += image.at(x, y) == c;
    return n;
}

model::MonoOptions solid_options()
{
    model::MonoOptions o;
    o.pattern = model::MonoPattern::solid;
    o.fill = "#e4e4e7";
    return o;
}

} // namespace

TEST(MonoArt, ThresholdZeroLeavesPaper)
{
    RgbImage art = canvas(50, 40);
    fill_where(art, [](double x, double) { return x < 25; });
    model::MonoOptions o;
    o.threshold = 0;
    const mono::MonoResult r = mono::make_mono_art(art, o, Color{250, 240, 230});
    EXPECT_EQ(count_color(r.picture, Color{250, 240, 230}), 50u * 40u);
    EXPECT_EQ(r.summary.outlined_shapes + r.summary.solid_shapes, 0u);
    EXPECT_EQ(r.summary.colorable_fraction, 0);
}

TEST(MonoArt, StrokeWidth)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::uint32_t w, h;
        std::optional<double> stroke;
        double expected;
    };
    for (const Case& c :
        std::initializer_list<Case>{{2000, 1000, std::nullopt, 5.0}, {2000, 1000, 0.0, 5.0}, {2000, 1000, -3.0, 5.0},
            {2000, 1000, nan, 5.0}, {400, 300, std::nullopt, 2.0}, {40, 30, 1.5, 2.0}, {40, 30, 7.25, 7.25}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        model::MonoOptions o;
        o.stroke_px = c.stroke;
        EXPECT_EQ(mono::make_mono_art(canvas(c.w, c.h), o, paper).summary.stroke_px, c.expected);
    }
}

// Shapes of exactly the smallest area stay; one pixel less is a speck.
// Pixels that touch only at a corner are one shape.
TEST(MonoArt, SpecksAtTheSmallestArea)
{
    struct Case {
        std::uint32_t side;
        double frac;
        std::uint32_t area;
        std::uint32_t kept;
    };
    for (const Case& c : std::initializer_list<Case>{
             {100, 0, 8, 1}, {100, 0, 7, 0}, {1000, 0.00002, 20, 1}, {1000, 0.00002, 19, 0}, {100, -1, 8, 1}}) {
        SCOPED_TRACE(std::to_string(c.side) + " " + std::to_string(c.area));
        RgbImage art = canvas(c.side, c.side);
        for (std::uint32_t i = 0; i < c.area; ++i)
            set(art, 10 + i, 10 + i); // a diagonal: every pixel touches the next at a corner
        model::MonoOptions o;
        o.min_area_frac = c.frac;
        const mono::MonoResult r = mono::make_mono_art(art, o, paper);
        EXPECT_EQ(r.summary.solid_shapes + r.summary.outlined_shapes, c.kept);
        EXPECT_EQ(count_color(r.picture, black), c.kept ? c.area : 0u);
    }
}

TEST(MonoArt, ThinLineStaysSolid)
{
    RgbImage art = canvas(100, 100);
    fill_where(art, [](double x, double y) { return x > 50 && x < 51 && y > 10 && y < 90; });
    const mono::MonoResult r = mono::make_mono_art(art, model::MonoOptions{}, paper);
    EXPECT_EQ(r.summary.solid_shapes, 1u);
    EXPECT_EQ(r.summary.outlined_shapes, 0u);
    EXPECT_EQ(count_color(r.picture, black), 80u);
}

// A disc of radius 20 with the default stroke (2 px on 400 x 400): black to
// depth 2, the fill colour inside; without tint the inside is paper but
// still counts as colourable.
TEST(MonoArt, ThickDiscBecomesOutline)
{
    RgbImage art = canvas(400, 400);
    fill_where(art, [](double x, double y) { return (x - 200) * (x - 200) + (y - 200) * (y - 200) <= 400; });
    const Color fill = imgops::parse_hex_color("#e4e4e7");
    const mono::MonoResult tinted = mono::make_mono_art(art, solid_options(), paper);
    EXPECT_EQ(tinted.summary.outlined_shapes, 1u);
    EXPECT_EQ(tinted.summary.solid_shapes, 0u);
    EXPECT_EQ(tinted.picture.at(219, 199), black); // depth 1
    EXPECT_EQ(tinted.picture.at(218, 199), black); // depth 2
    EXPECT_EQ(tinted.picture.at(217, 199), fill); // depth 3
    EXPECT_EQ(tinted.picture.at(200, 200), fill);
    EXPECT_EQ(tinted.picture.at(221, 199), paper);
    const std::size_t inside = count_color(tinted.picture, fill);
    EXPECT_DOUBLE_EQ(tinted.summary.colorable_fraction, double(inside) / (400.0 * 400.0));

    model::MonoOptions plain = solid_options();
    plain.tint = false;
    const mono::MonoResult untinted = mono::make_mono_art(art, plain, paper);
    EXPECT_EQ(count_color(untinted.picture, fill), 0u);
    EXPECT_EQ(untinted.picture.at(200, 200), paper);
    EXPECT_EQ(untinted.summary.colorable_fraction, tinted.summary.colorable_fraction);
}

// The outline width follows the local depth: a 14-px bar with a 10-px
// stroke gets 0.45 x 7 = 3.15 px of black on each side, not 10.
TEST(MonoArt, OutlineWidthFollowsLocalDepth)
{
    RgbImage art = canvas(300, 100);
    fill_where(art, [](double x, double y) { return x > 50 && x < 250 && y > 40 && y < 54; });
    model::MonoOptions o = solid_options();
    o.stroke_px = 10;
    const mono::MonoResult r = mono::make_mono_art(art, o, paper);
    ASSERT_EQ(r.summary.outlined_shapes, 1u);
    const Color fill = imgops::parse_hex_color(o.fill);
    for (std::uint32_t y = 40; y < 54; ++y) {
        SCOPED_TRACE(y);
        const bool edge = y < 43 || y > 50;
        EXPECT_EQ(r.picture.at(150, y), edge ? black : fill);
    }
}

// The tracer works on the box around the ink, a pixel of paper wider. Ink
// elsewhere on the page must not change how a shape is traced: thick shapes
// a few pixels off every edge, within their outline's window of it, trace
// the same alone as with a speck (dropped) in two far corners, which widens
// the box to the whole picture, in either channel count.
TEST(MonoArt, ShapesTraceTheSameWhereverTheOtherInkLies)
{
    // Near the edges, 11-px bars 4 px off them and 30-px blocks beside
    // them, and a bar and block 24 px off the right edge: a bar's outline
    // takes its width from the deepest ink in its window, which may reach
    // into the block.
    RgbImage art = canvas(240, 200);
    fill_where(art, [](double x, double y) {
        const auto in = [](double v, double from, double to) { return v > from && v < to; };
        const bool rows = in(y, 40, 160), columns = in(x, 80, 200);
        return (rows && (in(x, 4, 16) || in(x, 30, 60) || in(x, 170, 200) || in(x, 204, 216))) ||
            (columns && (in(y, 4, 16) || in(y, 24, 54) || in(y, 184, 196)));
    });
    RgbImage specked = art;
    set(specked, 0, 0);
    set(specked, 239, 199);
    model::MonoOptions o = solid_options();
    o.fill = "#d0d0d0"; // grey, so the grey trace is grey too
    o.stroke_px = 6;
    const mono::MonoResult alone = mono::make_mono_art(art, o, paper);
    const mono::MonoResult widened = mono::make_mono_art(specked, o, paper);
    ASSERT_GT(alone.summary.outlined_shapes, 3u);
    EXPECT_EQ(alone.summary, widened.summary);
    EXPECT_EQ(alone.picture, widened.picture);
    const auto grey_trace = [&](RgbImage rgb) {
        std::optional<imgops::GreyImage> grey = imgops::take_grey(rgb);
        return std::get<imgops::GreyImage>(mono::make_mono_trace(std::move(*grey), o, paper).picture).pixels;
    };
    EXPECT_EQ(grey_trace(art), grey_trace(specked));
}

TEST(MonoArt, DotsKeepClearOfTheOutline)
{
    RgbImage art = canvas(300, 300);
    fill_where(art, [](double x, double y) { return x > 20 && x < 280 && y > 20 && y < 280; });
    model::MonoOptions o;
    o.pattern = model::MonoPattern::dots;
    o.dot_pitch = 0.05; // 15 px
    o.dot_size = 0.9; // radius 6.75
    o.dot_color = "#ff0000";
    const mono::MonoResult r = mono::make_mono_art(art, o, paper);
    const double limit = 2.0 + 6.75; // W + q
    std::size_t dots = 0;
    for (std::uint32_t y = 0; y < 300; ++y) {
        for (std::uint32_t x = 0; x < 300; ++x) {
            if (r.picture.at(x, y) != Color{255, 0, 0})
                continue;
            ++dots;
            const double depth = std::min({x - 20.0 + 1, 280.0 - x, y - 20.0 + 1, 280.0 - y});
            ASSERT_GT(depth, limit) << x << "," << y;
        }
    }
    EXPECT_GT(dots, 500u);
}

TEST(MonoArt, AllInkIsOneInside)
{
    RgbImage art = imgops::solid_rgb_image(30, 20, black);
    const mono::MonoResult r = mono::make_mono_art(art, solid_options(), paper);
    EXPECT_EQ(r.summary.outlined_shapes, 1u);
    EXPECT_EQ(r.summary.colorable_fraction, 1.0);
    EXPECT_EQ(count_color(r.picture, imgops::parse_hex_color("#e4e4e7")), 600u);
}

TEST(MonoArt, RefusesPicturesOverTheBudget)
{
    RgbImage huge;
    huge.width = 10000;
    huge.height = 8000; // no pixels: the size alone is refused before any allocation
    EXPECT_EQ(test::error_of([&] { mono::make_mono_art(huge, {}, paper); }),
        "the picture is 10000 x 8000 pixels; tracing takes at most 64 megapixels");
}

// A picture traced in either form gives make_mono_art's pixels and summary
// for its RGB form, as one grey sample a pixel exactly when every colour
// the trace paints is grey; the empty picture too.
TEST(MonoTrace, GreyOrRgbGivesTheRgbTrace)
{
    RgbImage grey_art = canvas(120, 90);
    fill_where(grey_art, [](double x, double y) { return std::hypot(x - 40, y - 45) < 28 || (x > 90 && x < 93); });
    for (std::uint32_t x = 0; x < 120; x += 7)
        set(grey_art, x, 80, Color{127, 127, 127}); // just under the threshold
    RgbImage colour_art = grey_art;
    fill_where(colour_art, [](double x, double y) { return std::hypot(x - 40, y - 45) < 20; });
    for (std::uint32_t y = 30; y < 60; ++y)
        for (std::uint32_t x = 25; x < 55; ++x)
            if (colour_art.at(x, y) == black)
                set(colour_art, x, y, Color{200, 30, 30});
    const auto options = [](bool tint, model::MonoPattern pattern, const char* fill, const char* dot) {
        model::MonoOptions o;
        o.tint = tint;
        o.pattern = pattern;
        o.fill = fill;
        o.dot_color = dot;
        return o;
    };
    using P = model::MonoPattern;
    struct Case {
        const char* name;
        model::MonoOptions options;
        Color paper;
        bool grey;
    };
    const Case cases[] = {
        {"grey dots", options(true, P::dots, "#e4e4e7", "#444444"), paper, true},
        {"coloured dots", options(true, P::dots, "#e4e4e4", "#336699"), paper, false},
        {"grey tint", options(true, P::solid, "#e4e4e4", "#336699"), paper, true},
        {"coloured tint", options(true, P::solid, "#e4e4e7", "#444444"), paper, false},
        {"no tint", options(false, P::solid, "#e4e4e7", "#336699"), paper, true},
        {"cream paper", options(true, P::dots, "#e4e4e4", "#444444"), Color{250, 240, 230}, false},
    };
    const auto as_rgb = [](const mono::TracePicture& picture) {
        if (const auto* rgb = std::get_if<RgbImage>(&picture))
            return *rgb;
        const auto& grey = std::get<imgops::GreyImage>(picture);
        RgbImage rgb{grey.width, grey.height, {}};
        for (std::uint8_t v : grey.pixels)
            rgb.pixels.insert(rgb.pixels.end(), 3, v);
        return rgb;
    };
    RgbImage grey_copy = grey_art;
    const imgops::GreyImage grey_input = *imgops::take_grey(grey_copy);
    for (const Case& c : cases) {
        EXPECT_EQ(mono::paints_grey(c.options, c.paper), c.grey) << c.name;
        const std::pair<const char*, mono::TracePicture> inputs[] = {{"grey art", grey_input},
            {"grey art as RGB", grey_art}, {"colour art", colour_art}, {"empty", RgbImage{0, 5, {}}},
            {"empty grey", imgops::GreyImage{7, 0, {}}}};
        for (const auto& [input_name, input] : inputs) {
            SCOPED_TRACE(std::string(c.name) + ", " + input_name);
            const RgbImage rgb = as_rgb(input);
            const mono::MonoResult expected = mono::make_mono_art(rgb, c.options, c.paper);
            const mono::MonoTrace traced = mono::make_mono_trace(input, c.options, c.paper);
            EXPECT_EQ(std::holds_alternative<imgops::GreyImage>(traced.picture), c.grey);
            EXPECT_EQ(as_rgb(traced.picture), expected.picture);
            EXPECT_EQ(traced.summary, expected.summary);
        }
    }
}

TEST(MonoArt, SummaryJson)
{
    mono::MonoSummary s{12, 7, 2.5, 3, 4, 0.25};
    EXPECT_EQ(to_json_compact(s),
        R"({"width":12,"height":7,"strokePx":2.5,"outlinedShapes":3,"solidShapes":4,"colorableFraction":0.25})");
    s.colorable_fraction = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(to_json_compact(s),
        R"({"width":12,"height":7,"strokePx":2.5,"outlinedShapes":3,"solidShapes":4,"colorableFraction":null})");
}

TEST(MonoPreview, ShrinksOnlyLargerPictures)
{
    const RgbImage wide = canvas(3000, 1000);
    struct Case {
        std::uint32_t side, w, h;
    };
    for (const Case& c : std::initializer_list<Case>{{600, 600, 200}, {3000, 3000, 1000}, {5000, 3000, 1000}}) {
        SCOPED_TRACE(c.side);
        const RgbImage back = imgops::decode_image_limited(mono::encode_png_preview(wide, c.side), paper);
        EXPECT_EQ(back.width, c.w);
        EXPECT_EQ(back.height, c.h);
    }
}

// A PNG whose header claims 10000 x 8000 pixels and whose data is empty.
std::vector<std::uint8_t> oversized_png_header()
{
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    const auto add_chunk = [&](std::vector<std::uint8_t> chunk) {
        const uLong crc = crc32(0, chunk.data(), uInt(chunk.size()));
        png.insert(png.end(), chunk.begin(), chunk.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(std::uint8_t(crc >> shift));
    };
    add_chunk({'I', 'H', 'D', 'R', 0, 0, 0x27, 0x10, 0, 0, 0x1f, 0x40, 8, 2, 0, 0, 0});
    png.insert(png.end(), {0, 0, 0, 0});
    add_chunk({'I', 'D', 'A', 'T'});
    return png;
}

TEST(MonoForPage, RefusesOversizedArtFromItsHeader)
{
    test::TempDir book;
    std::filesystem::create_directories(book.path() / "art");
    const auto png = oversized_png_header();
    std::ofstream(book.path() / "art" / "huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    model::Page page;
    page.id = "p";
    page.name = "Huge";
    page.file = "huge.png";
    EXPECT_EQ(test::error_of([&] { mono::make_mono_for_page(model::Project{}, book.path(), page); }),
        "page \"Huge\": the picture is 10000 x 8000 pixels; tracing takes at most 64 megapixels");
    EXPECT_FALSE(std::filesystem::exists(book.path() / "mono"));
}

TEST(MonoForPage, WritesTheTraceOrFails)
{
    test::TempDir book;
    model::Project project;
    model::Page page;
    page.id = "p/1";
    page.name = "Cat";
    page.file = "   ";
    EXPECT_EQ(test::error_of([&] { mono::make_mono_for_page(project, book.path(), page); }),
        "page \"Cat\" has no artwork to trace yet");
    EXPECT_FALSE(std::filesystem::exists(book.path() / "mono"));

    page.file = "cat.png";
    EXPECT_TRUE(
        test::error_of([&] { mono::make_mono_for_page(project, book.path(), page); }).starts_with("page \"Cat\": "));

    RgbImage art = canvas(60, 60);
    fill_where(art, [](double x, double y) { return x > 10 && x < 50 && y > 10 && y < 50; });
    test::write_png(book.path() / "art" / "cat.png", art);
    page.mono = solid_options();
    const mono::PageTrace traced = mono::make_mono_for_page(project, book.path(), page);
    EXPECT_EQ(traced.summary.outlined_shapes, 1u);
    const RgbImage trace = imgops::load_image_scaled(book.path() / "mono" / "p-1.png", paper);
    EXPECT_EQ(trace, mono::make_mono_art(art, solid_options(), paper).picture);
    page.metrics = traced.metrics;
    EXPECT_EQ(traced.metrics, artwork::measure_page_metrics("#ffffff", book.path(), page));
}

// The trace is written grey when it has no colour, RGB when its tint has;
// the metrics measured on the way are those measured from the files, also
// for art large enough to be measured on a shrunk copy.
TEST(MonoForPage, GreyOrColourFileAndTheSameMetrics)
{
    test::TempDir book;
    RgbImage art = canvas(1700, 420);
    fill_where(art, [](double x, double y) { return std::hypot(x - 1200, y - 250) < 120 || (x > 300 && x < 306); });
    test::write_png(book.path() / "art" / "owl.png", art);
    model::Project project;
    model::Page page;
    page.id = "p1";
    page.name = "Owl";
    page.file = "owl.png";
    const auto png_colour_type = [&] {
        std::ifstream file(artwork::mono_art_path(book.path(), page.id), std::ios::binary);
        char head[26] = {};
        file.read(head, sizeof head);
        return int(head[25]);
    };
    for (const auto& [fill, colour_type] : {std::pair{"#e4e4e4", 0}, std::pair{"#e4e4e7", 2}}) {
        SCOPED_TRACE(fill);
        model::MonoOptions options;
        options.fill = fill;
        options.pattern = model::MonoPattern::solid;
        page.mono = options;
        const mono::PageTrace traced = mono::make_mono_for_page(project, book.path(), page);
        EXPECT_EQ(png_colour_type(), colour_type);
        EXPECT_EQ(imgops::load_image_scaled(artwork::mono_art_path(book.path(), page.id), paper),
            mono::make_mono_art(art, options, paper).picture);
        // Measured again, the page keeps the share of the drawing its trace kept.
        page.metrics = traced.metrics;
        const model::PageMetrics measured = artwork::measure_page_metrics("#ffffff", book.path(), page);
        EXPECT_EQ(traced.metrics, measured);
        EXPECT_TRUE(measured.mono_kept.has_value());
        ASSERT_TRUE(traced.metrics.mono_ink.has_value());
        EXPECT_LT(traced.metrics.ink.x, 0.2f);
    }
}

// A page of the picture `art`, traced with or without a tint.
mono::PageTrace trace_on_page(const RgbImage& art, bool tint)
{
    test::TempDir book;
    model::Page page;
    page.id = "p1";
    page.name = "Art";
    page.file = "art.png";
    test::write_png(book.path() / "art" / "art.png", art);
    model::MonoOptions options;
    options.tint = tint;
    page.mono = options;
    return mono::make_mono_for_page(model::Project{}, book.path(), page);
}

// Whether a page of the picture `art` is told as one whose trace lost its
// colour areas or its drawing.
bool told_on_page(const RgbImage& art, bool tint) { return trace_on_page(art, tint).colour_screened; }

// A colour picture's colour areas under the tint are told apart from solid
// two-tone art, from colour lines that stay solid, and from a trace without
// a tint.
TEST(MonoForPage, ToldWhenColourAreasGoUnderTheTint)
{
    constexpr Color red{200, 30, 30};
    constexpr Color navy_cast{40, 40, 70};
    const auto disc = [](double x, double y) { return std::hypot(x - 60, y - 60) < 40; };
    const auto ring = [](double x, double y) { return std::abs(std::hypot(x - 60, y - 60) - 40) < 1.5; };
    struct Case {
        const char* name;
        Color ink;
        std::function<bool(double, double)> shape;
        bool black_outline;
        bool tint;
        bool told;
    };
    const Case cases[] = {
        {"a red disc under dots", red, disc, false, true, true},
        {"a red disc in a black outline, as a cartoon is", red, disc, true, true, true},
        {"a black disc under dots", black, disc, false, true, false},
        {"a dark ink with a cast", navy_cast, disc, false, true, false},
        {"a thin red ring stays solid", red, ring, false, true, false},
        {"a red disc left as an outline", red, disc, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage art = canvas(120, 120);
        fill_where(art, c.shape, c.ink);
        if (c.black_outline)
            fill_where(art, ring);
        EXPECT_EQ(told_on_page(art, c.tint), c.told);
    }
}

// What a trace keeps of the drawing is told on the page with the colour
// mark, and its share in the page's metrics: a drawn area too light to be
// ink that no line closes off is lost, while a fill inside a black outline
// and a black silhouette traced to its outline are kept, with or without a
// tint. A picture drawn only in such areas keeps nothing and prints empty.
TEST(MonoForPage, ToldWhenTheTraceLosesMostOfTheDrawing)
{
    constexpr Color belly_grey{215, 215, 210};
    constexpr Color yellow{250, 220, 40};
    constexpr Color pale_green{110, 190, 60}; // a colour too light to be ink at the usual threshold
    const auto back = [](double x, double y) { return x > 70 && x < 90 && y > 10 && y < 110; };
    const auto belly = [](double x, double y) { return x > 20 && x <= 70 && y > 20 && y < 100; };
    const auto box_line = [](double x, double y) {
        return x > 20 && x < 90 && y > 20 && y < 100 && !(x > 23 && x < 87 && y > 23 && y < 97);
    };
    struct Case {
        const char* name;
        std::function<void(RgbImage&)> draw;
        bool tint;
        bool told;
        std::optional<bool> empty = false; // none: nothing drawn to keep
    };
    const auto penguin = [&](RgbImage& art) {
        fill_where(art, belly, belly_grey);
        fill_where(art, back);
    };
    const Case cases[] = {
        {"a black back beside a soft belly with no line of its own", penguin, true, true},
        {"the same left as an outline", penguin, false, true},
        {"a light area alone", [&](RgbImage& art) { fill_where(art, belly, belly_grey); }, true, true, true},
        {"a pale green shape and its specks",
            [&](RgbImage& art) {
                fill_where(art, back, pale_green);
                fill_where(art, [](double x, double y) { return std::hypot(x - 40, y - 40) < 1.5; });
            },
            true, true, true},
        {"a yellow fill inside a black outline",
            [&](RgbImage& art) {
                fill_where(art, belly, yellow);
                fill_where(art, box_line);
            },
            true, false},
        {"a black silhouette",
            [&](RgbImage& art) {
                fill_where(art, back);
                fill_where(art, belly);
            },
            true, false},
        {"paper alone", [](RgbImage&) {}, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage art = canvas(120, 120);
        c.draw(art);
        const mono::PageTrace trace = trace_on_page(art, c.tint);
        EXPECT_EQ(trace.colour_screened, c.told);
        const std::optional<float> kept = trace.metrics.mono_kept;
        ASSERT_EQ(kept.has_value(), c.empty.has_value());
        if (kept) {
            EXPECT_EQ(mono::keeps_nothing(*kept), *c.empty) << *kept;
        }
    }
}

// A picture of tests/mono/data enlarged onto a 100-dpi letter page.
RgbImage clip_art_page(const std::string& name)
{
    const RgbImage art =
        imgops::load_image_scaled(std::filesystem::path(FOLVYN_TEST_DATA) / (name + ".png"), imgops::white);
    const double s = std::min(850.0 / art.width, 1100.0 / art.height);
    const auto w = std::uint32_t(std::lround(art.width * s)), h = std::uint32_t(std::lround(art.height * s));
    RgbImage page = imgops::solid_rgb_image(850, 1100, imgops::white);
    imgops::paste(page, imgops::resize_rgb(art, w, h, imgops::ResizeFilter::lanczos3), (850 - w) / 2, (1100 - h) / 2);
    return page;
}

// Public-domain clip art (tests/mono/data) enlarged to a 100-dpi letter page
// as publishers enlarge small pictures, with the grey edges and ringing that
// gives: the traces must stay exactly what the first flood-fill tracer drew
// (digests of its pixels and summaries), with dots and with flat tints.
TEST(MonoArt, RealClipArtTracesStayTheSame)
{
    struct Case {
        const char* name;
        bool dots;
        const char* digest;
    };
    const Case cases[] = {
        {"owl", true, "4663e43111205321b8f525fff34c4f2ff8dd8264fbf479006e9f2658d7455b95"},
        {"owl", false, "25b828fb12f22d2a48ba72b390890462fca0360e2ecfb2238ac30e4b5eab9f50"},
        {"elephant", true, "e75a687857e13038721be9b2d6cb4c99ee6d38f0668f7a47199d3bbbcee0f2a3"},
        {"giraffe", true, "742fa4bf2703464c11d14fb0ac24366f851408cd93bc5d011a9d463cf8f4f5df"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.dots ? " with dots" : " tinted"));
        RgbImage page = clip_art_page(c.name);
        model::MonoOptions options;
        options.pattern = c.dots ? model::MonoPattern::dots : model::MonoPattern::solid;
        const mono::MonoResult r = mono::make_mono_art(std::move(page), options, imgops::white);
        std::string text(r.picture.pixels.begin(), r.picture.pixels.end());
        text += " " + std::to_string(r.summary.outlined_shapes) + " " + std::to_string(r.summary.solid_shapes) + " " +
            std::to_string(r.summary.colorable_fraction);
        EXPECT_EQ(hex_lower(sha256(text)), c.digest);
    }
}

// Real clip art: the penguin's soft belly and the duck's grey gradients
// inside a broken outline are lost; line art, thick black shapes and a
// contour drawing keep nearly all their drawing.
TEST(MonoTrace, RealClipArtKeepsOrLosesItsDrawing)
{
    for (const auto& [name, little] : {std::pair{"penguin", true}, std::pair{"duck", true}, std::pair{"owl", false},
             std::pair{"elephant", false}, std::pair{"giraffe", false}}) {
        SCOPED_TRACE(name);
        const mono::MonoTrace trace = mono::make_mono_trace(clip_art_page(name), model::MonoOptions{}, imgops::white);
        EXPECT_GT(trace.drawing.drawn, 1000u);
        EXPECT_EQ(mono::keeps_little_drawing(trace.drawing), little)
            << trace.drawing.kept << " of " << trace.drawing.drawn << " drawn points kept";
    }
}
