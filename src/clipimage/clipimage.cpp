/*
 * Moves pictures between the clipboard, PNG data and DIBv5 bitmaps through one shared form,
 * RgbaImage: four 8-bit samples a pixel, top row first, no padding between rows. A paste takes the
 * clipboard's PNG, decodes it, converts it to that form, encodes it as a new PNG and decodes that
 * once more as a test before returning it. A copy only encodes and hands the PNG over. The two
 * bitmap functions convert to and from the same form without touching the clipboard, and both
 * encoders check the pixel count before they read any pixels.
 */
#include "clipimage/clipimage.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "imgops/bmp.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace folvyn::clipimage {

namespace {

constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t lcs_srgb = 0x73524742; // 'sRGB'
constexpr std::uint32_t lcs_gm_images = 4;
constexpr char no_picture[] =
    "The clipboard has no picture \u2014 copy an image (not a file), then press Paste picture again";
constexpr char unreadable_picture[] = "The clipboard picture is not an image this app can read";

// Writes the low byte first, as bitmap headers need, whatever the byte order of the machine;
// 0x0102 becomes 02 01.
void put_u16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Both encoders index the pixels by width and height alone, so a buffer of another size must be
// refused before they start. The upper bound keeps each side within a signed 32-bit number, the
// type a bitmap header uses for them.
void check_layout(const RgbaImage& image)
{
    if (image.pixels.size() != std::size_t(image.width) * image.height * 4 || image.width == 0 || image.height == 0 ||
        image.width > 0x7fffffff || image.height > 0x7fffffff)
        throw Error("the picture's pixels do not match its size");
}

// One sample of a channel as 8 bits.
template <class T>
std::uint8_t to_u8(T v)
{
    // Adding 32767, half the divisor, rounds to the nearest value: 32768 gives 8388607 / 65535 =
    // 128, and 32767 gives 127. Floats are clamped to 0 to 1 first, so 1.5 becomes 255 and 0.5
    // becomes 128.
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return v;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return std::uint8_t((std::uint32_t(v) * 255 + 32767) / 65535);
    else
        return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Turns samples of type T into RGBA. The samples must be packed without row padding, because pixel
// i is read at i * ch * sizeof(T).
template <class T>
RgbaImage expand(const imgops::DecodedPicture& picture)
{
    RgbaImage out;
    out.width = picture.width;
    out.height = picture.height;
    const std::size_t count = std::size_t(picture.width) * picture.height;
    const std::uint32_t ch = picture.channels;
    // Guards the copies below from reading past the end; data longer than needed is accepted and
    // the rest ignored.
    if (picture.data.size() < count * ch * sizeof(T))
        throw Error("the clipboard picture has an unexpected layout");
    out.pixels.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        T s[4];
        // Copying the bytes into a T array avoids reading a 16-bit or float sample through a
        // pointer that may not be aligned for it.
        std::memcpy(s, picture.data.data() + i * ch * sizeof(T), ch * sizeof(T));
        std::uint8_t* p = out.pixels.data() + i * 4;
        // One channel is grey and two are grey with alpha, so the grey sample fills red, green and
        // blue. Without an alpha channel the pixel is opaque.
        if (ch <= 2) {
            p[0] = p[1] = p[2] = to_u8(s[0]);
            p[3] = ch == 2 ? to_u8(s[1]) : 255;
        } else {
            p[0] = to_u8(s[0]);
            p[1] = to_u8(s[1]);
            p[2] = to_u8(s[2]);
            p[3] = ch == 4 ? to_u8(s[3]) : 255;
        }
    }
    return out;
}

std::vector<std::uint8_t> paste_picture(shell_core::Clipboard& clipboard)
{
    const std::optional<std::vector<std::uint8_t>> png = clipboard.png();
    if (!png)
        throw Error(no_picture);
    // Encoding again means the result is an 8-bit RGBA PNG whatever sample type or channel count
    // the clipboard's own PNG had.
    return encode_png_rgba(to_rgba8(imgops::decode_picture(*png, imgops::ImageFormat::png)));
}

} // namespace

