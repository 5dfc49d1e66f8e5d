/*
 * Turns RGB or grey page pixels into PDF image data and writes the objects that show it on a page.
 * PageEncoder tests the samples for grey, gathers them row by row and deflates them, or passes the
 * pixels to the JPEG encoder; its buffers and compressor are shared by successive calls. The page
 * functions build content streams from short operations and hand out object numbers in pairs, a
 * page and then its content. finish_document comes last, because the page tree needs the finished
 * list of pages. bounds_unlike and cap_image_dpi work on pictures alone and touch no PDF object.
 */
#include "pdfout/page_image.hpp"

#include "base/error.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"
#include "imgops/spare_pixels.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace folvyn::pdfout {

namespace {

// Copies the red samples of n pixels to out; true when every pixel had
// red = green = blue. Branch-free, and compiled for AVX2 too, so the
// vectoriser can take the loop.
[[gnu::target_clones("avx2", "default")]] bool gather_grey_row(
    const std::uint8_t* __restrict pixels, std::size_t n, std::uint8_t* __restrict out)
{
    // XOR is zero only for equal bytes, and OR keeps a difference once it is seen: 200, 200, 201
    // gives 200 ^ 201 = 1, so the row is not grey. The red samples are written even then, so out
    // needs room for n bytes. It must not overlap pixels, as both are __restrict.
    unsigned difference = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t r = pixels[i * 3], g = pixels[i * 3 + 1], b = pixels[i * 3 + 2];
        difference |= unsigned(r ^ g) | unsigned(r ^ b);
        out[i] = r;
    }
    return difference == 0;
}

// Whether n pixels are all the colour. Branch-free, and compiled for AVX2
// too, so the vectoriser can take the loop.
[[gnu::target_clones("avx2", "default")]] bool all_colour(
    const std::uint8_t* __restrict pixels, std::size_t n, imgops::Color colour)
{
    unsigned difference = 0;
    for (std::size_t i = 0; i < n; ++i)
        difference |= unsigned(pixels[i * 3] ^ colour.r) | unsigned(pixels[i * 3 + 1] ^ colour.g) |
            unsigned(pixels[i * 3 + 2] ^ colour.b);
    return difference == 0;
}

// Also the most pixels first_unlike and end_of_unlike have to recheck one at a time, after
// all_colour has found a difference somewhere in a block.
constexpr std::uint32_t scan_block = 64; // pixels looked at in one vector pass

bool differs(const std::uint8_t* pixel, imgops::Color colour)
{
    return pixel[0] != colour.r || pixel[1] != colour.g || pixel[2] != colour.b;
}

// The first pixel of the row of w pixels that is not the colour, or w.
std::uint32_t first_unlike(const std::uint8_t* row, std::uint32_t w, imgops::Color colour)
{
    // With w = 100 the blocks are [0, 64) and [64, 100). Only a block known to hold a difference
    // is searched pixel by pixel, so that inner loop returns.
    for (std::uint32_t block = 0; block < w; block += scan_block) {
        const std::uint32_t end = std::min(w, block + scan_block);
        if (all_colour(row + std::size_t(block) * 3, end - block, colour))
            continue;
        for (std::uint32_t x = block; x < end; ++x)
            if (differs(row + std::size_t(x) * 3, colour))
                return x;
    }
    return w;
}

