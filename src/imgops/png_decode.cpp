// PNG decoding through libpng, reading from memory. libpng reports errors by
// longjmp, so every libpng call that can fail runs inside a short guarded
// function whose locals need no destructors; the Error is thrown after it returns.

#include "imgops/codecs.hpp"
#include "imgops/spare_pixels.hpp"

#include "base/error.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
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

[[noreturn]] void fail(const PngReader& r) { throw Error(library_failure_text("PNG", trouble_of(r), r.message)); }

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

DecodedPicture png_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    PngReader reader(bytes);
    if (!guarded_read_info(reader, limits.max_bytes))
        fail(reader);
    const HeaderInfo header = header_of(reader);
    // Everything is expanded to 8-bit RGB, or RGBA where there is transparency.
    const std::uint32_t output_bytes = header.channels == 2 || header.channels == 4 ? 4 : 3;
    const std::uint64_t budget = check_decode_limits(header, limits, output_bytes);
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
