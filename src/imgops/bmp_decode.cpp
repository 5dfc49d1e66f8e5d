// Our own BMP/DIB reader. Every offset and size read from the header is
// checked against the data before it is used, and the pixel buffer is
// allocated only after the header passed the decoding limits.

#include "imgops/bmp.hpp"

#include "base/error.hpp"
#include "imgops/codecs.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

namespace folvyn::imgops {

namespace {

constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
constexpr std::uint32_t bi_rle4 = 2;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t bi_alphabitfields = 6;
constexpr std::size_t file_header_size = 14;

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) { return detail::le_u32(b.data() + at); }

// One colour channel of a packed pixel, kept as its mask, the position of the mask's lowest bit
// and the largest value the channel can hold. Mask 0x7C00 gives shift 10 and max 31; a zero mask
// leaves max at 0, which read takes as "no such channel".
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    static Channel of(std::uint32_t mask)
    {
        Channel c;
        c.mask = mask;
        if (mask != 0) {
            c.shift = std::countr_zero(mask);
            c.max = mask >> c.shift;
        }
        return c;
    }
    std::uint8_t read(std::uint32_t pixel, std::uint8_t missing) const
    {
        if (max == 0)
            return missing;
        const std::uint64_t v = (pixel & mask) >> shift;
        // Scales 0..max to 0..255, rounded to nearest by adding half the divisor: a 5-bit 16 gives
        // (16 * 255 + 15) / 31 = 132. The value is held in 64 bits because a wide mask times 255
        // would overflow 32.
        return std::uint8_t((v * 255 + max / 2) / max);
    }
};

// The header's fields in one form for both header families. Once read_layout returns, width and
// height are above zero, and the sign of the stored height survives only in top_down.
struct Layout {
    std::uint32_t header_size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool top_down = false;
    std::uint16_t bits = 0;
    std::uint32_t compression = bi_rgb;
    std::uint32_t colors_used = 0;
    std::array<Channel, 4> masks{}; // red, green, blue, alpha
    bool has_masks = false;
    std::size_t palette_at = 0; // offset of the palette in the DIB
    std::size_t palette_entry = 4; // bytes per palette entry
    std::uint32_t palette_count = 0;
};

// Checks the header and the colour masks but not the palette or the pixels, whose bounds are left
// to read_palette and decode_pixels. That lets bmp_header work on just the beginning of a file.
Layout read_layout(std::span<const std::uint8_t> dib)
{
    if (dib.size() < 12)
        throw Error("the BMP header is truncated");
    Layout l;
    l.header_size = u32_at(dib, 0);
    // The 12-byte header stores unsigned 16-bit sides and has no compression or colour count, so
    // those keep their defaults and the rows run bottom-up. Its palette entries are three bytes,
    // without the fourth byte of the later headers.
    if (l.header_size == 12) {
        l.width = u16_at(dib, 4);
        l.height = u16_at(dib, 6);
        l.bits = u16_at(dib, 10);
        l.palette_entry = 3;
    } else if (l.header_size >= 40 && l.header_size <= 124) {
        if (dib.size() < l.header_size)
            throw Error("the BMP header is truncated");
        const auto w = std::int32_t(u32_at(dib, 4));
        const auto h = std::int32_t(u32_at(dib, 8));
        // A negative height means the rows are stored from the top. INT32_MIN is refused because
        // negating it would overflow a signed 32-bit number.
        if (w <= 0 || h == 0 || h == INT32_MIN)
            throw Error("the BMP has no pixels");
        l.width = std::uint32_t(w);
        l.top_down = h < 0;
        l.height = std::uint32_t(h < 0 ? -h : h);
        l.bits = u16_at(dib, 14);
        l.compression = u32_at(dib, 16);
        l.colors_used = u32_at(dib, 32);
    } else {
        throw Error("unsupported BMP header size " + std::to_string(l.header_size));
    }
    if (l.width == 0 || l.height == 0)
        throw Error("the BMP has no pixels");
    std::size_t after_header = l.header_size;
    if (l.compression == bi_bitfields || l.compression == bi_alphabitfields) {
        if (l.bits != 16 && l.bits != 32)
            throw Error("BMP bit fields need 16 or 32 bits per pixel");
        std::size_t mask_count = l.compression == bi_alphabitfields ? 4 : 3;
        std::size_t masks_at = 40;
        // Behind a 40-byte header the masks are extra data and push the palette back by 12 or 16
        // bytes. In the longer headers they are fields of the header itself, at the same offset
        // 40, so after_header stays put.
        if (l.header_size == 40) {
            after_header += mask_count * 4;
        } else if (l.header_size >= 56) {
            // A header this long has room for the alpha mask at offset 52, so it is read even when
            // the compression names only three masks. A zero there simply means no alpha.
            mask_count = 4;
        } else if (l.header_size < 52) {
            throw Error("the BMP header is too short for its colour masks");
        }
        if (dib.size() < masks_at + mask_count * 4)
            throw Error("the BMP colour masks are truncated");
        for (std::size_t i = 0; i < mask_count; ++i)
            l.masks[i] = Channel::of(u32_at(dib, masks_at + i * 4));
        l.has_masks = true;
    } else if (l.compression == bi_rle8) {
        if (l.bits != 8 || l.top_down)
            throw Error("invalid RLE8 BMP");
    } else if (l.compression == bi_rle4) {
        if (l.bits != 4 || l.top_down)
            throw Error("invalid RLE4 BMP");
    } else if (l.compression != bi_rgb) {
        throw Error("unsupported BMP compression " + std::to_string(l.compression));
    }
    switch (l.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        throw Error("unsupported BMP bit depth " + std::to_string(l.bits));
    }
    if (l.bits <= 8) {
        const std::uint32_t full = 1u << l.bits;
        // Zero stands for a full palette, 16 entries at 4 bits. A larger stored count is cut to
        // what the bit depth can address, which also keeps read_palette inside its 256 entries.
        l.palette_count = l.colors_used == 0 ? full : std::min(l.colors_used, full);
    }
    l.palette_at = after_header;
    return l;
}