// One past the last pixel of the row that is not the colour, knowing that
// pixel `first` is not.
std::uint32_t end_of_unlike(const std::uint8_t* row, std::uint32_t first, std::uint32_t w, imgops::Color colour)
{
    // Blocks are taken from the right and the last one is cut to start at first: with w = 100 and
    // first = 10 they are [36, 100) and [10, 36). As pixel first differs, a block with a
    // difference is met at the latest there.
    for (std::uint32_t end = w; end > first;) {
        const std::uint32_t block = end - std::min(end - first, scan_block);
        if (!all_colour(row + std::size_t(block) * 3, end - block, colour)) {
            for (std::uint32_t x = end; x-- > block;)
                if (differs(row + std::size_t(x) * 3, colour))
                    return x + 1;
        }
        end = block;
    }
    return first + 1;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

libdeflate_compressor* new_compressor(int level)
{
    // libdeflate knows levels 0 to 12 and gives null for others, so a level of 99 is taken as 12
    // and one of -1 as 0.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(std::clamp(level, 0, 12));
    if (!compressor)
        throw Error("the deflate compressor could not start");
    return compressor;
}

// The zlib stream of the bytes, built in scratch (grown as needed, kept;
// never cleared, so only the part the compressor writes is ever touched).
std::vector<std::uint8_t> compress_with(libdeflate_compressor* compressor, std::span<const std::uint8_t> bytes,
    std::unique_ptr<std::uint8_t[]>& scratch, std::size_t& scratch_size)
{
    // An empty span may hold a null pointer, so the compressor is given the address of a real byte
    // together with a length of 0.
    static const std::uint8_t nothing = 0;
    const std::uint8_t* data = bytes.empty() ? &nothing : bytes.data();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, bytes.size());
    if (scratch_size < bound) {
        scratch.reset();
        scratch.reset(new std::uint8_t[bound]);
        scratch_size = bound;
    }
    // The output space is the library's own upper bound for this input length, so a result of 0,
    // which means the stream did not fit, is not expected and is treated as an error.
    const std::size_t size = libdeflate_zlib_compress(compressor, data, bytes.size(), scratch.get(), bound);
    if (size == 0)
        throw Error("the deflate compressor failed");
    // The result is a copy of just the bytes written, which leaves the larger scratch buffer with
    // the caller for its next stream.
    return {scratch.get(), scratch.get() + size};
}

std::string rect_text(double x, double y, double w, double h)
{
    return pdf_real(x) + " " + pdf_real(y) + " " + pdf_real(w) + " " + pdf_real(h);
}

void append_operation(std::string& content, std::string_view operation)
{
    // The newline goes between operations, not after them, so content built elsewhere can be
    // continued without a blank line at its start.
    if (!content.empty())
        content += '\n';
    content += operation;
}

std::string media_box(const PageSetup& setup)
{
    return "/MediaBox [0 0 " + pdf_real(setup.width_pt) + " " + pdf_real(setup.height_pt) + "]";
}

} // namespace

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> bytes, int level)
{
    // Compressor and scratch buffer live for this call only. The unique_ptr frees the compressor
    // also when compress_with throws.
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(new_compressor(level));
    std::unique_ptr<std::uint8_t[]> scratch;
    std::size_t scratch_size = 0;
    return compress_with(compressor.get(), bytes, scratch, scratch_size);
}

PageEncoder::PageEncoder()
    : m_compressor(new_compressor(page_image_deflate_level))
{
}

// new_compressor throws instead of returning null and the class cannot be copied, so there is
// exactly one compressor to free here.
PageEncoder::~PageEncoder() { libdeflate_free_compressor(m_compressor); }

std::vector<std::uint8_t> PageEncoder::deflate(std::span<const std::uint8_t> bytes)
{
    return compress_with(m_compressor, bytes, m_out, m_out_size);
}

PdfImage PageEncoder::encode(const imgops::RgbImage& picture, bool use_jpeg, std::uint8_t jpeg_quality)
{
    return encode(picture, {0, 0, picture.width, picture.height}, use_jpeg, jpeg_quality);
}

