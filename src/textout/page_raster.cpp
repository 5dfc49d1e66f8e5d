#include "textout/page_raster.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "frontmatter/copyright.hpp"
#include "imgops/decode.hpp"
#include "textout/raster_parts.hpp"
#include "textout/textout.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::textout {

namespace {

// Renders at print size even for a preview and scales the result down afterwards. The check on the
// print size comes first, so an oversized trim fails before anything is drawn.
imgops::RgbImage render_native_page(
    const model::Project& project, const model::Page& page, bool preview, std::uint32_t largest_side)
{
    check_raster_size(page_numbers::to_pixels(project.trim.width * page_numbers::print_dpi),
        page_numbers::to_pixels(project.trim.height * page_numbers::print_dpi));
    imgops::RgbImage raster = frontmatter::render_copyright_page(project, page);
    if (!preview)
        return raster;
    const page_numbers::PagePixelSize size =
        page_numbers::page_pixel_size(project.trim.width, project.trim.height, true, largest_side);
    return detail::resized(raster, size.width, size.height);
}

// With original_art the artwork file is read as it is: no trace, no grey table and no ink
// darkness. The limit counts only for previews; otherwise the art loads without one.
imgops::RgbImage load_art(const model::Project& project, const std::filesystem::path& book_folder,
    const model::Page& page, imgops::Color background, bool preview, std::uint32_t limit, bool original_art)
{
    if (!original_art)
        return load_page_artwork(project.art_mode, project.ink_darkness, book_folder, page, background, preview, limit);
    if (trim_white_space(page.file).empty())
        throw Error("page \"" + page.name + "\" has no artwork yet \u2014 generate it, or import a file");
    try {
        const std::optional<std::uint32_t> longest = preview ? std::optional(limit) : std::nullopt;
        return imgops::load_image_scaled(join_plain_name(book_folder / "art", page.file), background, longest);
    } catch (...) {
        rethrow_with_context("page \"" + page.name + "\"");
    }
}

// The art at the largest size that fits whole in the live area, centred;
// trimmed, its ink box alone.
imgops::RgbImage art_in_live_area(const model::Project& project, const imgops::RgbImage& source,
    page_numbers::PageSide side, const page_numbers::PagePixelSize& size, imgops::Color background)
{
    const page_numbers::ContentRect c = page_numbers::page_content_rect(project, side);
    const imgops::RgbImage art = project.pdf.trim_whitespace ? trim_to_ink(source, background) : source;
    const double r = size.dpi;
    const std::uint32_t box_w = std::max(page_numbers::to_pixels(c.width * r), 1u);
    const std::uint32_t box_h = std::max(page_numbers::to_pixels(c.height * r), 1u);
    // The tighter side sets the scale. Art of 1000 x 1000 in a box of 1500 x 2400 gets min(1.5,
    // 2.4) = 1.5, becomes 1500 x 1500 and leaves 450 pixels above and below.
    const double s = std::min(double(box_w) / art.width, double(box_h) / art.height);
    const imgops::RgbImage scaled = detail::resized(art, std::max(page_numbers::to_pixels(art.width * s), 1u),
        std::max(page_numbers::to_pixels(art.height * s), 1u));
    imgops::RgbImage page = imgops::solid_rgb_image(size.width, size.height, background);
    const std::int64_t x = page_numbers::to_pixels(c.x * r), y = page_numbers::to_pixels(c.y * r);
    imgops::paste(page, scaled, x + (std::int64_t(box_w) - scaled.width) / 2,
        y + (std::int64_t(box_h) - scaled.height) / 2, imgops::PixelBox{x, y, box_w, box_h});
    return page;
}

} // namespace

imgops::RgbImage render_page_raster(const model::Project& project, const std::filesystem::path& book_folder,
    const model::Page& page, bool preview, std::uint32_t largest_side, bool original_art)
{
    const page_numbers::PageSide side = page_numbers::page_side_of(project, page.id);
    imgops::RgbImage raster;
    // These pages get no title, text blocks or page number from here, but they do go through the
    // grey conversion at the end.
    if (page.kind == model::PageKind::blank || page.kind == model::PageKind::copyright) {
        raster = render_native_page(project, page, preview, largest_side);
    } else {
        const imgops::Color background = imgops::parse_hex_color(project.pdf.background);
        const page_numbers::PagePixelSize size =
            page_numbers::page_pixel_size(project.trim.width, project.trim.height, preview, largest_side);
        check_raster_size(size.width, size.height);
        // Previews load art at up to twice the longer page side, which leaves detail to spare when
        // trimming enlarges what remains. A 400 x 600 page gives 1200, and very small pages get at
        // least 64. The size check above keeps the doubling from overflowing.
        const std::uint32_t limit = std::max(2 * std::max(size.width, size.height), 64u);
        const imgops::RgbImage art = load_art(project, book_folder, page, background, preview, limit, original_art);
        // Laid out before the art is placed, because its block height decides how much room is
        // left for the art; drawn afterwards, so it lies on top.
        const std::optional<TitleLayout> title = layout_page_title(project, page, book_folder);
        if (title) {
            raster =
                render_page_art(project, page, art, title->block_height_in, side, size.width, size.height, size.dpi);
            draw_page_title(raster, *title, project.text_styles, book_folder, size.dpi);
        } else {
            // Without a title the whole height goes to the art. The page's text blocks are drawn
            // in this branch only.
            const model::BorderSpec frame = page_numbers::effective_border(project, page);
            raster = frame.enabled ? render_framed_art(art, size.width, size.height, frame, background,
                                         project.pdf.trim_whitespace, size.dpi, 0)
                                   : art_in_live_area(project, art, side, size, background);
            draw_page_texts(raster, page, project.text_styles, book_folder, size.dpi);
        }
        // Comes after the art and frame so the badge covers the frame's corner; draw_page_number
        // itself decides whether the page has a number.
        draw_page_number(raster, project, page, size.dpi);
    }
    // Has to stay last, or colours from the title, texts, frame or badge would remain in a grey
    // interior.
    if (project.pdf.grayscale_interior)
        grayscale_in_place(raster);
    return raster;
}

} // namespace folvyn::textout
