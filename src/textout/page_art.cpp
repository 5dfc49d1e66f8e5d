/*
 * Loads a page's art, adjusts its tones, trims it and fits it into a box or onto a page. The
 * loaders prefer an existing monochrome trace where the page prints one, and otherwise read the
 * artwork file; tone changes follow decoding. Fitting goes through detail::fitted_art, which may
 * crop to the ink, then scales and returns the picture with its offsets for the caller to paste.
 * Sizes pass check_raster_size before the boxes and pages are allocated. Apart from the grey trim,
 * which reuses the memory of its own argument, and grayscale_in_place, the public functions leave
 * their input pictures alone.
 */
#include "textout/page_raster.hpp"

#include "textout/raster_parts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "artwork/artwork.hpp"
#include "imgops/decode.hpp"
#include "artwork/ink.hpp"
#include "imgops/resize.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace folvyn::textout {

namespace {

std::string page_context(const model::Page& page) { return "page \"" + page.name + "\""; }

template <class Image>
void apply_table(Image& image, const std::array<std::uint8_t, 256>& table)
{
    for (std::uint8_t& v : image.pixels)
        v = table[v];
}

// Squeezes 0 to 255 into 38 to 255, so black turns dark grey and white stays white: 0 gives 38,
// 128 gives 147, 255 gives 255.
std::array<std::uint8_t, 256> grayscale_mode_table()
{
    std::array<std::uint8_t, 256> lut{};
    for (int i = 0; i < 256; ++i)
        lut[i] = std::uint8_t(std::lround(float(i) / 255.0f * 217.0f + 38.0f));
    return lut;
}

void apply_grayscale_mode(imgops::RgbImage& image)
{
    const std::array<std::uint8_t, 256> lut = grayscale_mode_table();
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        std::uint8_t* p = image.pixels.data() + i;
        // These luma weights differ from those in grayscale_in_place, so the two conversions give
        // different greys for the same colour.
        const float y = std::round(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
        p[0] = p[1] = p[2] = lut[std::size_t(std::min(y, 255.0f))];
    }
}

// A grey pixel's luma is its own value: the grey mode is the table alone.
void apply_grayscale_mode(imgops::GreyImage& image)
{
    const std::array<std::uint8_t, 256> lut = grayscale_mode_table();
    for (std::uint8_t& v : image.pixels)
        v = lut[v];
}

// Fades the picture towards white through a table applied to each sample. At darkness 60, 0
// becomes 102, 128 becomes 179 and 255 stays 255; at 0 the whole picture is white. Colour mode, a
// page that opts out and a darkness of 100 or more leave it unchanged.
template <class Image>
void apply_ink_darkness(Image& image, model::ArtMode mode, std::uint8_t darkness, const model::Page& page)
{
    if (mode == model::ArtMode::color || page.ink_darkness_skip || darkness > 99)
        return;
    const float k = float(darkness) / 100.0f;
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[v] = std::uint8_t(std::clamp(std::round(float(v) * k + (1.0f - k) * 255.0f), 0.0f, 255.0f));
    apply_table(image, table);
}

std::uint32_t round_px(double value) { return page_numbers::to_pixels(value); }

// Doesn't check the rectangle: the caller must keep it inside the image, or the row copies read
// out of bounds.
imgops::RgbImage crop(
    const imgops::RgbImage& image, std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height)
{
    imgops::RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * height * 3);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* from = image.pixels.data() + (std::size_t(top + row) * image.width + left) * 3;
        std::copy(from, from + std::size_t(width) * 3, out.pixels.data() + std::size_t(row) * width * 3);
    }
    return out;
}

// A failure here is rethrown with the page's name, so the user can tell which page has the bad
// file.
imgops::RgbImage load_art_file(const std::filesystem::path& book_folder, const model::Page& page,
    imgops::Color background, std::optional<std::uint32_t> longest)
{
    try {
        return imgops::load_image_scaled(join_plain_name(book_folder / "art", page.file), background, longest);
    } catch (...) {
        rethrow_with_context(page_context(page));
    }
}

} // namespace

