// PNG decoding through libpng, reading from memory. libpng reports errors by
// longjmp, so every libpng call that can fail runs inside a short guarded
// function whose locals need no destructors; the Error is thrown after it returns.
//
// Plain 8-bit pictures (grey, grey + alpha, RGB, RGBA; not interlaced, no
// tRNS), which is every PNG the program writes and most art, take a faster
// road once libpng has read the header: the image data is inflated whole by
// libdeflate and unfiltered in place, well ahead of libpng's row-by-row
// zlib inflate on a print page. Anything that road does not
// expect sends the picture through libpng, which gives its usual pixels or
// its usual error.

#include "imgops/codecs.hpp"
#include "imgops/spare_pixels.hpp"

#include "base/error.hpp"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::imgops::detail {

namespace {

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    char message[256] = {};
    bool truncated = false;

    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    PngReader(std::span<const std::uint8_t> bytes);
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void on_error(png_structp png, png_const_charp text)
{
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", text ? text : "");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) { }

void read_bytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->offset) {
        reader->truncated = true;
        png_error(png, "read past the end");
    }
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

PngReader::PngReader(std::span<const std::uint8_t> bytes)
    : data(bytes.data())
    , size(bytes.size())
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
    if (!png)
        throw Error("cannot create the PNG reader");
    info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw Error("cannot create the PNG reader");
    }
    png_set_read_fn(png, this, read_bytes);
}

// Text, colour-profile and other metadata chunks are never used here, and
// their compressed payloads can inflate to hundreds of megabytes each before
// the pixel size has been checked; libpng skips them unread.
constexpr png_byte skipped_chunks[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf\0pCAL\0sCAL\0";

bool guarded_read_info(PngReader& r, std::uint64_t chunk_budget)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_chunk_malloc_max(r.png, chunk_budget);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, skipped_chunks, (sizeof skipped_chunks - 1) / 5);
    png_read_info(r.png, r.info);
    return true;
}

// Everything becomes 8-bit RGB or RGBA: palettes and low bit depths expand,
// tRNS becomes alpha, 16-bit samples are scaled with rounding.
bool guarded_set_transforms(PngReader& r, std::size_t* row_bytes, int* channels)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    *row_bytes = png_get_rowbytes(r.png, r.info);
    *channels = png_get_channels(r.png, r.info);
    return true;
}

bool guarded_read_image(PngReader& r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    return true;
}

HeaderInfo header_of(const PngReader& r)
{
    HeaderInfo header;
    header.width = png_get_image_width(r.png, r.info);
    header.height = png_get_image_height(r.png, r.info);
    const int color_type = png_get_color_type(r.png, r.info);
    const bool has_trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
        header.channels = has_trns ? 2 : 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        header.channels = 2;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        header.channels = has_trns ? 4 : 3;
        break;
    case PNG_COLOR_TYPE_RGB:
        header.channels = has_trns ? 4 : 3;
        break;
    default:
        header.channels = 4;
        break;
    }
    header.bytes_per_sample = png_get_bit_depth(r.png, r.info) == 16 ? 2 : 1;
    return header;
}

Trouble trouble_of(const PngReader& r)
{
    const std::string_view text = r.message;
    if (r.truncated || text.find("Not enough image data") != text.npos)
        return Trouble::truncated;
    if (text.find("CRC error") != text.npos || text.find("IDAT:") != text.npos)
        return Trouble::corrupt;
    if (text.find("memory") != text.npos || text.find("too large") != text.npos || text.find("exceeds") != text.npos)
        return Trouble::memory;
    return Trouble::other;
}

[[noreturn]] void fail(const PngReader& r) { throw_library_failure("PNG", trouble_of(r), r.message); }

