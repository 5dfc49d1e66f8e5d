// Listing the home screen's books from catalogs of 1,000 and 10,000 books
// with 24 pages each: one page of 5 from a library at rest, one page right
// after the projects folder changed (so the folders are brought in line with
// the catalog again), and the summaries of every book of the smaller one.
// Then one save of a 5-page book that let 0, 2,000 and 20,000 pictures go
// whose files stay (kept for an Undo), its art folder at rest. Last, a page
// of 50 books of 60 drawn pages each, their pictures in their folders, at
// rest: the home card looks whether each picture is there.

#include "base/ids.hpp"
#include "base/sqlite.hpp"
#include "model/value_writer.hpp"
#include "platform/timestamps.hpp"
#include "store/book_list.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace folvyn;

constexpr int pages_per_book = 24;
constexpr std::uint32_t home_page_size = 5;

model::Project bench_book(int i)
{
    model::Project project = model::default_project();
    project.id = uuid_v4();
    project.name = "Book " + std::to_string(i);
    project.created_at = platform::format_utc_timestamp(1'700'000'000 + std::int64_t(i) * 3600);
    project.updated_at = project.created_at;
    for (int p = 0; p < pages_per_book; ++p) {
        model::Page page;
        page.id = uuid_v4();
        page.name = "Page " + std::to_string(p);
        page.file = p % 3 ? page.id + ".png" : "";
        page.status = p % 2 ? model::PageStatus::done : model::PageStatus::unreviewed;
        project.pages.push_back(std::move(page));
    }
    return project;
}

class Library {
public:
    explicit Library(int book_count)
        : m_projects(fs::temp_directory_path() / ("folvyn-catalog-bench-" + uuid_v4()) / "projects")
    {
        {
            sqlite::Database db = store::open_catalog(m_projects);
            sqlite::Transaction transaction(db);
            for (int i = 0; i < book_count; ++i) {
                model::Project project = bench_book(i);
                fs::create_directories(m_projects / project.id);
                store::upsert_book_row(db, project.id, std::nullopt, model::project_to_value(project));
            }
            transaction.commit();
        }
        // A library at rest: its folder last changed a few seconds before
        // the home screen lists it.
        std::this_thread::sleep_for(std::chrono::seconds(4));
    }
    ~Library() { fs::remove_all(m_projects.parent_path()); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const fs::path& projects() const { return m_projects; }

private:
    fs::path m_projects;
};

const Library& library(int book_count)
{
    static std::map<int, std::unique_ptr<Library>> libraries;
    std::unique_ptr<Library>& library = libraries[book_count];
    if (!library)
        library = std::make_unique<Library>(book_count);
    return *library;
}

void list_page(benchmark::State& state, std::uint32_t page_size, bool touch_folder)
{
    const int book_count = static_cast<int>(state.range(0));
    const fs::path& projects = library(book_count).projects();
    for (auto _ : state) {
        if (touch_folder) // what adding or removing any entry does to the folder's stamp
            ::utimensat(AT_FDCWD, projects.c_str(), nullptr, 0);
        store::BookListPage page = store::list_book_page(projects, 0, page_size);
        benchmark::DoNotOptimize(page.items.data());
        if (page.total != std::uint32_t(book_count) ||
            page.items.size() != std::min<std::size_t>(page_size, book_count))
            state.SkipWithError("wrong book count");
    }
    state.counters["books"] = benchmark::Counter(double(book_count), benchmark::Counter::kDefaults);
}

void BM_ListHomePage(benchmark::State& state) { list_page(state, home_page_size, false); }
BENCHMARK(BM_ListHomePage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListHomePageAfterFolderChange(benchmark::State& state) { list_page(state, home_page_size, true); }
BENCHMARK(BM_ListHomePageAfterFolderChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListEveryBook(benchmark::State& state) { list_page(state, std::uint32_t(state.range(0)), false); }
BENCHMARK(BM_ListEveryBook)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SaveBookThatLetPicturesGo(benchmark::State& state)
{
    const int let_go = static_cast<int>(state.range(0));
    const fs::path root = fs::temp_directory_path() / ("folvyn-save-bench-" + uuid_v4());
    const fs::path projects = root / "projects";
    model::Project book = model::default_project();
    book.id = uuid_v4();
    for (int p = 0; p < 5; ++p) {
        model::Page page;
        page.id = uuid_v4();
        page.name = "Page " + std::to_string(p + 1);
        book.pages.push_back(std::move(page));
    }
    const fs::path art = projects / book.id / "art";
    fs::create_directories(art);
    for (int i = 0; i < let_go; ++i) {
        const std::string name = "gone-" + std::to_string(i) + ".png";
        std::ofstream(art / name) << "png"; // the atomic writer looks through the folder each time
        book.pages[0].candidates.push_back(name);
    }
    store::persist_project(projects, book);
    book.pages[0].candidates.clear();
    store::persist_project(projects, book);
    fs::last_write_time(art, fs::file_time_type::clock::now() - std::chrono::hours(1));
    store::persist_project(projects, book); // the one save that looks for them once the folder is at rest
    for (auto _ : state)
        store::persist_project(projects, book);
    state.counters["let go"] = benchmark::Counter(double(let_go), benchmark::Counter::kDefaults);
    fs::remove_all(root);
}
BENCHMARK(BM_SaveBookThatLetPicturesGo)->Arg(0)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// 50 books of 60 pages, each page's picture in its book's art folder.
class DrawnLibrary {
public:
    static constexpr int books = 50;
    static constexpr int pages = 60;

    DrawnLibrary()
        : m_projects(fs::temp_directory_path() / ("folvyn-drawn-bench-" + uuid_v4()) / "projects")
    {
        sqlite::Database db = store::open_catalog(m_projects);
        sqlite::Transaction transaction(db);
        for (int i = 0; i < books; ++i) {
            model::Project project = bench_book(i);
            project.pages.clear();
            const fs::path art = m_projects / project.id / "art";
            fs::create_directories(art);
            for (int p = 0; p < pages; ++p) {
                model::Page page;
                page.id = uuid_v4();
                page.name = "Page " + std::to_string(p);
                page.file = page.id + ".png";
                page.status = p % 2 ? model::PageStatus::done : model::PageStatus::unreviewed;
                std::ofstream(art / page.file) << "png";
                project.pages.push_back(std::move(page));
            }
            store::upsert_book_row(db, project.id, std::nullopt, model::project_to_value(project));
        }
        transaction.commit();
    }
    ~DrawnLibrary() { fs::remove_all(m_projects.parent_path()); }
    DrawnLibrary(const DrawnLibrary&) = delete;
    DrawnLibrary& operator=(const DrawnLibrary&) = delete;

    const fs::path& projects() const { return m_projects; }

private:
    fs::path m_projects;
};

void BM_ListPageOfDrawnBooks(benchmark::State& state)
{
    static const DrawnLibrary drawn;
    static const bool at_rest = [] {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        return true;
    }();
    benchmark::DoNotOptimize(at_rest);
    for (auto _ : state) {
        store::BookListPage page = store::list_book_page(drawn.projects(), 0, DrawnLibrary::books);
        benchmark::DoNotOptimize(page.items.data());
        if (page.items.size() != std::size_t(DrawnLibrary::books) ||
            page.items[0].generated_page_count != std::uint32_t(DrawnLibrary::pages))
            state.SkipWithError("wrong summaries");
    }
}
BENCHMARK(BM_ListPageOfDrawnBooks)->Unit(benchmark::kMillisecond);

} // namespace