// Sides can each be within bounds and still fail together: 20,000 x 11,000 at 4 bytes is 880
// million bytes, over 768 MiB (about 805 million), while 20,000 x 10,000 passes.
void check_raster_size(std::uint64_t width, std::uint64_t height, std::uint32_t bytes_per_pixel)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0)
        throw Error("a page raster of " + size + " pixels is empty");
    try {
        imgops::checked_raster_bytes(width, height, bytes_per_pixel);
    } catch (const imgops::RasterTooLarge&) {
        // The exception doesn't say here which limit was hit, so the sides are tested again to
        // choose the message.
        if (width > imgops::max_raster_side || height > imgops::max_raster_side)
            throw Error("a page raster of " + size + " pixels is over the 30000-pixel side limit");
        throw Error("a page raster of " + size + " pixels is over the 768 MiB memory limit");
    }
}

namespace detail {

// Art already at the wanted size is returned as a copy without resampling, which keeps its pixels
// exact.
imgops::RgbImage resized(const imgops::RgbImage& image, std::uint32_t width, std::uint32_t height)
{
    check_raster_size(width, height);
    if (image.width == width && image.height == height)
        return image;
    return imgops::resize_rgb(image, width, height, imgops::ResizeFilter::lanczos3);
}

} // namespace detail

bool page_artwork_present(model::ArtMode art_mode, const std::filesystem::path& book_folder, const model::Page& page)
{
    // With an error code, exists reports a failed lookup as false instead of throwing, and the
    // artwork file is tried next.
    std::error_code ec;
    if (model::prints_trace(art_mode, page) &&
        std::filesystem::exists(artwork::mono_art_path(book_folder, page.id), ec))
        return true;
    return is_archive_file_name(page.file) && regular_file_exists(join_plain_name(book_folder / "art", page.file));
}

imgops::RgbImage load_page_artwork(model::ArtMode art_mode, std::uint8_t ink_darkness,
    const std::filesystem::path& book_folder, const model::Page& page, imgops::Color background, bool shrink,
    std::uint32_t largest_side)
{
    if (trim_white_space(page.file).empty())
        throw Error(page_context(page) + " has no artwork yet \u2014 generate it, or import a file");
    // Without shrinking, no limit is passed to the decoder.
    const std::optional<std::uint32_t> longest = shrink ? std::optional(largest_side) : std::nullopt;
    // A trace skips the grey table and gets the ink darkness alone. If the trace is gone, the
    // artwork file below takes its place.
    if (model::prints_trace(art_mode, page)) {
        const std::filesystem::path trace = artwork::mono_art_path(book_folder, page.id);
        std::error_code ec;
        if (std::filesystem::exists(trace, ec)) {
            imgops::RgbImage art = imgops::load_image_scaled(trace, background, longest);
            apply_ink_darkness(art, art_mode, ink_darkness, page);
            return art;
        }
    }
    imgops::RgbImage art = load_art_file(book_folder, page, background, longest);
    // In grey mode both steps add up: black becomes 38 here, then 147 at ink darkness 50.
    if (art_mode == model::ArtMode::grayscale)
        apply_grayscale_mode(art);
    apply_ink_darkness(art, art_mode, ink_darkness, page);
    return art;
}