std::uint32_t read_u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The image data of a file whose chunks up to the first IDAT libpng has
// read and accepted: the payloads of its consecutive IDAT chunks, each with a
// correct CRC, joined when there are several. None for a chunk cut short, a
// bad CRC or no image data.
std::optional<std::span<const std::uint8_t>> image_data(
    std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& joined)
{
    std::vector<std::span<const std::uint8_t>> parts;
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = read_u32(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            return std::nullopt;
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::span<const std::uint8_t> payload(type + 4, length);
        const bool idat = std::memcmp(type, "IDAT", 4) == 0;
        if (idat) {
            if (libdeflate_crc32(0, type, std::size_t(length) + 4) != read_u32(type + 4 + length))
                return std::nullopt;
            parts.push_back(payload);
        } else if (!parts.empty()) {
            break; // the image data is complete; libpng reads no further either
        }
        at += std::size_t(length) + 12;
    }
    if (parts.empty())
        return std::nullopt;
    if (parts.size() == 1)
        return parts.front();
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    joined.reserve(total);
    for (const auto& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return std::span<const std::uint8_t>(joined);
}

// With branches on purpose: on line art, runs of equal samples make them
// predictable, so a row is not held up by each pixel's wait for the one to
// its left, as the branch-free and SIMD forms are (they ran 25-45 % slower
// in CPU time on print pages, though with fewer instructions).
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

constexpr std::size_t flat_block = 16;

// Whether the flat_block bytes at p all hold v.
bool block_holds(const std::uint8_t* p, std::uint8_t v)
{
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    const std::uint64_t vv = 0x0101010101010101ull * v;
    return ((a ^ vv) | (b ^ vv)) == 0;
}

// Sub, Average or Paeth over a row of one byte a pixel, below a row. Each
// byte waits on the one to its left, but most of a line-art row is paper:
// where a block of filtered bytes is zero and, past Sub, the row above
// holds the left byte's value over the block, every filter predicts that
// value (Paeth of equal left and up is the left, whatever the corner), so
// the block is that value.
template <std::uint8_t filter>
void unfilter_flat_runs(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
    const std::uint8_t* __restrict prior, std::size_t n)
{
    const auto predict = [&](std::size_t i, int left) {
        if constexpr (filter == 1)
            return left;
        else if constexpr (filter == 3)
            return (left + prior[i]) / 2;
        else
            return paeth(left, prior[i], i > 0 ? prior[i - 1] : 0);
    };
    int left = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + flat_block);
        if (i > 0 && end - i == flat_block && block_holds(in + i, 0) &&
            (filter == 1 || block_holds(prior + i, std::uint8_t(left)))) {
            std::memset(out + i, left, flat_block);
            i = end;
            continue;
        }
        for (; i < end; ++i) {
            left = std::uint8_t(in[i] + predict(i, left));
            out[i] = std::uint8_t(left);
        }
    }
}

// Reverses one row's filter into out; in (the filtered bytes) is apart from
// out; prior is the row above, already unfiltered, or null for the first row.
template <unsigned bpp>
bool unfilter_row(std::uint8_t filter, const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
    const std::uint8_t* __restrict prior, std::size_t n)
{
    if constexpr (bpp == 1) {
        if (filter == 1 || (prior && (filter == 3 || filter == 4))) {
            if (filter == 1)
                unfilter_flat_runs<1>(in, out, prior, n);
            else if (filter == 3)
                unfilter_flat_runs<3>(in, out, prior, n);
            else
                unfilter_flat_runs<4>(in, out, prior, n);
            return true;
        }
    }
    switch (filter) {
    case 0:
        std::memcpy(out, in, n);
        return true;
    case 1:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(in[i] + (i >= bpp ? out[i - bpp] : 0));
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(in[i] + (prior ? prior[i] : 0));
        return true;
    case 3:
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned left = i >= bpp ? out[i - bpp] : 0, up = prior ? prior[i] : 0;
            out[i] = std::uint8_t(in[i] + (left + up) / 2);
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? out[i - bpp] : 0, up = prior ? prior[i] : 0;
            const int corner = prior && i >= bpp ? prior[i - bpp] : 0;
            out[i] = std::uint8_t(in[i] + paeth(left, up, corner));
        }
        return true;
    default:
        return false;
    }
}

