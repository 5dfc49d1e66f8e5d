// Start-up against what a crash, a damaged file or a second copy of the
// program leaves behind.
#include "lib.hpp"

#include "app/instance_lock.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/sqlite.hpp"
#include "commands/harness.hpp"
#include "jobs/jobs.hpp"
#include "jobs/records.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

// One start of the program on a fresh handle whose events are recorded; the
// workers it starts are stopped before the handle goes.
struct Start {
    std::unique_ptr<app::App> app = std::make_unique<app::App>();
    std::shared_ptr<commands::RecordingWindow> window = std::make_shared<commands::RecordingWindow>();
    // The window is added before the hook runs, so events sent during start-up itself are
    // recorded. If the hook throws, this constructor fails and the destructor below never runs.
    explicit Start(const fs::path& app_data)
    {
        app->add_window(window);
        setup_hook(*app, [&] { return app_data; }, commands::build_dispatcher().job_bodies());
    }
    ~Start()
    {
        if (auto queue = app->try_state<jobs::Jobs>())
            jobs::stop_job_workers(*queue);
    }
    std::shared_ptr<jobs::Jobs> queue() const { return app->try_state<jobs::Jobs>(); }
    // Gives the texts in the order they were sent. Each payload is a JSON string, so it is parsed
    // to lose its quotes and escapes.
    std::vector<std::string> jobs_errors() const
    {
        std::vector<std::string> texts;
        for (const auto& event : window->events()) {
            if (event.name == "jobs-error")
                texts.push_back(Json::parse(event.json).get<std::string>());
        }
        return texts;
    }
};

// Progress is left at its default, which serializes as "done":0; the wrong-type case below
// searches for exactly that text.
jobs::Job sample_job(const std::string& id, std::string_view status)
{
    jobs::Job job;
    job.id = id;
    job.label = "Export interior PDF";
    job.status = std::string(status);
    job.command = "export_interior";
    job.note = "Rendering page 3";
    job.created_at = job.updated_at = "2026-01-02T03:04:05Z";
    return job;
}

// Status and metadata are separate arguments so that a test can make them disagree, or store
// metadata that is not JSON at all. The request is always well formed, so the command can still be
// learned from a row whose metadata is useless.
void insert_row(sqlite::Database& db, const std::string& id, std::string_view status, std::string_view metadata)
{
    db.prepare("INSERT INTO jobs(id,status,request,metadata) VALUES(?,?,?,?)")
        .bind(1, std::string_view(id))
        .bind(2, status)
        .bind(3, std::string_view(jobs::serialize_job_request({"export_interior", Json{{"id", "book"}}})))
        .bind(4, metadata)
        .run();
}

struct Row {
    std::string status;
    std::string metadata;
};

// Reads the columns through its own connection instead of the jobs functions, so a row whose
// metadata does not parse can still be inspected. A missing row gives two empty strings, which
// fail any comparison with a real status.
Row read_row(const fs::path& app_data, const std::string& id)
{
    sqlite::Database db(app_data / "jobs.sqlite3");
    auto statement = db.prepare("SELECT status, metadata FROM jobs WHERE id=?");
    statement.bind(1, std::string_view(id));
    if (!statement.step())
        return {};
    return {statement.text(0), statement.text(1)};
}

// Every file below the folder with its bytes, for "nothing was touched".
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    // Keyed by relative path, so comparing two maps shows files added, removed or changed. Folders
    // are not recorded, so an empty one coming or going would not be noticed.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = read_file_text(entry.path());
    }
    return files;
}

