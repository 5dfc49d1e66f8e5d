#include "frontmatter/copyright.hpp"
#include "imgops/image.hpp"
#include "imgops/resize.hpp"

#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace folvyn;
using folvyn::test::error_of;

TEST(RasterSize, CheckedBeforeAnythingIsAllocated)
{
    constexpr std::uint64_t max32 = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        std::uint64_t width, height;
        unsigned channels;
        std::string error; // empty: allowed
    };
    // The limits are inclusive: 16384 * 16384 * 3 is 805306368 bytes, exactly 768 MiB, and one
    // more row is 49152 bytes too many. A picture with a zero side holds no bytes and skips the
    // limit on sides.
    for (const Case& c : std::initializer_list<Case>{
             {30'000, 1, 3, ""},
             {0, max32, 3, ""}, // empty picture
             {16'384, 16'384, 3, ""}, // exactly 768 MiB
             {30'001, 1, 3, "A picture of 30001 x 1 pixels is too large (at most 30000 pixels a side and 768 MiB)"},
             {16'384, 16'385, 3,
                 "A picture of 16384 x 16385 pixels is too large (at most 30000 pixels a side and 768 MiB)"},
             // The product of two clamped sides times 3 wraps 64 bits to a small number.
             {max32, max32, 3,
                 "A picture of 4294967295 x 4294967295 pixels is too large (at most 30000 pixels a side and 768 MiB)"},
         }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The comparison counts only for sizes that are allowed. For the others the call throws
        // first, and error_of returns the message.
        std::string got = error_of([&] {
            EXPECT_EQ(imgops::checked_raster_bytes(c.width, c.height, c.channels), c.width * c.height * c.channels);
        });
        EXPECT_EQ(got, c.error.empty() ? "(no error)" : c.error);
    }
    EXPECT_THROW(
        imgops::solid_rgb_image(std::uint32_t(max32), std::uint32_t(max32), imgops::white), imgops::RasterTooLarge);
    const std::vector<std::uint8_t> pixel(3, 0);
    for (std::uint32_t side : {std::uint32_t(max32), 30'001u}) {
        EXPECT_THROW(
            imgops::resize_pixels(pixel, 1, 1, 3, side, side, imgops::ResizeFilter::triangle), imgops::RasterTooLarge);
        // One pixel wide and 30001 high is under 100 KB, so here the limit on sides has to catch
        // it.
        EXPECT_THROW(
            imgops::resize_pixels(pixel, 1, 1, 3, 1, side, imgops::ResizeFilter::triangle), imgops::RasterTooLarge);
    }
}

TEST(RegenerateCopyrightPages, TrimTooLargeToDrawChangesNothing)
{
    test::TempDir dir;
    model::Project project = model::default_project();
    project.name = "Big";
    model::Page page;
    page.id = "c";
    page.kind = model::PageKind::copyright;
    page.copyright_text = "(c) {title}";
    project.pages.push_back(page);
    project.trim = {216, 279}; // inches, not centimetres
    const model::Project before = project;
    EXPECT_EQ(error_of([&] { frontmatter::regenerate_copyright_pages(project, dir.path()); }),
        "A picture of 64800 x 83700 pixels is too large (at most 30000 pixels a side and 128 MiB)");
    // Equality covers the text too, so {title} is still unfilled: the size is checked before the
    // first page is touched.
    EXPECT_EQ(project, before);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "art"));

    // Artwork pages alone draw nothing, so any trim passes.
    project.pages[0].kind = model::PageKind::artwork;
    EXPECT_NO_THROW(frontmatter::regenerate_copyright_pages(project, dir.path()));
}
