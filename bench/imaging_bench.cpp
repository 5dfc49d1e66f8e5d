// Page imaging throughput on a letter-size page at print resolution
// (2550 x 3300): decode, Lanczos3 shrink to 1500 px, encode, and the three
// in a row; plus a copyright page render.

#include "frontmatter/copyright.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace folvyn;
using namespace folvyn::imgops;

namespace {

constexpr std::uint32_t page_width = 2550;
constexpr std::uint32_t page_height = 3300;

// Line art on white with a soft colour wash: compresses like a real page.
const RgbImage& sample_page()
{
    static const RgbImage page = [] {
        RgbImage image = solid_rgb_image(page_width, page_height, white);
        for (std::uint32_t y = 0; y < page_height; ++y) {
            for (std::uint32_t x = 0; x < page_width; ++x) {
                // Pixels are packed RGB rows without padding: x = 10, y = 2 starts at byte (2 *
                // 2550 + 10) * 3 = 15330.
                std::uint8_t* p = image.pixels.data() + (std::size_t(y) * page_width + x) * 3;
                const double dx = double(x) - 1275, dy = double(y) - 1650;
                const double ring = std::fmod(std::sqrt(dx * dx + dy * dy), 90.0);
                // Black where a ring or a block falls. Rings repeat every 90 px from the centre: a
                // distance of 95 leaves 5 and is black, 96 leaves 6 and is not. Blocks are 150 px
                // squares whose column and row add up to a multiple of 7, such as column 3, row 4,
                // so they line up in diagonals.
                if (ring < 6 || (x / 150 + y / 150) % 7 == 0) {
                    p[0] = p[1] = p[2] = 0;
                } else {
                    // Red runs from 230 to 254 and starts again every 25 columns, green from 235
                    // to 254 every 20 rows; blue keeps the value of the fill. The ranges stay
                    // below 256, so the casts do not wrap.
                    p[0] = std::uint8_t(230 + (x % 25));
                    p[1] = std::uint8_t(235 + (y % 20));
                }
            }
        }
        return image;
    }();
    return page;
}

const std::vector<std::uint8_t>& sample_png()
{
    static const std::vector<std::uint8_t> png = encode_png(sample_page());
    return png;
}

// The page as an LZW TIFF in one strip, as some scanners and editors write it.
const std::vector<std::uint8_t>& sample_tiff_one_strip()
{
    // Goes through a temporary file, written by libtiff and read back whole, so that the benchmark
    // decodes from memory without disk time.
    static const std::vector<std::uint8_t> tiff = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "folvyn-imaging-bench.tif";
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page_width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page_height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // A strip as tall as the page puts all rows into one LZW stream, so a decoder cannot split
        // the work by strips.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page_height);
        const RgbImage& page = sample_page();
        // Rows are written from top to bottom, since libtiff cannot write compressed scanlines in
        // random order.
        for (std::uint32_t y = 0; y < page_height; ++y)
            TIFFWriteScanline(
                tif, const_cast<std::uint8_t*>(page.pixels.data()) + std::size_t(y) * page_width * 3, y, 0);
        // Closing writes out the pending strip and the directory, so it has to come before the
        // file is read.
        TIFFClose(tif);
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        return bytes;
    }();
    return tiff;
}

// Call it after the timed loop, when the iteration count is final. Bytes are those of the raw
// full-size page, 2550 * 3300 * 3 = 25,245,000 per iteration, whatever the size of the compressed
// data or of the output.
void count_pages(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(page_width) * page_height * 3);
}

void BM_DecodePng(benchmark::State& state)
{
    const auto& png = sample_png();
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_image_limited(png, white));
    count_pages(state);
}

void BM_DecodeTiffOneStripLzw(benchmark::State& state)
{
    const auto& tiff = sample_tiff_one_strip();
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_image_limited(tiff, white));
    count_pages(state);
}

void BM_ResizeLanczos3To1500(benchmark::State& state)
{
    const RgbImage& page = sample_page();
    const ImageSize target = shrunk_size({page_width, page_height}, 1500);
    for (auto _ : state)
        benchmark::DoNotOptimize(resize_rgb(page, target.width, target.height, ResizeFilter::lanczos3));
    count_pages(state);
}

// Differs from the Lanczos3 benchmark in the filter alone, so the gap between the two is the cost
// of the filter.
void BM_ResizeTriangleTo1500(benchmark::State& state)
{
    const RgbImage& page = sample_page();
    const ImageSize target = shrunk_size({page_width, page_height}, 1500);
    for (auto _ : state)
        benchmark::DoNotOptimize(resize_rgb(page, target.width, target.height, ResizeFilter::triangle));
    count_pages(state);
}

void BM_EncodePng(benchmark::State& state)
{
    const RgbImage& page = sample_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(encode_png(page));
    count_pages(state);
    // Taken from the kept PNG outside the timed loop; it shows whether a change in speed came with
    // a change in compressed size.
    state.counters["png_bytes"] = double(sample_png().size());
}

void BM_EncodeJpeg92(benchmark::State& state)
{
    const RgbImage& page = sample_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(encode_jpeg(page, 92));
    count_pages(state);
}

// The intermediate pictures are created and freed within each iteration, so their memory cost is
// part of the time. The encode step here works on the shrunk picture, so the time is not the sum
// of the separate benchmarks.
void BM_DecodeResizeEncodePage(benchmark::State& state)
{
    const auto& png = sample_png();
    for (auto _ : state) {
        const RgbImage page = decode_image_limited(png, white);
        const ImageSize target = shrunk_size({page.width, page.height}, 1500);
        const RgbImage small = resize_rgb(page, target.width, target.height, ResizeFilter::lanczos3);
        benchmark::DoNotOptimize(encode_png(small));
    }
    count_pages(state);
}

void BM_RenderCopyrightPage(benchmark::State& state)
{
    model::Project project = model::default_project();
    model::Page page;
    page.id = "c";
    page.kind = model::PageKind::copyright;
    page.copyright_text = "Copyright 2025 Ada Lovelace\n\nAll rights reserved. No part of this book may be "
                          "reproduced in any form without written permission from the publisher.\n\nFirst edition";
    project.pages.push_back(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(frontmatter::render_copyright_page(project, project.pages[0]));
    count_pages(state);
}

} // namespace

// Real time makes the rates follow the wall clock; CPU time of the calling thread would miss work
// done on other threads.
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeTiffOneStripLzw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeLanczos3To1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeTriangleTo1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeJpeg92)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeResizeEncodePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCopyrightPage)->Unit(benchmark::kMillisecond)->UseRealTime();