PdfImage PageEncoder::encode(
    const imgops::RgbImage& picture, const PixelRect& rect, bool use_jpeg, std::uint8_t jpeg_quality)
{
    // The sums are made in 64 bits because 32 bits could wrap: x = 4294967295 with width = 2 would
    // become 1 and pass the test. row_of relies on this check for staying inside the pixels.
    if (std::uint64_t(rect.x) + rect.width > picture.width || std::uint64_t(rect.y) + rect.height > picture.height)
        throw Error("the encoded part lies outside the page picture");
    // Once the rectangle is known to lie inside, equal sizes also mean that x and y are 0, so
    // comparing the sizes is enough.
    const bool whole = rect.width == picture.width && rect.height == picture.height;
    const std::size_t row_bytes = std::size_t(rect.width) * 3;
    const auto row_of = [&](std::uint32_t y) {
        return picture.pixels.data() + (std::size_t(rect.y + y) * picture.width + rect.x) * 3;
    };
    PdfImage image;
    image.width = rect.width;
    image.height = rect.height;
    if (use_jpeg) {
        image.filter = PdfFilter::dct;
        if (whole) {
            image.data = imgops::encode_jpeg(picture, jpeg_quality);
            return image;
        }
        // The JPEG encoder takes a whole picture without a row stride, so the part's rows are
        // first copied together.
        imgops::RgbImage part{rect.width, rect.height, std::vector<std::uint8_t>(row_bytes * rect.height)};
        for (std::uint32_t y = 0; y < rect.height; ++y)
            std::memcpy(part.pixels.data() + row_bytes * y, row_of(y), row_bytes);
        image.data = imgops::encode_jpeg(part, jpeg_quality);
        return image;
    }
    image.filter = PdfFilter::flate;
    const std::size_t grey_bytes = std::size_t(rect.width) * rect.height;
    // The buffer only grows and may still be longer from an earlier picture, so the byte counts
    // below come from the rectangle and not from m_samples.size().
    if (m_samples.size() < grey_bytes)
        m_samples.resize(grey_bytes);
    image.grey = true;
    // Each row is tested and gathered in one go, and the loop ends after the first row with a
    // coloured pixel. A 10 x 4 part puts its rows at samples 0, 10, 20 and 30.
    for (std::uint32_t y = 0; y < rect.height && image.grey; ++y)
        image.grey = gather_grey_row(row_of(y), rect.width, m_samples.data() + std::size_t(rect.width) * y);
    if (image.grey) {
        image.data = deflate({m_samples.data(), grey_bytes});
        return image;
    }
    // A whole picture already has its rows one after the other, so it is deflated from its own
    // memory. This takes the entire vector, which must therefore hold exactly width * height * 3
    // bytes.
    if (whole) {
        image.data = deflate(picture.pixels);
        return image;
    }
    // The grey samples gathered so far are of no use for a coloured picture, so the same buffer is
    // overwritten with three bytes a pixel.
    if (m_samples.size() < row_bytes * rect.height)
        m_samples.resize(row_bytes * rect.height);
    for (std::uint32_t y = 0; y < rect.height; ++y)
        std::memcpy(m_samples.data() + row_bytes * y, row_of(y), row_bytes);
    image.data = deflate({m_samples.data(), row_bytes * rect.height});
    return image;
}

