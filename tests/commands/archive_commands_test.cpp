/*
 * Runs the archive, export and backup commands through Harness against a Store whose data folder
 * lies in a temporary directory, and checks their answers, error texts and effects on disk. The
 * fixture builds the folders and hands the Store to the harness before a test body starts; ok()
 * and error() both go through call(), which sends the Json arguments as compact text. The tests
 * chain commands: an id or path from one answer feeds the next, and later counts depend on the
 * books made earlier. The last test compares the data folder's files before and after a series of
 * refused writes.
 */
#include "app/state.hpp"
#include "backup/state.hpp"
#include "base/files.hpp"
#include "bookzip/picked.hpp"
#include "commands/harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

// The archive and backup commands through the real dispatcher.
class ArchiveCommands : public testing::Test {
protected:
    ArchiveCommands()
    {
        m_state->app_data = m_dir.path() / "app";
        // The projects folder lies below app_data, so a snapshot of app_data covers the books as
        // well.
        m_state->projects = m_state->app_data / "projects";
        fs::create_directories(m_state->projects);
        m_harness.app().manage(m_state);
    }

    Harness::Answer call(const std::string& command, const Json& args = Json::object())
    {
        return m_harness.call(command, json_compact(args));
    }
    // A refused command is recorded as a failure without ending the test, and the caller then gets
    // a null Json because there is no answer to parse.
    Json ok(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? Json::parse(answer.json) : Json();
    }
    // The reverse of ok(): success is what gets recorded as a failure, with the answer printed,
    // and the test carries on.
    std::string error(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " succeeded: " << answer.json;
        return answer.error();
    }

    // Declared first and so destroyed last: the harness and the fixture's hold on the Store are
    // released before the temporary folder object.
    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(ArchiveCommands, BackupCommandsAnswerTheirStatus)
{
    // Compared as text, so the key order and the nulls of a state without a folder count too. This
    // has to run before a folder is set below.
    Harness::Answer status = call("backup_status");
    EXPECT_EQ(status.json,
        R"({"folder":null,"folderName":null,"problem":null,"lastRun":null,"lastError":null,)"
        R"("books":0,"pending":0,"restorable":[]})");
    EXPECT_EQ(error("pick_backup_folder"), "choose the folder with the folder dialog on this device");
    EXPECT_EQ(error("restore_backups", {{"files", Json::array()}}), "choose the backup folder first");
    // rfind(text, 0) can match only at the start, which makes it a prefix test. A missing `files`
    // is reported as a bad argument although no folder is chosen yet; the empty list above gets as
    // far as the folder check.
    EXPECT_EQ(error("restore_backups").rfind("invalid args `files`", 0), 0u);
    EXPECT_EQ(error("set_backup_folder", {{"folder", "/x"}, {"name", 5}}).rfind("invalid args `name`", 0), 0u);

    fs::path folder = m_dir.path() / "backups";
    // A null name is accepted, unlike the number above, and the folder's path then serves as its
    // name.
    Json set = ok("set_backup_folder", {{"folder", folder.string()}, {"name", nullptr}});
    EXPECT_EQ(set["folder"], folder.string());
    EXPECT_EQ(set["folderName"], folder.string());
    EXPECT_EQ(ok("restore_backups", {{"files", Json::array()}}), Json::parse("[[],[]]"));
}

TEST_F(ArchiveCommands, ExportImportAndDeleteRemovesTheBackup)
{
    Json book = ok("create_project", {{"name", "Trip"}});
    std::string id = book["id"];
    fs::path zip = m_dir.path() / "trip.zip";
    EXPECT_EQ(ok("export_book_zip", {{"id", id}, {"path", zip.string()}}), zip.string());
    // The exported book is still in the library, so the import has to add a second one under a new
    // id.
    Json imported = ok("import_book_zip", {{"path", zip.string()}});
    EXPECT_NE(imported["id"], id);
    EXPECT_EQ(ok("import_zip", {{"path", zip.string()}}).size(), 1u);
    // Three books by now: the created one and one from each of the two imports.
    EXPECT_EQ(ok("export_all_books", {{"path", (m_dir.path() / "all.zip").string()}}), 3);
    EXPECT_EQ(error("copy_book_grayscale", {{"id", id}}), "Generate every design before creating a grayscale copy");

    fs::path folder = m_dir.path() / "backups";
    ok("set_backup_folder", {{"folder", folder.string()}});
    EXPECT_EQ(ok("backup_now")["pending"], 0);
    ok("delete_project", {{"id", id}});
    bool forgotten = false;
    // The entry may outlast the answer of delete_project, so the state is read again up to 100
    // times with 50 ms between reads, about 5 seconds in all, ending at the first read without the
    // id.
    for (int i = 0; i < 100 && !forgotten; ++i) {
        forgotten = !backup::read_backup_state_checked(m_state->app_data).state.books.entries.contains(id);
        if (!forgotten)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(forgotten);
}

// Every file below the folder with its bytes, for "nothing was touched".
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // The iterator does not enter linked directories by default, so art reached through a link is
    // not listed twice. Folders get no entry of their own: a new empty one would not show in a
    // comparison.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = read_file_text(entry.path());
    }
    return files;
}

