/*
 * Builds the printed cover on one RGB canvas, where each later layer covers the earlier ones:
 * background, spine and back, sample cards, front picture, lettering. render_cover makes its
 * checks first, then lets other threads typeset the lettering, fill the canvas and draw the card
 * pages while it decodes the front picture itself. It collects each result at the point where it
 * is painted, so the order of painting does not depend on which thread ends first. Fills and
 * pictures go straight into the RGB bytes, and cairo surfaces serve the cards, whose cut corners
 * need transparency. A front-only cover skips the spine, the back and the cards.
 */
#include "coverdraw/raster.hpp"

#include "base/error.hpp"
#include "base/path_type.hpp"
#include "imgops/decode.hpp"
#include "imgops/resize.hpp"
#include "coverdraw/drawing.hpp"
#include "lettering/layers.hpp"
#include "model/refusal.hpp"
#include "textout/page_raster.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>

namespace folvyn::coverdraw {

using cover::CoverPanels;
using cover::CoverSize;
using cover::PackedRgb;
using cover::PixelRect;
using cover::SampleCardGrid;
using cover::cover_panels;
using cover::cover_size;
using cover::effective_extent;
using cover::pack_rgb;
using cover::parse_packed_color;
using cover::sample_card_grid;

namespace {

// Red sits in the lowest byte: 0xf8d4be gives r 0xbe, g 0xd4 and b 0xf8.
imgops::Color unpacked(PackedRgb c)
{
    return {std::uint8_t(c & 0xff), std::uint8_t((c >> 8) & 0xff), std::uint8_t((c >> 16) & 0xff)};
}

PackedRgb packed(imgops::Color c) { return pack_rgb(c.r, c.g, c.b); }

// A zero or negative side becomes 1, so a collapsed box still gives a valid one-pixel picture
// size.
std::uint32_t side_of(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 1, 0xffffffff)); }

// A cover picture from the book's "cover" folder at full size, flattened on
// the background, its size held to the decoding limits.
imgops::RgbImage load_cover_picture(
    const std::filesystem::path& book_folder, const std::string& file, PackedRgb background)
{
    imgops::RgbImage picture = imgops::load_image_scaled(book_folder / "cover" / file, unpacked(background));
    // Called for its refusal of oversized pictures; the byte count it returns is not needed here.
    imgops::checked_raster_bytes(picture.width, picture.height, 3);
    return picture;
}

// The surface is owned by the returned pointer. Cairo reports a failed creation through the
// surface's status and not with a null pointer, so the status has to be asked before the pixels
// are touched.
Pixmap new_pixmap(std::uint32_t width, std::uint32_t height)
{
    const std::string too_large =
        "image too large for the rasteriser: " + std::to_string(width) + "x" + std::to_string(height);
    // At four bytes a pixel, 536870911 pixels make a row of 2147483644 bytes, the widest that
    // still fits a signed 32-bit stride. The height limit is the largest int, which the casts
    // below rely on.
    if (width == 0 || height == 0 || width > 536'870'911u || height > 0x7fffffffu)
        throw Error(too_large);
    Pixmap pixmap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height)), cairo_surface_destroy);
    if (cairo_surface_status(pixmap.get()) != CAIRO_STATUS_SUCCESS)
        throw Error(too_large);
    return pixmap;
}

constexpr imgops::Color card_frame_colour{0x3a, 0x3a, 0x3a};

// Inches to pixels at 300 per inch, with a negative radius taken as 0: 0.125 in gives 37.5 pixels.
float card_radius(const model::SampleGrid& samples)
{
    return static_cast<float>(std::max(samples.radius_in, 0.0) * 300.0);
}

// The part of a w x h rectangle at (x, y) that lies on the image.
struct Clip {
    // Right and bottom are exclusive, so a default Clip is empty.
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

// Both edges are clamped separately. On an image 100 wide, x = -10 with w = 50 gives 0 to 40,
// while x = 120 with w = 50 gives 100 to 100, which counts as empty.
Clip clip_to(const imgops::RgbImage& image, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    if (w <= 0 || h <= 0)
        return {};
    const auto side = [](std::int64_t v, std::uint32_t limit) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, limit));
    };
    return {side(x, image.width), side(y, image.height), side(x + w, image.width), side(y + h, image.height)};
}

