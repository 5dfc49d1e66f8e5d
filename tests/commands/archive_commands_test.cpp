#include "app/state.hpp"
#include "backup/state.hpp"
#include "base/files.hpp"
#include "commands/harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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
        m_state->projects = m_state->app_data / "projects";
        fs::create_directories(m_state->projects);
        m_harness.app().manage(m_state);
    }

    Harness::Answer call(const std::string& command, const Json& args = Json::object())
    {
        return m_harness.call(command, json_compact(args));
    }
    Json ok(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? Json::parse(answer.json) : Json();
    }
    std::string error(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " succeeded: " << answer.json;
        return answer.error();
    }

    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(ArchiveCommands, BackupCommandsAnswerTheirStatus)
{
    Harness::Answer status = call("backup_status");
    EXPECT_EQ(status.json,
        R"({"folder":null,"folderName":null,"problem":null,"lastRun":null,"lastError":null,)"
        R"("books":0,"pending":0,"restorable":[]})");
    EXPECT_EQ(error("pick_backup_folder"), "choose the folder with the folder dialog on this device");
    EXPECT_EQ(error("restore_backups", {{"files", Json::array()}}), "choose the backup folder first");
    EXPECT_EQ(error("restore_backups").rfind("invalid args `files`", 0), 0u);
    EXPECT_EQ(error("set_backup_folder", {{"folder", "/x"}, {"name", 5}}).rfind("invalid args `name`", 0), 0u);

    fs::path folder = m_dir.path() / "backups";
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
    Json imported = ok("import_book_zip", {{"path", zip.string()}});
    EXPECT_NE(imported["id"], id);
    EXPECT_EQ(ok("import_zip", {{"path", zip.string()}}).size(), 1u);
    EXPECT_EQ(ok("export_all_books", {{"path", (m_dir.path() / "all.zip").string()}}), 3);
    EXPECT_EQ(error("copy_book_grayscale", {{"id", id}}), "Generate every design before creating a grayscale copy");

    fs::path folder = m_dir.path() / "backups";
    ok("set_backup_folder", {{"folder", folder.string()}});
    EXPECT_EQ(ok("backup_now")["pending"], 0);
    ok("delete_project", {{"id", id}});
    bool forgotten = false;
    for (int i = 0; i < 100 && !forgotten; ++i) {
        forgotten = !backup::read_backup_state_checked(m_state->app_data).state.books.entries.contains(id);
        if (!forgotten)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(forgotten);
}

} // namespace
