// The full-wrap print cover of an 8.5 x 11 in, 100-page book at 300 dpi
// (5243 x 3375): front picture, solid back colour, six sample cards and
// three lettering stacks with shadow and outline. Time per cover is the
// benchmark's time; peak_rss_mb is the process's peak resident memory. The
// baseline is the one Lanczos3 resample of the front picture to its panel
// that every cover needs: compare the cover time with it in the same run.
// With FOLVYN_COVER_BENCH_PNG=<file> the cover is also written there once,
// so that a change meant to be faster can be checked to draw the same pixels.
// The cover's two print exports, drawn and written as the commands do (the
// PDF with its JPEG, the PNG), have a goal of 400 ms each; beside them the
// raster deflated at zlib's level 6 and encoded by the general PNG writer,
// which the PNG export once took as long as.

#include "cover/geometry.hpp"
#include "coverdraw/raster.hpp"
#include "exports/cover.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace folvyn;

namespace {

imgops::RgbImage gradient(std::uint32_t w, std::uint32_t h)
{
    imgops::RgbImage image = imgops::solid_rgb_image(w, h, imgops::white);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * w + x) * 3;
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            p[2] = std::uint8_t((x + y) % 256);
        }
    return image;
}

void write_png(const std::filesystem::path& path, const imgops::RgbImage& image)
{
    std::filesystem::create_directories(path.parent_path());
    const auto png = imgops::encode_png(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

struct Book {
    std::filesystem::path folder;
    model::Project project;
};

// Removes the book's pictures when the program ends.
struct FolderRemover {
    std::filesystem::path folder;
    ~FolderRemover()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const Book& cover_book()
{
    static const Book book = [] {
        Book b;
        b.folder = std::filesystem::temp_directory_path() / ("folvyn-cover-bench-" + std::to_string(::getpid()));
        write_png(b.folder / "cover" / "front.png", gradient(2600, 3400));
        write_png(b.folder / "art" / "page.png", gradient(1275, 1650));
        model::Project& p = b.project;
        p = model::default_project();
        p.trim = {8.5, 11};
        p.pdf.blank_page_between = false;
        p.pdf.blank_after_last = false;
        p.pdf.pad_to_even = false;
        for (int i = 0; i < 100; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i);
            page.file = "page.png";
            p.pages.push_back(page);
        }
        p.cover.front = "front.png";
        p.cover.back_mode = model::CoverBackground::solid;
        p.cover.back_color = "#203040";
        p.cover.samples.enabled = true;
        for (int i = 0; i < 6; ++i)
            p.cover.samples.pages.push_back("p" + std::to_string(i));
        p.cover.samples.rows = 2;
        p.cover.lettering.mode = model::LetteringMode::typeset;
        const struct {
            model::TextRole role;
            const char* words;
            double y;
            model::TextEffect effect;
        } texts[] = {{model::TextRole::title, "The Quiet Lighthouse", 20, model::TextEffect::shadow},
            {model::TextRole::subtitle, "A Colouring Book", 45, model::TextEffect::outline},
            {model::TextRole::author, "Ann Lee", 88, model::TextEffect::shadow}};
        for (const auto& t : texts) {
            model::CoverText text;
            text.id = std::string("t") + t.words[0];
            text.role = t.role;
            text.text = t.words;
            text.y = t.y;
            text.h = 18;
            text.effect = t.effect;
            p.cover.texts.push_back(text);
        }
        return b;
    }();
    static const FolderRemover remover{book.folder};
    return book;
}

void BM_FrontResampleBaseline(benchmark::State& state)
{
    const Book& book = cover_book();
    const imgops::RgbImage front = gradient(2600, 3400);
    const cover::CoverPanels panels = cover::cover_panels(book.project, cover::cover_size(book.project));
    for (auto _ : state)
        benchmark::DoNotOptimize(imgops::resize_rgb(front, std::uint32_t(panels.front.width),
            std::uint32_t(panels.front.height), imgops::ResizeFilter::lanczos3));
}
BENCHMARK(BM_FrontResampleBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFullWrapCover(benchmark::State& state)
{
    const Book& book = cover_book();
    if (const char* file = std::getenv("FOLVYN_COVER_BENCH_PNG"))
        write_png(file, coverdraw::render_cover(book.project, book.folder).image);
    for (auto _ : state) {
        coverdraw::RenderedCover out = coverdraw::render_cover(book.project, book.folder);
        benchmark::DoNotOptimize(out.image.pixels.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_RenderFullWrapCover)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cover without its lettering, and without its sample cards, to
// show what each part costs.
void BM_RenderWithoutLettering(benchmark::State& state)
{
    const Book& book = cover_book();
    model::Project project = book.project;
    project.cover.lettering.mode = model::LetteringMode::drawn;
    for (auto _ : state)
        benchmark::DoNotOptimize(coverdraw::render_cover(project, book.folder).image.pixels.data());
}
BENCHMARK(BM_RenderWithoutLettering)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderWithoutCards(benchmark::State& state)
{
    const Book& book = cover_book();
    model::Project project = book.project;
    project.cover.samples.enabled = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(coverdraw::render_cover(project, book.folder).image.pixels.data());
}
BENCHMARK(BM_RenderWithoutCards)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCoverPdf(benchmark::State& state)
{
    const Book& book = cover_book();
    for (auto _ : state) {
        const coverdraw::RenderedCover out = coverdraw::render_cover(book.project, book.folder);
        benchmark::DoNotOptimize(exports::write_cover_pdf(book.project.export_options.cover_jpeg_quality, out.image,
            out.width_in, out.height_in, book.folder / "out" / "cover.pdf"));
    }
    state.counters["goal_ms"] = 400;
}
BENCHMARK(BM_ExportCoverPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCoverPng(benchmark::State& state)
{
    const Book& book = cover_book();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const coverdraw::RenderedCover out = coverdraw::render_cover(book.project, book.folder);
        const std::vector<std::uint8_t> png = imgops::encode_png_in_strips(out.image, cover::pixels_per_inch);
        std::ofstream(book.folder / "cover.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        bytes = png.size();
    }
    state.counters["goal_ms"] = 400;
    state.counters["MiB"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_ExportCoverPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the PNG export's encoding is measured against: the rendered raster
// deflated at zlib's level 6 on one core, and the general PNG writer.
void BM_CoverRasterDeflateLevel6(benchmark::State& state)
{
    const Book& book = cover_book();
    const imgops::RgbImage raster = coverdraw::render_cover(book.project, book.folder).image;
    std::vector<std::uint8_t> out(compressBound(uLong(raster.pixels.size())));
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (compress2(out.data(), &size, raster.pixels.data(), uLong(raster.pixels.size()), 6) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_CoverRasterDeflateLevel6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoverRasterGeneralPngWriter(benchmark::State& state)
{
    const Book& book = cover_book();
    const imgops::RgbImage raster = coverdraw::render_cover(book.project, book.folder).image;
    for (auto _ : state)
        benchmark::DoNotOptimize(imgops::encode_png(raster, cover::pixels_per_inch));
}
BENCHMARK(BM_CoverRasterGeneralPngWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
