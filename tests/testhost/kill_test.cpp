// The program killed at moments spread over its long file operations: after
// the next start the data folder holds what it held before, plus any book the
// operation finished, and nothing it wrote half-way; the backup folder holds
// no half-copied archive once the next pass has run.
#include "authors/new_book.hpp"
#include "base/files.hpp"
#include "json/json_text.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"
#include "host_process.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <thread>

extern char** environ;

using namespace folvyn;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every file below the data folder with its size, leaving out what changes
// on every run (the SQLite files, "backup.json", the lock) and the folders of
// books that did not exist in `before` (a finished operation's book: renamed
// into place whole, with its "project.json").
using Sizes = std::map<std::string, std::uintmax_t>;
Sizes data_sizes(const fs::path& app_data, const std::set<std::string>& books_before)
{
    Sizes sizes;
    const fs::path projects = app_data / "projects";
    for (auto it = fs::recursive_directory_iterator(app_data); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (it->is_directory() && path.parent_path() == projects && platform::is_valid_book_id(name) &&
            !books_before.contains(name) && fs::exists(path / "project.json")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->is_symlink())
            continue;
        if (name.find(".sqlite3") != std::string::npos || name == "backup.json" || name == "instance.lock")
            continue;
        sizes[fs::relative(path, app_data).string()] = it->file_size();
    }
    return sizes;
}

// The files that differ from `before`: added or grown ones, and missing ones.
std::vector<std::string> changes(const Sizes& before, const Sizes& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, size] : after) {
        auto found = before.find(path);
        if (found == before.end() || found->second != size)
            changed.push_back(path + " (" + std::to_string(size) + " bytes)");
    }
    for (const auto& [path, size] : before) {
        if (!after.contains(path))
            changed.push_back(path + " (gone)");
    }
    return changed;
}

std::set<std::string> book_folders(const fs::path& projects)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(projects))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A book of eight drawn pages of 2 MiB each that does not compress, so every
// operation on it takes long enough to be cut in the middle.
model::Project big_book(const fs::path& projects)
{
    fs::create_directories(projects);
    model::Project book = authors::create_new_book(projects, "Kill Test", std::nullopt);
    const fs::path folder = platform::project_dir(projects, book.id);
    fs::create_directories(folder / "art");
    std::mt19937_64 random(43);
    std::string bytes(2u << 20, '\0');
    for (int i = 1; i <= 8; ++i) {
        for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            const std::uint64_t value = random();
            std::memcpy(bytes.data() + at, &value, 8);
        }
        const std::string file = "page-" + std::to_string(i) + ".png";
        write_file_atomic(folder / "art" / file, bytes);
        model::Page page;
        page.id = "p" + std::to_string(i);
        page.file = file;
        book.pages.push_back(page);
    }
    store::persist_project(projects, book);
    return book;
}

// Pauses the host as soon as `files_out` finds work files while it runs and
// still finds them once it is paused, and leaves it paused; returns without
// a pause when the operation answers first.
void pause_with_work_files_out(
    test::Host& host, const std::atomic<bool>& answered, const std::function<bool()>& files_out)
{
    const auto look = [&] {
        try {
            return files_out();
        } catch (const fs::filesystem_error&) {
            return false; // a file went while the folder was listed
        }
    };
    while (!answered) {
        if (look()) {
            host.pause();
            if (look())
                return;
            host.resume();
        }
        std::this_thread::sleep_for(1ms);
    }
}

void copy_folder(const fs::path& from, const fs::path& to)
{
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

} // namespace

TEST(KilledOperations, LeaveNothingAfterTheNextStart)
{
    test::TempDir dir;
    const fs::path base = dir / "base", data = dir / "data", home = dir / "home", output = dir / "host-output";
    const fs::path backups = home / "backups", archive = home / "book.zip";
    fs::create_directories(home);
    const model::Project book = big_book(base / "projects");
    {
        test::Host host(base, home, output);
        host.ok("set_backup_folder", {{"folder", backups.string()}, {"name", nullptr}});
        host.ok("backup_now");
        host.ok("export_book_zip", {{"id", book.id}, {"path", archive.string()}});
        host.stop();
    }
    const std::vector<std::string> archives = names_in(backups);
    ASSERT_EQ(archives.size(), 1u);
    const std::set<std::string> books_before = book_folders(base / "projects");
    const Sizes sizes_before = data_sizes(base, books_before);

    struct Operation {
        std::string command;
        Json args;
    };
    const std::vector<Operation> operations{
        {"import_book_zip", {{"path", archive.string()}}},
        {"copy_book_grayscale", {{"id", book.id}}},
        {"backup_now", Json::object()},
        {"restore_backups", {{"files", archives}}},
    };
    // Four kills per operation at moments spread over its length. When none
    // of them came while the operation had work files out (a short operation
    // on a busy machine can end before the first), more rounds catch it so:
    // the host is paused as soon as a work file shows, and killed when the
    // pause finds one still there.
    constexpr int spread_kills = 4, most_catches = 8;
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.command);
        // A book whose "project.json" changed since its last archive is
        // archived again by the next pass.
        const auto fresh_copy = [&](int round) {
            copy_folder(base, data);
            fs::last_write_time(platform::project_dir(data / "projects", book.id) / "project.json",
                fs::file_time_type::clock::now() + std::chrono::seconds(round + 1));
        };
        const auto work_files_out = [&] { return !changes(sizes_before, data_sizes(data, books_before)).empty(); };
        fresh_copy(0);
        std::chrono::steady_clock::duration duration;
        {
            test::Host host(data, home, output);
            const auto started = std::chrono::steady_clock::now();
            host.ok(operation.command, operation.args);
            duration = std::chrono::steady_clock::now() - started;
            host.stop();
        }

        int cut = 0;
        for (int round = 1; round <= spread_kills || (cut == 0 && round <= spread_kills + most_catches); ++round) {
            SCOPED_TRACE("kill " + std::to_string(round));
            fresh_copy(round);
            // The books an earlier operation made were archived when its host
            // closed; what counts is that this round leaves nothing new.
            const std::vector<std::string> archives_before = names_in(backups);
            {
                test::Host host(data, home, output);
                std::atomic<bool> answered = false;
                std::thread call([&] {
                    host.call(operation.command, operation.args);
                    answered = true;
                });
                if (round <= spread_kills) {
                    // Moments spread over the operation's length (golden-ratio steps).
                    const double at = std::fmod(round * 0.6180339887, 1.0);
                    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(duration * at));
                } else {
                    pause_with_work_files_out(host, answered, work_files_out);
                }
                host.kill();
                call.join();
            }
            cut += work_files_out() ? 1 : 0;
            test::Host host(data, home, output);
            EXPECT_EQ(changes(sizes_before, data_sizes(data, books_before)), std::vector<std::string>{});
            if (operation.command == "backup_now") {
                // Beside the user's files, the next write of the same archive
                // removes what the killed copy left, and the next probe its file.
                host.ok("backup_now");
                EXPECT_EQ(names_in(backups), archives_before);
            }
            host.stop();
        }
        // The kills did land while the operation had work files out.
        EXPECT_GT(cut, 0);
    }
}

