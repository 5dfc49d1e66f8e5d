// Listing the home screen's books from a catalog of 1,000 books with 24
// pages each: the folder scan, the id/createdAt query and the summaries of
// one page (or of every book).

#include "base/ids.hpp"
#include "base/sqlite.hpp"
#include "model/value_writer.hpp"
#include "platform/timestamps.hpp"
#include "store/book_list.hpp"
#include "store/catalog.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace folvyn;

constexpr int book_count = 1000;
constexpr int pages_per_book = 24;

class Library {
public:
    Library()
        : m_projects(fs::temp_directory_path() / ("folvyn-catalog-bench-" + uuid_v4()) / "projects")
    {
        sqlite::Database db = store::open_catalog(m_projects);
        sqlite::Transaction transaction(db);
        for (int i = 0; i < book_count; ++i) {
            model::Project project = model::default_project();
            project.id = uuid_v4();
            project.name = "Book " + std::to_string(i);
            project.created_at = platform::format_utc_timestamp(1'700'000'000 + i * 3600);
            project.updated_at = project.created_at;
            for (int p = 0; p < pages_per_book; ++p) {
                model::Page page;
                page.id = uuid_v4();
                page.name = "Page " + std::to_string(p);
                page.file = p % 3 ? page.id + ".png" : "";
                page.status = p % 2 ? model::PageStatus::done : model::PageStatus::unreviewed;
                project.pages.push_back(std::move(page));
            }
            fs::create_directories(m_projects / project.id);
            store::upsert_book_row(db, project.id, std::nullopt, model::project_to_value(project));
        }
        transaction.commit();
    }
    ~Library() { fs::remove_all(m_projects.parent_path()); }

    const fs::path& projects() const { return m_projects; }

private:
    fs::path m_projects;
};

const Library& library()
{
    static Library instance;
    return instance;
}

void BM_ListFirstPage(benchmark::State& state)
{
    const fs::path& projects = library().projects();
    const auto page_size = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        store::BookListPage page = store::list_book_page(projects, 0, page_size);
        benchmark::DoNotOptimize(page.items.data());
        if (page.total != book_count)
            state.SkipWithError("wrong book count");
    }
    state.counters["books"] =
        benchmark::Counter(double(book_count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListFirstPage)->Arg(24)->Arg(book_count)->Unit(benchmark::kMillisecond);

} // namespace