// Every command that writes where the user chose refuses a place inside the
// data folder, however it is named, before it writes anything: the settings
// with the keys, the catalog, the job table, a book's document or art.
TEST_F(ArchiveCommands, SaveLocationsInsideTheDataFolderAreRefused)
{
    const fs::path app = m_state->app_data;
    const std::string id = ok("create_project", {{"name", "Mine"}})["id"];
    const std::string other = ok("create_project", {{"name", "Other"}})["id"];
    const fs::path book = m_state->projects / id;
    write_file_atomic(app / "settings.json", std::string_view(R"({"openaiKey":"sk-keep"})"), 0600);
    write_file_atomic(app / "jobs.sqlite3", std::string_view("job table"));
    fs::create_directories(book / "art");
    write_file_atomic(book / "art" / "page-1.png", std::string_view("art"));
    fs::create_directories(m_dir.path() / "home");
    fs::create_symlink(app, m_dir.path() / "home" / "linked");
    // A link cannot be created where something already exists, so whatever holds the name "out"
    // goes first.
    fs::remove_all(book / "out");
    fs::create_symlink(book / "art", book / "out");
    const auto before = snapshot(app);

    // Several entries reach a file by a detour. The last one follows "out" to "art", climbs to the
    // book and then to the projects folder, and comes down in the other book's document.
    const std::vector<fs::path> locations{
        app / "settings.json",
        m_state->projects / ".library.sqlite3",
        m_state->projects / other / "project.json",
        app / "jobs.sqlite3",
        book / "art" / "page-1.png",
        app / "backup-staging" / "all-books.zip",
        app,
        m_dir.path() / "home" / "linked" / "settings.json", // through a link
        m_dir.path() / "home" / ".." / "app" / "settings.json",
        book / "out" / "page-1.png", // "out" is a link to "art"
        book / "out" / ".." / ".." / other / "project.json",
    };
    // Each command is paired with the argument that carries its location, since the keys differ
    // while the refusal must not.
    const std::vector<std::pair<std::string, std::string>> commands{
        {"export_book_zip", "path"},
        {"export_all_books", "path"},
        {"export_interior", "outPath"},
        {"export_ebook_pdf", "outPath"},
        {"export_cover", "outPath"},
        {"export_cover_png", "outPath"},
        {"export_ebook_cover", "outPath"},
        {"save_text_file", "target"},
        {"set_backup_folder", "folder"},
    };
    const std::string refusal =
        "Choose a location outside Folvyn's data folder (" + app.string() + "): saving there could overwrite the "
        "program's own files";
    // 11 locations, 2 spellings and 9 commands make 198 calls, each of which must give the same
    // text, naming the data folder by its plain path even when a link led there.
    for (const fs::path& location : locations) {
        for (const std::string& form : {location.string(), "file://" + location.string()}) {
            for (const auto& [command, key] : commands) {
                SCOPED_TRACE(command + " " + form);
                Json args{{key, form}};
                // The other arguments are filled in so that the location is what gets refused, not
                // an incomplete call.
                if (command == "save_text_file")
                    args["text"] = "x";
                else if (command != "export_all_books" && command != "set_backup_folder")
                    args["id"] = id;
                EXPECT_EQ(error(command, args), refusal);
            }
        }
    }
    // Comparing the maps catches added and missing files as well as changed bytes.
    EXPECT_EQ(snapshot(app), before);
    EXPECT_EQ(read_file_text(app / "settings.json"), R"({"openaiKey":"sk-keep"})");
    EXPECT_FALSE(fs::exists(app / "backup.json"));

    // A book's own "out" folder takes exports, as it does when no place is chosen.
    fs::remove(book / "out");
    // The second place belongs to another book than the one exported and lies a level below its
    // "out" folder; both are accepted.
    for (const fs::path& allowed : {book / "out" / "mine.zip", m_state->projects / other / "out" / "x" / "mine.zip",
             m_dir.path() / "home" / "mine.zip"}) {
        SCOPED_TRACE(allowed.string());
        EXPECT_EQ(ok("export_book_zip", {{"id", id}, {"path", allowed.string()}}), allowed.string());
    }
    // Blank text and a web address name no place in the data folder, so the check must not throw.
    // It is called directly, and nothing is exported.
    for (const char* passes : {"", "  ", "https://example.com/x.zip"})
        EXPECT_NO_THROW(bookzip::check_save_location(passes, app));
}

} // namespace
