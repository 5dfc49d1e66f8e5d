// PNG and JPEG writers. libpng and libjpeg report errors by longjmp; each
// guarded function below holds its setjmp and nothing with a destructor,
// and the Error is thrown after it has returned.

#include "imgops/encode.hpp"

#include "base/error.hpp"
#include "imgops/resize.hpp"

#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace folvyn::imgops {

namespace {

// ---- PNG ----

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
    char message[256] = {};

    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void png_on_error(png_structp png, png_const_charp text)
{
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->message, sizeof writer->message, "%s", text ? text : "libpng error");
    png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) { }

void png_append(png_structp png, png_bytep data, png_size_t length)
{
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        writer->out->insert(writer->out->end(), data, data + length);
    } catch (...) {
        stored = false;
    }
    // Raised only after the exception is finished: a longjmp must not leave a catch block.
    if (!stored)
        png_error(png, "out of memory");
}

void png_flush(png_structp) { }

bool guarded_write_png(PngWriter& w, const RgbImage& image, png_bytepp rows, png_uint_32 pixels_per_metre)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, &w, png_append, png_flush);
    png_set_IHDR(w.png, w.info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixels_per_metre != 0)
        png_set_pHYs(w.png, w.info, pixels_per_metre, pixels_per_metre, PNG_RESOLUTION_METER);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_AVG | PNG_FILTER_PAETH);
    png_set_compression_level(w.png, Z_BEST_SPEED);
    png_set_compression_buffer_size(w.png, 256 * 1024);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, nullptr);
    return true;
}

// ---- JPEG ----

struct JpegWriter {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    std::jmp_buf jump;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    bool created = false;

    JpegWriter() = default;
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;
    ~JpegWriter()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

void jpeg_on_error_exit(j_common_ptr cinfo)
{
    auto* writer = static_cast<JpegWriter*>(cinfo->client_data);
    cinfo->err->format_message(cinfo, writer->message);
    std::longjmp(writer->jump, 1);
}

void jpeg_on_output_message(j_common_ptr) { }

// Rows [first, first + height) of the picture as a JPEG of that height.
bool guarded_write_jpeg(JpegWriter& w, const RgbImage& image, std::uint32_t first, std::uint32_t height, int quality)
{
    w.cinfo.err = jpeg_std_error(&w.error);
    w.error.error_exit = jpeg_on_error_exit;
    w.error.output_message = jpeg_on_output_message;
    w.cinfo.client_data = &w;
    if (setjmp(w.jump))
        return false;
    jpeg_create_compress(&w.cinfo);
    w.created = true;
    jpeg_mem_dest(&w.cinfo, &w.buffer, &w.size);
    w.cinfo.image_width = image.width;
    w.cinfo.image_height = height;
    w.cinfo.input_components = 3;
    w.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&w.cinfo);
    // JFIF 1:1 pixel aspect with no unit; no subsampling of the chroma.
    w.cinfo.density_unit = 0;
    w.cinfo.X_density = 1;
    w.cinfo.Y_density = 1;
    for (int c = 0; c < 3; ++c) {
        w.cinfo.comp_info[c].h_samp_factor = 1;
        w.cinfo.comp_info[c].v_samp_factor = 1;
    }
    w.cinfo.optimize_coding = FALSE;
    jpeg_set_quality(&w.cinfo, quality, TRUE);
    jpeg_start_compress(&w.cinfo, TRUE);
    const std::size_t stride = std::size_t(image.width) * 3;
    while (w.cinfo.next_scanline < w.cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<std::uint8_t*>(image.pixels.data()) + stride * (first + w.cinfo.next_scanline);
        jpeg_write_scanlines(&w.cinfo, &row, 1);
    }
    jpeg_finish_compress(&w.cinfo);
    return true;
}

constexpr std::uint32_t jpeg_max_side = 65'535;
constexpr std::uint32_t jpeg_bands = 8; // bands coded at once, one for each of a few cores

void check_jpeg_size(const RgbImage& image)
{
    if (image.width == 0 || image.height == 0 || image.width > jpeg_max_side || image.height > jpeg_max_side)
        throw Error("a JPEG must be 1 to 65535 px on each side, not " + std::to_string(image.width) + " x " +
            std::to_string(image.height));
    if (image.pixels.size() != std::size_t(image.width) * image.height * 3)
        throw Error("pixel data does not match the image size");
}

std::vector<std::uint8_t> jpeg_of_rows(const RgbImage& image, std::uint32_t first, std::uint32_t height, int quality)
{
    JpegWriter writer;
    if (!guarded_write_jpeg(writer, image, first, height, quality))
        throw Error(writer.message[0] ? writer.message : "libjpeg error");
    return {writer.buffer, writer.buffer + writer.size};
}

