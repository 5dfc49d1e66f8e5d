// The interior PDF of 300 letter-size grey line-art pages (2550 x 3300,
// stored as 8-bit grey PNGs, the drawing inside white margins of its own)
// in the default print layout: the live area inside the store's margins,
// the whitespace trim on, no frame. Two baselines are measured in the same
// run: deflating the same page samples at level 6 on one core, whose time
// divided by the cores is the floor of any writer that compresses every
// page (goal: the export within twice that floor), and img2pdf wrapping the
// same PNG files (goal: at most half its time). The CPU time of both is
// printed too: on a machine busy with other work the wall-clock ratios
// follow the load, while the CPU ratios are what an idle machine gives. The
// export's peak memory above its starting point is sampled while it runs
// (goal: at most 300 MiB): a few pages in flight, not the document.
// The page compressor's level is chosen from LibdeflateLevel: the CPU per
// page of each level on the same samples, with its output against zlib's
// level 6, read beside the one-core zlib figure of the same run.
// Beside the export, the Export tab's `geometry` of the same 300 pages kept
// as a stored book: first in a program that has never seen the book (every
// page measured, and the measurements saved), then the first `geometry` of
// a freshly started program, run in a new process of this one (goal: within
// a second).

#include "base/ids.hpp"
#include "run_self.hpp"
#include "covercmd/geometry.hpp"
#include "exports/interior.hpp"
#include "imgops/image.hpp"
#include "pdfout/page_image.hpp"
#include "store/books.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace folvyn;
using folvyn::bench::cpu_ms;

constexpr int page_count = 300;
constexpr int distinct_pages = 12;
constexpr std::uint32_t width = 2550, height = 3300;

// Black outlines on white: rings and strokes placed by a small generator,
// inside a drawing area that leaves each page white margins of its own (as
// a drawn page leaves paper around its subject), anti-aliased grey at the
// ends of every stroke row.
imgops::RgbImage line_art(unsigned seed)
{
    imgops::RgbImage image = imgops::solid_rgb_image(width, height, imgops::white);
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
    const std::int64_t left = 60 + next() % 240, right = width - 60 - next() % 240;
    const std::int64_t top = 80 + next() % 400, bottom = height - 80 - next() % 400;
    auto put = [&](std::int64_t x, std::int64_t y, std::uint8_t v) {
        if (x >= left && y >= top && x < right && y < bottom) {
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * width + x) * 3;
            std::fill_n(p, 3, std::min(p[0], v));
        }
    };
    auto ink = [&](std::int64_t x, std::int64_t y) {
        put(x - 1, y, 160);
        put(x, y, 0);
        put(x + 1, y, 160);
    };
    for (int ring = 0; ring < 40; ++ring) {
        const double cx = left + next() % (right - left), cy = top + next() % (bottom - top), r = 40 + next() % 400;
        for (double a = 0; a < 6.2832; a += 0.5 / r)
            for (int t = 0; t < 6; ++t)
                ink(std::llround(cx + (r + t) * std::cos(a)), std::llround(cy + (r + t) * std::sin(a)));
    }
    for (int stroke = 0; stroke < 60; ++stroke) {
        const double x0 = left + next() % (right - left), y0 = top + next() % (bottom - top);
        const double x1 = left + next() % (right - left), y1 = top + next() % (bottom - top);
        const int steps = int(std::hypot(x1 - x0, y1 - y0));
        for (int s = 0; s <= steps; ++s)
            for (int t = 0; t < 5; ++t)
                ink(std::llround(x0 + (x1 - x0) * s / std::max(steps, 1)) + t,
                    std::llround(y0 + (y1 - y0) * s / std::max(steps, 1)));
    }
    return image;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    put_u32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// An 8-bit grey PNG (colour type 0) with the Up filter on every row, as a
// scanner or an image editor saves black-ink line art.
std::vector<std::uint8_t> grey_png(const std::vector<std::uint8_t>& samples)
{
    std::vector<std::uint8_t> filtered;
    filtered.reserve(samples.size() + height);
    for (std::uint32_t y = 0; y < height; ++y) {
        filtered.push_back(2);
        const std::uint8_t* row = samples.data() + std::size_t(y) * width;
        const std::uint8_t* up = y > 0 ? row - width : nullptr;
        for (std::uint32_t x = 0; x < width; ++x)
            filtered.push_back(std::uint8_t(row[x] - (up ? up[x] : 0)));
    }
    uLongf size = compressBound(uLong(filtered.size()));
    std::vector<std::uint8_t> idat(size);
    if (compress2(idat.data(), &size, filtered.data(), uLong(filtered.size()), 6) != Z_OK)
        std::abort();
    idat.resize(size);
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", {});
    return png;
}

struct Pages {
    fs::path root = fs::temp_directory_path() / ("folvyn-exports-bench-" + uuid_v4());
    std::vector<std::vector<std::uint8_t>> samples; // one grey sample per pixel
    model::Project project = model::default_project();

