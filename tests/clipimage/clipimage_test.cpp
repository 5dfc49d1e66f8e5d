/*
 * Checks the conversion of RGBA pictures to and from the DIBV5 bitmap layout, and copying and
 * pasting them through an in-memory clipboard. One small sample picture feeds most tests. The
 * header test reads raw bytes at fixed offsets as well as making a round trip, since an encoder
 * and a decoder sharing one mistake would still agree with each other. The paste tests decode the
 * PNG that comes back to compare its pixels or its layout.
 */
#include "clipimage/clipimage.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <png.h>

using namespace folvyn;
using clipimage::RgbaImage;

namespace {

// 3 x 2: each pixel distinct, alpha included.
RgbaImage sample()
{
    // Pixel i is (10+i, 100+i, 200+i, 40*i), so the last is (15, 105, 205, 200). Pixel 0 is fully
    // transparent yet has colour, which a conversion that multiplied colour by alpha would lose.
    RgbaImage image{3, 2, {}};
    for (std::uint8_t i = 0; i < 6; ++i)
        image.pixels.insert(image.pixels.end(),
            {std::uint8_t(10 + i), std::uint8_t(100 + i), std::uint8_t(200 + i), std::uint8_t(40 * i)});
    return image;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Little-endian. The cast keeps the top byte unsigned; as an int, 0xFF shifted by 24 would
    // land in the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

RgbaImage decode_png(const std::vector<std::uint8_t>& png)
{
    return clipimage::to_rgba8(imgops::decode_picture(png, imgops::ImageFormat::png));
}

// A PNG written by libpng in another layout (grey, or 16-bit linear RGB).
std::vector<std::uint8_t> png_in_format(std::uint32_t format, std::uint32_t w, std::uint32_t h)
{
    png_image png{};
    // libpng's simplified API requires a zeroed struct with the version set before any call.
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = format;
    // The size depends on the format: 5 x 4 takes 20 bytes in grey, but 120 in linear RGB with its
    // three 16-bit components.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png), 0x7f);
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call writes the file and
    // sets size to the bytes used.
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr)) << png.message;
    out.resize(size);
    return out;
}

} // namespace

TEST(Dibv5, HeaderRowsAndRoundTrip)
{
    const RgbaImage image = sample();
    const std::vector<std::uint8_t> dib = clipimage::encode_dibv5(image);
    // The pixels follow the 124-byte header directly, with no palette or gap: 124 + 24 = 148
    // bytes.
    ASSERT_EQ(dib.size(), 124u + 3 * 2 * 4);
    EXPECT_EQ(u32_at(dib, 0), 124u);
    EXPECT_EQ(u32_at(dib, 4), 3u);
    // A positive height means the rows are stored bottom up.
    EXPECT_EQ(u32_at(dib, 8), 2u);
    EXPECT_EQ(dib[12] | dib[13] << 8, 1);
    EXPECT_EQ(dib[14] | dib[15] << 8, 32);
    EXPECT_EQ(u32_at(dib, 16), 3u);
    EXPECT_EQ(u32_at(dib, 20), 24u);
    // The four masks name red, green, blue and alpha within a little-endian word, which puts the
    // bytes in the order B, G, R, A.
    EXPECT_EQ(u32_at(dib, 40), 0x00FF0000u);
    EXPECT_EQ(u32_at(dib, 44), 0x0000FF00u);
    EXPECT_EQ(u32_at(dib, 48), 0x000000FFu);
    EXPECT_EQ(u32_at(dib, 52), 0xFF000000u);
    EXPECT_EQ(u32_at(dib, 56), 0x73524742u);
    EXPECT_EQ(u32_at(dib, 108), 4u);
    // The first stored pixel is the bottom row's first: (13, 103, 203, 120) as BGRA.
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + 124, dib.begin() + 128),
        (std::vector<std::uint8_t>{203, 103, 13, 120}));
    EXPECT_EQ(clipimage::decode_dibv5(dib), image);
}

TEST(Dibv5, BiRgbWithAlphaMaskReadsBgra)
{
    std::vector<std::uint8_t> dib = clipimage::encode_dibv5(sample());
    std::fill(dib.begin() + 16, dib.begin() + 20, 0); // BI_RGB
    // Stops at byte 52, so the alpha mask stays. The decoder has to assume BGRA order by itself
    // and still keep the alpha.
    std::fill(dib.begin() + 40, dib.begin() + 52, 0); // no colour masks
    EXPECT_EQ(clipimage::decode_dibv5(dib), sample());
}

TEST(Dibv5, Refusals)
{
    std::vector<std::uint8_t> dib = clipimage::encode_dibv5(sample());
    // One byte less than the header.
    dib.resize(123);
    EXPECT_EQ(test::error_of([&] { clipimage::decode_dibv5(dib); }), "the bitmap is too short for its header");
    RgbaImage bad = sample();
    bad.pixels.pop_back();
    EXPECT_EQ(test::error_of([&] { clipimage::encode_dibv5(bad); }), "the picture's pixels do not match its size");
}

TEST(ClipboardPictures, CopyAndPaste)
{
    shell_core::MemoryClipboard clipboard;
    const std::string none =
        "The clipboard has no picture \u2014 copy an image (not a file), then press Paste picture again";
    EXPECT_EQ(test::error_of([&] { clipimage::read_clipboard_picture_blocking(clipboard); }), none);
    // Bytes that are no PNG get the same message as an empty clipboard.
    clipboard.set_png({1, 2, 3});
    EXPECT_EQ(test::error_of([&] { clipimage::read_clipboard_picture_blocking(clipboard); }), none);

    clipimage::copy_image_to_clipboard(clipboard, sample());
    EXPECT_EQ(decode_png(*clipboard.png()), sample()); // transparency survives
    EXPECT_EQ(decode_png(clipimage::read_clipboard_picture_blocking(clipboard)), sample());

    RgbaImage bad = sample();
    // 4 x 2 pixels would need 32 bytes, and the sample has 24.
    bad.width = 4;
    EXPECT_EQ(test::error_of([&] { clipimage::copy_image_to_clipboard(clipboard, bad); }),
        "copying the image: the picture's pixels do not match its size");
}

TEST(ClipboardPictures, OtherPngLayoutsComeBackAsRgba8)
{
    shell_core::MemoryClipboard clipboard;
    for (std::uint32_t format : {std::uint32_t(PNG_FORMAT_GRAY), std::uint32_t(PNG_FORMAT_LINEAR_RGB)}) {
        SCOPED_TRACE(format);
        clipboard.set_png(png_in_format(format, 5, 4));
        const std::vector<std::uint8_t> png = clipimage::read_clipboard_picture_blocking(clipboard);
        // Decoded without to_rgba8, which would hide the layout: the pasted PNG itself must
        // already be 8-bit with four channels.
        const imgops::DecodedPicture back = imgops::decode_picture(png, imgops::ImageFormat::png);
        EXPECT_EQ(back.width, 5u);
        EXPECT_EQ(back.height, 4u);
        EXPECT_EQ(back.channels, 4u);
        EXPECT_EQ(back.sample, imgops::SampleType::u8);
    }
}