// The rows, inflated one after the other with their filter bytes, are
// unfiltered to the front of the same buffer. Each row's filtered bytes are
// copied aside first (row y starts y + 1 bytes after its place), so the
// loops work on memory apart from what they write and the vectoriser can
// take the ones without a left neighbour.
// Rows before `first` are unfiltered already.
template <unsigned bpp>
bool unfilter_rows(std::uint8_t* data, std::size_t row_bytes, std::uint32_t height, std::uint32_t first = 0)
{
    std::vector<std::uint8_t> row(row_bytes);
    for (std::uint32_t y = first; y < height; ++y) {
        const std::uint8_t* in = data + std::size_t(y) * (row_bytes + 1);
        const std::uint8_t filter = in[0];
        std::memcpy(row.data(), in + 1, row_bytes);
        std::uint8_t* out = data + std::size_t(y) * row_bytes;
        if (!unfilter_row<bpp>(filter, row.data(), out, y > 0 ? out - row_bytes : nullptr, row_bytes))
            return false;
    }
    return true;
}

// Copies the first of each of n byte triples to out; true when every
// triple holds three equal bytes. Branch-free, and compiled for AVX2 too,
// so the vectoriser can take the loop.
[[gnu::target_clones("avx2", "default")]] bool gather_equal_triples(
    const std::uint8_t* __restrict bytes, std::size_t n, std::uint8_t* __restrict out)
{
    unsigned difference = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = bytes[i * 3], b = bytes[i * 3 + 1], c = bytes[i * 3 + 2];
        difference |= unsigned(a ^ b) | unsigned(a ^ c);
        out[i] = a;
    }
    return difference == 0;
}

// Every PNG filter predicts a byte from the same sample of the pixels to
// the left, above and above-left. So an RGB row whose three filtered bytes
// agree in every pixel, below a grey row (or first), unfilters to grey: the
// one-sample unfiltering of its first channel, a third of the work. Rows
// are unfiltered so, one sample a pixel, to the front of the buffer, up to
// the first row that is not; returns how many, or none for a bad filter.
std::optional<std::uint32_t> unfilter_grey_rows(std::uint8_t* data, std::uint32_t width, std::uint32_t height)
{
    const std::size_t rgb_bytes = std::size_t(width) * 3;
    std::vector<std::uint8_t> row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = data + std::size_t(y) * (rgb_bytes + 1);
        const std::uint8_t filter = in[0]; // the first grey row is written over it
        if (!gather_equal_triples(in + 1, width, row.data()))
            return y;
        std::uint8_t* out = data + std::size_t(y) * width;
        if (!unfilter_row<1>(filter, row.data(), out, y > 0 ? out - width : nullptr, width))
            return std::nullopt;
    }
    return height;
}

// The first `rows` grey rows back in their RGB places, the last first and
// each from its end, so that no grey sample is overwritten before it is read.
void spread_grey_rows(std::uint8_t* data, std::uint32_t width, std::uint32_t rows)
{
    for (std::uint32_t y = rows; y-- > 0;) {
        const std::uint8_t* grey = data + std::size_t(y) * width;
        std::uint8_t* rgb = data + std::size_t(y) * width * 3;
        for (std::size_t i = width; i-- > 0;) {
            const std::uint8_t g = grey[i];
            rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = g;
        }
    }
}

// RGB rows unfiltered, as grey samples while every row so far is grey
// when the caller takes grey. Sets the picture's channels to 1 when every
// row was.
bool unfilter_rgb_rows(DecodedPicture& picture, GreyRgb grey)
{
    std::uint8_t* data = picture.data.data();
    std::uint32_t first = 0;
    if (grey == GreyRgb::as_grey) {
        const std::optional<std::uint32_t> grey_rows = unfilter_grey_rows(data, picture.width, picture.height);
        if (!grey_rows)
            return false;
        if (*grey_rows == picture.height) {
            picture.channels = 1;
            return true;
        }
        spread_grey_rows(data, picture.width, *grey_rows);
        first = *grey_rows;
    }
    return unfilter_rows<3>(data, std::size_t(picture.width) * 3, picture.height, first);
}