    Pages()
    {
        fs::create_directories(root / "art");
        for (int i = 0; i < distinct_pages; ++i) {
            const imgops::RgbImage art = line_art(unsigned(i));
            std::vector<std::uint8_t> grey(std::size_t(width) * height);
            for (std::size_t p = 0; p < grey.size(); ++p)
                grey[p] = art.pixels[p * 3];
            const auto png = grey_png(grey);
            std::ofstream(root / "art" / (std::to_string(i) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            samples.push_back(std::move(grey));
        }
        project.name = "Bench";
        project.pdf.no_margins = false; // the default print layout
        project.pdf.trim_whitespace = true;
        project.border.enabled = false;
        project.pdf.pad_to_even = false;
        for (int i = 0; i < page_count; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i);
            page.name = "Page " + std::to_string(i);
            page.file = std::to_string(i % distinct_pages) + ".png";
            project.pages.push_back(page);
        }
    }
    ~Pages()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Pages& pages()
{
    static Pages instance;
    return instance;
}

double deflate_ms = 0, deflate_cpu_ms = 0, img2pdf_ms = 0, img2pdf_cpu_ms = 0;

// zlib's own level-6 deflate, the baseline whatever the export compresses with.
std::size_t zlib_level6(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    out.resize(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6) != Z_OK)
        std::abort();
    return size;
}

std::uint64_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::uint64_t(::sysconf(_SC_PAGESIZE));
}

void DeflateOneCore(benchmark::State& state)
{
    Pages& p = pages();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        const double cpu_start = cpu_ms(RUSAGE_THREAD);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < page_count; ++i)
            benchmark::DoNotOptimize(zlib_level6(p.samples[i % distinct_pages], out));
        deflate_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        deflate_cpu_ms = cpu_ms(RUSAGE_THREAD) - cpu_start;
    }
    state.counters["ms_per_page"] = deflate_ms / page_count;
    state.counters["cpu_ms_per_page"] = deflate_cpu_ms / page_count;
}

// One level of the page compressor over the distinct pages' samples (the
// slow high levels make a pass over all the pages too long to wait for).
void LibdeflateLevel(benchmark::State& state)
{
    Pages& p = pages();
    const int level = int(state.range(0));
    std::vector<std::uint8_t> zlib_out;
    std::size_t zlib_bytes = 0, bytes = 0;
    for (const auto& samples : p.samples)
        zlib_bytes += zlib_level6(samples, zlib_out);
    double cpu = 0;
    for (auto _ : state) {
        bytes = 0;
        const double cpu_start = cpu_ms(RUSAGE_THREAD);
        for (const auto& samples : p.samples)
            bytes += pdfout::zlib_compress(samples, level).size();
        cpu = cpu_ms(RUSAGE_THREAD) - cpu_start;
    }
    state.counters["cpu_ms_per_page"] = cpu / distinct_pages;
    state.counters["cpu_vs_zlib6"] = deflate_cpu_ms > 0 ? cpu / distinct_pages / (deflate_cpu_ms / page_count) : 0;
    state.counters["bytes_vs_zlib6"] = double(bytes) / double(zlib_bytes);
    state.SetLabel("level " + std::to_string(level) + (level == pdfout::page_image_deflate_level ? " (used)" : ""));
}

void Img2pdf(benchmark::State& state)
{
    Pages& p = pages();
    std::string command = "img2pdf -o '" + (p.root / "img2pdf.pdf").string() + "'";
    for (int i = 0; i < page_count; ++i)
        command += " '" + (p.root / "art" / p.project.pages[i].file).string() + "'";
    for (auto _ : state) {
        const double cpu_start = cpu_ms(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("img2pdf failed (is the img2pdf package installed?)");
            return;
        }
        img2pdf_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        img2pdf_cpu_ms = cpu_ms(RUSAGE_CHILDREN) - cpu_start;
    }
    state.counters["ms_per_page"] = img2pdf_ms / page_count;
    state.counters["cpu_ms_per_page"] = img2pdf_cpu_ms / page_count;
}