detail::HeaderInfo header_info(const Layout& l)
{
    // Alpha counts only when a mask names it, so a plain 32-bit BMP comes out as three channels.
    // Palette pictures also report three, because they are expanded to RGB.
    const bool alpha = l.has_masks && l.masks[3].mask != 0;
    return {l.width, l.height, alpha ? 4u : 3u, 1};
}

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

Palette read_palette(std::span<const std::uint8_t> dib, const Layout& l)
{
    Palette palette{};
    const std::size_t end = l.palette_at + std::size_t(l.palette_count) * l.palette_entry;
    if (end > dib.size())
        throw Error("the BMP palette is truncated");
    for (std::uint32_t i = 0; i < l.palette_count; ++i) {
        const std::uint8_t* e = dib.data() + l.palette_at + i * l.palette_entry;
        // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
        // Entries past palette_count stay black.
        palette[i] = {e[2], e[1], e[0]};
    }
    return palette;
}

// RLE8/RLE4 into one palette index per pixel, bottom row first as stored.
// Pixels the stream never reaches keep index 0.
std::vector<std::uint8_t> expand_rle(std::span<const std::uint8_t> data, const Layout& l)
{
    std::vector<std::uint8_t> indices(std::size_t(l.width) * l.height, 0);
    const bool four = l.compression == bi_rle4;
    std::size_t at = 0;
    std::uint32_t x = 0, y = 0;
    // Writes the i-th pixel of a run; pixels past the row's end are dropped
    // without a loop over them, so a hostile stream cannot spin.
    auto put_run = [&](std::uint32_t length, auto&& index_of) {
        const std::uint32_t inside = x < l.width ? std::min(length, l.width - x) : 0;
        std::uint8_t* row = indices.data() + std::size_t(y) * l.width;
        for (std::uint32_t i = 0; i < inside; ++i)
            row[x + i] = index_of(i);
        // The column stops at width + 1, so long streams cannot overflow it. With width 10 and x
        // at 8, a run of 5 writes two pixels and leaves x at 11; later runs on that row then write
        // nothing.
        x = x > l.width ? x : x + std::min(length, l.width + 1 - x);
    };
    // Each step needs a full pair of bytes. Testing y here also keeps put_run's row pointer inside
    // the buffer after a line end or a jump has moved y.
    while (at + 1 < data.size() && y < l.height) {
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        // A non-zero count repeats one value. In RLE4 the value holds two pixels used in turn,
        // high half first: count 5 with 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            put_run(count,
                [&](std::uint32_t i) { return four ? std::uint8_t(i % 2 == 0 ? value >> 4 : value & 15) : value; });
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // A jump: the next two bytes move the position right and on by whole rows, and the
            // skipped pixels keep index 0. If those bytes are missing, decoding ends with what was
            // drawn so far.
            if (at + 1 >= data.size())
                break;
            x = std::min(x + data[at], l.width + 1);
            y += data[at + 1];
            at += 2;
        } else {
            // Values from 3 up announce that many literal pixels. RLE4 packs two to a byte, so 5
            // pixels take 3 bytes; their presence is checked before put_run reads them.
            const std::size_t bytes = four ? (value + 1u) / 2u : value;
            if (at + bytes > data.size())
                throw Error("the BMP run-length data is truncated");
            put_run(value, [&](std::uint32_t i) {
                const std::uint8_t b = data[at + (four ? i / 2 : i)];
                return four ? std::uint8_t(i % 2 == 0 ? b >> 4 : b & 15) : b;
            });
            // Literal runs are padded to an even length, so 3 bytes advance by 4. If the padding
            // byte is absent at the very end, the loop condition stops the reading.
            at += (bytes + 1) & ~std::size_t(1);
        }
    }
    return indices;
}

