#include "textout/page_raster.hpp"

#include "artwork/ink.hpp"
#include "base/cptr.hpp"
#include "base/error.hpp"
#include "textout/raster_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace folvyn::textout {

namespace {

using Surface = CPtr<cairo_surface_t, cairo_surface_destroy>;
using Context = CPtr<cairo_t, cairo_destroy>;

constexpr double bezier_inset = 0.44771522; // 1 - 0.55228478: control points of a quarter circle

struct Rect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

Rect clip(Rect r, std::uint32_t width, std::uint32_t height)
{
    const std::int64_t x0 = std::clamp<std::int64_t>(r.x, 0, width);
    const std::int64_t y0 = std::clamp<std::int64_t>(r.y, 0, height);
    const std::int64_t x1 = std::clamp<std::int64_t>(r.x + r.width, 0, width);
    const std::int64_t y1 = std::clamp<std::int64_t>(r.y + r.height, 0, height);
    return {x0, y0, std::max<std::int64_t>(x1 - x0, 0), std::max<std::int64_t>(y1 - y0, 0)};
}

// Anti-aliased coverage of a path over one band of the page, rendered by
// cairo into an 8-bit alpha surface the size of the band only: frames and
// rounded corners touch a thin share of the page, so the page itself never
// becomes a cairo surface.
template <class Build>
Surface band_coverage(const Rect& band, const Build& build)
{
    Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, int(band.width), int(band.height)));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS)
        throw Error("mask too large: " + std::to_string(band.width) + "x" + std::to_string(band.height));
    Context cr(cairo_create(mask.get()));
    cairo_translate(cr.get(), -double(band.x), -double(band.y));
    build(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        throw Error(std::string("cannot draw the frame: ") + cairo_status_to_string(cairo_status(cr.get())));
    cairo_surface_flush(mask.get());
    return mask;
}

