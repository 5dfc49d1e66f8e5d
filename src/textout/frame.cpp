#include "textout/page_raster.hpp"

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

// An opaque premultiplied ARGB surface of the picture.
Surface rgb_to_pixmap(const imgops::RgbImage& image)
{
    if (image.width == 0 || image.height == 0 || image.width > 536'870'911) {
        throw Error("image too large for the rasteriser: " + std::to_string(image.width) + "x"
            + std::to_string(image.height));
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image.width), int(image.height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw Error("image too large for the rasteriser: " + std::to_string(image.width) + "x"
            + std::to_string(image.height));
    }
    cairo_surface_flush(surface.get());
    unsigned char* base = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (std::uint32_t y = 0; y < image.height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(y) * stride);
        const std::uint8_t* in = image.pixels.data() + std::size_t(y) * image.width * 3;
        for (std::uint32_t x = 0; x < image.width; ++x, in += 3)
            out[x] = 0xff000000u | (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

Surface solid_pixmap(std::uint32_t width, std::uint32_t height, imgops::Color color)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw Error("image too large for the rasteriser: " + std::to_string(width) + "x" + std::to_string(height));
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), color.r / 255.0, color.g / 255.0, color.b / 255.0);
    cairo_paint(cr.get());
    return surface;
}

// The art on the inner canvas: scaled into the box below the title, or
// scaled to the inner width (times zoom) and centred both ways.
imgops::RgbImage inner_canvas(const imgops::RgbImage& art, const page_numbers::FrameGeometry& g,
    imgops::Color background, bool trim, double resolution, double title_height_in, double zoom)
{
    imgops::RgbImage canvas = imgops::solid_rgb_image(g.inner_width, g.inner_height, background);
    if (title_height_in > 0) {
        const std::uint32_t reserved =
            std::min(page_numbers::to_pixels(title_height_in * resolution), g.inner_height - 1);
        detail::paste(canvas, fit_art_into_box(art, g.inner_width, g.inner_height - reserved, background, trim, zoom),
            0, reserved);
        return canvas;
    }
    const std::uint32_t w = std::max(page_numbers::to_pixels(zoom * g.inner_width), 1u);
    const std::uint32_t h = std::max(page_numbers::to_pixels(double(w) * art.height / std::max(art.width, 1u)), 1u);
    const imgops::RgbImage scaled = detail::resized(art, w, h);
    detail::paste(canvas, scaled, (std::int64_t(g.inner_width) - std::int64_t(w)) / 2,
        (std::int64_t(g.inner_height) - std::int64_t(h)) / 2);
    return canvas;
}

} // namespace

bool rounded_rect_path(cairo_t* cr, float x, float y, float width, float height, float radius)
{
    const float r = std::min({std::max(radius, 0.0f), width / 2, height / 2});
    if (!(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width)
        || !std::isfinite(height))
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

void draw_frame(cairo_surface_t* pixmap, float x, float y, float width, float height, float radius,
    float line_width, imgops::Color color)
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

imgops::RgbImage render_framed_art(const imgops::RgbImage& source, std::uint32_t width, std::uint32_t height,
    const model::BorderSpec& frame, imgops::Color background, bool trim, double resolution, double title_height_in)
{
    check_raster_size(width, height);
    const page_numbers::FrameGeometry g = page_numbers::frame_geometry(width, height, frame, resolution);
    const imgops::RgbImage art = trim ? trim_uniform_margins(source, background) : source;
    const double zoom = frame.zoom > 0 && std::isfinite(frame.zoom) ? frame.zoom : 1.0;
    const imgops::RgbImage canvas = inner_canvas(art, g, background, trim, resolution, title_height_in, zoom);

    Surface page = solid_pixmap(width, height, background);
    const Surface inner = rgb_to_pixmap(canvas);
    {
        Context cr(cairo_create(page.get()));
        cairo_set_source_surface(cr.get(), inner.get(), g.inner_x, g.inner_y);
        if (std::uint64_t(g.thickness) + g.padding < g.radius) {
            const float radius = float(g.radius) - float(g.thickness) - float(g.padding);
            if (!rounded_rect_path(cr.get(), float(g.inner_x), float(g.inner_y), float(g.inner_width),
                    float(g.inner_height), radius))
                throw Error("degenerate inner rect");
            cairo_fill(cr.get());
        } else {
            cairo_rectangle(cr.get(), g.inner_x, g.inner_y, g.inner_width, g.inner_height);
            cairo_fill(cr.get());
        }
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            throw Error("mask too large: " + std::to_string(width) + "x" + std::to_string(height));
    }
    const float m = float(g.thickness);
    draw_frame(page.get(), float(g.left) + m / 2, float(g.inset) + m / 2, std::max(float(g.frame_width) - m, 1.0f),
        std::max(float(g.frame_height) - m, 1.0f), std::max(float(g.radius) - m / 2, 0.0f), m,
        imgops::parse_hex_color(frame.color));
    return pixmap_to_rgb(page.get());
}

} // namespace folvyn::textout