void decode_indexed_rows(std::span<const std::uint8_t> data, const Layout& l, const Palette& palette,
    std::size_t stride, DecodedPicture& out)
{
    const std::uint32_t mask = (1u << l.bits) - 1;
    for (std::uint32_t row = 0; row < l.height; ++row) {
        const std::uint8_t* src = data.data() + stride * row;
        const std::uint32_t y = l.top_down ? row : l.height - 1 - row;
        std::uint8_t* dst = out.data.data() + std::size_t(y) * l.width * 3;
        for (std::uint32_t x = 0; x < l.width; ++x, dst += 3) {
            const std::size_t bit = std::size_t(x) * l.bits;
            // Pixels are packed from the high bits down. At 4 bits, x = 3 starts at bit 12, which
            // is byte 1 with a shift of 0, the low half; x = 2 takes the high half of the same
            // byte.
            const std::uint32_t index = (src[bit / 8] >> (8 - l.bits - bit % 8)) & mask;
            // An index beyond the stored palette falls back to entry 0, which exists because
            // palette_count is at least 1 here.
            const auto& c = index < l.palette_count ? palette[index] : palette[0];
            dst[0] = c[0];
            dst[1] = c[1];
            dst[2] = c[2];
        }
    }
}

void decode_direct_rows(std::span<const std::uint8_t> data, const Layout& l, std::size_t stride, DecodedPicture& out)
{
    std::array<Channel, 4> masks = l.masks;
    if (!l.has_masks) {
        // Without masks, 16-bit pixels are five bits per channel with the top bit unused. At 24
        // and 32 bits the bytes lie blue, green, red, and a fourth byte is dropped.
        masks = l.bits == 16
            ? std::array<Channel, 4>{Channel::of(0x7C00), Channel::of(0x03E0), Channel::of(0x001F), Channel{}}
            : std::array<Channel, 4>{Channel::of(0xFF0000), Channel::of(0xFF00), Channel::of(0xFF), Channel{}};
    }
    const std::uint32_t channels = out.channels;
    const std::size_t step = l.bits / 8;
    for (std::uint32_t row = 0; row < l.height; ++row) {
        const std::uint8_t* src = data.data() + stride * row;
        const std::uint32_t y = l.top_down ? row : l.height - 1 - row;
        std::uint8_t* dst = out.data.data() + std::size_t(y) * l.width * channels;
        for (std::uint32_t x = 0; x < l.width; ++x, src += step, dst += channels) {
            std::uint32_t pixel = 0;
            if (l.bits == 16)
                pixel = std::uint32_t(src[0] | (src[1] << 8));
            else
                pixel = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) | (std::uint32_t(src[2]) << 16) |
                    (l.bits == 32 ? std::uint32_t(src[3]) << 24 : 0);
            dst[0] = masks[0].read(pixel, 0);
            dst[1] = masks[1].read(pixel, 0);
            dst[2] = masks[2].read(pixel, 0);
            if (channels == 4)
                dst[3] = masks[3].read(pixel, 255);
        }
    }
}

