/*
 * Checks the path from RGB pixels to a finished PDF: pictures become zlib or JPEG data, drawing
 * operators are built as text, and a writer lays out numbered objects with their cross-reference
 * table. Lossless results are inflated again and compared with the source samples, while encodes
 * of a part are compared byte for byte with an encode of a copied crop. The writer test depends on
 * object numbers being handed out in sequence, because the image, the page and its content refer
 * to each other by number.
 */
#include "imgops/image.hpp"
#include "pdfout/page_image.hpp"
#include "support/pdf_check.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <tuple>

using namespace folvyn;
using namespace folvyn::pdfout;

namespace {

std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& data)
{
    // One MiB is the ceiling for a test picture's samples; beyond it uncompress returns an error
    // instead of growing the buffer.
    std::vector<std::uint8_t> out(1 << 20);
    // Goes in as the buffer's capacity and comes back as the count of bytes written, which the
    // resize below relies on.
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(size);
    return out;
}

imgops::RgbImage grey_ramp(std::uint32_t w, std::uint32_t h)
{
    imgops::RgbImage image = imgops::solid_rgb_image(w, h, imgops::white);
    // Dividing the byte index by 3 gives a pixel's three channels the same value, its pixel number
    // modulo 256. For 7 x 5 that is 0 to 34.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i / 3);
    return image;
}

} // namespace

TEST(PageImage, GreyDetectionFiltersAndSamples)
{
    imgops::RgbImage grey = grey_ramp(7, 5);
    PdfImage g = encode_pdf_page_image(grey, false, 90);
    EXPECT_TRUE(g.grey);
    EXPECT_EQ(g.filter, PdfFilter::flate);
    std::vector<std::uint8_t> samples = inflate_all(g.data);
    // One byte per pixel, 7 * 5 = 35, shows that the three equal channels were folded into one.
    ASSERT_EQ(samples.size(), 35u);
    EXPECT_EQ(samples[34], 34);

    imgops::RgbImage tinted = grey;
    // Pixel 12 becomes (12, 12, 13). A difference of one in a single channel must already keep the
    // picture in RGB, since folding it to grey would lose data.
    tinted.pixels[3 * 12 + 2] = tinted.pixels[3 * 12] + 1; // one pixel (r, r, r + 1)
    PdfImage t = encode_pdf_page_image(tinted, false, 90);
    EXPECT_FALSE(t.grey);
    EXPECT_EQ(inflate_all(t.data), tinted.pixels);

    // With JPEG asked for, even a grey picture is reported as colour. FF D8 is the marker that
    // opens a JPEG stream.
    PdfImage j = encode_pdf_page_image(grey, true, 90);
    EXPECT_FALSE(j.grey);
    EXPECT_EQ(j.filter, PdfFilter::dct);
    ASSERT_GT(j.data.size(), 2u);
    EXPECT_EQ(j.data[0], 0xFF);
    EXPECT_EQ(j.data[1], 0xD8);

    // A picture without pixels has none that is coloured, so it counts as grey, and its data is
    // still a complete zlib stream that inflates to nothing.
    PdfImage empty = encode_pdf_page_image(imgops::RgbImage{}, false, 90);
    EXPECT_TRUE(empty.grey);
    EXPECT_EQ(empty.filter, PdfFilter::flate);
    EXPECT_TRUE(inflate_all(empty.data).empty());
    EXPECT_EQ(empty.data[0], 0x78); // a zlib header
}