namespace {

// Where the book holds the page ("list", "trash", "both" or "nowhere") and
// the name it holds it under.
std::pair<std::string, std::string> place_of_page(
    const test::Host& host, const std::string& book_id, const std::string& page_id)
{
    const Json book = host.ok("load_project", {{"id", book_id}});
    std::string name;
    const auto holds = [&](const char* list, const auto& page_of) {
        bool found = false;
        for (const Json& entry : book.value(list, Json::array())) {
            const Json& page = page_of(entry);
            if (page.value("id", "") == page_id) {
                found = true;
                name = page.value("name", "");
            }
        }
        return found;
    };
    const bool listed = holds("pages", [](const Json& page) -> const Json& { return page; });
    const bool trashed = holds("trash", [](const Json& entry) -> const Json& { return entry["page"]; });
    return {listed ? (trashed ? "both" : "list") : trashed ? "trash" : "nowhere", name};
}

// The window's page removal and its undo, again and again until the host is
// gone: the book as loaded is saved without the page (which puts it in the
// trash), then the loaded book is restored over the saved one.
void take_out_and_bring_back(const test::Host& host, const std::string& book_id, const std::string& page_id,
    int rounds = std::numeric_limits<int>::max())
{
    for (int round = 0; round < rounds; ++round) {
        const Json opened = host.call("load_project", {{"id", book_id}});
        if (!opened.value("ok", false))
            return;
        const Json loaded = opened["value"];
        Json without = loaded;
        auto& pages = without["pages"];
        pages.erase(
            std::remove_if(pages.begin(), pages.end(), [&](const Json& p) { return p["id"] == page_id; }), pages.end());
        const Json saved = host.call("save_project", {{"project", without}, {"base", loaded}});
        if (!saved.value("ok", false))
            return;
        const Json restored =
            host.call("restore_document", {{"id", book_id}, {"document", loaded}, {"base", saved["value"]}});
        if (!restored.value("ok", false))
            return;
    }
}

} // namespace

// A page taken out by a save and brought back by an undo is, after a kill at
// any moment of that loop, still in the list or in the trash.
TEST(KilledOperations, APageTakenOutAndBroughtBackIsNeverLost)
{
    test::TempDir dir;
    const fs::path data = dir / "data", home = dir / "home", output = dir / "host-output";
    const fs::path projects = data / "projects";
    fs::create_directories(home);
    fs::create_directories(projects);

    // A fresh book with the new page P, renamed by the window's save.
    const std::string renamed = "Page that comes back";
    const auto book_with_page = [&](const test::Host& host) {
        const std::string book_id = authors::create_new_book(projects, "Kill Loop", std::nullopt).id;
        const Json made = host.ok("new_page", {{"id", book_id}});
        Json renamed_book = made;
        renamed_book["pages"].back()["name"] = renamed;
        host.ok("save_project", {{"project", renamed_book}, {"base", made}});
        return std::pair(book_id, made["pages"].back()["id"].get<std::string>());
    };

    constexpr int loops = 20, kills = 16;
    std::chrono::steady_clock::duration duration;
    {
        test::Host host(data, home, output);
        const auto [book_id, page_id] = book_with_page(host);
        const auto started = std::chrono::steady_clock::now();
        take_out_and_bring_back(host, book_id, page_id, loops);
        duration = std::chrono::steady_clock::now() - started;
        const std::pair<std::string, std::string> expected{"list", renamed};
        EXPECT_EQ(place_of_page(host, book_id, page_id), expected);
        host.stop();
    }
    for (int round = 1; round <= kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        std::string book_id, page_id;
        {
            test::Host host(data, home, output);
            std::tie(book_id, page_id) = book_with_page(host);
            std::thread loop([&] { take_out_and_bring_back(host, book_id, page_id); });
            // Moments spread over the loop's length (golden-ratio steps).
            const double at = std::fmod(round * 0.6180339887, 1.0);
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(duration * at));
            host.kill();
            loop.join();
        }
        test::Host host(data, home, output);
        const auto [place, name] = place_of_page(host, book_id, page_id);
        EXPECT_TRUE(place == "list" || place == "trash") << place;
        EXPECT_EQ(name, renamed);
        host.stop();
    }
}