std::uint8_t* pixel_at(imgops::RgbImage& image, std::uint32_t x, std::uint32_t y)
{
    // Rows are packed with no padding. The index is widened before the multiplication so that
    // large canvases do not overflow 32 bits. There is no bounds check: callers pass coordinates
    // already clipped to the image.
    return image.pixels.data() + (std::size_t(y) * image.width + x) * 3;
}

// The same pixels as an opaque fill without anti-aliasing of the whole-pixel
// rectangle; rows are filled on several threads.
void fill_rgb_rect(
    imgops::RgbImage& image, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, PackedRgb colour)
{
    const Clip c = clip_to(image, x, y, w, h);
    if (c.empty())
        return;
    const imgops::Color rgb = unpacked(colour);
    // One row is built once and then copied into each row of the rectangle. The threads only read
    // it and write to separate rows, so they need no lock.
    std::vector<std::uint8_t> row(std::size_t(c.right - c.left) * 3);
    for (std::size_t i = 0; i < row.size(); i += 3) {
        row[i] = rgb.r;
        row[i + 1] = rgb.g;
        row[i + 2] = rgb.b;
    }
    imgops::parallel_for_rows(c.bottom - c.top, row.size(), [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t r = begin; r < end; ++r)
            std::copy(row.begin(), row.end(), pixel_at(image, c.left, c.top + r));
    });
}

imgops::RgbImage blank_canvas(std::uint32_t width, std::uint32_t height, PackedRgb colour)
{
    imgops::RgbImage canvas;
    canvas.width = width;
    canvas.height = height;
    // The size check runs before the allocation, so an oversized cover is refused without asking
    // for its memory.
    canvas.pixels = imgops::zeroed_pixels(imgops::checked_raster_bytes(width, height, 3));
    fill_rgb_rect(canvas, 0, 0, width, height, colour);
    return canvas;
}

// The picture unscaled with its top-left corner at (x, y), clipped; each
// thread pastes a band of the rows.
void copy_rgb(imgops::RgbImage& canvas, const imgops::RgbImage& picture, std::int64_t x, std::int64_t y)
{
    const Clip c = clip_to(canvas, x, y, picture.width, picture.height);
    if (c.empty())
        return;
    const std::int64_t width = c.right - c.left;
    imgops::parallel_for_rows(c.bottom - c.top, std::size_t(width) * 3, [&](std::uint32_t begin, std::uint32_t end) {
        // x and y remain the picture's unclipped origin, while the box names the canvas area this
        // thread may write: its own rows, counted from c.top.
        imgops::paste(canvas, picture, x, y, imgops::PixelBox{c.left, std::int64_t(c.top) + begin, width, end - begin});
    });
}