PdfImage PageEncoder::encode_in_place(
    imgops::RgbImage& picture, const PixelRect& rect, bool use_jpeg, std::uint8_t jpeg_quality)
{
    // The JPEG path gains nothing from packing the rows, so it goes through encode and the picture
    // stays unchanged.
    if (use_jpeg)
        return encode(picture, rect, use_jpeg, jpeg_quality);
    if (std::uint64_t(rect.x) + rect.width > picture.width || std::uint64_t(rect.y) + rect.height > picture.height)
        throw Error("the encoded part lies outside the page picture");
    // Row y of the part starts at offset_of(y), never before 3 * width * y,
    // so packing rows to the front, one or three bytes a pixel, never
    // overwrites a row that is still to be read.
    std::uint8_t* pixels = picture.pixels.data();
    const auto offset_of = [&](std::uint32_t y) { return (std::size_t(rect.y + y) * picture.width + rect.x) * 3; };
    PdfImage image;
    image.width = rect.width;
    image.height = rect.height;
    image.filter = PdfFilter::flate;
    if (m_row.size() < rect.width)
        m_row.resize(rect.width);
    image.grey = true;
    std::uint32_t packed = 0;
    for (; packed < rect.height; ++packed) {
        // The samples go through m_row because gather_grey_row needs separate input and output,
        // and for row 0 of a rectangle at the origin the two places coincide. It also means that a
        // coloured row is left untouched: rows from packed onwards still hold their RGB pixels.
        if (!gather_grey_row(pixels + offset_of(packed), rect.width, m_row.data())) {
            image.grey = false;
            break;
        }
        std::memmove(pixels + std::size_t(rect.width) * packed, m_row.data(), rect.width);
    }
    if (image.grey) {
        image.data = deflate({pixels, std::size_t(rect.width) * rect.height});
        return image;
    }
    // The packed rows were grey: put them back in place, the last first and
    // each from its end, so that no grey sample is overwritten before it is read.
    for (std::uint32_t y = packed; y-- > 0;) {
        const std::uint8_t* grey = pixels + std::size_t(rect.width) * y;
        std::uint8_t* rgb = pixels + offset_of(y);
        // Going from the last pixel back matters when grey and rgb start at the same byte: pixel i
        // is written at 3 * i, at or after sample i, so samples before it are still intact.
        for (std::size_t i = rect.width; i-- > 0;) {
            const std::uint8_t g = grey[i];
            rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = g;
        }
    }
    // All rows are RGB again and are now packed from the first to the last. memmove is needed
    // since a row can overlap its new place: with x = 1 and width = 8, row 0 moves 24 bytes from
    // offset 3 to 0.
    const std::size_t row_bytes = std::size_t(rect.width) * 3;
    for (std::uint32_t y = 0; y < rect.height; ++y)
        std::memmove(pixels + row_bytes * y, pixels + offset_of(y), row_bytes);
    image.data = deflate({pixels, row_bytes * rect.height});
    return image;
}

PdfImage PageEncoder::encode_in_place(imgops::GreyImage& picture, const PixelRect& rect)
{
    if (std::uint64_t(rect.x) + rect.width > picture.width || std::uint64_t(rect.y) + rect.height > picture.height)
        throw Error("the encoded part lies outside the page picture");
    // Rows packed to the front: row y never moves past where it was.
    std::uint8_t* pixels = picture.pixels.data();
    // The order must be ascending, since a row's new place may cover the old place of an earlier
    // row but not of a later one.
    for (std::uint32_t y = 0; y < rect.height; ++y)
        std::memmove(pixels + std::size_t(rect.width) * y,
            pixels + std::size_t(rect.y + y) * picture.width + rect.x, rect.width);
    PdfImage image;
    image.width = rect.width;
    image.height = rect.height;
    image.filter = PdfFilter::flate;
    image.grey = true;
    image.data = deflate({pixels, std::size_t(rect.width) * rect.height});
    return image;
}