// Directory order is unspecified, so the result is sorted. A name sorts before the same name with
// "-wal" added, which lets callers take element 0 as the database and element 1 as its journal.
std::vector<fs::path> kept_aside(const fs::path& app_data)
{
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(app_data)) {
        if (entry.path().filename().string().starts_with("jobs.sqlite3.damaged-"))
            kept.push_back(entry.path());
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace

// Rows that do not read are ended one by one; the rest of the queue is kept.
TEST(StartUp, BadJobRowsAreEndedAndTheOthersKept)
{
    test::TempDir dir;
    fs::path app_data = dir / "data";
    {
        // Creates the folder and the jobs table, then ends, so the rows below are added while no
        // worker runs.
        Start first(app_data);
    }
    struct BadRow {
        const char* id;
        const char* status;
        std::string metadata;
        const char* label; // what the ended row shows
    };
    jobs::Job wrong_type = sample_job("bad-type", "running");
    std::string wrong_type_text = jobs::serialize_job_metadata(wrong_type);
    // The searched text is 8 characters long, hence the count. If the serialized form changed and
    // the text were absent, replace would throw and the test would fail rather than go on with an
    // undamaged row.
    wrong_type_text.replace(wrong_type_text.find("\"done\":0"), 8, "\"done\":\"three\"");
    // The label tells how far each row could be read. The metadata of bad-type and bad-id is still
    // JSON with a label, so that label survives; bad-json is cut short and bad-empty has nothing,
    // so they get the placeholder. The text of bad-deep is balanced, but nested 60000 levels deep,
    // which a reader that recurses once per level may not survive. For bad-type the column also
    // says cancelling while the metadata says running.
    const std::vector<BadRow> bad_rows{
        {"bad-json", "running", "{\"id\":\"bad-json\",", "Unreadable job"},
        {"bad-type", "cancelling", wrong_type_text, "Export interior PDF"},
        {"bad-id", "running", jobs::serialize_job_metadata(sample_job("someone-else", "running")),
            "Export interior PDF"},
        {"bad-deep", "running", std::string(60000, '[') + std::string(60000, ']'), "Unreadable job"},
        {"bad-empty", "running", "", "Unreadable job"},
    };
    {
        sqlite::Database db(app_data / "jobs.sqlite3");
        insert_row(db, "good-running", "running", jobs::serialize_job_metadata(sample_job("good-running", "running")));
        for (const BadRow& row : bad_rows)
            insert_row(db, row.id, row.status, row.metadata);
        insert_row(
            db, "good-completed", "completed", jobs::serialize_job_metadata(sample_job("good-completed", "completed")));
        // Not the recovery's business: a finished row that does not read stays as it is.
        insert_row(db, "bad-failed", "failed", "not json");
    }

    // Recovery happens inside this constructor, so the rows can be checked right after it without
    // waiting for a worker.
    Start second(app_data);
    ASSERT_TRUE(second.queue());
    jobs::Job interrupted = jobs::fetch_job(*second.queue(), "good-running").job;
    EXPECT_EQ(interrupted.status, "interrupted");
    EXPECT_EQ(interrupted.note, "The app closed during this job. Check its output before retrying.");
    EXPECT_EQ(jobs::fetch_job(*second.queue(), "good-completed").job.status, "completed");
    // Read raw, since the text is not JSON and only its being unchanged matters.
    EXPECT_EQ(read_row(app_data, "bad-failed").metadata, "not json");
    for (const BadRow& row : bad_rows) {
        SCOPED_TRACE(row.id);
        jobs::Job ended = jobs::fetch_job(*second.queue(), row.id).job;
        EXPECT_EQ(ended.status, "failed");
        EXPECT_EQ(ended.note, "This job's record could not be read, so the job was ended.");
        EXPECT_EQ(ended.error, "The job's record in the queue is damaged");
        EXPECT_EQ(ended.label, row.label);
        // Holds even for bad-empty, whose metadata names no command: the request column still
        // does.
        EXPECT_EQ(ended.command, "export_interior");
    }
    std::vector<std::string> errors = second.jobs_errors();
    // One event for each bad row, so neither the sound rows nor bad-failed may cause one.
    ASSERT_EQ(errors.size(), bad_rows.size());
    // The row bad-empty went in last of the five yet is reported first. Sorting by id would not
    // give this either, as bad-deep comes before it.
    EXPECT_EQ(errors.front(), "The job bad-empty could not be read and was ended as failed");
    // The JSON library starts its messages with an identifier containing this text; users should
    // see the program's own sentence instead.
    for (const std::string& text : errors)
        EXPECT_EQ(text.find("json.exception"), std::string::npos) << text;
}

// A queued row that does not read does not stop start-up, and the worker
// that reaches it ends it instead of stalling the queue behind it.
TEST(StartUp, UnreadableQueuedRowDoesNotBlockStartOrQueue)
{
    test::TempDir dir;
    fs::path app_data = dir / "data";
    {
        Start first(app_data);
    }
    {
        sqlite::Database db(app_data / "jobs.sqlite3");
        // A queued row is not interrupted work, so it is left for a worker to pick up, and the
        // damage first shows there.
        insert_row(db, "queued-garbage", "queued", "garbage");
    }
    Start second(app_data);
    ASSERT_TRUE(second.queue());
    // The row is ended on a worker thread, so the test has to wait for the event before it reads
    // the row. The limit of ten seconds only matters when the event never comes.
    EXPECT_TRUE(second.window->wait_for("job-finished", std::chrono::seconds(10)));
    EXPECT_EQ(read_row(app_data, "queued-garbage").status, "failed");
    EXPECT_EQ(second.jobs_errors(),
        std::vector<std::string>{"The job queued-garbage could not be read and was ended as failed"});
}

// A job file that cannot serve is kept aside whole and a new queue is made.
TEST(StartUp, DamagedJobFileIsKeptAsideAndReplaced)
{
    // One way of spoiling the file, with the words that standard error must give as the reason.
    // When stale_journal is set, a made-up journal is placed beside the file and must be set aside
    // together with it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* reason;
        // A journal beside a file that is not a database is kept with it;
        // beside a sound header it is SQLite's own to play or discard.
        bool stale_journal = false;
    };
    // Replaces as many bytes as it writes, so the file keeps its size and later pages keep their
    // offsets. For example, "SQLite format 9" at offset 0 covers 15 bytes and changes just the
    // digit of SQLite's header text.
    auto overwrite = [](const fs::path& file, std::size_t offset, std::string_view bytes) {
        std::string text = read_file_text(file);
        text.replace(offset, bytes.size(), bytes);
        write_file_atomic(file, text);
    };
    // The cases go from coarse to fine, so that each gets past the check that stops the one
    // before. Text and a changed header fail as no database at all. With 4096-byte pages, offset
    // 4096 is the start of the second page, so the header stays good and only the integrity check
    // can notice. The foreign table is a sound database whose jobs table has the wrong columns.
    const std::vector<Case> cases{
        {"text, not a database",
            [](const fs::path& f) {
                write_file_atomic(f, std::string_view("this is not a database, just text long enough to matter"));
            },
            "file is not a database", true},
        {"damaged header", [&](const fs::path& f) { overwrite(f, 0, "SQLite format 9"); }, "file is not a database",
            true},
        {"damaged page", [&](const fs::path& f) { overwrite(f, 4096 + 0, std::string(64, '\x7f')); },
            "the integrity check found"},
        {"foreign table",
            [](const fs::path& f) {
                // The old file must go first, or CREATE TABLE would find the real jobs table and
                // fail.
                fs::remove(f);
                sqlite::Database(f).exec("CREATE TABLE jobs (id TEXT, payload BLOB)");
            },
            "its jobs table does not have the columns of a job queue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::path app_data = dir / "data";
        {
            Start first(app_data);
        }
        {
            // A real queue with rows in two pages, checkpointed into the main file.
            sqlite::Database db(app_data / "jobs.sqlite3");
            // Forty rows with 200 spaces each come to more than 8000 bytes, too much for one
            // 4096-byte page, so there is a second page to damage. Spaces after the JSON do not
            // stop it from being read.
            for (int i = 0; i < 40; ++i)
                insert_row(db, "job-" + std::to_string(i), "completed",
                    jobs::serialize_job_metadata(sample_job("job-" + std::to_string(i), "completed")) +
                        std::string(200, ' '));
            // Without this, recent pages could still sit in the journal, and the damage written
            // into the main file might be covered by good copies from there.
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        fs::path file = app_data / "jobs.sqlite3";
        c.damage(file);
        // Taken after the damage and before the start, to prove that the copy set aside is the
        // damaged file byte for byte.
        const std::string damaged = read_file_text(file);
        if (c.stale_journal)
            write_file_atomic(
                app_data / "jobs.sqlite3-wal", std::string_view("stale journal")); // never played into the new queue

        testing::internal::CaptureStderr();
        // Held by pointer so that it can be built inside the assertion and ended later, before the
        // file is damaged again.
        std::unique_ptr<Start> second;
        ASSERT_NO_THROW(second = std::make_unique<Start>(app_data));
        std::string err = testing::internal::GetCapturedStderr();

        std::vector<fs::path> kept = kept_aside(app_data);
        ASSERT_EQ(kept.size(), c.stale_journal ? 2u : 1u);
        EXPECT_EQ(read_file_text(kept[0]), damaged);
        if (c.stale_journal) {
            EXPECT_EQ(read_file_text(kept[1]), "stale journal");
            // The journal takes the database's new name plus "-wal", the pairing by which SQLite
            // finds it, so the two stay together.
            EXPECT_EQ(kept[1].string(), kept[0].string() + "-wal");
        }
        // A position of 0 means that the output begins with this text.
        EXPECT_EQ(err.rfind("jobs.sqlite3 could not be used (", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find(kept[0].filename().string()), std::string::npos) << err;
        // A single newline in total: the whole report is one line, and nothing else was printed.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        // The new queue works.
        EXPECT_TRUE(jobs::list_job_records(*second->queue()).empty());
        // Stops the workers and lets go of the handle, so the file can be overwritten and the
        // folder started on again.
        second.reset();
        // Damaged again in the same second: the first copy is not overwritten.
        write_file_atomic(file, std::string_view("damaged twice, and still not a database at all"));
        testing::internal::CaptureStderr();
        Start third(app_data);
        testing::internal::GetCapturedStderr();
        // One more entry than before, so 1 becomes 2, or 2 becomes 3 where a journal was kept. A
        // name reused within the same second would leave the count unchanged.
        EXPECT_EQ(kept_aside(app_data).size(), kept.size() + 1);
        EXPECT_EQ(read_file_text(kept[0]), damaged);
    }
}

// A second copy of the program on the same folder stops before it touches
// anything, keys included; the folder is free again once the first goes.
TEST(StartUp, OneInstancePerDataFolder)
{
    test::TempDir dir;
    fs::path app_data = dir / "data";
    // Held by pointer so that the test can end this copy, and with it the hold on the folder,
    // while the refused handle still exists.
    auto first = std::make_unique<Start>(app_data);
    write_file_atomic(app_data / "settings.json", std::string_view(R"({"openaiKey":"sk-test-key"})"), 0600);
    // This file and the import folder below have the names that a start clears away as crash
    // leftovers. Here they belong to a copy that is still running, so a second start that cleaned
    // up before checking for the first would destroy live work.
    write_file_atomic(app_data / "projects" / ".project.json.folvyn-0123456789abcdef.tmp", std::string_view("in flight"));
    fs::create_directories(app_data / "projects" / ".import-0b5e0ff4-55c1-4d7e-9a3a-2f6f1f6f0c11");
    write_file_atomic(app_data / "projects" / ".import-0b5e0ff4-55c1-4d7e-9a3a-2f6f1f6f0c11" / "project.json",
        std::string_view("an import in flight"));
    const auto before = snapshot(app_data);

    // A bare handle instead of a Start: the hook is expected to throw, and a Start whose
    // constructor throws leaves no handle to inspect afterwards.
    auto second = std::make_unique<app::App>();
    try {
        setup_hook(*second, [&] { return app_data; }, commands::build_dispatcher().job_bodies());
        FAIL() << "the second start went ahead";
    } catch (const app::AlreadyRunning& refusal) {
        EXPECT_EQ(std::string(refusal.what()),
            "Folvyn is already running with the data folder " + app_data.string() +
                ". Use the open window, or close it before starting Folvyn again.");
    }
    EXPECT_FALSE(second->try_state<app::Store>());
    EXPECT_FALSE(second->try_state<jobs::Jobs>());
    EXPECT_EQ(snapshot(app_data), before); // the other copy's write in flight is not cleaned away either

    first.reset();
    // The refused handle is still alive here, so this also shows that it kept no hold on the
    // folder.
    Start third(app_data);
    EXPECT_TRUE(third.queue());
    EXPECT_EQ(read_file_text(app_data / "settings.json"), R"({"openaiKey":"sk-test-key"})");
}

// What writes and operations killed half-way left is removed at the next
// start; names of other forms, and what a link points at, stay.
TEST(StartUp, CrashLeftoversAreCleaned)
{
    test::TempDir dir;
    fs::path app_data = dir / "data";
    {
        Start first(app_data);
    }
    // Work folders and upload names count as the program's own only with an identifier of this
    // form, so the same one is used throughout the list.
    const std::string uuid = "0b5e0ff4-55c1-4d7e-9a3a-2f6f1f6f0c11";
    const fs::path projects = app_data / "projects";
    // The temporary names have a fixed shape: a dot, the target's name, ".folvyn-", 16 hexadecimal
    // digits and ".tmp". They are placed at each depth where they must be found: the data folder,
    // a book, the book's art folder and the staging folder. The other entries are unfinished
    // imports and copies, uploads, and backup archives.
    const std::vector<fs::path> stale{
        app_data / ".settings.json.folvyn-0123456789abcdef.tmp",
        projects / "book-1" / ".project.json.folvyn-0123456789abcdef.tmp",
        projects / "book-1" / "art" / ".page.png.folvyn-fedcba9876543210.tmp",
        projects / (".import-" + uuid) / "art" / "page-1.png",
        projects / ".copy-book-2" / "project.json",
        app_data / "imports" / (uuid + ".png"),
        app_data / "backup-staging" / (uuid + "-trip__book-1.zip"),
        app_data / "backup-staging" / ("." + uuid + "-trip__book-1.zip.folvyn-0123456789abcdef.tmp"),
        app_data / "backup-staging" / "all-books.zip",
        app_data / "backup-restore" / (uuid + ".zip"),
    };
    // Mostly near misses of the names above, to catch a pattern that is too wide: a temporary name
    // lacking "folvyn-", an import folder without a valid identifier, a copy name with spaces, and
    // an archive with something after the identifier.
    const std::vector<fs::path> kept{
        app_data / "settings.json",
        projects / "book-1" / "project.json",
        projects / "book-1" / "art" / "page.png",
        projects / "book-1" / "art" / "old" / ".page.png.folvyn-fedcba9876543210.tmp", // deeper than any write goes
        app_data / ".settings.json.0123456789abcdef.tmp", // not our form of name
        projects / ".import-not-a-uuid" / "x",
        projects / ".copy-not an id" / "x",
        app_data / "imports" / "notes.txt",
        app_data / "backup-staging" / "notes.zip",
        app_data / "backup-restore" / (uuid + "-x.zip"),
        dir / "outside" / "kept.png",
    };
    for (const auto& path : stale) {
        fs::create_directories(path.parent_path());
        write_file_atomic(path, std::string_view("half"));
    }
    for (const auto& path : kept) {
        fs::create_directories(path.parent_path());
        write_file_atomic(path, std::string_view("whole"));
    }
    // A link under a work folder's name is not our folder: the link and what it points at stay.
    const fs::path link = projects / ".import-1b5e0ff4-55c1-4d7e-9a3a-2f6f1f6f0c11";
    // The name has a valid identifier, differing from uuid in its first digit so that it does not
    // collide with the stale import. The target folder already exists, because kept.png was
    // written into it above.
    fs::create_directory_symlink(dir / "outside", link);
    Start second(app_data);
    for (const auto& path : stale)
        EXPECT_FALSE(fs::exists(path)) << path;
    // The loop checked only a file inside; the work folder itself has to go as well.
    EXPECT_FALSE(fs::exists(projects / (".import-" + uuid)));
    EXPECT_FALSE(fs::exists(projects / ".copy-book-2"));
    for (const auto& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(link));
    for (const char* folder : {"imports", "backup-staging", "backup-restore"})
        EXPECT_TRUE(fs::is_directory(app_data / folder)) << folder;
}

// Whatever is under the name of a file the program stores, the program
// starts and every command works: what is not a file at all is set aside
// under the damaged name with one line saying so (a link goes, what it
// points at stays), and no book is touched.
TEST(StartUp, AnythingInPlaceOfAStoredFileIsSetAsideAndReplaced)
{
    // Puts something at place; elsewhere is a file outside the data folder, used only by the link.
    // An ASSERT that fails inside make returns from that function and not from the test. The flag
    // marks things that must be moved away, as opposed to regular files with bad content.
    struct Damage {
        const char* name;
        std::function<void(const fs::path& place, const fs::path& elsewhere)> make;
        bool not_a_file;
    };
    // A FIFO is the case most likely to hang, since a plain open for reading waits until a writer
    // appears. Empty and garbage files open normally and test how the content is handled.
    const std::vector<Damage> damages{
        {"folder", [](const fs::path& place, const fs::path&) { fs::create_directories(place / "inside"); }, true},
        {"FIFO", [](const fs::path& place, const fs::path&) { ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); }, true},
        {"link to elsewhere",
            [](const fs::path& place, const fs::path& elsewhere) { fs::create_symlink(elsewhere, place); }, true},
        {"empty", [](const fs::path& place, const fs::path&) { write_file_atomic(place, std::string_view()); }, false},
        {"garbage",
            [](const fs::path& place, const fs::path&) {
                write_file_atomic(place, std::string_view("{{{ not what was stored here"));
            },
            false},
    };
    // Each name is tried with each damage, 7 times 5, or 35 rounds, and each round has its own
    // folder.
    const std::vector<std::string> stored{"projects/.library.sqlite3", "jobs.sqlite3", "settings.json",
        "prices.json", "styles.json", "backup.json", "instance.lock"};
    // Each reader with its arguments.
    const std::map<std::string, std::string> every_reader{{"list_projects", R"({"page":0,"pageSize":5})"},
        {"load_settings", "{}"}, {"load_prices", "{}"}, {"list_styles", "{}"}, {"backup_status", "{}"},
        {"list_jobs", "{}"}};
    for (const std::string& name : stored) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(name + " as " + damage.name);
            test::TempDir dir;
            const fs::path app_data = dir / "data", place = app_data / name, elsewhere = dir / "elsewhere.txt";
            std::string book;
            {
                commands::Harness first;
                setup_hook(first.app(), [&] { return app_data; }, first.dispatcher().job_bodies());
                // Run on the undamaged folder first, so that a failure in the second round can be
                // put down to the damage.
                for (const auto& [command, args] : every_reader)
                    EXPECT_TRUE(first.call(command, args).ok) << command;
                // The answer carries the new book's id, which is also the name of its folder under
                // projects.
                book = Json::parse(first.call("create_project", R"({"name":"Kept"})").json)["id"];
                // The harness does not go through Start, so the workers are stopped by hand before
                // it is destroyed.
                jobs::stop_job_workers(*first.app().try_state<jobs::Jobs>());
            }
            const std::string mirror = read_file_text(app_data / "projects" / book / "project.json");
            write_file_atomic(elsewhere, std::string_view("the user's own file"));
            // Clears the name so that a folder, FIFO or link can be made under it. Removing a file
            // that was never written is not an error, so it does not matter which of these files
            // the first run created.
            fs::remove(place);
            damage.make(place, elsewhere);

            // The capture spans the commands as well as the start, because a stored file may not
            // be looked at until a command needs it.
            testing::internal::CaptureStderr();
            commands::Harness second;
            ASSERT_NO_THROW(setup_hook(second.app(), [&] { return app_data; }, second.dispatcher().job_bodies()));
            for (const auto& [command, args] : every_reader) {
                const auto answer = second.call(command, args);
                EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
            }
            // The book must be listed even in the rounds where projects/.library.sqlite3 itself
            // was replaced.
            EXPECT_NE(second.call("list_projects", every_reader.at("list_projects")).json.find(book), std::string::npos);
            EXPECT_TRUE(second.call("create_project", R"({"name":"New"})").ok);
            // Stopped before the capture ends, so that nothing a worker prints is missed.
            jobs::stop_job_workers(*second.app().try_state<jobs::Jobs>());
            const std::string said = testing::internal::GetCapturedStderr();

            // With the link in place, a write that followed it would have changed this file.
            EXPECT_EQ(read_file_text(elsewhere), "the user's own file");
            EXPECT_EQ(read_file_text(app_data / "projects" / book / "project.json"), mirror);
            if (!damage.not_a_file || name == "backup.json")
                continue; // read as damaged content; the backup's own pass sets it aside
            EXPECT_FALSE(not_a_stored_file(place)) << "its place is free again or holds a file";
            std::size_t kept = 0;
            // Uses the last part of the name and its own parent folder, so
            // projects/.library.sqlite3 is looked for within projects. Each match adds 1.
            for (const auto& entry : fs::directory_iterator(place.parent_path()))
                kept += entry.path().filename().string().starts_with(place.filename().string() + ".damaged-");
            EXPECT_EQ(kept, 1u);
            std::size_t lines = 0;
            // Counts lines that mention the name, not mentions. After a hit the search jumps to
            // the next newline, so a line with both the old name and the ".damaged-" name counts
            // once. When no newline follows, the position becomes npos and the next search ends
            // the loop.
            for (std::size_t at = 0; (at = said.find(place.filename().string(), at)) != std::string::npos;
                 at = said.find('\n', at))
                ++lines;
            EXPECT_EQ(lines, 1u) << said;
        }
    }
}
