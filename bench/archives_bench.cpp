// The background backup's two costs: a pass over 200 books that have not
// changed (a listing and a change test per book, no archive work), and
// re-archiving one changed book whose art is stored, against a plain copy of
// the same files as the baseline of disk speed.

#include "authors/new_book.hpp"
#include "backup/backup.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "bookzip/export.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace folvyn;

constexpr int book_count = 200;
constexpr int art_files = 24;
// The one large book holds 24 files of 2 MiB, so 48 MiB of art is written or copied per iteration.
constexpr std::size_t art_bytes = 2 * 1024 * 1024;

// Reads the system clock anew at each call and adds an hour, so the files just written look an
// hour old to the backup. The first run and the timed passes both use it.
backup::Clock later_clock()
{
    return [] { return std::chrono::system_clock::now() + std::chrono::hours(1); };
}

class Library {
public:
    Library()
        : m_root(fs::temp_directory_path() / ("folvyn-archives-bench-" + uuid_v4()))
    {
        fs::create_directories(projects());
        // Book 0 gets the 24 large files; each other book gets a single 1 KiB file, which keeps
        // the set-up small.
        for (int i = 0; i < book_count; ++i)
            add_book("Book " + std::to_string(i), i == 0 ? art_files : 1, i == 0 ? art_bytes : 1024);
        backup::State state;
        state.folder = (m_root / "backups").string();
        fs::create_directories(*state.folder);
        // The state must be on disk before the run below, since it names the folder for the
        // archives. That run archives the new books, so the timed passes find them unchanged.
        backup::write_backup_state(app_data(), state);
        backup::run_book_backup(projects(), app_data(), true, later_clock());
    }
    ~Library() { fs::remove_all(m_root); }

    fs::path app_data() const { return m_root / "app"; }
    fs::path projects() const { return app_data() / "projects"; }
    fs::path root() const { return m_root; }
    const std::string& big_book() const { return m_big_book; }

private:
    void add_book(const std::string& name, int files, std::size_t bytes)
    {
        model::Project book = authors::create_new_book(projects(), name, std::nullopt);
        fs::path art = platform::project_dir(projects(), book.id) / "art";
        fs::create_directories(art);
        std::string data(bytes, '\0');
        // Spreads the index over the byte values by multiplication, so the art is not one repeated
        // byte: index 1 gives 187, index 2 gives 119.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>((i * 2654435761u) >> 13);
        for (int f = 0; f < files; ++f) {
            model::Page page;
            page.id = "p" + std::to_string(f);
            page.file = "page-" + std::to_string(f) + ".png";
            write_file_atomic(art / page.file, data);
            book.pages.push_back(std::move(page));
        }
        // Saved only after the loop, so the stored book lists its pages and their files already
        // exist.
        store::persist_project(projects(), book);
        // Only the first book added sets this, so book 0 must stay the large one.
        if (m_big_book.empty())
            m_big_book = book.id;
    }

    fs::path m_root;
    std::string m_big_book;
};

const Library& library()
{
    // Built on the first call, which each benchmark makes before its timed loop, and deleted with
    // its folder at program exit.
    static Library instance;
    return instance;
}

void BM_BackupPassUnchangedBooks(benchmark::State& state)
{
    const Library& lib = library();
    for (auto _ : state) {
        backup::BackupRun run = backup::run_book_backup(lib.projects(), lib.app_data(), false, later_clock());
        // A pass that archives anything would not measure the unchanged case, so it is reported as
        // an error.
        if (run.backed_up != 0)
            state.SkipWithError("a book was archived again");
    }
    state.counters["books"] = book_count;
}
BENCHMARK(BM_BackupPassUnchangedBooks)->Unit(benchmark::kMillisecond);

void BM_ArchiveChangedBook(benchmark::State& state)
{
    const Library& lib = library();
    fs::path target = lib.root() / "out.zip";
    for (auto _ : state)
        bookzip::write_book_zip(lib.projects(), lib.big_book(), target);
    // Counts the art alone, as the baseline does, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * art_files * static_cast<std::int64_t>(art_bytes));
}
BENCHMARK(BM_ArchiveChangedBook)->Unit(benchmark::kMillisecond);

// Baseline: copying the same art files one by one.
void BM_CopyArtFilesBaseline(benchmark::State& state)
{
    const Library& lib = library();
    fs::path art = platform::project_dir(lib.projects(), lib.big_book()) / "art";
    fs::path copy = lib.root() / "copy";
    for (auto _ : state) {
        fs::create_directories(copy);
        // From the second iteration on the copies already exist, and without overwriting copy_file
        // would throw.
        for (const auto& entry : fs::directory_iterator(art))
            fs::copy_file(entry.path(), copy / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(state.iterations() * art_files * static_cast<std::int64_t>(art_bytes));
}
BENCHMARK(BM_CopyArtFilesBaseline)->Unit(benchmark::kMillisecond);

} // namespace
