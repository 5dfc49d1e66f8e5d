#pragma once

// Picture files built for the tests without the code under test: PNGs are
// assembled chunk by chunk on zlib, BMP and TIFF headers byte by byte, and
// a small PNG reader (zlib inflate and the five row filters) checks what
// our encoder writes without going through libpng.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

void put_u32_be(Bytes& out, std::uint32_t v);
void put_u16_le(Bytes& out, std::uint16_t v);
void put_u32_le(Bytes& out, std::uint32_t v);

struct PngSpec {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bit_depth = 8;
    std::uint8_t color_type = 2;
    Bytes raw; // unfiltered rows, no filter bytes
    Bytes palette; // PLTE payload
    Bytes trns; // tRNS payload
    std::vector<std::pair<std::string, Bytes>> extra; // further chunks, written before IDAT
    std::uint8_t filter = 0; // the filter of every row (8-bit samples only past 0)
    std::size_t idat_parts = 1; // the image data split over this many IDAT chunks
};

// zlib data that inflates to `size` zero bytes (small: zeros compress ~1000:1).
Bytes deflate_zeros(std::size_t size);

// A PNG whose every row uses the filter that `spec.filter` names.
Bytes make_png(const PngSpec& spec);
// Signature, IHDR, a tiny IDAT and IEND: a header that promises pixels it lacks.
Bytes make_png_header_only(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t color_type);

struct PngChunk {
    std::string type;
    Bytes data;
    bool crc_ok = false;
};
std::vector<PngChunk> png_chunks(std::span<const std::uint8_t> file);

struct ReadPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> filters; // the filter type of each row
    Bytes rgb; // unfiltered samples
};
// Reads an 8-bit RGB, non-interlaced PNG; throws std::runtime_error otherwise.
ReadPng read_rgb_png(std::span<const std::uint8_t> file);

// Sum of the absolute signed bytes of row y under filter 1..4 (Sub, Up,
// Average, Paeth): what a minimum-sum encoder compares.
std::uint64_t filtered_row_cost(const Bytes& rgb, std::uint32_t width, std::uint32_t y, int filter);

// A small baseline JPEG reader written from the JPEG standard (ITU T.81):
// Huffman decoding, dequantisation, a float IDCT and the JFIF YCbCr
// conversion, for 8-bit frames whose components are all sampled 1 x 1.
// Throws std::runtime_error on anything else.
struct ReadJpeg {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgb;
};
ReadJpeg read_baseline_jpeg(std::span<const std::uint8_t> file);

// Bitmaps: 14-byte file header plus a DIB.
Bytes make_bmp(std::span<const std::uint8_t> dib, std::uint32_t pixel_offset_in_dib);

// A little-endian TIFF with one directory of (tag, type, count, value)
// entries; StripOffsets (273) and TileOffsets (324) are set to the pixel data.
struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type; // 3 SHORT, 4 LONG
    std::uint32_t count;
    std::uint32_t value;
};
Bytes make_tiff(std::vector<TiffEntry> entries, std::span<const std::uint8_t> pixel_data);

void write_file(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace fixtures