// The fast road (see the top of the file); none sends the picture to libpng.
std::optional<DecodedPicture> plain_decode(std::span<const std::uint8_t> bytes, const PngReader& r, GreyRgb grey)
{
    const std::uint8_t color_type = png_get_color_type(r.png, r.info);
    if (png_get_bit_depth(r.png, r.info) != 8 || png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE ||
        png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0 || (color_type & PNG_COLOR_MASK_PALETTE) != 0)
        return std::nullopt;
    const unsigned channels = png_get_channels(r.png, r.info);
    std::vector<std::uint8_t> joined;
    const std::optional<std::span<const std::uint8_t>> compressed = image_data(bytes, joined);
    if (!compressed)
        return std::nullopt;
    DecodedPicture picture;
    picture.width = png_get_image_width(r.png, r.info);
    picture.height = png_get_image_height(r.png, r.info);
    picture.channels = channels;
    const std::size_t row_bytes = std::size_t(picture.width) * channels;
    const std::size_t filtered = (row_bytes + 1) * picture.height;
    picture.data = pixels_for_decode(filtered);
    // On the way to libpng the memory goes back to the thread's spare.
    const auto refuse = [&] {
        give_back_pixels(std::move(picture.data));
        return std::nullopt;
    };
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        return refuse();
    std::size_t got = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        inflater, compressed->data(), compressed->size(), picture.data.data(), filtered, &got);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || got != filtered)
        return refuse();
    bool unfiltered = false;
    switch (channels) {
    case 1:
        unfiltered = unfilter_rows<1>(picture.data.data(), row_bytes, picture.height);
        break;
    case 2:
        unfiltered = unfilter_rows<2>(picture.data.data(), row_bytes, picture.height);
        break;
    case 3:
        unfiltered = unfilter_rgb_rows(picture, grey);
        break;
    case 4:
        unfiltered = unfilter_rows<4>(picture.data.data(), row_bytes, picture.height);
        break;
    default:
        break;
    }
    if (!unfiltered)
        return refuse();
    picture.data.resize(std::size_t(picture.width) * picture.channels * picture.height);
    return picture;
}

} // namespace

HeaderInfo png_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    PngReader reader(bytes);
    if (!guarded_read_info(reader, limits.max_bytes))
        fail(reader);
    const HeaderInfo header = header_of(reader);
    check_side_limits(header, limits);
    return header;
}

DecodedPicture png_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, GreyRgb grey)
{
    PngReader reader(bytes);
    if (!guarded_read_info(reader, limits.max_bytes))
        fail(reader);
    const HeaderInfo header = header_of(reader);
    // Past the fast road everything is expanded to 8-bit RGB, or RGBA where
    // there is transparency.
    const std::uint32_t output_bytes = header.channels == 2 || header.channels == 4 ? 4 : 3;
    const std::uint64_t budget = check_decode_limits(header, limits, output_bytes);
    if (std::optional<DecodedPicture> plain = plain_decode(bytes, reader, grey))
        return std::move(*plain);
    png_set_chunk_malloc_max(reader.png, library_memory_limit(budget));

    std::size_t row_bytes = 0;
    int channels = 0;
    if (!guarded_set_transforms(reader, &row_bytes, &channels))
        fail(reader);
    if (row_bytes != std::size_t(header.width) * channels || (channels != 3 && channels != 4))
        throw Error("unexpected PNG row layout");

    DecodedPicture picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.channels = std::uint32_t(channels);
    picture.data = pixels_for_decode(row_bytes * header.height); // png_read_image writes every row
    std::vector<png_bytep> rows(header.height);
    for (std::uint32_t y = 0; y < header.height; ++y)
        rows[y] = picture.data.data() + row_bytes * y;
    if (!guarded_read_image(reader, rows.data()))
        fail(reader);
    return picture;
}

} // namespace folvyn::imgops::detail