// Where a JPEG that libjpeg wrote keeps its frame header and its one scan.
struct JpegParts {
    std::size_t frame = 0; // the SOF0 marker
    std::size_t scan = 0;  // the SOS marker
    std::size_t data = 0;  // the entropy-coded data, up to the EOI marker that ends the file
};

JpegParts jpeg_parts(std::span<const std::uint8_t> jpeg)
{
    JpegParts parts;
    std::size_t at = 2; // past SOI
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (marker == 0xC0)
            parts.frame = at;
        if (marker == 0xDA) {
            parts.scan = at;
            parts.data = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    if (parts.frame == 0 || parts.scan == 0 || parts.data + 2 > jpeg.size() || jpeg[jpeg.size() - 2] != 0xFF ||
        jpeg[jpeg.size() - 1] != 0xD9)
        throw Error("the JPEG encoder wrote an unexpected layout");
    return parts;
}

// ---- PNG in place ----

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data)
{
    put_u32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// PNG counts pixels per metre; 0 for no pHYs chunk.
std::uint32_t pixels_per_metre(double pixels_per_inch)
{
    return pixels_per_inch > 0 && pixels_per_inch < 1e6 ? std::uint32_t(std::round(pixels_per_inch / 0.0254)) : 0;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

void up_differences(
    const std::uint8_t* __restrict row, const std::uint8_t* __restrict up, std::uint8_t* __restrict out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(row[i] - up[i]);
}

void check_png_size(std::size_t pixel_bytes, std::uint32_t width, std::uint32_t height, std::uint32_t channels)
{
    if (width == 0 || height == 0 || width > 0x7FFFFFFF / channels || height > 0x7FFFFFFF)
        throw Error("a PNG must be 1 to 2^31 - 1 px on each side, not " + std::to_string(width) + " x " +
            std::to_string(height));
    if (pixel_bytes != std::size_t(width) * channels * height)
        throw Error("pixel data does not match the image size");
}

// The file around one zlib stream of filtered rows: IHDR, pHYs when the
// resolution is above 0, the stream as one IDAT, IEND.
std::vector<std::uint8_t> png_file(std::uint32_t width, std::uint32_t height, std::uint8_t color_type,
    double pixels_per_inch, std::span<const std::uint8_t> zlib_stream)
{
    std::vector<std::uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    header.insert(header.end(), {8, color_type, 0, 0, 0});
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.reserve(zlib_stream.size() + 64);
    put_chunk(out, "IHDR", header);
    if (const std::uint32_t per_metre = pixels_per_metre(pixels_per_inch); per_metre != 0) {
        std::vector<std::uint8_t> physical;
        put_u32(physical, per_metre);
        put_u32(physical, per_metre);
        physical.push_back(1); // the unit is the metre
        put_chunk(out, "pHYs", physical);
    }
    put_chunk(out, "IDAT", zlib_stream);
    put_chunk(out, "IEND", {});
    return out;
}

// Up-filtered rows deflated at level 2, in the pixels' own memory. Level 1
// (libdeflate's other match finder) was both slower and larger on traced
// pages, whose filtered rows are mostly zeros: 24 ms and 192 kB against
// 14 ms and 185 kB on a 2550 x 3300 page.
std::vector<std::uint8_t> encode_in_place(std::vector<std::uint8_t>& pixels, std::uint32_t width,
    std::uint32_t height, std::uint32_t channels, std::uint8_t color_type, double pixels_per_inch = 0)
{
    try {
        check_png_size(pixels.size(), width, height, channels);
        const std::size_t row_bytes = std::size_t(width) * channels;
        // Row y, with its filter byte first, goes to (row_bytes + 1) * y: the
        // rows are filtered from the last to the first and each from its end,
        // so nothing is overwritten before it is read (the row above still
        // holds its pixels when a row takes their differences).
        // A row's differences are made apart and then copied to their place,
        // so the loop reads and writes memory that cannot overlap and is
        // vectorised.
        const std::size_t filtered = (row_bytes + 1) * height;
        pixels.resize(filtered);
        std::uint8_t* data = pixels.data();
        std::vector<std::uint8_t> differences(row_bytes);
        for (std::uint32_t y = height; y-- > 0;) {
            const std::uint8_t* row = data + row_bytes * y;
            std::uint8_t* out = data + (row_bytes + 1) * y + 1;
            if (y == 0) {
                std::memmove(out, row, row_bytes);
            } else {
                up_differences(row, row - row_bytes, differences.data(), row_bytes);
                std::memcpy(out, differences.data(), row_bytes);
            }
            out[-1] = 2; // Up
        }
        const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(2));
        if (!compressor)
            throw Error("the deflate compressor could not start");
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered);
        // Not zeroed: only the pages the compressor writes are ever touched.
        const std::unique_ptr<std::uint8_t[]> compressed(new std::uint8_t[bound]);
        const std::size_t size = libdeflate_zlib_compress(compressor.get(), data, filtered, compressed.get(), bound);
        if (size == 0)
            throw Error("the deflate compressor failed");
        return png_file(width, height, color_type, pixels_per_inch, {compressed.get(), size});
    } catch (...) {
        rethrow_with_context("png encode failed");
    }
}

