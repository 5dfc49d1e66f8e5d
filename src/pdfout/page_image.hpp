#pragma once

// The pieces every PDF of the program is made of: a page picture encoded as
// a PDF image, the image object, the page's background fill, pages with and
// without a picture, and the resolution cap of an embedded picture.
// Object 1 is always the catalog and object 2 the page tree.

#include "imgops/image.hpp"
#include "pdfout/writer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace folvyn::pdfout {

enum class PdfFilter : std::uint8_t { flate, dct };

struct PdfImage {
    std::vector<std::uint8_t> data; // a zlib stream of 8-bit samples, or a whole JPEG file
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool grey = false; // one sample per pixel
    PdfFilter filter = PdfFilter::flate;
};

// A rectangle in points from the page's lower-left corner.
struct Placement {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Placement&) const = default;
};

struct PageSetup {
    double width_pt = 0;
    double height_pt = 0;
    std::uint32_t page_tree = 2;
    imgops::Color background = imgops::white;
};

inline constexpr int page_image_deflate_level = 6;

// JPEG (always three channels) when use_jpeg, else the samples of the
// picture (one per pixel when every pixel is grey) deflated at level 6.
// Throws the JPEG encoder's error.
PdfImage encode_pdf_page_image(const imgops::RgbImage& picture, bool use_jpeg, std::uint8_t jpeg_quality);

// A zlib stream of the bytes at the given deflate level (0 to 12).
std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> bytes, int level);

// A rectangle of pixels: columns [x, x + width), rows [y, y + height).
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The smallest rectangle holding every pixel that is not the colour; none
// when the whole picture is that colour.
std::optional<PixelRect> bounds_unlike(const imgops::RgbImage& picture, imgops::Color colour);
// The same for a grey picture: the rectangle its RGB form would give.
std::optional<PixelRect> bounds_unlike(const imgops::GreyImage& picture, imgops::Color colour);

// Encodes page pictures as encode_pdf_page_image does, keeping its sample
// and output buffers and its compressor from one picture to the next, so a
// thread that encodes many pages allocates its working memory once. The grey
// test and the gathering of the samples are one pass over the picture, and a
// part of a picture is encoded without being copied out first. One encoder
// serves one thread at a time.
class PageEncoder {
public:
    PageEncoder();
    ~PageEncoder();
    PageEncoder(const PageEncoder&) = delete;
    PageEncoder& operator=(const PageEncoder&) = delete;

    // The image of the picture's rectangle (which must lie inside it), the
    // same as encode_pdf_page_image of that part of the picture.
    PdfImage encode(const imgops::RgbImage& picture, const PixelRect& rect, bool use_jpeg, std::uint8_t jpeg_quality);
    PdfImage encode(const imgops::RgbImage& picture, bool use_jpeg, std::uint8_t jpeg_quality);
    // The same image, built in the picture's own memory: the picture's
    // pixels are left in no particular state, for a caller that is done with them.
    PdfImage encode_in_place(
        imgops::RgbImage& picture, const PixelRect& rect, bool use_jpeg, std::uint8_t jpeg_quality);
    // A grey picture's rectangle, deflated: the image its RGB form would
    // give without JPEG, built in the picture's own memory.
    PdfImage encode_in_place(imgops::GreyImage& picture, const PixelRect& rect);

private:
    std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> bytes);

    libdeflate_compressor* m_compressor = nullptr;
    std::vector<std::uint8_t> m_samples;
    std::vector<std::uint8_t> m_row;
    std::unique_ptr<std::uint8_t[]> m_out;
    std::size_t m_out_size = 0;
};

void write_image_xobject(PdfWriter& writer, std::uint32_t number, const PdfImage& image);

// Appends the operations that fill the whole page; nothing for white.
void fill_page_background(std::string& content, imgops::Color color, double width_pt, double height_pt);

// Appends the operations that draw "Im0" over the placement.
void place_page_image(std::string& content, const Placement& placement);

// A page without a picture: page next_number, content next_number + 1.
void write_blank_page(
    PdfWriter& writer, const PageSetup& setup, std::uint32_t& next_number, std::vector<std::uint32_t>& kids);

// A page showing the image object image_number: page next_number, content
// next_number + 1. background_fill adds the setup's fill under the picture.
void write_picture_page(PdfWriter& writer, const PageSetup& setup, std::uint32_t image_number,
    const Placement& placement, bool background_fill, std::uint32_t& next_number, std::vector<std::uint32_t>& kids);

// The page tree (2) with the kids and the catalog (1), then the trailer.
void finish_document(PdfWriter& writer, const std::vector<std::uint32_t>& kids);

// The picture, reduced with Lanczos3 when it is finer than dpi across
// width_in inches; never enlarged; unchanged when width_in is not above 0.
imgops::RgbImage cap_image_dpi(imgops::RgbImage picture, double width_in, double dpi);
imgops::GreyImage cap_image_dpi(imgops::GreyImage picture, double width_in, double dpi);

} // namespace folvyn::pdfout