// place_panel_picture drawn with its top-left corner at the box's: when the
// box lies on the canvas the picture is resampled straight into it, without
// a picture of the box's size on the way.
void draw_panel_picture(
    imgops::RgbImage& canvas, const imgops::RgbImage& picture, const PixelRect& box, bool fill, PackedRgb background)
{
    const std::uint32_t w = side_of(box.width);
    const std::uint32_t h = side_of(box.height);
    // Uses the clamped sides, because those are the ones drawn. The sums are made in 64 bits so
    // that they cannot wrap.
    const bool on_canvas = box.left >= 0 && box.top >= 0 && box.left + std::int64_t(w) <= std::int64_t(canvas.width) &&
        box.top + std::int64_t(h) <= std::int64_t(canvas.height);
    // The resampler below writes straight to canvas memory without clipping, so a box that sticks
    // out goes through a separate picture that copy_rgb can clip. Empty pictures take this way
    // too, since place_panel_picture answers them without resampling.
    if (!on_canvas || picture.width == 0 || picture.height == 0) {
        copy_rgb(canvas, place_panel_picture(picture, w, h, fill, background), box.left, box.top);
        return;
    }
    // The direct way never calls place_panel_picture, so it repeats that function's size check.
    imgops::checked_raster_bytes(w, h, 3);
    std::int64_t x = box.left;
    std::int64_t y = box.top;
    std::uint32_t scaled_w = w;
    std::uint32_t scaled_h = h;
    if (!fill) {
        lettering::check_raster_size(w, h, 3);
        const lettering::FittedPicture fit = lettering::fitted_picture(picture.width, picture.height, w, h);
        lettering::check_raster_size(fit.width, fit.height, 3);
        // A fitted picture reaching outside its box would be written over the neighbouring panels.
        // The separate picture has exactly the box's size and so cuts it off.
        if (fit.x < 0 || fit.y < 0 || fit.x + fit.width > w || fit.y + fit.height > h) {
            copy_rgb(canvas, place_panel_picture(picture, w, h, fill, background), box.left, box.top);
            return;
        }
        // Paints the whole box first, so the strips the fitted picture leaves free show the
        // background. With a fit of 200x100 at (0, 50) in a 200x200 box whose top is 30, the
        // picture starts at canvas row 80.
        fill_rgb_rect(canvas, box.left, box.top, w, h, background);
        x += fit.x;
        y += fit.y;
        scaled_w = fit.width;
        scaled_h = fit.height;
    }
    // The last argument is the canvas's row length, not the picture's, so each resampled row lands
    // under the previous one and the pixels beside the box stay as they are.
    imgops::resize_pixels_into(picture.pixels, picture.width, picture.height, 3, scaled_w, scaled_h,
        imgops::ResizeFilter::lanczos3, pixel_at(canvas, std::uint32_t(x), std::uint32_t(y)),
        std::size_t(canvas.width) * 3);
}

// Everything outside the rounded rectangle becomes transparent.
void round_card_corners(cairo_surface_t* card, std::uint32_t w, std::uint32_t h, float radius)
{
    // A new A8 surface starts at zero, meaning fully outside; the path filled below raises the
    // coverage inside the card.
    Pixmap mask(cairo_image_surface_create(CAIRO_FORMAT_A8, int(w), int(h)), cairo_surface_destroy);
    if (w == 0 || h == 0 || cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS)
        throw Error("card too large to mask");
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(mask.get()), cairo_destroy);
        // When no path is made the card is left as it was, with square corners.
        if (!textout::rounded_rect_path(cr.get(), 0, 0, float(w), float(h), radius))
            return;
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
        cairo_fill(cr.get());
    }
    // Cairo may hold back drawing, so both surfaces are flushed before their bytes are read
    // directly.
    cairo_surface_flush(mask.get());
    cairo_surface_flush(card);
    const unsigned char* m = cairo_image_surface_get_data(mask.get());
    const int mstride = cairo_image_surface_get_stride(mask.get());
    unsigned char* p = cairo_image_surface_get_data(card);
    const int stride = cairo_image_surface_get_stride(card);
    for (std::uint32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(p + std::ptrdiff_t(y) * stride);
        const unsigned char* mrow = m + std::ptrdiff_t(y) * mstride;
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t a = mrow[x];
            // Full coverage changes nothing, and most of a card's inside takes this short way.
            if (a == 255)
                continue;
            const std::uint32_t v = row[x];
            // Cairo's ARGB32 holds colours already multiplied by alpha, so all four channels must
            // be scaled together. Adding 127 rounds to the nearest value: channel 200 at coverage
            // 128 gives 25727 / 255 = 100.
            auto scale = [a](std::uint32_t ch) { return (ch * a + 127) / 255; };
            row[x] = (scale(v >> 24) << 24) | (scale((v >> 16) & 0xff) << 16) | (scale((v >> 8) & 0xff) << 8) |
                scale(v & 0xff);
        }
    }
    // Tells cairo the pixels were changed behind its back, so that later drawing uses the new
    // ones.
    cairo_surface_mark_dirty(card);
}