// One slice of an RGB picture's rows, Up-filtered and deflated as a piece
// of a zlib stream that other slices continue: the Adler-32 of its filtered
// bytes, which the stream's trailer joins.
struct DeflatedRows {
    std::uint32_t begin = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t adler = 1;
    std::size_t filtered = 0;
};

struct ZStream {
    z_stream stream{};
    ZStream()
    {
        // Raw deflate: the slices share the one zlib header and trailer.
        if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error("the deflate compressor could not start");
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    ~ZStream() { deflateEnd(&stream); }
};

constexpr std::uint32_t rows_per_feed = 16;

// Rows [begin, end): each slice but the last ends with a sync flush, which
// closes its blocks on a byte boundary without marking any of them final,
// so the slices joined in order are one deflate stream; the last finishes it.
DeflatedRows deflate_rows(const RgbImage& image, std::uint32_t begin, std::uint32_t end)
{
    const std::size_t row_bytes = std::size_t(image.width) * 3;
    const std::size_t filtered = (row_bytes + 1) * (end - begin);
    ZStream z;
    // Not zeroed: only the part the compressor writes is ever touched.
    const std::size_t bound = deflateBound(&z.stream, uLong(filtered)) + 64;
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bound]);
    z.stream.next_out = out.get();
    z.stream.avail_out = uInt(bound);
    std::vector<std::uint8_t> feed((row_bytes + 1) * rows_per_feed);
    DeflatedRows result;
    result.begin = begin;
    result.filtered = filtered;
    for (std::uint32_t first = begin; first < end; first += rows_per_feed) {
        const std::uint32_t last = std::min(end, first + rows_per_feed);
        std::uint8_t* row_out = feed.data();
        for (std::uint32_t y = first; y < last; ++y, row_out += row_bytes + 1) {
            const std::uint8_t* row = image.pixels.data() + row_bytes * y;
            row_out[0] = 2; // Up
            if (y == 0)
                std::memcpy(row_out + 1, row, row_bytes);
            else
                up_differences(row, row - row_bytes, row_out + 1, row_bytes);
        }
        const std::size_t size = std::size_t(row_out - feed.data());
        result.adler = libdeflate_adler32(result.adler, feed.data(), size);
        z.stream.next_in = feed.data();
        z.stream.avail_in = uInt(size);
        const bool ending = last == end;
        const int flush = !ending ? Z_NO_FLUSH : end == image.height ? Z_FINISH : Z_SYNC_FLUSH;
        const int status = deflate(&z.stream, flush);
        if (z.stream.avail_in != 0 || (flush == Z_FINISH ? status != Z_STREAM_END : status != Z_OK))
            throw Error("the deflate compressor failed");
    }
    result.bytes.assign(out.get(), z.stream.next_out);
    return result;
}

} // namespace

std::vector<std::uint8_t> encode_png_in_strips(const RgbImage& image, double pixels_per_inch)
{
    try {
        check_png_size(image.pixels.size(), image.width, image.height, 3);
        std::mutex mutex;
        std::vector<DeflatedRows> slices;
        // Deflating a row costs some tens of times copying it.
        const std::uint64_t work_per_row = std::uint64_t(image.width) * 3 * 32;
        parallel_for_rows(image.height, work_per_row, [&](std::uint32_t begin, std::uint32_t end) {
            DeflatedRows rows = deflate_rows(image, begin, end);
            const std::lock_guard lock(mutex);
            slices.push_back(std::move(rows));
        });
        std::sort(slices.begin(), slices.end(), [](const auto& a, const auto& b) { return a.begin < b.begin; });
        std::size_t size = 6;
        for (const DeflatedRows& slice : slices)
            size += slice.bytes.size();
        std::vector<std::uint8_t> stream;
        stream.reserve(size);
        stream.insert(stream.end(), {0x78, 0x01}); // deflate, 32 KiB window, fastest level
        uLong adler = 1;
        for (const DeflatedRows& slice : slices) {
            stream.insert(stream.end(), slice.bytes.begin(), slice.bytes.end());
            adler = adler32_combine(adler, slice.adler, z_off_t(slice.filtered));
        }
        put_u32(stream, std::uint32_t(adler));
        return png_file(image.width, image.height, PNG_COLOR_TYPE_RGB, pixels_per_inch, stream);
    } catch (...) {
        rethrow_with_context("png encode failed");
    }
}

