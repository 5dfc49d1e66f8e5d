#pragma once

// Pictures through the clipboard: copying a picture as PNG, pasting
// whatever picture the clipboard holds as an 8-bit RGBA PNG, and the
// Windows CF_DIBV5 form (BITMAPV5HEADER + bottom-up BGRA) as a pure codec
// for bitmaps that arrive in that form.

#include "imgops/decode.hpp"
#include "shell_core/clipboard.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace folvyn::clipimage {

inline constexpr std::size_t dibv5_header_size = 124;

// 8-bit RGBA, rows from the top, not premultiplied; pixels.size() == width * height * 4.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    bool operator==(const RgbaImage&) const = default;
};

// The BITMAPV5HEADER (32 bits, BI_BITFIELDS, sRGB, LCS_GM_IMAGES) and the
// rows bottom first as blue, green, red, alpha. Throws Error for a picture
// whose pixel count does not match its size.
std::vector<std::uint8_t> encode_dibv5(const RgbaImage& image);

// A CF_DIBV5 block to RGBA. Blocks of 123 bytes or fewer are refused; a
// 32-bit BI_RGB header with alpha mask 0xFF000000 is read as bit fields,
// with the usual colour masks when its own are all 0.
RgbaImage decode_dibv5(std::span<const std::uint8_t> bytes);

// Any decoded picture (grey, grey + alpha, RGB, RGBA; 8 or 16 bits or float) as 8-bit RGBA.
RgbaImage to_rgba8(const imgops::DecodedPicture& picture);

// An 8-bit RGBA PNG (colour type 6).
std::vector<std::uint8_t> encode_png_rgba(const RgbaImage& image);

// Opens and decodes a picture file in the format its extension names,
// without flattening.
imgops::DecodedPicture decode_image_file(const std::filesystem::path& path);

// Puts the picture on the clipboard (as PNG). Errors carry the context "copying the image".
void copy_image_to_clipboard(shell_core::Clipboard& clipboard, const RgbaImage& image);

// The clipboard's picture as an 8-bit RGBA PNG of its size. Blocks; run it
// on a blocking task. Fails with "The clipboard has no picture — copy an
// image (not a file), then press Paste picture again", or with "The
// clipboard picture is not an image this app can read" when it does not
// decode within the decoder's limits.
std::vector<std::uint8_t> read_clipboard_picture_blocking(shell_core::Clipboard& clipboard);

} // namespace folvyn::clipimage