// One sample card ready to draw: the page at the card's size with its
// corners cut; none when the page has no artwork or cannot be drawn.
std::optional<Pixmap> card_picture(const model::Project& project, const std::filesystem::path& book_folder,
    const model::Page& page, const PixelRect& card)
{
    // A file name of nothing but white space counts as no artwork.
    if (page.file.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
        return std::nullopt;
    const std::uint32_t w = side_of(card.width);
    const std::uint32_t h = side_of(card.height);
    const model::SampleGrid& samples = project.cover.samples;
    imgops::RgbImage page_raster;
    try {
        // The page is asked for with the card's longer side, which keeps the later resize small or
        // makes it unnecessary.
        page_raster =
            textout::render_page_raster(project, book_folder, page, true, std::max(w, h), samples.original_art);
    } catch (const std::exception&) {
        return std::nullopt; // a page that cannot be drawn leaves its place empty
    }
    // Outside the try block on purpose of effect: from here on an error is not swallowed but
    // reaches the caller, unlike a page that fails to draw.
    imgops::checked_raster_bytes(w, h, 4);
    // The page's proportions may differ from the card's by some pixels, so it is brought to
    // exactly w x h, which the mask in round_card_corners depends on.
    const imgops::RgbImage sized = page_raster.width == w && page_raster.height == h
        ? std::move(page_raster)
        : imgops::resize_rgb(page_raster, w, h, imgops::ResizeFilter::lanczos3);
    Pixmap pixmap = rgb_to_pixmap(sized);
    const float radius = card_radius(samples);
    // Below half a pixel, about 0.0017 in, rounding would hardly show, so the mask is skipped.
    if (radius >= 0.5f)
        round_card_corners(pixmap.get(), w, h, radius);
    return pixmap;
}

// The card and its frame are drawn through a small raster over the card's
// own area (the frame reaches past the card's edge), copied from and back
// to the canvas: the same pixels as drawing on a raster of the whole cover.
constexpr std::int64_t card_margin = 4; // the frame's reach past the card, and more

void draw_card(imgops::RgbImage& canvas, cairo_surface_t* card_pixmap, const PixelRect& card, float radius)
{
    // Grows the card by the margin on all four sides before clipping: a card at left 10 and 100
    // wide takes canvas columns 6 to 113.
    const Clip c = clip_to(canvas, card.left - card_margin, card.top - card_margin, card.width + 2 * card_margin,
        card.height + 2 * card_margin);
    if (c.empty()) {
        // Still refuse what the frame refuses.
        Pixmap probe = new_pixmap(1, 1);
        // Nothing of the card is visible, yet the frame gets the same measures and radius as it
        // would on the canvas, so bad values throw here as well.
        textout::draw_frame(probe.get(), float(card.left), float(card.top), float(card.width), float(card.height),
            radius, 3.0f, card_frame_colour);
        return;
    }
    const std::uint32_t w = c.right - c.left;
    const std::uint32_t h = c.bottom - c.top;
    Pixmap area = new_pixmap(w, h);
    unsigned char* base = cairo_image_surface_get_data(area.get());
    const int stride = cairo_image_surface_get_stride(area.get());
    for (std::uint32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(y) * stride);
        const std::uint8_t* in = pixel_at(canvas, c.left, c.top + y);
        // The canvas pixels are loaded as opaque ARGB, so the card's cut corners blend with what
        // is already painted there.
        for (std::uint32_t x = 0; x < w; ++x, in += 3)
            row[x] = 0xff000000u | (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    }
    cairo_surface_mark_dirty(area.get());
    // Card coordinates relative to the small raster. Usually both are 4, the margin; a card at
    // left -10 has its area start at 0 and so gets x = -10, which cairo clips.
    const std::int64_t x = card.left - std::int64_t(c.left);
    const std::int64_t y = card.top - std::int64_t(c.top);
    draw_image_pattern(area.get(), card_pixmap, x, y);
    // Drawn after the card, so the frame lies over the card's edge.
    textout::draw_frame(
        area.get(), float(x), float(y), float(card.width), float(card.height), radius, 3.0f, card_frame_colour);
    cairo_surface_flush(area.get());
    for (std::uint32_t row = 0; row < h; ++row) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(base + std::ptrdiff_t(row) * stride);
        std::uint8_t* out = pixel_at(canvas, c.left, c.top + row);
        for (std::uint32_t col = 0; col < w; ++col, out += 3) {
            // The area began opaque and stays so, which means its channels are plain colours and
            // alpha can be dropped without dividing by it.
            out[0] = std::uint8_t(in[col] >> 16);
            out[1] = std::uint8_t(in[col] >> 8);
            out[2] = std::uint8_t(in[col]);
        }
    }
}