std::optional<PixelRect> bounds_unlike(const imgops::GreyImage& picture, imgops::Color colour)
{
    const std::uint32_t w = picture.width, h = picture.height;
    if (w == 0 || h == 0)
        return std::nullopt;
    // No grey pixel matches a colour that is not grey.
    if (colour.r != colour.g || colour.r != colour.b)
        return PixelRect{0, 0, w, h};
    const std::uint8_t v = colour.r;
    // These start as an inside-out rectangle, so the first row with a differing pixel sets all
    // four edges through min and max.
    std::uint32_t x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.pixels.data() + std::size_t(y) * w;
        std::uint32_t first = 0;
        while (first < w && row[first] == v)
            ++first;
        if (first == w)
            continue;
        // With v = 255, the row 255, 0, 255, 7, 255 gives first = 1 and end = 4: end is one past
        // the last differing pixel, and equal pixels between the two are kept.
        std::uint32_t end = w;
        while (end > first && row[end - 1] == v)
            --end;
        x0 = std::min(x0, first);
        x1 = std::max(x1, end);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    // No row differed, so the edges are still x0 = w and x1 = 0.
    if (x0 >= x1 || y0 >= y1)
        return std::nullopt;
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// Works as the grey overload does, but compares whole pixels in blocks. An empty picture needs no
// test of its own: with w = 0 first_unlike returns 0, which equals w, and with h = 0 no row is
// visited.
std::optional<PixelRect> bounds_unlike(const imgops::RgbImage& picture, imgops::Color colour)
{
    const std::uint32_t w = picture.width, h = picture.height;
    std::uint32_t x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.pixels.data() + std::size_t(y) * w * 3;
        const std::uint32_t first = first_unlike(row, w, colour);
        if (first == w)
            continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, end_of_unlike(row, first, w, colour));
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (x0 >= x1 || y0 >= y1)
        return std::nullopt;
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

PdfImage encode_pdf_page_image(const imgops::RgbImage& picture, bool use_jpeg, std::uint8_t jpeg_quality)
{
    // The encoder and its buffers are made and freed for this one picture; a caller with many
    // pages keeps a PageEncoder instead.
    PageEncoder encoder;
    return encoder.encode(picture, use_jpeg, jpeg_quality);
}

void write_image_xobject(PdfWriter& writer, std::uint32_t number, const PdfImage& image)
{
    std::string dict = "/Type /XObject /Subtype /Image /Filter ";
    dict += image.filter == PdfFilter::dct ? "/DCTDecode" : "/FlateDecode";
    dict += " /Width " + std::to_string(image.width) + " /Height " + std::to_string(image.height);
    // PageEncoder leaves grey false for JPEG, so such an image is declared RGB even if its pixels
    // look grey. The colour space has to agree with the number of samples per pixel in the data.
    dict += image.grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
    dict += " /BitsPerComponent 8";
    writer.write_stream(number, dict, image.data);
}

void fill_page_background(std::string& content, imgops::Color color, double width_pt, double height_pt)
{
    if (color == imgops::white)
        return;
    // q and Q save and restore the graphics state, so the fill colour does not carry over to what
    // is drawn next.
    append_operation(content, "q");
    append_operation(content,
        pdf_real(color.r / 255.0f) + " " + pdf_real(color.g / 255.0f) + " " + pdf_real(color.b / 255.0f) + " rg");
    append_operation(content, rect_text(0, 0, width_pt, height_pt) + " re");
    append_operation(content, "f");
    append_operation(content, "Q");
}

void place_page_image(std::string& content, const Placement& placement)
{
    append_operation(content, "q");
    append_operation(content,
        pdf_real(placement.width) + " 0 0 " + pdf_real(placement.height) + " " + pdf_real(placement.x) + " " +
            pdf_real(placement.y) + " cm");
    append_operation(content, "/Im0 Do");
    append_operation(content, "Q");
}

void write_blank_page(
    PdfWriter& writer, const PageSetup& setup, std::uint32_t& next_number, std::vector<std::uint32_t>& kids)
{
    // With next_number = 3 the page is object 3, its content object 4, and next_number becomes 5.
    // The number and kids change only after both writes, so an error from the writer leaves them
    // as they were.
    const std::uint32_t page = next_number;
    writer.write_object(page,
        "/Type /Page " + media_box(setup) + " /Parent " + pdf_ref(setup.page_tree) + " /Contents " + pdf_ref(page + 1));
    std::string content;
    fill_page_background(content, setup.background, setup.width_pt, setup.height_pt);
    writer.write_stream(page + 1, "", content);
    next_number = page + 2;
    kids.push_back(page);
}

void write_picture_page(PdfWriter& writer, const PageSetup& setup, std::uint32_t image_number,
    const Placement& placement, bool background_fill, std::uint32_t& next_number, std::vector<std::uint32_t>& kids)
{
    const std::uint32_t page = next_number;
    writer.write_object(page,
        "/Type /Page " + media_box(setup) + " /Parent " + pdf_ref(setup.page_tree) + " /Contents " + pdf_ref(page + 1) +
            " /Resources <</XObject <</Im0 " + pdf_ref(image_number) + ">>>>");
    std::string content;
    // The fill must come before the picture, because later operations paint over earlier ones.
    if (background_fill)
        fill_page_background(content, setup.background, setup.width_pt, setup.height_pt);
    place_page_image(content, placement);
    writer.write_stream(page + 1, "", content);
    next_number = page + 2;
    kids.push_back(page);
}

void finish_document(PdfWriter& writer, const std::vector<std::uint32_t>& kids)
{
    // The pages have pointed to the tree as their parent before it is written, which PDF allows.
    // The catalog names object 2 directly, so PageSetup::page_tree has to be 2 for these files.
    // The numbers handed out must leave no gap, or writer.finish() throws.
    std::string list;
    for (std::uint32_t kid : kids) {
        if (!list.empty())
            list += ' ';
        list += pdf_ref(kid);
    }
    writer.write_object(2, "/Type /Pages /Kids [" + list + "] /Count " + std::to_string(kids.size()));
    writer.write_object(1, "/Type /Catalog /Pages 2 0 R");
    writer.finish();
}

namespace {

// The size a picture is reduced to by the cap; none when it is kept.
std::optional<std::pair<std::uint32_t, std::uint32_t>> capped_size(
    std::uint32_t width, std::uint32_t height, double width_in, double dpi)
{
    // Written as a negated test so that a NaN width also keeps the picture.
    if (!(width_in > 0) || width == 0 || height == 0)
        return std::nullopt;
    const double wanted = std::ceil(width_in * dpi);
    // NaN would pass through clamp, so it is replaced first; the upper limit keeps the cast to 32
    // bits defined. A 3000 x 2000 picture across 5 inches at 300 dpi has target 1500 and rows 1500
    // / 3000 * 2000 = 1000.
    const double target = std::clamp(std::isnan(wanted) ? 1.0 : wanted, 1.0, 4294967295.0);
    if (target >= width)
        return std::nullopt;
    // A very flat picture could round to no rows at all: 4000 x 1 reduced to 100 columns gives
    // 0.025, which is raised to 1.
    const double rows = std::max(1.0, std::round(target / width * height));
    return std::pair{static_cast<std::uint32_t>(target), static_cast<std::uint32_t>(rows)};
}

} // namespace

imgops::GreyImage cap_image_dpi(imgops::GreyImage picture, double width_in, double dpi)
{
    const auto size = capped_size(picture.width, picture.height, width_in, dpi);
    if (!size)
        return picture;
    std::vector<std::uint8_t> pixels = imgops::resize_pixels(
        picture.pixels, picture.width, picture.height, 1, size->first, size->second, imgops::ResizeFilter::lanczos3);
    // The thread's next decode or resampling fills this memory.
    imgops::give_back_pixels(std::move(picture.pixels));
    return imgops::GreyImage{size->first, size->second, std::move(pixels)};
}

imgops::RgbImage cap_image_dpi(imgops::RgbImage picture, double width_in, double dpi)
{
    if (!(width_in > 0) || picture.width == 0 || picture.height == 0)
        return picture;
    // The same arithmetic as capped_size; a change to one must be made in the other, or a grey
    // picture and its RGB form would get different sizes.
    const double wanted = std::ceil(width_in * dpi);
    const double target = std::clamp(std::isnan(wanted) ? 1.0 : wanted, 1.0, 4294967295.0);
    if (target >= picture.width)
        return picture;
    const double height = std::max(1.0, std::round(target / picture.width * picture.height));
    imgops::RgbImage out = imgops::resize_rgb(picture, static_cast<std::uint32_t>(target),
        static_cast<std::uint32_t>(height), imgops::ResizeFilter::lanczos3);
    // Only after resize_rgb has read the pixels may their memory be given away.
    imgops::give_back_pixels(std::move(picture.pixels));
    return out;
}

} // namespace folvyn::pdfout