TEST(PageImage, EncoderPartsMatchCopiedCrops)
{
    // Grey everywhere but one pixel at (5, 3), so a part is grey exactly when it misses that pixel.
    imgops::RgbImage picture = grey_ramp(9, 6);
    // Byte (3 * 9 + 5) * 3 + 1 = 97 is the green of pixel 32, which turns from 32 to 33.
    picture.pixels[(3 * 9 + 5) * 3 + 1] ^= 1;
    // The plain reference for a part: it copies row by row without a bounds check, so the
    // rectangle must lie inside the picture. A 0 x 0 rectangle skips both loops.
    const auto crop = [&](const PixelRect& r) {
        imgops::RgbImage part = imgops::solid_rgb_image(r.width, r.height, imgops::white);
        for (std::uint32_t y = 0; y < r.height; ++y)
            for (std::uint32_t x = 0; x < r.width * 3; ++x)
                part.pixels[(std::size_t(y) * r.width) * 3 + x] =
                    picture.pixels[(std::size_t(r.y + y) * picture.width + r.x) * 3 + x];
        return part;
    };
    struct Case {
        PixelRect rect;
        bool grey;
    };
    // The rectangles cover grey and coloured parts, a single pixel, full-width rows and an empty
    // part. {2, 1, 6, 4} spans x 2 to 7 and y 1 to 4, so its first two rows are grey and the third
    // holds the odd pixel; looking at the first row alone would give the wrong answer.
    const Case cases[] = {
        {{0, 0, 9, 6}, false}, // the whole picture, deflated in place
        {{1, 1, 4, 5}, true}, // left of the odd pixel
        {{2, 1, 6, 4}, false}, // the odd pixel in a later row than the first
        {{5, 3, 1, 1}, false},
        {{0, 4, 9, 2}, true},
        {{3, 2, 0, 0}, true},
    };
    PageEncoder encoder; // one encoder for every case: its buffers carry over
    for (const Case& c : cases) {
        const PdfImage part = encoder.encode(picture, c.rect, false, 90);
        const imgops::RgbImage copy = crop(c.rect);
        const PdfImage expected = encode_pdf_page_image(copy, false, 90);
        EXPECT_EQ(part.grey, c.grey) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(part.width, c.rect.width);
        EXPECT_EQ(part.height, c.rect.height);
        EXPECT_EQ(part.data, expected.data) << c.rect.x << "," << c.rect.y;
        // A fresh copy for each case, so that whatever encode_in_place does to its input cannot
        // reach the reference picture or a later case.
        imgops::RgbImage spent = picture;
        EXPECT_EQ(encoder.encode_in_place(spent, c.rect, false, 90).data, expected.data) << c.rect.x << "," << c.rect.y;
        std::vector<std::uint8_t> samples = inflate_all(part.data);
        // For example the 4 x 5 grey part holds 20 samples and the whole 9 x 6 picture 54 * 3 =
        // 162.
        EXPECT_EQ(samples.size(), std::size_t(c.rect.width) * c.rect.height * (c.grey ? 1 : 3));
        if (c.rect.width > 0) {
            EXPECT_EQ(encoder.encode(picture, c.rect, true, 90).data, encode_pdf_page_image(copy, true, 90).data);
        }
    }
    // Columns 5 to 9 reach one past the last column, 8, of the 9 pixel wide picture; such a
    // rectangle is refused, not clipped.
    EXPECT_THROW(encoder.encode(picture, {5, 0, 5, 1}, false, 90), Error);
}