// Each card's page is drawn at full size before it is scaled down, some tens
// of megabytes at a time: a few threads hide most of the time without
// multiplying the memory.
constexpr unsigned max_card_threads = 3;

// The sample cards: their pages are drawn on several threads from the
// start, while the caller does other work; `draw` waits for them and places
// them in order. The project and the folder must outlive the object.
class SampleCards {
public:
    // Without a grid the lists stay empty and no thread starts; clear_of then answers true and
    // draw does nothing.
    SampleCards(const model::Project& project, const std::filesystem::path& book_folder, const CoverPanels& panels)
        : m_project(project)
        , m_book_folder(book_folder)
        , m_grid(sample_card_grid(project, panels.back_trim))
    {
        if (!m_grid)
            return;
        // The shorter list decides, so one index is valid for both cards and pages.
        const std::size_t count = std::min(m_grid->cards.size(), m_grid->pages.size());
        // Both lists get their final size before any worker starts. Each worker writes only the
        // slots it claimed, and the lists never move, so no lock is needed.
        m_pictures.resize(count);
        m_errors.resize(count);
        const std::size_t threads = std::min<std::size_t>(count, std::size_t(max_card_threads));
        for (std::size_t t = 0; t < threads; ++t)
            m_workers.emplace_back([this] { work(); });
    }

    // Whether no card (with its frame) reaches into the box.
    bool clear_of(const PixelRect& box) const
    {
        // Reads only positions, never pictures, so it may be called while the workers run.
        // Touching is not overlapping: a card ending at 996 reaches 1000 with its margin and is
        // clear of a box starting at 1000. Cards whose page turns out empty still count.
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            const PixelRect& card = m_grid->cards[i];
            if (card.left - card_margin < box.left + box.width && box.left < card.left + card.width + card_margin &&
                card.top - card_margin < box.top + box.height && box.top < card.top + card.height + card_margin)
                return false;
        }
        return true;
    }

    // Waits for all workers before reading the slots. The errors are met in card order, so the
    // same card's error is reported whichever thread failed first.
    void draw(imgops::RgbImage& canvas)
    {
        m_workers.clear(); // joins
        const float radius = card_radius(m_project.cover.samples);
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            if (m_errors[i])
                std::rethrow_exception(m_errors[i]);
            // An empty slot is a page without a drawable picture; its place keeps the back as
            // painted.
            if (m_pictures[i])
                draw_card(canvas, m_pictures[i]->get(), m_grid->cards[i], radius);
        }
    }

private:
    void work()
    {
        // The shared counter hands out each index once, so a slow page does not hold up the other
        // threads.
        for (std::size_t i = m_next++; i < m_pictures.size(); i = m_next++) {
            try {
                // A page index outside the book throws here and is stored as that card's error.
                const model::Page& page = m_project.pages.at(m_grid->pages[i]);
                m_pictures[i] = card_picture(m_project, m_book_folder, page, m_grid->cards[i]);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // for draw to rethrow on the caller's thread.
                m_errors[i] = std::current_exception();
            }
        }
    }

    const model::Project& m_project;
    const std::filesystem::path& m_book_folder;
    // None when the cover has no sample cards.
    std::optional<SampleCardGrid> m_grid;
    std::vector<std::optional<Pixmap>> m_pictures;
    std::vector<std::exception_ptr> m_errors;
    std::atomic<std::size_t> m_next{0};
    std::vector<std::jthread> m_workers; // last: joined before the rest goes
};

