// Page art throughput at print resolution (2550 x 3300, 8.4 Mpx): tracing
// line art into monochrome outlines (synthetic shapes, and real clip art
// enlarged to the page as a publisher's small pictures are, traced alone
// and by the whole tracing job), and composing a framed, titled and
// numbered 8.5 x 11 in interior page (with and without decoding its art
// file). Time per page is the benchmark's time. The baseline is the one
// Lanczos3 resample of the art that every composed page needs: compare the
// page times with it in the same run.
// Where Debian's openclipart-png package is installed (a machine to try on;
// nothing here needs it), the first trace of 32 of its pictures, each as a
// page of its own book through the tracing job in a new process of this
// program (one that has traced nothing yet), gives the CPU of each: the
// goal is 150 ms a picture.

#include "base/error.hpp"
#include "run_self.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"
#include "mono/mono.hpp"
#include "pageart/pageart.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"
#include "textout/page_raster.hpp"
#include "textout/textout.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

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
    imgops::RgbImage input = page;
    for (auto _ : state) {
        mono::MonoResult result = mono::make_mono_art(std::move(input), options, imgops::white);
        benchmark::DoNotOptimize(result.picture.pixels.data());
        input = std::move(result.picture); // traced in place: the next page is copied into the same memory
        std::copy(page.pixels.begin(), page.pixels.end(), input.pixels.begin());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["Mpx"] = double(page_width) * page_height / 1e6;
}
BENCHMARK(BM_TraceLineArtPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Public-domain clip art shipped with the tests (tests/mono/data): thick
// black shapes, thin outlines and a contour drawing.
const char* const real_art_names[] = {"owl", "elephant", "giraffe"};

// The picture enlarged (Lanczos3) to fit the page and centred on white, with
// the grey edges and ringing an enlargement gives.
const imgops::RgbImage& real_art_page(std::size_t index)
{
    static const std::vector<imgops::RgbImage> pages = [] {
        std::vector<imgops::RgbImage> out;
        for (const char* name : real_art_names) {
            const imgops::RgbImage art = imgops::load_image_scaled(
                std::filesystem::path(FOLVYN_LINE_ART) / (std::string(name) + ".png"), imgops::white);
            const double s = std::min(double(page_width) / art.width, double(page_height) / art.height);
            const auto w = std::uint32_t(std::lround(art.width * s)), h = std::uint32_t(std::lround(art.height * s));
            imgops::RgbImage page = imgops::solid_rgb_image(page_width, page_height, imgops::white);
            imgops::paste(page, imgops::resize_rgb(art, w, h, imgops::ResizeFilter::lanczos3),
                (page_width - w) / 2, (page_height - h) / 2);
            out.push_back(std::move(page));
        }
        return out;
    }();
    return pages.at(index);
}

void BM_TraceRealArt(benchmark::State& state)
{
    const imgops::RgbImage& page = real_art_page(std::size_t(state.range(0)));
    state.SetLabel(real_art_names[state.range(0)]);
    model::MonoOptions options;
    imgops::RgbImage input = page;
    for (auto _ : state) {
        mono::MonoResult result = mono::make_mono_art(std::move(input), options, imgops::white);
        benchmark::DoNotOptimize(result.picture.pixels.data());
        input = std::move(result.picture);
        std::copy(page.pixels.begin(), page.pixels.end(), input.pixels.begin());
    }
}
BENCHMARK(BM_TraceRealArt)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole tracing job as the job queue runs it: the book loaded, the
// artwork file decoded, traced, the trace written, the page's metrics
// measured and the book saved. CPU time is the figure to read: other
// work on the machine stretches the wall time.
void BM_TraceJob(benchmark::State& state)
{
    const std::filesystem::path projects =
        std::filesystem::temp_directory_path() / ("folvyn-trace-bench-" + std::to_string(getpid()));
    model::Project book = model::default_project();
    book.id = "bench";
    book.name = "Bench";
    model::Page page;
    page.id = "p1";
    page.name = "Art";
    page.file = "page.png";
    book.pages.push_back(page);
    const std::filesystem::path folder = platform::project_dir(projects, book.id);
    std::filesystem::create_directories(folder / "art");
    const std::vector<std::uint8_t> png = imgops::encode_png(real_art_page(std::size_t(state.range(0))));
    std::ofstream(folder / "art" / "page.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    store::persist_project(projects, book);
    state.SetLabel(real_art_names[state.range(0)]);
    std::mutex edit_lock;
    for (auto _ : state)
        benchmark::DoNotOptimize(pageart::process_monochrome_page(projects, edit_lock, book.id, page.id));
    std::filesystem::remove_all(projects);
}
BENCHMARK(BM_TraceJob)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

const std::filesystem::path clip_art_folder = "/usr/share/openclipart/png";
constexpr std::size_t clip_art_count = 32;

// Every n-th of the package's pictures in name order: the same 32 on every run.
std::vector<std::filesystem::path> clip_art_sample()
{
    std::vector<std::filesystem::path> all;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(clip_art_folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".png")
            all.push_back(it->path());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::filesystem::path> out;
    for (std::size_t i = 0; i < clip_art_count && !all.empty(); ++i)
        out.push_back(all[i * all.size() / clip_art_count]);
    return out;
}

constexpr const char* first_trace_flag = "--first-trace";

// The CPU milliseconds of the tracing job on one page of a book, in a new
// process of this program: a program that has traced nothing yet, with
// none of the memory an earlier trace leaves to the next. None when the
// process fails.
std::optional<double> first_trace_cpu_ms(const std::filesystem::path& projects, const std::string& book_id)
{
    const auto text = folvyn::bench::run_self({"page_art_bench", first_trace_flag, projects.string(), book_id});
    double ms = 0;
    if (!text || std::sscanf(text->c_str(), "%lf", &ms) != 1)
        return std::nullopt;
    return ms;
}

void BM_FirstTraceOfClipArt(benchmark::State& state)
{
    const std::vector<std::filesystem::path> pictures = clip_art_sample();
    if (pictures.size() < clip_art_count) {
        state.SkipWithError("openclipart-png is not installed");
        return;
    }
    const std::filesystem::path projects =
        std::filesystem::temp_directory_path() / ("folvyn-clip-art-bench-" + std::to_string(getpid()));
    std::vector<double> cpu;
    for (auto _ : state) {
        cpu.clear();
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            model::Project book = model::default_project();
            book.id = "clip" + std::to_string(i);
            model::Page page;
            page.id = "p1";
            page.name = pictures[i].stem().string();
            page.file = "page.png";
            book.pages.push_back(page);
            const std::filesystem::path folder = platform::project_dir(projects, book.id);
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder / "art");
            std::filesystem::copy_file(pictures[i], folder / "art" / "page.png");
            store::persist_project(projects, book);
            const std::optional<double> ms = first_trace_cpu_ms(projects, book.id);
            if (!ms) {
                state.SkipWithError("the tracing process failed");
                break;
            }
            cpu.push_back(*ms);
            std::fprintf(stderr, "first trace of %s: %.0f ms CPU%s\n", pictures[i].c_str(), *ms,
                *ms > 150 ? " (over the goal)" : "");
        }
    }
    std::filesystem::remove_all(projects);
    if (cpu.empty())
        return;
    std::vector<double> sorted = cpu;
    std::sort(sorted.begin(), sorted.end());
    state.counters["cpu_ms_median"] = sorted[sorted.size() / 2];
    state.counters["cpu_ms_max"] = sorted.back();
    state.counters["over_150ms"] = double(std::count_if(cpu.begin(), cpu.end(), [](double ms) { return ms > 150; }));
    state.counters["goal_ms"] = 150;
}
BENCHMARK(BM_FirstTraceOfClipArt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A book folder in the temp folder with the line-art page as its artwork.
struct BenchBook {
    std::filesystem::path folder;
    model::Project project;

    BenchBook()
    {
        folder = std::filesystem::temp_directory_path() / ("folvyn-page-art-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "art");
        const std::vector<std::uint8_t> png = imgops::encode_png(line_art_page());
        std::ofstream(folder / "art" / "page.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        project.border.enabled = true;
        project.border.page_numbers = true;
        model::TextStyle title;
        title.id = "page-title";
        title.family = "Lato";
        title.size_pt = 28;
        project.text_styles.push_back(title);
        model::Page page;
        page.id = "p1";
        page.name = "Rings";
        page.file = "page.png";
        page.title = "Rings and Blobs";
        project.pages.push_back(page);
    }
    ~BenchBook() { std::filesystem::remove_all(folder); }
};

void BM_BaselineArtResample(benchmark::State& state)
{
    const imgops::RgbImage& art = line_art_page();
    for (auto _ : state) {
        imgops::RgbImage out = imgops::resize_rgb(art, 2205, 2853, imgops::ResizeFilter::lanczos3);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_BaselineArtResample)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComposeFramedTitledPage(benchmark::State& state)
{
    static BenchBook book;
    const model::Page& page = book.project.pages[0];
    const imgops::RgbImage& art = line_art_page();
    for (auto _ : state) {
        const auto layout = textout::layout_page_title(book.project, page, book.folder);
        imgops::RgbImage raster = textout::render_page_art(book.project, page, art, layout->block_height_in,
            page_numbers::PageSide::recto, page_width, page_height, 300);
        textout::draw_page_title(raster, *layout, book.project.text_styles, book.folder, 300);
        textout::draw_page_number(raster, book.project, page, 300);
        benchmark::DoNotOptimize(raster.pixels.data());
    }
}
BENCHMARK(BM_ComposeFramedTitledPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFramedTitledPageFromFile(benchmark::State& state)
{
    static BenchBook book;
    for (auto _ : state) {
        imgops::RgbImage raster =
            textout::render_page_raster(book.project, book.folder, book.project.pages[0], false, 0, false);
        benchmark::DoNotOptimize(raster.pixels.data());
    }
}
BENCHMARK(BM_RenderFramedTitledPageFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The traced program of BM_FirstTraceOfClipArt: one run of the tracing job
// on the page "p1" of a stored book, its CPU milliseconds on standard
// output. A picture the job refuses (one too large to trace) is reported
// on standard error and still timed.
int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == first_trace_flag) {
        std::mutex edit_lock;
        const double start = folvyn::bench::cpu_ms(RUSAGE_SELF);
        try {
            benchmark::DoNotOptimize(pageart::process_monochrome_page(argv[2], edit_lock, argv[3], "p1"));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[3], error_chain_text(e).c_str());
        }
        std::printf("%.3f\n", folvyn::bench::cpu_ms(RUSAGE_SELF) - start);
        return 0;
    }
    return folvyn::bench::run_benchmarks(argc, argv);
}
