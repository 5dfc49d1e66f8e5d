// Page art throughput at print resolution (2550 x 3300, 8.4 Mpx): tracing
// line art into monochrome outlines. Time per page is the benchmark's time.

#include "mono/mono.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace folvyn;

namespace {

constexpr std::uint32_t page_width = 2550;
constexpr std::uint32_t page_height = 3300;

// Rings of 5-px lines, filled blobs that become outlines and scattered specks.
const imgops::RgbImage& line_art_page()
{
    static const imgops::RgbImage page = [] {
        imgops::RgbImage image = imgops::solid_rgb_image(page_width, page_height, imgops::white);
        for (std::uint32_t y = 0; y < page_height; ++y) {
            for (std::uint32_t x = 0; x < page_width; ++x) {
                const double dx = double(x) - 1275, dy = double(y) - 1650;
                const double ring = std::fmod(std::sqrt(dx * dx + dy * dy), 120.0);
                const double bx = double(x % 400) - 200, by = double(y % 400) - 200;
                const bool blob = bx * bx + by * by < 60.0 * 60.0;
                const bool speck = (x * 7919u + y * 104729u) % 5003u == 0;
                if (ring < 5 || blob || speck) {
                    std::uint8_t* p = image.pixels.data() + (std::size_t(y) * page_width + x) * 3;
                    p[0] = p[1] = p[2] = 20;
                }
            }
        }
        return image;
    }();
    return page;
}

void BM_TraceLineArtPage(benchmark::State& state)
{
    const imgops::RgbImage& page = line_art_page();
    model::MonoOptions options;
    for (auto _ : state) {
        mono::MonoResult result = mono::make_mono_art(page, options, imgops::white);
        benchmark::DoNotOptimize(result.picture.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["Mpx"] = double(page_width) * page_height / 1e6;
}
BENCHMARK(BM_TraceLineArtPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
