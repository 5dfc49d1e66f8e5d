// The window's edits of a long book through the real dispatcher, as the
// window sends them: a Remove of 3 pages (three remove_page calls), the Undo
// of that Remove (restore_document with the document it took back to and the
// one it led to) and a plain save of a renamed page (save_project with its
// base). The book has 300 pages, each with its imported picture, and 300
// removals behind it: a full trash and 250 pictures let go whose files stay.

#include "app/state.hpp"
#include "commands/harness.hpp"
#include "imgops/encode.hpp"
#include "imgops/image.hpp"
#include "json/json_parse.hpp"
#include "json/json_text.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace folvyn;

constexpr int listed_pages = 300;
constexpr int removals_behind = 300;

class LongBook {
public:
    LongBook()
        : m_root(fs::temp_directory_path() / ("folvyn-edits-bench-" + std::to_string(::getpid())))
    {
        m_state->app_data = m_root;
        m_state->projects = m_root / "projects";
        m_harness.app().manage(m_state);
        Json book = call("create_project", {{"name", "Long Book"}, {"authorId", nullptr}});
        m_id = book["id"].get<std::string>();
        // Imported as the window imports pictures, so each page has its
        // picture measured; small pictures keep the set-up short.
        const fs::path picked = m_root / "picked";
        fs::create_directories(picked);
        imgops::RgbImage picture{80, 100, std::vector<std::uint8_t>(80 * 100 * 3, 200)};
        Json paths = Json::array();
        for (int i = 0; i < listed_pages + removals_behind; ++i) {
            picture.pixels[std::size_t(i) % picture.pixels.size()] = std::uint8_t(i);
            const fs::path file = picked / ("Page " + std::to_string(i) + ".png");
            const std::vector<std::uint8_t> bytes = imgops::encode_png(picture);
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            paths.push_back(file.string());
            if (paths.size() == 100) {
                call("add_pages", {{"id", m_id}, {"paths", paths}});
                paths = Json::array();
            }
        }
        const Json listed = call("load_project", {{"id", m_id}})["pages"];
        for (int i = 0; i < removals_behind; ++i)
            call("remove_page", {{"id", m_id}, {"pageId", listed[i]["id"]}});
    }
    ~LongBook() { fs::remove_all(m_root); }
    LongBook(const LongBook&) = delete;
    LongBook& operator=(const LongBook&) = delete;

    // The command's answer as the window receives it, its JSON text.
    std::string call_text(const std::string& name, const std::string& args)
    {
        commands::Harness::Answer answer = m_harness.call(name, args);
        if (!answer.ok)
            throw std::runtime_error(name + ": " + answer.json);
        return std::move(answer.json);
    }

    Json call(const std::string& name, const Json& args)
    {
        return parse_json_value(call_text(name, json_compact(args)));
    }

    const std::string& id() const { return m_id; }

private:
    fs::path m_root;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    commands::Harness m_harness;
    std::string m_id;
};

LongBook& long_book()
{
    static LongBook book;
    return book;
}

// The arguments of the three remove_page calls of a Remove of the first
// three listed pages.
std::vector<std::string> remove_three_args(const LongBook& book, const Json& before)
{
    std::vector<std::string> args;
    for (int i = 0; i < 3; ++i)
        args.push_back(json_compact({{"id", book.id()}, {"pageId", before["pages"][i]["id"]}}));
    return args;
}

// Removes the three pages; answers the last answer's text.
std::string remove_three(LongBook& book, const std::vector<std::string>& args)
{
    std::string after;
    for (const std::string& each : args)
        after = book.call_text("remove_page", each);
    return after;
}

void BM_RemoveThreePages(benchmark::State& state)
{
    LongBook& book = long_book();
    for (auto _ : state) {
        state.PauseTiming();
        const Json before = book.call("load_project", {{"id", book.id()}});
        const std::vector<std::string> args = remove_three_args(book, before);
        state.ResumeTiming();
        const std::string after = remove_three(book, args);
        state.PauseTiming();
        book.call("restore_document", {{"id", book.id()}, {"document", before}, {"base", parse_json_value(after)}});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveThreePages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_UndoRemoveThreePages(benchmark::State& state)
{
    LongBook& book = long_book();
    for (auto _ : state) {
        state.PauseTiming();
        const Json before = book.call("load_project", {{"id", book.id()}});
        const Json after = parse_json_value(remove_three(book, remove_three_args(book, before)));
        const std::string args = json_compact({{"id", book.id()}, {"document", before}, {"base", after}});
        state.ResumeTiming();
        book.call_text("restore_document", args);
    }
}
BENCHMARK(BM_UndoRemoveThreePages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SaveRenamedPage(benchmark::State& state)
{
    LongBook& book = long_book();
    Json saved = book.call("load_project", {{"id", book.id()}});
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Json edited = saved;
        edited["pages"][0]["name"] = "Renamed " + std::to_string(++round);
        const std::string args = json_compact({{"project", edited}, {"base", saved}});
        state.ResumeTiming();
        const std::string answer = book.call_text("save_project", args);
        state.PauseTiming();
        saved = parse_json_value(answer);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveRenamedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