std::vector<std::uint8_t> encode_dibv5(const RgbaImage& image)
{
    check_layout(image);
    const std::size_t row = std::size_t(image.width) * 4;
    // The zero fill matters: header fields not set below stay 0.
    std::vector<std::uint8_t> out(dibv5_header_size + row * image.height, 0);
    std::uint8_t* h = out.data();
    put_u32(h + 0, dibv5_header_size);
    put_u32(h + 4, image.width);
    put_u32(h + 8, image.height); // positive: bottom row first
    put_u16(h + 12, 1);
    put_u16(h + 14, 32);
    put_u32(h + 16, bi_bitfields);
    put_u32(h + 20, std::uint32_t(row * image.height));
    // Masks for red, green, blue and alpha in a little-endian 32-bit pixel, which puts blue in the
    // first byte. They must agree with the byte order written in the loop below.
    put_u32(h + 40, 0x00FF0000);
    put_u32(h + 44, 0x0000FF00);
    put_u32(h + 48, 0x000000FF);
    put_u32(h + 52, 0xFF000000);
    put_u32(h + 56, lcs_srgb);
    put_u32(h + 108, lcs_gm_images);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // The bitmap starts with the bottom row, so for a height of 3 the output rows 0, 1, 2 come
        // from image rows 2, 1, 0.
        const std::uint8_t* from = image.pixels.data() + std::size_t(image.height - 1 - y) * row;
        std::uint8_t* to = out.data() + dibv5_header_size + std::size_t(y) * row;
        for (std::uint32_t x = 0; x < image.width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    return out;
}

RgbaImage decode_dibv5(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < dibv5_header_size)
        throw Error("the bitmap is too short for its header");
    // Works on a copy, because the header may be changed before decoding.
    std::vector<std::uint8_t> dib(bytes.begin(), bytes.end());
    std::uint8_t* h = dib.data();
    const std::uint16_t bits = std::uint16_t(h[14] | h[15] << 8);
    // A 32-bit bitmap marked BI_RGB has no use for masks, yet this one carries an alpha mask.
    // Marking it as BI_BITFIELDS makes the masks count, so its alpha is not lost.
    if (bits == 32 && get_u32(h + 16) == bi_rgb && get_u32(h + 52) == 0xFF000000) {
        put_u32(h + 16, bi_bitfields);
        // Colour masks are filled in only when all three are zero; a bitmap that brings its own
        // keeps them.
        if (get_u32(h + 40) == 0 && get_u32(h + 44) == 0 && get_u32(h + 48) == 0) {
            put_u32(h + 40, 0x00FF0000);
            put_u32(h + 44, 0x0000FF00);
            put_u32(h + 48, 0x000000FF);
        }
    }
    return to_rgba8(imgops::decode_dib(dib));
}

RgbaImage to_rgba8(const imgops::DecodedPicture& picture)
{
    // expand holds one pixel in an array of four samples, so this check must come before it is
    // called.
    if (picture.channels < 1 || picture.channels > 4)
        throw Error("the clipboard picture has an unexpected layout");
    switch (picture.sample) {
    case imgops::SampleType::u8:
        return expand<std::uint8_t>(picture);
    case imgops::SampleType::u16:
        return expand<std::uint16_t>(picture);
    case imgops::SampleType::f32:
        return expand<float>(picture);
    }
    throw Error("the clipboard picture has an unexpected layout");
}

std::vector<std::uint8_t> encode_png_rgba(const RgbaImage& image)
{
    check_layout(image);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const auto stride = png_int_32(image.width * 4);
    // Without a buffer libpng only works out the size needed; the second call then writes into a
    // buffer of that size. A positive stride tells it the top row comes first.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr))
        throw_with_cause("png encode failed", png.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), stride, nullptr))
        throw_with_cause("png encode failed", png.message);
    // The second call sets size to the number of bytes written, so the vector is cut to the real
    // end of the PNG.
    out.resize(size);
    return out;
}

imgops::DecodedPicture decode_image_file(const std::filesystem::path& path)
{
    const std::optional<imgops::ImageFormat> format = imgops::format_from_extension(path);
    // The format comes from the file name, not the content, and an unknown one is refused before
    // the file is read.
    if (!format)
        throw Error("the file name " + path.filename().string() + " names no known picture format");
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    return imgops::decode_picture(bytes, *format);
}

void copy_image_to_clipboard(shell_core::Clipboard& clipboard, const RgbaImage& image)
{
    try {
        // Encoding finishes before set_png is called, so a picture that cannot be encoded leaves
        // the clipboard as it was.
        clipboard.set_png(encode_png_rgba(image));
    } catch (...) {
        rethrow_with_context("copying the image");
    }
}

std::vector<std::uint8_t> read_clipboard_picture_blocking(shell_core::Clipboard& clipboard)
{
    std::vector<std::uint8_t> png;
    try {
        png = paste_picture(clipboard);
    } catch (const Error& e) {
        // This error is recognised by its text, which must stay identical to the one thrown in
        // expand and to_rgba8. If either is reworded, the user is told that the clipboard has no
        // picture instead. Other failures in paste_picture get that sentence on purpose of the two
        // handlers below.
        if (std::string_view(e.what()) == "the clipboard picture has an unexpected layout")
            throw;
        throw Error(no_picture);
    } catch (...) {
        throw Error(no_picture);
    }
    // Pasted pictures are stored, so they must decode as every stored
    // picture does: within the decoder's limits.
    try {
        // Only whether this throws matters; the decoded picture is dropped and the PNG bytes are
        // returned unchanged.
        imgops::decode_image_limited(png, imgops::white);
    } catch (const std::exception&) {
        throw Error(unreadable_picture);
    }
    return png;
}

} // namespace folvyn::clipimage