void ExportInterior(benchmark::State& state)
{
    Pages& p = pages();
    const fs::path file = p.root / "out" / "interior.pdf";
    double ms = 0, cpu = 0;
    std::uint64_t peak = 0, bytes = 0;
    for (auto _ : state) {
        const std::uint64_t base = resident_bytes();
        std::atomic<bool> running{true};
        std::atomic<std::uint64_t> high{base};
        std::thread sampler([&] {
            while (running) {
                high = std::max(high.load(), resident_bytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const double cpu_start = cpu_ms(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        bytes = exports::write_interior_pdf(p.project, p.root, file, false, {}).bytes;
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpu = cpu_ms(RUSAGE_SELF) - cpu_start;
        running = false;
        sampler.join();
        peak = high - base;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double floor_ms = deflate_ms / cores; // every core deflating, nothing else
    state.counters["ms_per_page"] = ms / page_count;
    state.counters["cpu_ms_per_page"] = cpu / page_count;
    state.counters["vs_deflate_floor"] = floor_ms > 0 ? ms / floor_ms : 0;
    state.counters["deflate_floor_goal"] = 2;
    state.counters["vs_img2pdf"] = img2pdf_ms > 0 ? ms / img2pdf_ms : 0;
    state.counters["img2pdf_goal"] = 0.5;
    state.counters["cpu_vs_deflate_cpu"] = deflate_cpu_ms > 0 ? cpu / deflate_cpu_ms : 0;
    state.counters["cpu_vs_img2pdf_cpu"] = img2pdf_cpu_ms > 0 ? cpu / img2pdf_cpu_ms : 0;
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    state.counters["peak_goal_MiB"] = 300;
    state.counters["pdf_MiB"] = double(bytes) / (1 << 20);
    // On a machine shared with other work the wall-clock ratios depend on
    // the load; the CPU ratios show the work itself: the export's CPU over
    // one-core deflate's CPU is, on an idle machine, its wall time over the
    // floor (both spread over the same cores).
    std::fprintf(stderr,
        "interior export (margins, whitespace trim, no frame): %.1f ms/page, CPU %.1f ms/page; %.2f x the %u-core "
        "deflate floor (goal <= 2; CPU %.2f x deflate's); %.2f x img2pdf (goal <= 0.5; CPU %.2f x img2pdf's); "
        "peak %.0f MiB above start (goal <= 300) for a %.0f MiB PDF\n",
        ms / page_count, cpu / page_count, floor_ms > 0 ? ms / floor_ms : 0, cores,
        deflate_cpu_ms > 0 ? cpu / deflate_cpu_ms : 0, img2pdf_ms > 0 ? ms / img2pdf_ms : 0,
        img2pdf_cpu_ms > 0 ? cpu / img2pdf_cpu_ms : 0, double(peak) / (1 << 20), double(bytes) / (1 << 20));
}

constexpr const char* stored_book_id = "bench-book";
constexpr const char* restart_flag = "--first-geometry";

// The bench's pages as a stored book: its own "art" folder linked to the
// bench's pictures, and no metrics yet.
fs::path stored_book()
{
    Pages& p = pages();
    const fs::path projects = p.root / "projects";
    if (fs::exists(projects / stored_book_id))
        return projects;
    fs::create_directories(projects / stored_book_id);
    fs::create_directory_symlink(p.root / "art", projects / stored_book_id / "art");
    model::Project book = p.project;
    book.id = stored_book_id;
    store::persist_project(projects, book);
    return projects;
}

// Wall and CPU milliseconds of one geometry report.
struct GeometryTime {
    double ms = 0;
    double cpu_ms = 0;
};

GeometryTime time_geometry(const fs::path& projects)
{
    std::mutex edit_lock;
    const double cpu_start = cpu_ms(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(covercmd::geometry_blocking(projects, edit_lock, stored_book_id));
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
        cpu_ms(RUSAGE_SELF) - cpu_start};
}

std::size_t unmeasured_pages(const fs::path& projects)
{
    const model::Project book = store::load_book(projects, stored_book_id);
    return std::size_t(std::count_if(
        book.pages.begin(), book.pages.end(), [](const model::Page& page) { return !page.metrics; }));
}

void GeometryFirstEver(benchmark::State& state)
{
    const fs::path projects = stored_book();
    GeometryTime t;
    for (auto _ : state)
        t = time_geometry(projects);
    state.counters["cpu_ms"] = t.cpu_ms;
    state.counters["unmeasured_after"] = double(unmeasured_pages(projects));
    std::fprintf(stderr, "geometry of %d never measured pages: %.0f ms, CPU %.0f ms; %zu pages left unmeasured\n",
        page_count, t.ms, t.cpu_ms, unmeasured_pages(projects));
}

// The same report in a new process of this program, as the first call
// after a start: nothing of this process's memory is read.
void GeometryAfterRestart(benchmark::State& state)
{
    const fs::path projects = stored_book();
    if (unmeasured_pages(projects) != 0)
        time_geometry(projects); // measures and saves the pages, as any first report does
    GeometryTime t;
    for (auto _ : state) {
        const auto text = folvyn::bench::run_self({"exports_bench", restart_flag, projects.string()});
        if (!text || std::sscanf(text->c_str(), "%lf %lf", &t.ms, &t.cpu_ms) != 2) {
            state.SkipWithError("the restarted geometry failed");
            return;
        }
        state.SetIterationTime(t.ms / 1e3);
    }
    state.counters["cpu_ms"] = t.cpu_ms;
    state.counters["goal_ms"] = 1000;
    std::fprintf(stderr, "first geometry after a restart, %d measured pages: %.0f ms (goal <= 1000), CPU %.0f ms\n",
        page_count, t.ms, t.cpu_ms);
}

} // namespace

BENCHMARK(DeflateOneCore)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibdeflateLevel)->DenseRange(1, 9)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Img2pdf)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportInterior)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GeometryFirstEver)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GeometryAfterRestart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The restarted program of GeometryAfterRestart: one geometry report of the
// stored book, its wall and CPU milliseconds on standard output.
int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == restart_flag) {
        const GeometryTime t = time_geometry(argv[2]);
        std::printf("%.3f %.3f\n", t.ms, t.cpu_ms);
        return 0;
    }
    return folvyn::bench::run_benchmarks(argc, argv);
}