// Must choose the same file and apply the same tone steps as load_page_artwork; a change to one
// needs the same change in the other.
std::variant<imgops::GreyImage, imgops::RgbImage> load_page_artwork_grey_or_rgb(model::ArtMode art_mode,
    std::uint8_t ink_darkness, const std::filesystem::path& book_folder, const model::Page& page,
    imgops::Color background)
{
    if (trim_white_space(page.file).empty())
        throw Error(page_context(page) + " has no artwork yet \u2014 generate it, or import a file");
    std::filesystem::path file = join_plain_name(book_folder / "art", page.file);
    // Remembers which file was chosen, since a trace is treated differently twice below: its
    // errors pass on without the page's name, and it skips the grey table.
    bool traced = false;
    if (model::prints_trace(art_mode, page)) {
        const std::filesystem::path trace = artwork::mono_art_path(book_folder, page.id);
        std::error_code ec;
        if (std::filesystem::exists(trace, ec)) {
            file = trace;
            traced = true;
        }
    }
    std::variant<imgops::GreyImage, imgops::RgbImage> art;
    try {
        art = imgops::load_image_grey_or_rgb(file, background);
    } catch (...) {
        if (traced)
            throw;
        rethrow_with_context(page_context(page));
    }
    // The lambda runs for whichever type was decoded; overloads and templates pick the one-sample
    // or three-sample version of each step.
    std::visit(
        [&](auto& image) {
            if (!traced && art_mode == model::ArtMode::grayscale)
                apply_grayscale_mode(image);
            apply_ink_darkness(image, art_mode, ink_darkness, page);
        },
        art);
    return art;
}

// Cuts by the smallest of the four margins, as a fraction of each side, so the proportions hold up
// to rounding. In a 1000 x 800 picture with margins of 0.1, 0.2, 0.15 and 0.25, d is 0.1: 100
// columns and 80 rows go from each side, leaving 800 x 640.
imgops::RgbImage trim_uniform_margins(const imgops::RgbImage& image, imgops::Color background)
{
    // An empty picture must leave here, as W - 1 and H - 1 below would wrap around.
    if (image.width == 0 || image.height == 0)
        return image;
    const artwork::InkBox f = artwork::ink_box(image, background);
    const double d = std::max({std::min({double(f.x), double(f.y), 1.0 - double(f.x) - double(f.width),
                                   1.0 - double(f.y) - double(f.height)}),
        0.0});
    const std::uint32_t W = image.width;
    const std::uint32_t H = image.height;
    // The limits keep the rectangle inside the picture and at least one pixel in size, even when d
    // comes near one half.
    const std::uint32_t left = std::min(round_px(d * W), W - 1);
    const std::uint32_t top = std::min(round_px(d * H), H - 1);
    const std::uint32_t width = std::clamp(round_px((1 - 2 * d) * W), 1u, W - left);
    const std::uint32_t height = std::clamp(round_px((1 - 2 * d) * H), 1u, H - top);
    if (left == 0 && top == 0 && width == W && height == H)
        return image;
    return crop(image, left, top, width, height);
}

namespace detail {

// Scales the art to the largest size that fits the zoomed box and centres it on the real one. Art
// of 1000 x 1000 in a 600 x 900 box becomes 600 x 600 at (0, 150). At zoom 2 it becomes 1200 x
// 1200 at (-300, -150), so offsets can be negative and the caller has to cope with overhang.
FittedArt fitted_art(const imgops::RgbImage& source, std::uint32_t box_width, std::uint32_t box_height,
    imgops::Color background, bool trim, double zoom)
{
    check_raster_size(box_width, box_height);
    // Declared outside the if because art may point to it until the end of the function.
    imgops::RgbImage cropped;
    const imgops::RgbImage* art = &source;
    if (trim) {
        cropped = trim_to_ink(source, background);
        art = &cropped;
    }
    // A zoom that is zero, negative, infinite or not a number counts as 1.
    const double z = zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
    const double s = std::min(double(std::max(round_px(box_width * z), 1u)) / art->width,
        double(std::max(round_px(box_height * z), 1u)) / art->height);
    FittedArt fitted;
    // Very thin art could round to nothing, so each side keeps at least one pixel. The size is
    // checked again in resized, since zoom can take it past the box.
    fitted.image = resized(*art, std::max(round_px(art->width * s), 1u), std::max(round_px(art->height * s), 1u));
    fitted.x = (std::int64_t(box_width) - std::int64_t(fitted.image.width)) / 2;
    fitted.y = (std::int64_t(box_height) - std::int64_t(fitted.image.height)) / 2;
    return fitted;
}

} // namespace detail