std::vector<std::uint8_t> encode_png_in_place(RgbImage& image, double pixels_per_inch)
{
    return encode_in_place(image.pixels, image.width, image.height, 3, PNG_COLOR_TYPE_RGB, pixels_per_inch);
}

std::vector<std::uint8_t> encode_png_in_place(GreyImage& image)
{
    return encode_in_place(image.pixels, image.width, image.height, 1, PNG_COLOR_TYPE_GRAY);
}

std::vector<std::uint8_t> encode_png(const RgbImage& image, double pixels_per_inch)
{
    try {
        if (image.pixels.size() != std::size_t(image.width) * image.height * 3)
            throw Error("pixel data does not match the image size");
        PngWriter writer;
        writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, png_on_error, png_on_warning);
        if (!writer.png)
            throw Error("cannot create the PNG writer");
        writer.info = png_create_info_struct(writer.png);
        if (!writer.info)
            throw Error("cannot create the PNG writer");
        std::vector<std::uint8_t> out;
        out.reserve(image.pixels.size() / 4 + 1024);
        writer.out = &out;
        std::vector<png_bytep> rows(image.height);
        for (std::uint32_t y = 0; y < image.height; ++y)
            rows[y] = const_cast<std::uint8_t*>(image.pixels.data()) + std::size_t(y) * image.width * 3;
        if (!guarded_write_png(writer, image, rows.data(), pixels_per_metre(pixels_per_inch)))
            throw Error(writer.message[0] ? writer.message : "libpng error");
        return out;
    } catch (...) {
        rethrow_with_context("png encode failed");
    }
}

std::vector<std::uint8_t> encode_jpeg_in_strips(const RgbImage& image, std::uint8_t quality)
{
    try {
        check_jpeg_size(image);
        // A band is whole rows of 8 x 8 blocks, coded as a JPEG of its own
        // with the same tables; its blocks and their coefficients are the
        // ones the whole picture gives. The bands' data, each starting its
        // DC predictions afresh and ending on a byte boundary, are what a
        // restart interval of one band's blocks makes, so joined with
        // restart markers they are one baseline JPEG.
        const std::uint32_t blocks_across = (image.width + 7) / 8;
        const std::uint32_t block_rows = (image.height + 7) / 8;
        const std::uint32_t wanted = (block_rows + jpeg_bands - 1) / jpeg_bands;
        const std::uint32_t band_rows = std::clamp(wanted, 1u, 0xFFFFu / blocks_across);
        const std::uint32_t bands = (block_rows + band_rows - 1) / band_rows;
        const int q = std::clamp<int>(quality, 1, 100);
        if (bands <= 1)
            return jpeg_of_rows(image, 0, image.height, q);
        std::vector<std::vector<std::uint8_t>> coded(bands);
        parallel_for_rows(bands, std::uint64_t(band_rows) * 8 * image.width * 3 * 16,
            [&](std::uint32_t begin, std::uint32_t end) {
                for (std::uint32_t b = begin; b < end; ++b) {
                    const std::uint32_t first = b * band_rows * 8;
                    coded[b] = jpeg_of_rows(image, first, std::min(image.height - first, band_rows * 8), q);
                }
            });
        std::size_t size = 16;
        for (const std::vector<std::uint8_t>& band : coded)
            size += band.size() + 2;
        std::vector<std::uint8_t> out;
        out.reserve(size);
        const JpegParts head = jpeg_parts(coded[0]);
        out.assign(coded[0].begin(), coded[0].begin() + std::ptrdiff_t(head.scan));
        out[head.frame + 5] = std::uint8_t(image.height >> 8); // the frame's height: the whole picture's
        out[head.frame + 6] = std::uint8_t(image.height);
        const std::uint32_t interval = band_rows * blocks_across;
        out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04, std::uint8_t(interval >> 8), std::uint8_t(interval)});
        out.insert(out.end(), coded[0].begin() + std::ptrdiff_t(head.scan), coded[0].end() - 2);
        for (std::uint32_t b = 1; b < bands; ++b) {
            const JpegParts parts = jpeg_parts(coded[b]);
            out.insert(out.end(), {0xFF, std::uint8_t(0xD0 + (b - 1) % 8)});
            out.insert(out.end(), coded[b].begin() + std::ptrdiff_t(parts.data), coded[b].end() - 2);
        }
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    } catch (...) {
        rethrow_with_context("jpeg encode failed");
    }
}

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, std::uint8_t quality)
{
    try {
        check_jpeg_size(image);
        return jpeg_of_rows(image, 0, image.height, std::clamp<int>(quality, 1, 100));
    } catch (...) {
        rethrow_with_context("jpeg encode failed");
    }
}

} // namespace folvyn::imgops
