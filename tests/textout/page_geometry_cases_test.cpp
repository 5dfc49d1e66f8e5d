// The page geometry table the interface's preview tests also read: where the
// printed page puts each page, its live area, frame, artwork window and
// number badge, checked here against the frame and badge the raster draws.
#include "textout/textout.hpp"

#include "base/files.hpp"
#include "json/json_text.hpp"
#include "imgops/image.hpp"
#include "model/project_value_reader.hpp"
#include "page_numbers/geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace folvyn;

namespace {

// The frame is only computed, never rasterised, so a fine scale costs nothing: the 2-pixel
// tolerance used below is 0.002 in.
constexpr double frame_dpi = 1000;
// The badge is really drawn and every pixel scanned, so this scale stays coarse. An 8.5 x 11 in
// trim gives 850 x 1100 pixels, and 2 pixels are 0.02 in.
constexpr double badge_dpi = 100;
// drawn_badge counts any pixel that differs from this colour as badge, so a badge painted in
// exactly this green would go undetected.
constexpr imgops::Color backdrop{0, 128, 0};

struct InchBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

InchBox box_of(const Json& value)
{
    return {value.at("left").get<double>(), value.at("top").get<double>(), value.at("width").get<double>(),
        value.at("height").get<double>()};
}

// Whole pixels at `dpi` are within `pixels` of the box in inches.
void expect_pixels_near(const std::array<double, 4>& px, const InchBox& in, double dpi, double pixels)
{
    // Both sides are ordered left, top, width, height; passing a right or bottom edge in the last
    // two places would compare the wrong quantities.
    EXPECT_NEAR(px[0], in.left * dpi, pixels);
    EXPECT_NEAR(px[1], in.top * dpi, pixels);
    EXPECT_NEAR(px[2], in.width * dpi, pixels);
    EXPECT_NEAR(px[3], in.height * dpi, pixels);
}

// The box of every pixel the badge changed on a plain raster, or none.
std::optional<std::array<double, 4>> drawn_badge(const model::Project& project, const model::Page& page)
{
    imgops::RgbImage raster = imgops::solid_rgb_image(page_numbers::to_pixels(project.trim.width * badge_dpi),
        page_numbers::to_pixels(project.trim.height * badge_dpi), backdrop);
    textout::draw_page_number(raster, project, page, badge_dpi);
    // Starts inside out, so the first changed pixel sets all four values. Right and bottom are
    // exclusive: a lone pixel at (5, 7) gives {5, 7, 6, 8}, a box of 1 x 1.
    std::array<std::uint32_t, 4> b{raster.width, raster.height, 0, 0};
    for (std::uint32_t y = 0; y < raster.height; ++y)
        for (std::uint32_t x = 0; x < raster.width; ++x)
            if (raster.at(x, y) != backdrop)
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
    // Any changed pixel raises the right edge to at least 1, so 0 means nothing was drawn.
    // Returning here also keeps the unsigned subtractions below from wrapping.
    if (b[2] == 0)
        return std::nullopt;
    return std::array<double, 4>{double(b[0]), double(b[1]), double(b[2] - b[0]), double(b[3] - b[1])};
}

TEST(PageGeometryCases, SharedWithTheInterface)
{
    const Json table = Json::parse(
        read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "tests/support/data/page_geometry_cases.json"));
    for (const Json& book : table.at("books")) {
        SCOPED_TRACE(book.at("name").get<std::string>());
        const model::Project project = model::deserialize_project_ref(book.at("book"));
        // Runs parallel to project.pages: entry i is the side of page i.
        const std::vector<page_numbers::PageSide> sides = page_numbers::page_side_flags(project);
        const Json& expected_pages = book.at("pages");
        // Must stop the test on a mismatch, because the loop indexes the table's pages by the
        // project's page index.
        ASSERT_EQ(expected_pages.size(), project.pages.size());
        for (std::size_t i = 0; i < project.pages.size(); ++i) {
            SCOPED_TRACE(project.pages[i].id);
            const model::Page& page = project.pages[i];
            const Json& expected = expected_pages[i];
            // The position is looked up by page id and is not simply i + 1, since automatic blank
            // pages count too. A page without a position compares unequal and fails.
            EXPECT_EQ(textout::page_number_of(project, page.id), expected.at("position").get<std::uint32_t>());

            const page_numbers::ContentRect live = page_numbers::page_content_rect(project, sides[i]);
            const Json& live_box = expected.at("liveBox");
            // Inches are compared directly with no pixel rounding in between, hence the tight
            // tolerance.
            EXPECT_NEAR(live.x, live_box[0].get<double>(), 1e-9);
            EXPECT_NEAR(live.y, live_box[1].get<double>(), 1e-9);
            EXPECT_NEAR(live.width, live_box[2].get<double>(), 1e-9);
            EXPECT_NEAR(live.height, live_box[3].get<double>(), 1e-9);

            const model::BorderSpec border = page_numbers::effective_border(project, page);
            // A null frame in the table means the page has none; frame and window are read only
            // when the border is enabled.
            EXPECT_EQ(border.enabled, !expected.at("frame").is_null());
            if (border.enabled) {
                const page_numbers::FrameGeometry f = page_numbers::frame_geometry(
                    page_numbers::to_pixels(project.trim.width * frame_dpi),
                    page_numbers::to_pixels(project.trim.height * frame_dpi), border, frame_dpi);
                // Each edge is rounded on its own, so a length may be two pixels off.
                expect_pixels_near({double(f.left), double(f.inset), double(f.frame_width), double(f.frame_height)},
                    box_of(expected.at("frame")), frame_dpi, 2);
                expect_pixels_near(
                    {double(f.inner_x), double(f.inner_y), double(f.inner_width), double(f.inner_height)},
                    box_of(expected.at("window")), frame_dpi, 2);
            }

            const std::optional<std::array<double, 4>> badge = drawn_badge(project, page);
            // Ends the whole test on a mismatch, so the table's badge is never read as an object
            // when it is null.
            ASSERT_EQ(badge.has_value(), !expected.at("badge").is_null());
            if (badge) {
                const Json& b = expected.at("badge");
                const double size = b.at("size").get<double>();
                // The badge is square, so its one size serves as both width and height.
                expect_pixels_near(*badge, {b.at("left").get<double>(), b.at("top").get<double>(), size, size},
                    badge_dpi, 2);
            }
        }
    }
}

} // namespace