TEST(PageImage, BoundsOfWhatIsNotTheColour)
{
    const imgops::Color fill{10, 20, 30};
    // Single odd pixels at (x, y) on a 200 x 3 picture, around the 64-pixel scan blocks.
    const std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> cases = {
        {{0, 0}}, {{63, 1}}, {{64, 2}}, {{199, 0}}, {{65, 1}, {130, 1}}, {{5, 0}, {191, 2}}};
    // Columns 63 and 64 sit on either side of a block border, and 199 lies in the short last
    // block, since 200 = 3 * 64 + 8. The pairs check that the bounds join finds from different
    // blocks and rows.
    for (const auto& pixels : cases) {
        imgops::RgbImage picture = imgops::solid_rgb_image(200, 3, fill);
        // The bounds start inside out so that the first pixel sets all four. x1 and y1 are
        // exclusive: pixels (65, 1) and (130, 1) give x 65 to 131, so width 66 and height 1.
        std::uint32_t x0 = 200, x1 = 0, y0 = 3, y1 = 0;
        for (auto [x, y] : pixels) {
            picture.pixels[(std::size_t(y) * 200 + x) * 3 + 2] = 31; // only blue differs
            x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
        const std::optional<PixelRect> bounds = bounds_unlike(picture, fill);
        ASSERT_TRUE(bounds) << pixels[0].first;
        EXPECT_EQ(std::tuple(bounds->x, bounds->y, bounds->width, bounds->height), std::tuple(x0, y0, x1 - x0, y1 - y0))
            << pixels[0].first;
    }
    // No differing pixel yields no rectangle at all rather than an empty one, and a picture
    // without pixels is treated the same way.
    EXPECT_FALSE(bounds_unlike(imgops::solid_rgb_image(200, 3, fill), fill));
    EXPECT_FALSE(bounds_unlike(imgops::RgbImage{}, fill));
}

TEST(PageImage, BackgroundFillAndPlacementOperations)
{
    std::string content;
    // White adds no operators, so the page content stays empty. One step off white in one channel
    // is enough to paint: 254 / 255 is written as 0.99607843.
    fill_page_background(content, imgops::white, 612, 792);
    EXPECT_EQ(content, "");
    fill_page_background(content, {254, 255, 255}, 612, 792);
    EXPECT_EQ(content, "q\n0.99607843 1 1 rg\n0 0 612 792 re\nf\nQ");
    // The new block is separated by a newline from the content already there. 1e10 must be written
    // out in full because PDF numbers have no exponent form.
    place_page_image(content, {18.5, 0.1, 36, 1e10});
    EXPECT_EQ(content, "q\n0.99607843 1 1 rg\n0 0 612 792 re\nf\nQ\nq\n36 0 0 10000000000 18.5 0.1 cm\n/Im0 Do\nQ");
}

TEST(PageImage, RealsAreShortestFloatText)
{
    // Values are rounded to float before printing, so 1.0 / 3 gives 0.33333334 rather than sixteen
    // digits, and negative zero loses its sign.
    const std::pair<double, const char*> cases[] = {
        {612, "612"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {1.0 / 3, "0.33333334"},
        {-2.5, "-2.5"},
        {54.0f / 255, "0.21176471"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(pdf_real(value), text) << value;
}

TEST(PageImage, CapNeverEnlarges)
{
    // 3000 pixels over 8.5 inches is about 353 dpi, above the cap. The width becomes 8.5 * 300 =
    // 2550 and the height 3882 * 2550 / 3000 = 3299.7, rounded to 3300.
    imgops::RgbImage big = imgops::solid_rgb_image(3000, 3882, {0, 0, 0});
    imgops::RgbImage capped = cap_image_dpi(big, 8.5, 300);
    EXPECT_EQ(capped.width, 2550u);
    EXPECT_EQ(capped.height, 3300u);
    imgops::RgbImage exact = imgops::solid_rgb_image(2550, 10, {0, 0, 0});
    EXPECT_EQ(cap_image_dpi(exact, 8.5, 300).width, 2550u);
    // A printed width of zero gives no resolution to cap, so the picture keeps its size.
    EXPECT_EQ(cap_image_dpi(big, 0, 300).width, 3000u);
    EXPECT_EQ(cap_image_dpi(big, 8.5, 150).width, 1275u);
}

TEST(Writer, DocumentLayoutAndCrossReference)
{
    std::string bytes;
    PdfWriter writer([&](std::string_view chunk) { bytes.append(chunk); });
    PageSetup setup{612, 792, 2, imgops::white};
    // Numbers 1 and 2 belong to the document root and the parent of the pages. The image therefore
    // takes 3, and the page and its content take 4 and 5.
    std::uint32_t next = 3;
    std::vector<std::uint32_t> kids;
    // Black pixels have equal channels, which is why the image object below is expected in
    // DeviceGray.
    PdfImage image = encode_pdf_page_image(imgops::solid_rgb_image(2, 1, {0, 0, 0}), false, 90);
    write_image_xobject(writer, next++, image);
    write_picture_page(writer, setup, 3, {0, 0, 612, 792}, true, next, kids);
    finish_document(writer, kids);
    EXPECT_EQ(bytes.substr(0, 16), "%PDF-1.7\n%\x80\x80\x80\x80\n\n");
    EXPECT_NE(bytes.find("3 0 obj\n<</Length " + std::to_string(image.data.size()) +
                  " /Type /XObject /Subtype /Image /Filter /FlateDecode /Width 2 /Height 1 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8>>\nstream\n"),
        std::string::npos);
    EXPECT_NE(bytes.find("4 0 obj\n<</Type /Page /MediaBox [0 0 612 792] /Parent 2 0 R /Contents 5 0 R "
                         "/Resources <</XObject <</Im0 3 0 R>>>>>>"),
        std::string::npos);
    // The white page background adds nothing, so the content starts directly with the image
    // placement.
    const std::string ops = "q\n612 0 0 792 0 0 cm\n/Im0 Do\nQ";
    EXPECT_NE(bytes.find("5 0 obj\n<</Length " + std::to_string(ops.size()) + ">>\nstream\n" + ops + "\nendstream"),
        std::string::npos);
    EXPECT_NE(bytes.find("trailer\n<</Size 6 /Root 1 0 R>>"), std::string::npos);
    // Every cross-reference entry points at its object.
    const std::size_t xref = bytes.find("xref\n0 6\n");
    ASSERT_NE(xref, std::string::npos);
    for (int n = 1; n <= 5; ++n) {
        // The heading "xref\n0 6\n" is 9 bytes long and an entry is 20, beginning with a ten-digit
        // offset. Entry 0 is the head of the free list, so object 1 is read at xref + 29.
        const std::size_t offset = std::stoull(bytes.substr(xref + 9 + 20 * n, 10));
        EXPECT_EQ(bytes.compare(offset, 8, std::to_string(n) + " 0 obj\n"), 0) << n;
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n");
    EXPECT_EQ(writer.bytes_written(), bytes.size());
    test::TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before qpdf opens it.
    std::ofstream(dir / "one.pdf", std::ios::binary) << bytes;
    EXPECT_TRUE(test::passes_qpdf_check(dir / "one.pdf"));
}