// Each side is cut by its own margin, unlike in trim_uniform_margins, so ink that was off centre
// ends up filling the result.
imgops::RgbImage trim_to_ink(const imgops::RgbImage& image, imgops::Color background)
{
    const auto rect = artwork::ink_pixel_rect(image, background);
    if (!rect || (rect->width == image.width && rect->height == image.height))
        return image;
    return crop(image, rect->left, rect->top, rect->width, rect->height);
}

imgops::GreyImage trim_to_ink(imgops::GreyImage image, imgops::Color background)
{
    const auto rect = artwork::ink_pixel_rect(image, background);
    if (!rect || (rect->width == image.width && rect->height == image.height))
        return image;
    // Row by row towards the front of the same memory: nothing is overwritten before it is read.
    for (std::uint32_t row = 0; row < rect->height; ++row)
        std::memmove(image.pixels.data() + std::size_t(row) * rect->width,
            image.pixels.data() + std::size_t(rect->top + row) * image.width + rect->left, rect->width);
    // The old width is the source row length in the loop above, so the size may change only after
    // the last row has moved.
    image.width = rect->width;
    image.height = rect->height;
    image.pixels.resize(std::size_t(rect->width) * rect->height);
    return image;
}

imgops::RgbImage fit_art_into_box(const imgops::RgbImage& art, std::uint32_t box_width, std::uint32_t box_height,
    imgops::Color background, bool trim, double zoom)
{
    // This call also checks the box size, so it has to come before the box is allocated.
    const detail::FittedArt fitted = detail::fitted_art(art, box_width, box_height, background, trim, zoom);
    imgops::RgbImage box = imgops::solid_rgb_image(box_width, box_height, background);
    imgops::paste(box, fitted.image, fitted.x, fitted.y);
    return box;
}

imgops::RgbImage render_page_art(const model::Project& project, const model::Page& page, const imgops::RgbImage& art,
    double title_height_in, page_numbers::PageSide side, std::uint32_t width, std::uint32_t height, double resolution)
{
    const imgops::Color background = imgops::parse_hex_color(project.pdf.background);
    const model::BorderSpec frame = page_numbers::effective_border(project, page);
    if (frame.enabled) {
        return render_framed_art(
            art, width, height, frame, background, project.pdf.trim_whitespace, resolution, title_height_in);
    }
    // The title takes its height from the top of the content area. With 8 inches of height, a 1
    // inch title and 300 pixels per inch, the art box is 2100 pixels high and starts 300 pixels
    // lower.
    const page_numbers::ContentRect c = page_numbers::page_content_rect(project, side);
    const std::uint32_t box_w = std::max(round_px(c.width * resolution), 1u);
    const std::uint32_t box_h = std::max(round_px((c.height - title_height_in) * resolution), 1u);
    const detail::FittedArt fitted = detail::fitted_art(art, box_w, box_h, background, project.pdf.trim_whitespace, 1);
    check_raster_size(width, height);
    imgops::RgbImage page_raster = imgops::solid_rgb_image(width, height, background);
    const std::int64_t x = round_px(c.x * resolution);
    const std::int64_t y = round_px((title_height_in + c.y) * resolution);
    imgops::paste(page_raster, fitted.image, x + fitted.x, y + fitted.y, imgops::PixelBox{x, y, box_w, box_h});
    return page_raster;
}

// The weights add up to 1, so pixels that are already grey keep their value; pure green becomes
// 182.
void grayscale_in_place(imgops::RgbImage& image)
{
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        std::uint8_t* p = image.pixels.data() + i;
        const float y = std::round(0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]);
        p[0] = p[1] = p[2] = std::uint8_t(std::clamp(y, 0.0f, 255.0f));
    }
}

} // namespace folvyn::textout