// Blends `color` over the page through the band's coverage (source-over).
void blend_band(imgops::RgbImage& page, const Rect& band, cairo_surface_t* mask, imgops::Color color)
{
    const unsigned char* base = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const std::uint32_t rgb[3] = {color.r, color.g, color.b};
    for (std::int64_t row = 0; row < band.height; ++row) {
        const unsigned char* a = base + std::ptrdiff_t(row) * stride;
        std::uint8_t* p = page.pixels.data() + (std::size_t(band.y + row) * page.width + std::size_t(band.x)) * 3;
        for (std::int64_t col = 0; col < band.width; ++col, p += 3) {
            const std::uint32_t cover = a[col];
            if (cover == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t((p[c] * (255 - cover) + rgb[c] * cover + 127) / 255);
        }
    }
}

// Strokes or fills a path on the page in bands: the top and bottom rows of
// depth `reach` from the rectangle's edges and the left and right columns
// between them. Nothing of the path may lie further inside the rectangle.
template <class Build>
void paint_in_bands(
    imgops::RgbImage& page, const Rect& outer, std::int64_t reach, imgops::Color color, const Build& build)
{
    const std::int64_t depth = std::min(reach, (outer.height + 1) / 2);
    const std::int64_t side = std::min(reach, (outer.width + 1) / 2);
    const Rect bands[4] = {
        {outer.x, outer.y, outer.width, depth},
        {outer.x, outer.y + outer.height - depth, outer.width, depth},
        {outer.x, outer.y + depth, side, outer.height - 2 * depth},
        {outer.x + outer.width - side, outer.y + depth, side, outer.height - 2 * depth},
    };
    for (const Rect& wanted : bands) {
        const Rect band = clip(wanted, page.width, page.height);
        if (band.width <= 0 || band.height <= 0)
            continue;
        const Surface mask = band_coverage(band, build);
        blend_band(page, band, mask.get(), color);
    }
}

// Where the art lands inside the frame: fitted below the title, or scaled
// to the inner width (times zoom) and centred both ways.
struct PlacedArt {
    imgops::RgbImage image;
    std::int64_t x = 0; // offsets from the inner box's corner
    std::int64_t y = 0;
};

// True when art scaled to `height` rows and centred in the inner box would
// lose inked rows past its top or bottom edge: the cut that filling the
// width makes on tall art. (Past the sides, only a zoom above 1 cuts, and
// that cut is asked for.) Half a pixel of slack keeps rounding from counting.
bool fill_cuts_ink(
    const imgops::RgbImage& art, std::uint32_t height, const page_numbers::FrameGeometry& g, imgops::Color background)
{
    if (height <= g.inner_height)
        return false;
    const std::optional<artwork::PixelRect> ink = artwork::ink_pixel_rect(art, background);
    if (!ink)
        return false;
    constexpr double slack = 0.5;
    const double top = (double(g.inner_height) - height) / 2;
    const double scale = double(height) / art.height;
    return top + scale * ink->top < -slack || top + scale * (double(ink->top) + ink->height) > g.inner_height + slack;
}

PlacedArt place_art(const imgops::RgbImage& art, const page_numbers::FrameGeometry& g, imgops::Color background,
    bool trim, double resolution, double title_height_in, double zoom)
{
    if (title_height_in > 0) {
        // Below the title the art is centred in the space that is left.
        const std::uint32_t reserved =
            std::min(page_numbers::to_pixels(title_height_in * resolution), g.inner_height - 1);
        detail::FittedArt fitted =
            detail::fitted_art(art, g.inner_width, g.inner_height - reserved, background, trim, zoom);
        return {std::move(fitted.image), fitted.x, std::int64_t(reserved) + fitted.y};
    }
    const std::uint32_t w = std::max(page_numbers::to_pixels(zoom * g.inner_width), 1u);
    const std::uint32_t h = std::max(page_numbers::to_pixels(double(w) * art.height / std::max(art.width, 1u)), 1u);
    if (fill_cuts_ink(art, h, g, background)) {
        // Cutting off a head or hooves is never what the page wants: the
        // whole art is fitted instead, as below a title.
        detail::FittedArt fitted = detail::fitted_art(art, g.inner_width, g.inner_height, background, trim, zoom);
        return {std::move(fitted.image), fitted.x, fitted.y};
    }
    PlacedArt placed{detail::resized(art, w, h), 0, 0};
    placed.x = (std::int64_t(g.inner_width) - std::int64_t(w)) / 2;
    placed.y = (std::int64_t(g.inner_height) - std::int64_t(h)) / 2;
    return placed;
}

// Redraws the inner box's corners through the rounded mask: art where the
// mask covers, the background where it does not.
void round_inner_corners(imgops::RgbImage& page, const Rect& inner, float radius, imgops::Color background)
{
    const auto reach = std::int64_t(std::ceil(radius)) + 1;
    const Rect outer = inner;
    const std::int64_t depth = std::min(reach, (outer.height + 1) / 2);
    const std::int64_t side = std::min(reach, (outer.width + 1) / 2);
    const Rect corners[4] = {
        {outer.x, outer.y, side, depth},
        {outer.x + outer.width - side, outer.y, side, depth},
        {outer.x, outer.y + outer.height - depth, side, depth},
        {outer.x + outer.width - side, outer.y + outer.height - depth, side, depth},
    };
    for (const Rect& wanted : corners) {
        const Rect band = clip(wanted, page.width, page.height);
        if (band.width <= 0 || band.height <= 0)
            continue;
        bool built = true;
        const Surface mask = band_coverage(band, [&](cairo_t* cr) {
            built =
                rounded_rect_path(cr, float(inner.x), float(inner.y), float(inner.width), float(inner.height), radius);
            cairo_fill(cr);
        });
        if (!built)
            throw Error("degenerate inner rect");
        // The background through the inverse of the mask.
        const unsigned char* base = cairo_image_surface_get_data(mask.get());
        const int stride = cairo_image_surface_get_stride(mask.get());
        const std::uint32_t rgb[3] = {background.r, background.g, background.b};
        for (std::int64_t row = 0; row < band.height; ++row) {
            const unsigned char* a = base + std::ptrdiff_t(row) * stride;
            std::uint8_t* p = page.pixels.data() + (std::size_t(band.y + row) * page.width + std::size_t(band.x)) * 3;
            for (std::int64_t col = 0; col < band.width; ++col, p += 3) {
                const std::uint32_t cover = a[col];
                for (int c = 0; c < 3; ++c)
                    p[c] = std::uint8_t((p[c] * cover + rgb[c] * (255 - cover) + 127) / 255);
            }
        }
    }
}

} // namespace

bool rounded_rect_path(cairo_t* cr, float x, float y, float width, float height, float radius)
{
    const float r = std::min({std::max(radius, 0.0f), width / 2, height / 2});
    if (!(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) ||
        !std::isfinite(height))
        return false;
    if (!(r > 0.05f)) {
        cairo_rectangle(cr, x, y, width, height);
        return true;
    }
    const double k = bezier_inset * r;
    const double right = double(x) + width;
    const double bottom = double(y) + height;
    cairo_move_to(cr, x + r, y);
    cairo_line_to(cr, right - r, y);
    cairo_curve_to(cr, right - k, y, right, y + k, right, y + r);
    cairo_line_to(cr, right, bottom - r);
    cairo_curve_to(cr, right, bottom - k, right - k, bottom, right - r, bottom);
    cairo_line_to(cr, x + r, bottom);
    cairo_curve_to(cr, x + k, bottom, x, bottom - k, x, bottom - r);
    cairo_line_to(cr, x, y + r);
    cairo_curve_to(cr, x, y + k, x + k, y, x + r, y);
    cairo_close_path(cr);
    return true;
}

