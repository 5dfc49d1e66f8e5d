/*
 * Runs the start-up hook on temporary data folders and checks what it leaves behind, both on the
 * application handle and on disk. A good start registers a Store and a Jobs queue on the handle,
 * and a start that throws must leave neither. Tests needing a second start let the first handle go
 * out of scope, then run the hook again on the same folder; rows written between the two show how
 * recovery treats unfinished jobs. The last test follows the font lookup that the hook installs,
 * which is shared state and so is cleared before and after.
 */
#include "lib.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/sqlite.hpp"
#include "fonts/fonts.hpp"
#include "jobs/executor.hpp"
#include "jobs/jobs.hpp"
#include "jobs/records.hpp"
#include "support/temp_dir.hpp"
#include "textout/font.hpp"
#include "textout/textout.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

// These starts run no job: their workers have no bodies.
std::shared_ptr<const jobs::JobBodies> no_job_bodies() { return std::make_shared<const jobs::JobBodies>(); }

// Runs the hook on a fresh application handle; the job workers it starts are
// stopped again before the handle goes.
struct HookRun {
    std::unique_ptr<app::App> app = std::make_unique<app::App>();
    // The queue is looked up rather than assumed, because a hook that threw early has registered
    // none. A destructor body runs before the members are destroyed, so the handle is still alive
    // here.
    ~HookRun()
    {
        if (auto queue = app->try_state<jobs::Jobs>())
            jobs::stop_job_workers(*queue);
    }
};

// Lists the tables and indexes as "type name", sorted by name so the result compares directly with
// a fixed list. The filter drops the entries SQLite makes for itself, such as automatic indexes.
std::vector<std::string> schema(const fs::path& database)
{
    sqlite::Database db(database);
    auto rows =
        db.prepare("SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    std::vector<std::string> names;
    while (rows.step())
        names.push_back(rows.text(0));
    return names;
}

// Gives only the outermost message. Exceptions of other types pass through and fail the test.
std::string hook_error(app::App& app, const AppDataResolver& resolver)
{
    try {
        setup_hook(app, resolver, no_job_bodies());
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// Writes a row as an earlier run would have left it, with the status column and the metadata in
// agreement. A null result becomes SQL NULL, which reads back as no result; otherwise the text
// must be JSON.
void insert_job(sqlite::Database& db, const std::string& id, std::string_view status, const char* result)
{
    jobs::Job job;
    job.id = id;
    job.label = "Export interior PDF";
    job.status = std::string(status);
    job.command = "export_interior";
    job.note = "Rendering page 3";
    job.done = 3;
    job.total = 10;
    job.created_at = job.updated_at = "2026-01-02T03:04:05Z";
    auto insert = db.prepare("INSERT INTO jobs(id,status,request,metadata,result) VALUES(?,?,?,?,?)");
    insert.bind(1, std::string_view(id))
        .bind(2, status)
        .bind(3, std::string_view(jobs::serialize_job_request({"export_interior", Json{{"id", id}}})));
    std::string metadata = jobs::serialize_job_metadata(job);
    insert.bind(4, std::string_view(metadata));
    if (result)
        insert.bind(5, std::string_view(result));
    else
        insert.bind_null(5);
    insert.run();
}

} // namespace

TEST(SetupHook, FirstAndSecondStart)
{
    test::TempDir dir;
    fs::path app_data = dir / "data" / "com.tarnel.quelb"; // parents are created too
    // The handle of the first round is gone before the second begins, so round two meets an
    // existing folder and database and must end with the same state and schema.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        HookRun run_;
        setup_hook(*run_.app, [&] { return app_data; }, no_job_bodies());
        auto store = run_.app->try_state<app::Store>();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->app_data, app_data);
        EXPECT_EQ(store->projects, app_data / "projects");
        EXPECT_TRUE(fs::is_directory(app_data / "projects"));
        EXPECT_FALSE(store->agent_stop->load());
        EXPECT_EQ(store->profile_rotation->load(), 0u);
        EXPECT_TRUE(run_.app->try_state<jobs::Jobs>());
        EXPECT_EQ(schema(app_data / "jobs.sqlite3"), (std::vector<std::string>{"table jobs", "index jobs_status"}));
    }
}