// `canvas` is the cover's size, filled with the background colour.
imgops::RgbImage compose_full_wrap(const model::Project& project, const std::filesystem::path& book_folder,
    const CoverPanels& panels, const imgops::RgbImage& front, imgops::RgbImage canvas, SampleCards& cards)
{
    const model::CoverSpec& cover = project.cover;
    const PackedRgb bg = parse_packed_color(cover.background);
    // Without a chosen spine colour the front picture's left edge, which adjoins the spine,
    // supplies it.
    const PackedRgb spine_colour =
        cover.spine_color ? parse_packed_color(*cover.spine_color) : packed(imgops::left_edge_color(front));
    std::optional<imgops::RgbImage> back;
    if (cover.back_mode == model::CoverBackground::image && cover.back)
        back = load_cover_picture(book_folder, *cover.back, bg);
    // Falls back to the spine colour, so a cover with neither colour set has its spine and back in
    // the tone of the front's edge.
    const PackedRgb back_colour = cover.back_color ? parse_packed_color(*cover.back_color) : spine_colour;

    // The safe boxes are the starting values, which is why the safe case below changes nothing.
    PixelRect back_box = panels.back_safe;
    PixelRect front_box = panels.front_safe;
    switch (effective_extent(cover)) {
    case model::CoverExtent::bleed:
        back_box = panels.back;
        front_box = panels.front;
        break;
    case model::CoverExtent::trim:
        back_box = panels.back_trim;
        front_box = panels.front_trim;
        break;
    case model::CoverExtent::safe:
        break;
    }

    // The spine takes its top and height from the front box, so both end on the same rows at every
    // extent.
    fill_rgb_rect(canvas, panels.spine.left, front_box.top, panels.spine.width, front_box.height, spine_colour);
    if (back) {
        draw_panel_picture(canvas, *back, back_box, cover.fill_panels, bg);
        // Gives back the full-size picture's memory before the cards are placed.
        back.reset();
    } else {
        fill_rgb_rect(canvas, back_box.left, back_box.top, back_box.width, back_box.height, back_colour);
    }
    // Cards may be placed anywhere, so the front covers any that reach onto
    // it; when none does, it is drawn while the cards' pages are still drawn.
    const bool cards_clear = cards.clear_of(front_box);
    if (cards_clear)
        draw_panel_picture(canvas, front, front_box, cover.fill_panels, bg);
    // Comes after the back, which would otherwise cover the cards, and blocks until their pages
    // are done.
    cards.draw(canvas);
    if (!cards_clear)
        draw_panel_picture(canvas, front, front_box, cover.fill_panels, bg);
    return canvas;
}

} // namespace

// Packs the pixels as 32-bit values row by row, using cairo's stride because its rows may be
// padded. With alpha at 255, multiplied and plain colours are the same, so no conversion is
// needed.
Pixmap rgb_to_pixmap(const imgops::RgbImage& image)
{
    Pixmap pixmap = new_pixmap(image.width, image.height);
    unsigned char* base = cairo_image_surface_get_data(pixmap.get());
    const int stride = cairo_image_surface_get_stride(pixmap.get());
    const std::uint8_t* in = image.pixels.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(y) * stride);
        for (std::uint32_t x = 0; x < image.width; ++x, in += 3)
            row[x] = 0xff000000u | (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    }
    cairo_surface_mark_dirty(pixmap.get());
    return pixmap;
}

void fill_solid_rect(cairo_surface_t* raster, float x, float y, float width, float height, PackedRgb color)
{
    // Written as a negation so that NaN sizes are turned away along with zero and negative ones.
    if (!(width > 0) || !(height > 0))
        return;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(raster), cairo_destroy);
    const imgops::Color c = unpacked(color);
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr.get(), c.r / 255.0, c.g / 255.0, c.b / 255.0);
    cairo_rectangle(cr.get(), x, y, width, height);
    cairo_fill(cr.get());
}

void draw_image_pattern(
    cairo_surface_t* target, cairo_surface_t* source, std::int64_t x, std::int64_t y, cairo_surface_t* mask)
{
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(target), cairo_destroy);
    // The offsets are whole pixels, so with the nearest filter each source pixel lands unchanged
    // on one target pixel.
    cairo_set_source_surface(cr.get(), source, double(x), double(y));
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    if (mask)
        cairo_mask_surface(cr.get(), mask, double(x), double(y));
    else {
        // The fill is limited to the source's own area.
        cairo_rectangle(cr.get(), double(x), double(y), cairo_image_surface_get_width(source),
            cairo_image_surface_get_height(source));
        cairo_fill(cr.get());
    }
}