// The common end of both entry points, which differ only in how they find pixels_at. The limits
// are checked before the output is allocated, and the lengths before the rows are read.
DecodedPicture decode_pixels(
    std::span<const std::uint8_t> dib, std::size_t pixels_at, const Layout& l, const DecodeLimits& limits)
{
    const detail::HeaderInfo header = header_info(l);
    const std::uint64_t budget = detail::check_decode_limits(header, limits);
    const bool run_length = l.compression == bi_rle8 || l.compression == bi_rle4;
    // Run-length data is first expanded to one index byte per pixel beside the RGB result, so that
    // buffer must fit in what the limits leave.
    if (run_length && std::uint64_t(l.width) * l.height > budget)
        throw Error("the run-length BMP needs more working memory than the limit leaves");
    if (pixels_at > dib.size())
        throw Error("the BMP pixel data is missing");
    const std::span<const std::uint8_t> data = dib.subspan(pixels_at);
    Palette palette{};
    if (l.bits <= 8)
        palette = read_palette(dib, l);

    DecodedPicture out;
    out.width = l.width;
    out.height = l.height;
    out.channels = header.channels;
    if (run_length) {
        const std::vector<std::uint8_t> indices = expand_rle(data, l);
        out.data.resize(std::size_t(l.width) * l.height * 3);
        for (std::uint32_t row = 0; row < l.height; ++row) {
            const std::uint8_t* src = indices.data() + std::size_t(row) * l.width;
            // expand_rle keeps the stored bottom-first order, so rows are flipped here. No
            // top_down case is needed, since read_layout refuses it for run-length data.
            std::uint8_t* dst = out.data.data() + std::size_t(l.height - 1 - row) * l.width * 3;
            for (std::uint32_t x = 0; x < l.width; ++x, dst += 3) {
                const auto& c = src[x] < l.palette_count ? palette[src[x]] : palette[0];
                std::copy(c.begin(), c.end(), dst);
            }
        }
        return out;
    }
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits, hence 12 bytes
    // for 9 of data. With two rows, needed comes to 12 + 9 = 21.
    const std::size_t stride = ((std::size_t(l.width) * l.bits + 31) / 32) * 4;
    // The last row needs only its pixels, not its padding; some writers drop it.
    const std::size_t needed = stride * (l.height - 1) + (std::size_t(l.width) * l.bits + 7) / 8;
    if (data.size() < needed)
        throw Error("the BMP pixel data is truncated");
    out.data.resize(std::size_t(l.width) * l.height * out.channels);
    if (l.bits <= 8)
        decode_indexed_rows(data, l, palette, stride, out);
    else
        decode_direct_rows(data, l, stride, out);
    return out;
}

} // namespace

DecodedPicture decode_dib(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const Layout l = read_layout(bytes);
    // A bare DIB has no field for the pixel offset, so the pixels are taken to start directly
    // after the palette.
    const std::size_t pixels_at = l.palette_at + std::size_t(l.palette_count) * l.palette_entry;
    return decode_pixels(bytes, pixels_at, l, limits);
}

namespace detail {

HeaderInfo bmp_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() < file_header_size || bytes[0] != 'B' || bytes[1] != 'M')
        throw Error("not a BMP file");
    const HeaderInfo header = header_info(read_layout(bytes.subspan(file_header_size)));
    // Only the sides are checked, as no pixels get allocated; the total size is left to
    // bmp_decode.
    check_side_limits(header, limits);
    return header;
}

DecodedPicture bmp_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() < file_header_size || bytes[0] != 'B' || bytes[1] != 'M')
        throw Error("not a BMP file");
    const std::span<const std::uint8_t> dib = bytes.subspan(file_header_size);
    const Layout l = read_layout(dib);
    const std::uint32_t offset = u32_at(bytes, 10);
    // The file header's offset counts from the start of the file; 0 (seen in
    // the wild) means "right after the palette".
    std::size_t pixels_at = l.palette_at + std::size_t(l.palette_count) * l.palette_entry;
    if (offset != 0) {
        if (offset < file_header_size)
            throw Error("the BMP pixel offset is invalid");
        // Moves the offset from the file's start to the DIB's: 54 becomes 40, directly behind a
        // 40-byte header without a palette. An offset past the data is refused in decode_pixels.
        pixels_at = offset - file_header_size;
    }
    return decode_pixels(dib, pixels_at, l, limits);
}

} // namespace detail

} // namespace folvyn::imgops