void draw_frame(cairo_surface_t* pixmap, float x, float y, float width, float height, float radius, float line_width,
    imgops::Color color)
{
    Context cr(cairo_create(pixmap));
    if (!rounded_rect_path(cr.get(), x, y, width, height, radius))
        throw Error("degenerate frame rect");
    cairo_set_source_rgba(cr.get(), color.r / 255.0, color.g / 255.0, color.b / 255.0, 1.0);
    cairo_set_line_width(cr.get(), line_width);
    cairo_stroke(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        throw Error(std::string("cannot draw the frame: ") + cairo_status_to_string(cairo_status(cr.get())));
}

imgops::RgbImage pixmap_to_rgb(cairo_surface_t* pixmap)
{
    cairo_surface_flush(pixmap);
    imgops::RgbImage image;
    image.width = std::uint32_t(cairo_image_surface_get_width(pixmap));
    image.height = std::uint32_t(cairo_image_surface_get_height(pixmap));
    image.pixels.resize(std::size_t(image.width) * image.height * 3);
    const unsigned char* base = cairo_image_surface_get_data(pixmap);
    const int stride = cairo_image_surface_get_stride(pixmap);
    std::uint8_t* out = image.pixels.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(base + std::ptrdiff_t(y) * stride);
        for (std::uint32_t x = 0; x < image.width; ++x, out += 3) {
            const std::uint32_t v = in[x];
            const std::uint32_t a = v >> 24;
            std::uint32_t c[3] = {(v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff};
            if (a != 255) {
                for (std::uint32_t& ch : c)
                    ch = a == 0 ? 0 : std::min<std::uint32_t>(std::uint32_t(ch / (a / 255.0f) + 0.5f), 255);
            }
            out[0] = std::uint8_t(c[0]);
            out[1] = std::uint8_t(c[1]);
            out[2] = std::uint8_t(c[2]);
        }
    }
    return image;
}

// Composed straight into the RGB page: the art is pasted into the inner
// box, and only the thin bands that the rounded corners and the frame line
// touch go through cairo coverage masks, blended source-over.
imgops::RgbImage render_framed_art(const imgops::RgbImage& source, std::uint32_t width, std::uint32_t height,
    const model::BorderSpec& frame, imgops::Color background, bool trim, double resolution, double title_height_in)
{
    check_raster_size(width, height);
    const page_numbers::FrameGeometry g = page_numbers::frame_geometry(width, height, frame, resolution);
    const double zoom = frame.zoom > 0 && std::isfinite(frame.zoom) ? frame.zoom : 1.0;
    // Below a title the art is cropped to its ink anyway, which the uniform
    // trim never cuts into, so the trim is skipped there.
    const bool uniform_trim = trim && !(title_height_in > 0);
    const PlacedArt placed = place_art(uniform_trim ? trim_uniform_margins(source, background) : source, g, background,
        trim, resolution, title_height_in, zoom);

    imgops::RgbImage page = imgops::solid_rgb_image(width, height, background);
    const Rect inner{g.inner_x, g.inner_y, g.inner_width, g.inner_height};
    imgops::paste(page, placed.image, inner.x + placed.x, inner.y + placed.y,
        imgops::PixelBox{inner.x, inner.y, inner.width, inner.height});
    if (std::uint64_t(g.thickness) + g.padding < g.radius)
        round_inner_corners(page, inner, float(g.radius) - float(g.thickness) - float(g.padding), background);

    const float m = float(g.thickness);
    const float x = float(g.left) + m / 2;
    const float y = float(g.inset) + m / 2;
    const float w = std::max(float(g.frame_width) - m, 1.0f);
    const float h = std::max(float(g.frame_height) - m, 1.0f);
    const float radius = std::max(float(g.radius) - m / 2, 0.0f);
    const Rect outer{std::int64_t(g.left) - 2, std::int64_t(g.inset) - 2, std::int64_t(g.frame_width) + 4,
        std::int64_t(g.frame_height) + 4};
    const std::int64_t reach = std::int64_t(std::ceil(std::max(radius + m, m))) + 4;
    bool built = true;
    paint_in_bands(page, outer, reach, imgops::parse_hex_color(frame.color), [&](cairo_t* cr) {
        built = rounded_rect_path(cr, x, y, w, h, radius);
        cairo_set_line_width(cr, m);
        cairo_stroke(cr);
    });
    if (!built)
        throw Error("degenerate frame rect");
    return page;
}

} // namespace folvyn::textout