// Handles the sizes draw_panel_picture cannot draw directly. A picture already of the right size
// is returned as a copy, and one without pixels becomes plain background, since there is nothing
// to resample.
imgops::RgbImage place_panel_picture(
    const imgops::RgbImage& picture, std::uint32_t width, std::uint32_t height, bool fill, PackedRgb background)
{
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    imgops::checked_raster_bytes(width, height, 3);
    if (!fill)
        return lettering::fit_on_canvas(picture, width, height, background);
    if (picture.width == width && picture.height == height)
        return picture;
    if (picture.width == 0 || picture.height == 0)
        return imgops::solid_rgb_image(width, height, unpacked(background));
    return imgops::resize_rgb(picture, width, height, imgops::ResizeFilter::lanczos3);
}

std::vector<model::CoverSide> cover_sides_away(const model::Project& project, const std::filesystem::path& book_folder)
{
    const model::CoverSpec& cover = project.cover;
    const auto away = [&](const std::optional<std::string>& file) {
        // A side with no file chosen is not away; render_cover refuses a missing front choice by
        // itself.
        return file && !regular_file_exists(book_folder / "cover" / *file);
    };
    std::vector<model::CoverSide> out;
    if (away(cover.front))
        out.push_back(model::CoverSide::front);
    // The back counts only when it would be drawn as a picture, so a leftover file name under a
    // front-only layout or a coloured back does not stop the cover.
    if (cover.layout != model::CoverLayout::front && cover.back_mode == model::CoverBackground::image &&
        away(cover.back))
        out.push_back(model::CoverSide::back);
    return out;
}

RenderedCover render_cover(const model::Project& project, const std::filesystem::path& book_folder)
{
    const model::CoverSpec& cover = project.cover;
    const PackedRgb bg = parse_packed_color(cover.background);
    const CoverSize size = cover_size(project);
    if (!cover.front)
        throw Error(model::refusal_text(model::Refusal::no_front_cover));
    // A picture that is away (a sync client that has not brought it yet, a
    // file moved by hand) is refused by its side, with no path.
    if (const std::vector<model::CoverSide> away = cover_sides_away(project, book_folder); !away.empty())
        throw Error(model::refusal_text(
            model::Refusal::cover_picture_missing, {{"side", std::string(to_text(away.front()))}}));
    // Checked before any thread starts, at four bytes a pixel and against the larger document
    // limit.
    imgops::checked_raster_bytes(size.width_px, size.height_px, 4, imgops::max_document_raster_bytes);
    // The lettering is typeset, the sample cards drawn and the canvas made
    // on other threads while the front picture is decoded.
    std::future<PreparedLettering> lettering =
        std::async(std::launch::async, [&] { return prepare_cover_lettering(project, book_folder); });
    // The tasks borrow local variables by reference. That holds even when something below throws,
    // because futures from std::async wait for their task when destroyed and the card threads are
    // joined.
    std::future<imgops::RgbImage> blank =
        std::async(std::launch::async, [&] { return blank_canvas(size.width_px, size.height_px, bg); });
    const bool full_wrap = cover.layout != model::CoverLayout::front;
    const std::optional<CoverPanels> panels = full_wrap ? std::optional(cover_panels(project, size)) : std::nullopt;
    std::optional<SampleCards> cards;
    if (panels)
        cards.emplace(project, book_folder, *panels);
    // Needed by both layouts, and in a full wrap also before the spine, whose colour may come from
    // it.
    const imgops::RgbImage front = load_cover_picture(book_folder, *cover.front, bg);

    RenderedCover out;
    out.width_in = size.width_in;
    out.height_in = size.height_in;
    if (panels) {
        out.image = compose_full_wrap(project, book_folder, *panels, front, blank.get(), *cards);
    } else {
        out.image = blank.get();
        // On a front-only cover the picture's box is the whole canvas.
        draw_panel_picture(out.image, front, PixelRect{0, 0, size.width_px, size.height_px}, cover.fill_panels, bg);
    }
    // Painted last so that no picture covers it. An error from the typesetting thread is rethrown
    // by get at this point.
    out.fallback = paint_prepared_lettering(out.image, lettering.get(), out.warnings, out.checks);
    return out;
}

} // namespace folvyn::coverdraw
