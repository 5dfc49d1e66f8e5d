#include "pdfout/page_image.hpp"

#include "base/error.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace folvyn::pdfout {

namespace {

bool is_grey(const imgops::RgbImage& picture)
{
    const std::uint8_t* p = picture.pixels.data();
    const std::uint8_t* end = p + picture.pixels.size();
    for (; p < end; p += 3) {
        if (p[0] != p[1] || p[0] != p[2])
            return false;
    }
    return true;
}

std::string rect_text(double x, double y, double w, double h)
{
    return pdf_real(x) + " " + pdf_real(y) + " " + pdf_real(w) + " " + pdf_real(h);
}

void append_operation(std::string& content, std::string_view operation)
{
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
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        throw Error("the deflate compressor could not start");
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call per 1 GiB of input keeps the counters within uInt.
    int status = Z_OK;
    std::size_t fed = 0;
    constexpr std::size_t chunk = 1u << 30;
    stream.avail_in = static_cast<uInt>(std::min(bytes.size(), chunk));
    fed = stream.avail_in;
    for (;;) {
        const bool last = fed == bytes.size();
        status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            deflateEnd(&stream);
            throw Error("the deflate compressor failed");
        }
        if (stream.avail_in == 0 && !last) {
            stream.avail_in = static_cast<uInt>(std::min(bytes.size() - fed, chunk));
            fed += stream.avail_in;
        }
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

PdfImage encode_pdf_page_image(const imgops::RgbImage& picture, bool use_jpeg, std::uint8_t jpeg_quality)
{
    PdfImage image;
    image.width = picture.width;
    image.height = picture.height;
    if (use_jpeg) {
        image.data = imgops::encode_jpeg(picture, jpeg_quality);
        image.filter = PdfFilter::dct;
        return image;
    }
    image.filter = PdfFilter::flate;
    image.grey = is_grey(picture);
    if (!image.grey) {
        image.data = zlib_compress(picture.pixels, page_image_deflate_level);
        return image;
    }
    std::vector<std::uint8_t> samples(picture.pixels.size() / 3);
    const std::uint8_t* p = picture.pixels.data();
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = p[i * 3];
    image.data = zlib_compress(samples, page_image_deflate_level);
    return image;
}

void write_image_xobject(PdfWriter& writer, std::uint32_t number, const PdfImage& image)
{
    std::string dict = "/Type /XObject /Subtype /Image /Filter ";
    dict += image.filter == PdfFilter::dct ? "/DCTDecode" : "/FlateDecode";
    dict += " /Width " + std::to_string(image.width) + " /Height " + std::to_string(image.height);
    dict += image.grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
    dict += " /BitsPerComponent 8";
    writer.write_stream(number, dict, image.data);
}

void fill_page_background(std::string& content, imgops::Color color, double width_pt, double height_pt)
{
    if (color == imgops::white)
        return;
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
    if (background_fill)
        fill_page_background(content, setup.background, setup.width_pt, setup.height_pt);
    place_page_image(content, placement);
    writer.write_stream(page + 1, "", content);
    next_number = page + 2;
    kids.push_back(page);
}

void finish_document(PdfWriter& writer, const std::vector<std::uint32_t>& kids)
{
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

imgops::RgbImage cap_image_dpi(imgops::RgbImage picture, double width_in, double dpi)
{
    if (!(width_in > 0) || picture.width == 0 || picture.height == 0)
        return picture;
    const double wanted = std::ceil(width_in * dpi);
    const double target = std::clamp(std::isnan(wanted) ? 1.0 : wanted, 1.0, 4294967295.0);
    if (target >= picture.width)
        return picture;
    const double height = std::max(1.0, std::round(target / picture.width * picture.height));
    return imgops::resize_rgb(picture, static_cast<std::uint32_t>(target), static_cast<std::uint32_t>(height),
        imgops::ResizeFilter::lanczos3);
}

} // namespace folvyn::pdfout