TEST(SetupHook, MarksUnfinishedJobsInterrupted)
{
    test::TempDir dir;
    fs::path app_data = dir / "ad";
    {
        // This start is only there to create the jobs table. Its scope closes before the rows go
        // in, so no worker is running over them.
        HookRun first;
        setup_hook(*first.app, [&] { return app_data; }, no_job_bodies());
    }
    {
        sqlite::Database db(app_data / "jobs.sqlite3");
        // The escaped quotes are part of the value: the column holds a JSON string, which is why
        // Json("partial") is expected back.
        insert_job(db, "job-running", "running", "\"partial\"");
        insert_job(db, "job-cancelling", "cancelling", nullptr);
        insert_job(db, "job-completed", "completed", "{\"path\":\"/x.pdf\"}");
        insert_job(db, "job-failed", "failed", nullptr);
    }
    HookRun second;
    setup_hook(*second.app, [&] { return app_data; }, no_job_bodies());
    auto queue = second.app->try_state<jobs::Jobs>();
    ASSERT_TRUE(queue);
    struct Expect {
        const char* id;
        std::string_view status;
        const char* note;
        std::optional<Json> result;
    };
    // Only the running and cancelling rows change status and note. Progress stays at 3 in all
    // four, and the interrupted job keeps its partial result.
    for (const Expect& e : std::initializer_list<Expect>{
             {"job-running", "interrupted", "The app closed during this job. Check its output before retrying.",
                 Json("partial")},
             {"job-cancelling", "interrupted", "The app closed during this job. Check its output before retrying.",
                 std::nullopt},
             {"job-completed", "completed", "Rendering page 3", Json{{"path", "/x.pdf"}}},
             {"job-failed", "failed", "Rendering page 3", std::nullopt},
         }) {
        SCOPED_TRACE(e.id);
        jobs::JobRecord record = jobs::fetch_job(*queue, e.id);
        EXPECT_EQ(record.job.status, e.status);
        EXPECT_EQ(record.job.note, e.note);
        EXPECT_EQ(record.job.done, 3u);
        EXPECT_EQ(record.result, e.result);
    }
}

TEST(SetupHook, FailuresNameTheirCauseAndRegisterNothing)
{
    test::TempDir dir;
    // A plain file under the name of the projects folder makes creating that folder fail.
    write_file_atomic(dir / "projects", std::string_view("not a folder"));
    HookRun blocked;
    EXPECT_EQ(hook_error(*blocked.app, [&] { return dir.path(); }), "cannot create " + (dir / "projects").string());
    EXPECT_FALSE(blocked.app->try_state<app::Store>());
    EXPECT_FALSE(blocked.app->try_state<jobs::Jobs>());

    HookRun nowhere;
    // Stays empty if the hook does not throw, so the comparison below fails then too. The chain
    // text is needed because the resolver's own message is the inner cause, joined after the
    // hook's with a colon.
    std::string text;
    try {
        setup_hook(
            *nowhere.app, []() -> fs::path { throw Error("neither XDG_DATA_HOME nor HOME names a folder"); },
            no_job_bodies());
    } catch (const Error& error) {
        text = error_chain_text(error);
    }
    EXPECT_EQ(text, "no app data directory on this platform: neither XDG_DATA_HOME nor HOME names a folder");
    EXPECT_FALSE(nowhere.app->try_state<app::Store>());

    // A folder in place of the job database is set aside, and a new queue is made.
    test::TempDir broken;
    fs::create_directories(broken / "jobs.sqlite3");
    HookRun unopenable;
    EXPECT_EQ(hook_error(*unopenable.app, [&] { return broken.path(); }), "no error");
    EXPECT_TRUE(unopenable.app->try_state<jobs::Jobs>());
}

TEST(SetupHook, PageTextsUseTheFontEngine)
{
    model::TextStyle style;
    style.id = "title";
    style.family = "Sigmar";
    style.weight = 400;
    style.size_pt = 24;
    test::TempDir dir;
    const fs::path book = dir / "projects" / "book";
    // An earlier test's hook may have left its lookup installed, so it is cleared to get the
    // fallback result first.
    textout::set_font_lookup({});
    EXPECT_TRUE(textout::prepare_text_style(style, book, 72).font_fallback); // the stand-in face

    HookRun run;
    setup_hook(*run.app, [&] { return dir.path(); }, no_job_bodies());
    const textout::PreparedTextStyle prepared = textout::prepare_text_style(style, book, 72);
    // Lato is the program's own face: no request reaches the (unreachable) font service.
    const fonts::FontService service = fonts::font_service();
    fonts::set_font_service({"https://127.0.0.1:9/css2", "https://127.0.0.1:9/metadata", std::nullopt});
    style.family = "Lato";
    // No weight is set here; the checks below expect the 700 face to be chosen for it.
    style.weight = 0;
    const textout::PreparedTextStyle lato = textout::prepare_text_style(style, book, 72);
    // The service and lookup are put back before any check, because a failing ASSERT returns at
    // once and would leave them changed for later tests.
    fonts::set_font_service(service);
    textout::set_font_lookup({});
    const auto builtin = fonts::builtin_font_data("Sigmar", 400);
    ASSERT_TRUE(builtin);
    EXPECT_FALSE(prepared.font_fallback);
    EXPECT_TRUE(std::ranges::equal(prepared.font->data.bytes, *builtin));
    EXPECT_TRUE(fs::exists(fonts::font_cache_path(book, "Sigmar", 400)));
    // The streamed sentence is evaluated only when the check fails, which is when the optional has
    // a value.
    EXPECT_FALSE(lato.font_fallback) << lato.font_fallback->sentence;
    EXPECT_TRUE(std::ranges::equal(lato.font->data.bytes, *fonts::builtin_font_data("Lato", 700)));
    EXPECT_TRUE(fs::exists(fonts::font_cache_path(book, "Lato", 700)));
}
