// The workers running jobs: order, admission, dependencies, cancel, retry,
// progress, outcomes, failed writes and recovery after a restart.
#include "jobs_fixture.hpp"

#include "base/files.hpp"
#include "jobs/records.hpp"
#include "jobs/relay_settings.hpp"
#include "model/value_writer.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace folvyn::test {
namespace {

using JobWorkers = QueueTest;

// A held job reports that it started and then stays running until the test releases its tag, or
// cancels it when the job heeds a stop. The args come in by value, so the flag goes into a copy
// and not into the caller's object.
Json held(const std::string& command, Json args)
{
    args["hold"] = true;
    return request(command, std::move(args));
}

// The book is fixed to "b", so two drawings differ for admission by page and provider alone. The
// default provider lets drawings of different pages run together; passing "gemini" gives one that
// waits for the other.
Json drawing(const std::string& tag, const std::string& page, const char* provider = "chatgpt")
{
    return held("generate_page_image", {{"tag", tag}, {"id", "b"}, {"pageId", page}, {"cindralProvider", provider}});
}

// Both jobs are in the queue before the workers start, so the order seen comes from the queue and
// not from the timing of the calls.
TEST_F(JobWorkers, OneJobAtATimeOldestFirst)
{
    Json jobs =
        enqueue({held("export_cover_png", {{"tag", "first"}}), request("export_cover_png", {{"tag", "second"}})});
    start_workers();
    ASSERT_TRUE(probe->wait_started("first"));
    EXPECT_EQ(wait_status(jobs[0]["id"], "running"), "running");
    // The held body reports no progress, so the row still carries the note it was given when the
    // job was taken up.
    EXPECT_EQ(job(jobs[0]["id"])["note"], "Starting");
    EXPECT_FALSE(probe->wait_started("second", 600ms)); // longer than an idle pause
    EXPECT_EQ(job(jobs[1]["id"])["status"], "queued");
    probe->release("first");
    EXPECT_EQ(wait_status(jobs[1]["id"], "completed"), "completed");
    EXPECT_EQ(probe->started_tags(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(probe->max_running(), 1);

    // The second job could not start before the first had ended, so this row is final and needs no
    // wait of its own.
    Json done = job(jobs[0]["id"]);
    EXPECT_EQ(done["status"], "completed");
    EXPECT_EQ(done["note"], "Finished");
    // The body reported no counts; finishing sets them to 1 of 1.
    EXPECT_EQ(done["done"], 1);
    EXPECT_EQ(done["total"], 1);
    EXPECT_EQ(done["output"], "/out/first");
    auto event = finished_event(jobs[0]["id"]);
    ASSERT_TRUE(event);
    // The event carries the same row that a later read gives, field for field.
    EXPECT_EQ(*event, done);
    // The result is answered beside the row, and the row's output is the path taken from it.
    EXPECT_EQ(call_ok("get_job", {{"id", jobs[0]["id"]}})["result"], (Json{{"path", "/out/first"}}));
}

// Admission goes strictly by age: a job that has to wait also holds back younger ones, even those
// that could run beside the jobs now running. Without that rule a steady flow of drawings could
// keep the export waiting without end.
TEST_F(JobWorkers, RelayChatgptDrawingsOfDifferentPagesRunSideBySide)
{
    add_book("b", "B", {{"p1", "One"}, {"p2", "Two"}, {"p3", "Three"}});
    // The export sits third, between drawings that could otherwise run together, so d3 can start
    // early only by overtaking it.
    Json jobs = enqueue(
        {drawing("d1", "p1"), drawing("d2", "p2"), held("export_cover_png", {{"tag", "export"}}), drawing("d3", "p3")});
    start_workers();
    ASSERT_TRUE(probe->wait_started("d1"));
    ASSERT_TRUE(probe->wait_started("d2"));
    // The export may not start beside the drawings, and holds back the younger drawing.
    EXPECT_FALSE(probe->wait_started("export", 600ms));
    // A short wait is enough here, as d3 has already had the 600 ms spent on the export.
    EXPECT_FALSE(probe->wait_started("d3", 10ms));
    probe->release("d1");
    // With d1 gone, d3 could pair with d2 by page and provider, but the export is older and still
    // needs the workers to itself.
    EXPECT_FALSE(probe->wait_started("export", 600ms));
    probe->release("d2");
    ASSERT_TRUE(probe->wait_started("export"));
    // The rule holds the other way round too: no drawing joins a running export.
    EXPECT_FALSE(probe->wait_started("d3", 600ms));
    probe->release("export");
    ASSERT_TRUE(probe->wait_started("d3"));
    probe->release("d3");
    EXPECT_EQ(wait_status(jobs[3]["id"], "completed"), "completed");
    // The peak of two is d1 beside d2; the export and d3 each ran alone.
    EXPECT_EQ(probe->max_running(), 2);
}

// The two ways a second drawing fails to pair: it draws the page already being drawn, or it names
// the other provider.
TEST_F(JobWorkers, DrawingsOfOnePageOrThroughGeminiWait)
{
    add_book("b", "B", {{"p1", "One"}, {"p2", "Two"}});
    struct Case {
        const char* name;
        Json second;
    };
    // The cases share one queue, so a turn may begin while the last drawing of the turn before is
    // still finishing; wait_started allows for that.
    for (const Case& c : std::initializer_list<Case>{
             {"same page", drawing("same", "p1")},
             {"gemini", drawing("gemini", "p2", "gemini")},
         }) {
        SCOPED_TRACE(c.name);
        std::string first_tag = std::string("first-") + c.name;
        enqueue({drawing(first_tag, "p1"), c.second});
        // The workers start in the first turn, after its jobs are queued, and serve the second
        // turn as well.
        if (!workers)
            start_workers();
        ASSERT_TRUE(probe->wait_started(first_tag));
        std::string second_tag = c.second["args"]["tag"];
        EXPECT_FALSE(probe->wait_started(second_tag, 600ms));
        probe->release(first_tag);
        EXPECT_TRUE(probe->wait_started(second_tag));
        probe->release(second_tag);
    }
}

// The admission rule checked by itself, with no queue or workers: which requests count as
// pairable, and when running jobs keep a candidate out.
TEST(JobAdmission, PairedPageRule)
{
    using jobs::Request;
    // This request names no provider, so whether it is pairable depends on the defaults passed in.
    Request page{"generate_page_image", {{"id", "b"}, {"pageId", "p1"}}};
    Request chatgpt{"generate_page_image", {{"id", "b"}, {"pageId", "p1"}, {"cindralProvider", "chatgpt"}}};
    Request gemini{"generate_page_image", {{"cindralProvider", "gemini"}}};
    Request unknown{"generate_page_image", {{"cindralProvider", "claude"}}};
    Request refine{"refine_page_image", {{"cindralProvider", "chatgpt"}}};
    // The flag says whether the settings default to chatgpt through the relay. It counts for a
    // request that names no provider; a named provider decides for itself, so gemini stays false
    // even with the flag set. The refine command is not pairable whatever it names.
    EXPECT_TRUE(jobs::is_cindral_chatgpt_page_job(chatgpt, false));
    EXPECT_TRUE(jobs::is_cindral_chatgpt_page_job(page, true));
    EXPECT_FALSE(jobs::is_cindral_chatgpt_page_job(page, false));
    EXPECT_FALSE(jobs::is_cindral_chatgpt_page_job(gemini, true));
    EXPECT_FALSE(jobs::is_cindral_chatgpt_page_job(unknown, true));
    EXPECT_FALSE(jobs::is_cindral_chatgpt_page_job(refine, true));

    // The fields are relay_chatgpt and then provider_api; with neither set, a drawing that names
    // no provider cannot pair.
    const jobs::PageRouteDefaults none;
    const jobs::PageRouteDefaults relay{true, false};
    const jobs::PageRouteDefaults api{false, true};
    // The last argument holds the candidate's args. A pairable running job conflicts when both
    // book and page match, so p1 of book "c" may run beside p1 of book "b". A running job that is
    // not pairable, such as the gemini one, conflicts whatever the candidate draws.
    EXPECT_TRUE(jobs::conflicts_with_running_jobs({chatgpt}, none, {{"id", "b"}, {"pageId", "p1"}}));
    EXPECT_FALSE(jobs::conflicts_with_running_jobs({chatgpt}, none, {{"id", "b"}, {"pageId", "p2"}}));
    EXPECT_FALSE(jobs::conflicts_with_running_jobs({chatgpt}, none, {{"id", "c"}, {"pageId", "p1"}}));
    EXPECT_TRUE(jobs::conflicts_with_running_jobs({gemini}, none, {{"id", "c"}}));
    // Args that are an array have no keys to look up. Under the relay default the job still counts
    // as pairable, and its missing book and page equal those missing from an empty object, which
    // makes a conflict; a candidate that has a pageId differs from it.
    Request no_keys{"generate_page_image", Json::array({"chatgpt"})};
    EXPECT_TRUE(jobs::conflicts_with_running_jobs({no_keys}, relay, Json::object()));
    EXPECT_FALSE(jobs::conflicts_with_running_jobs({no_keys}, relay, {{"pageId", "p"}}));

    // Through the API: drawings that name no relay provider pair up when the
    // settings draw through the API; ones naming a relay provider do not.
    EXPECT_TRUE(jobs::is_paired_page_job(page, api));
    EXPECT_FALSE(jobs::is_paired_page_job(page, none));
    EXPECT_FALSE(jobs::is_paired_page_job(gemini, api));
    EXPECT_FALSE(jobs::is_paired_page_job(refine, api));
    EXPECT_FALSE(jobs::conflicts_with_running_jobs({page}, api, {{"id", "b"}, {"pageId", "p2"}}));
    EXPECT_TRUE(jobs::conflicts_with_running_jobs({page}, api, {{"id", "b"}, {"pageId", "p1"}}));
    // These are the pages that could pair under the API defaults above; with no default route the
    // running drawing is not pairable, so different pages do not help.
    EXPECT_TRUE(jobs::conflicts_with_running_jobs({page}, none, {{"id", "b"}, {"pageId", "p2"}}));
}

// Reads the defaults from a settings file in a folder of its own for each case, so that no case
// sees another's settings.
TEST(JobAdmission, RouteDefaultsFromSettings)
{
    struct Case {
        const char* settings;
        bool relay_default;
        bool provider_api;
    };
    // The provider is trimmed but compared with its case, so " chatgpt\t" counts and "ChatGPT"
    // does not. A missing provider counts as chatgpt. With the image source "provider" the API
    // flag is set and the relay provider named beside it has no effect.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"imageSource":"cindral","cindralProvider":" chatgpt\t"})", true, false},
             {R"({"imageSource":"cindral","cindralProvider":"ChatGPT"})", false, false},
             {R"({"imageSource":"cindral"})", true, false},
             {R"({"imageSource":"provider","cindralProvider":"chatgpt"})", false, true},
             {R"({"imageSource":"cindral","cindralProvider":"gemini"})", false, false},
             {R"({"imageSource":"chat-app"})", false, false},
         }) {
        SCOPED_TRACE(c.settings);
        TempDir dir;
        write_file_atomic(dir / "settings.json", c.settings);
        const jobs::PageRouteDefaults read = jobs::page_route_defaults(dir.path());
        EXPECT_EQ(read.relay_chatgpt, c.relay_default);
        EXPECT_EQ(read.provider_api, c.provider_api);
    }
    // A folder in place of the settings file is set aside, and the defaults serve.
    TempDir unreadable, fresh;
    std::filesystem::create_directories(unreadable / "settings.json");
    // Compared with an empty folder instead of a fixed value, so the check stands whichever way
    // the default is set.
    EXPECT_EQ(jobs::page_route_defaults(unreadable.path()).provider_api,
        jobs::page_route_defaults(fresh.path()).provider_api);
}

// Two chains in one queue: one whose first job succeeds and lets the next run, and one whose first
// job fails and takes the rest down with it.
TEST_F(JobWorkers, DependantsWaitAndEndWhenTheirDependencyStops)
{
    // The true at the end of the call chains the batch, so that each job depends on the one before
    // it.
    Json chain = enqueue({held("export_cover_png", {{"tag", "a"}}), request("export_cover_png", {{"tag", "b"}})}, true);
    Json broken = enqueue({request("export_cover_png", {{"tag", "x"}, {"fail", "boom"}}),
                              request("export_cover_png", {{"tag", "y"}}), request("export_cover_png", {{"tag", "z"}})},
        true);
    start_workers();
    ASSERT_TRUE(probe->wait_started("a"));
    EXPECT_FALSE(probe->wait_started("b", 600ms));
    probe->release("a");
    EXPECT_EQ(wait_status(chain[1]["id"], "completed"), "completed");

    // The failure travels link by link: x fails, y is cancelled because x failed, and z is
    // cancelled because y was cancelled. Each note names how the job directly before it ended, not
    // the first cause. Waiting for z therefore covers y too.
    EXPECT_EQ(wait_status(broken[0]["id"], "failed"), "failed");
    Json failed = job(broken[0]["id"]);
    EXPECT_EQ(failed["error"], "boom");
    EXPECT_EQ(failed["note"], "Stopped");
    EXPECT_EQ(failed["output"], nullptr);
    EXPECT_EQ(wait_status(broken[2]["id"], "cancelled"), "cancelled");
    EXPECT_EQ(job(broken[1]["id"])["note"], "The preceding job failed");
    EXPECT_EQ(job(broken[2]["id"])["note"], "The preceding job was cancelled");
    // A job that ends without having started still sends its finished event.
    EXPECT_TRUE(finished_event(broken[2]["id"]));
    EXPECT_FALSE(probe->runs().contains("y"));
}

// Cancelling a running job asks its body to stop; how the body ends then decides the final status.
// One body here heeds the request and the other ignores it.
TEST_F(JobWorkers, CancelRunningJob)
{
    Json stop_aware =
        enqueue({held("export_cover_png", {{"tag", "s"}}), request("export_cover_png", {{"tag", "after"}})}, true);
    start_workers();
    ASSERT_TRUE(probe->wait_started("s"));
    // The row must read running before the cancel, so that the test covers a job under way and not
    // one still in the queue.
    ASSERT_EQ(wait_status(stop_aware[0]["id"], "running"), "running");
    call_ok("cancel_job", {{"id", stop_aware[0]["id"]}});
    EXPECT_EQ(job(stop_aware[1]["id"])["status"], "cancelled"); // at once, while the job still stops
    EXPECT_EQ(job(stop_aware[1]["id"])["note"], "The preceding job was cancelled");
    EXPECT_EQ(wait_status(stop_aware[0]["id"], "cancelled"), "cancelled");
    Json stopped = job(stop_aware[0]["id"]);
    // The note is the same one a failed job gets; the status tells the two apart, and the error
    // keeps the text the body stopped with.
    EXPECT_EQ(stopped["note"], "Stopped");
    EXPECT_EQ(stopped["error"], "stopped");
    call_ok("cancel_job", {{"id", stop_aware[0]["id"]}}); // nothing changes
    // An unchanged time shows that cancelling a job that has already ended does not write its row
    // again.
    EXPECT_EQ(job(stop_aware[0]["id"])["updatedAt"], stopped["updatedAt"]);

    // Work that completes anyway ends completed; a second cancel while
    // cancelling changes nothing.
    Json stubborn = enqueue({held("export_cover_png", {{"tag", "t"}, {"ignoreStop", true}})});
    ASSERT_TRUE(probe->wait_started("t"));
    ASSERT_EQ(wait_status(stubborn[0]["id"], "running"), "running");
    call_ok("cancel_job", {{"id", stubborn[0]["id"]}});
    Json cancelling = job(stubborn[0]["id"]);
    EXPECT_EQ(cancelling["status"], "cancelling");
    EXPECT_EQ(cancelling["note"], "Stopping where supported; completed output will be kept");
    call_ok("cancel_job", {{"id", stubborn[0]["id"]}});
    // A cancelling job is still live, so a retry is refused; further down, the same answer comes
    // for a completed one.
    EXPECT_EQ(call("retry_job", {{"id", stubborn[0]["id"]}}).error(), "Only stopped jobs can be retried");
    probe->release("t");
    EXPECT_EQ(wait_status(stubborn[0]["id"], "completed"), "completed");
    EXPECT_EQ(job(stubborn[0]["id"])["note"], "Finished");
    EXPECT_EQ(call("retry_job", {{"id", stubborn[0]["id"]}}).error(), "Only stopped jobs can be retried");
}

// A retry puts the same row back in the queue with the age it had, so it goes ahead of jobs
// enqueued since, though not ahead of one already running.
TEST_F(JobWorkers, RetriedJobKeepsItsPlace)
{
    Json failing = enqueue({request("export_cover_png", {{"tag", "f"}, {"fail", "no"}})});
    start_workers();
    EXPECT_EQ(wait_status(failing[0]["id"], "failed"), "failed");
    // The blocker keeps the workers busy until both the later job and the retried one are queued;
    // without it the later job could run before the retry is made.
    Json blocker = enqueue({held("export_cover_png", {{"tag", "blocker"}})});
    ASSERT_TRUE(probe->wait_started("blocker"));
    Json later = enqueue({request("export_cover_png", {{"tag", "later"}})});
    call_ok("retry_job", {{"id", failing[0]["id"]}});
    Json retried = job(failing[0]["id"]);
    EXPECT_EQ(retried["status"], "queued");
    EXPECT_EQ(retried["note"], "Waiting to retry");
    probe->release("blocker");
    // The later job is the last to run, so once it completes the second run of the retried job has
    // ended as well.
    EXPECT_EQ(wait_status(later[0]["id"], "completed"), "completed");
    // The retried job went ahead of the one enqueued after it (and failed again, by its args).
    EXPECT_EQ(probe->started_tags(), (std::vector<std::string>{"f", "blocker", "f", "later"}));
    EXPECT_EQ(job(failing[0]["id"])["status"], "failed");
    // Jobs enqueued without the chain flag depend on nothing.
    EXPECT_EQ(blocker[0]["dependsOn"], nullptr);
}

// Two drawings run side by side and report progress, which must reach the row of the job that
// reported it and not that of its neighbour.
TEST_F(JobWorkers, ProgressLandsInItsOwnRow)
{
    add_book("b", "B", {{"p1", "One"}, {"p2", "Two"}});
    Json d1 = drawing("d1", "p1");
    // The three values are the done count, the total and the note that the body reports.
    d1["args"]["progress"] = Json::array({3, 10, "page 3"});
    Json d2 = drawing("d2", "p2");
    d2["args"]["progress"] = Json::array({4, 8, ""});
    // d3 draws the same page as d1, so it stays queued until d1 is released and then runs beside
    // d2.
    Json d3 = drawing("d3", "p1");
    d3["args"]["progress"] = Json::array({5, 9, "x"});
    d3["args"]["note"] = "halfway";
    Json jobs = enqueue({d1, d2, d3});
    start_workers();
    ASSERT_TRUE(probe->wait_started("d1"));
    ASSERT_TRUE(probe->wait_started("d2"));
    // Progress may reach the row after the body has signalled its start, hence the polling, for
    // about ten seconds (2000 turns of 5 ms). The row is returned even when the note never came,
    // so the checks on its counts show the failure.
    auto wait_note = [&](const Json& id, const std::string& note) {
        for (int i = 0; i < 2000 && job(id)["note"] != note; ++i)
            std::this_thread::sleep_for(5ms);
        return job(id);
    };
    Json first = wait_note(jobs[0]["id"], "page 3");
    EXPECT_EQ(first["done"], 3);
    EXPECT_EQ(first["total"], 10);
    // The empty note in d2's report is shown as "Working".
    Json second = wait_note(jobs[1]["id"], "Working");
    EXPECT_EQ(second["done"], 4);
    EXPECT_EQ(second["total"], 8);
    probe->release("d1");
    ASSERT_TRUE(probe->wait_started("d3"));
    Json third = wait_note(jobs[2]["id"], "halfway");
    // A row that shows the plain note has both counts at zero, although d3's args also carry a
    // report of 5 of 9.
    EXPECT_EQ(third["done"], 0);
    EXPECT_EQ(third["total"], 0);
    // d3 ran and reported beside d2, and d2's row still shows its own note.
    EXPECT_EQ(job(jobs[1]["id"])["note"], "Working");
    probe->release("d2");
    probe->release("d3");
    EXPECT_EQ(wait_status(jobs[2]["id"], "completed"), "completed");
    Json done = job(jobs[2]["id"]);
    // Finishing replaces whatever counts were reported with 1 of 1.
    EXPECT_EQ(done["done"], 1);
    EXPECT_EQ(done["total"], 1);
    // Progress for a finished job is dropped.
    jobs::record_job_progress(*queue, jobs[2]["id"].get<std::string>(), 7, 7, "late");
    EXPECT_EQ(job(jobs[2]["id"])["note"], "Finished");
    // Progress of queued jobs goes into their rows and does not send this window event.
    EXPECT_EQ(event_count("export-progress"), 0u);
}

// How the value a body returns fills the row's projectId and output. The "result" arg sets what
// the body returns.
TEST_F(JobWorkers, OutcomeFields)
{
    add_book("b", "B", {});
    // In order: the id of a copied project replaces the book's own id; a book id in the args wins
    // over an id in the result; a plain string becomes the output; an id in the result serves when
    // the args have none, while a path that is not text gives no output; and a body that fails
    // unexpectedly.
    Json jobs = enqueue({
        request("copy_book_grayscale", {{"tag", "copy"}, {"id", "b"}, {"result", {{"project", {{"id", "copy-1"}}}}}}),
        request("export_cover_png", {{"tag", "keeps"}, {"id", "b"}, {"result", {{"id", "other"}}}}),
        request("export_cover_png", {{"tag", "text"}, {"result", "/out/cover.png"}}),
        request("export_cover_png", {{"tag", "fills"}, {"result", {{"id", "made"}, {"path", 3}}}}),
        request("export_cover_png", {{"tag", "fault"}, {"fault", true}}),
    });
    start_workers();
    // These jobs run one at a time, oldest first, so when the last has ended the other four are
    // final.
    ASSERT_EQ(wait_status(jobs[4]["id"], "failed"), "failed");
    EXPECT_EQ(job(jobs[0]["id"])["projectId"], "copy-1");
    EXPECT_EQ(job(jobs[1]["id"])["projectId"], "b");
    EXPECT_EQ(job(jobs[1]["id"])["output"], nullptr);
    EXPECT_EQ(job(jobs[2]["id"])["output"], "/out/cover.png");
    EXPECT_EQ(job(jobs[2]["id"])["projectId"], nullptr);
    EXPECT_EQ(job(jobs[3]["id"])["projectId"], "made");
    EXPECT_EQ(job(jobs[3]["id"])["output"], nullptr);
    // An unexpected fault gets this fixed text, whereas an ordinary failure such as "boom" keeps
    // its own.
    EXPECT_EQ(job(jobs[4]["id"])["error"], "The worker encountered an unexpected error");
}

// get_job answers, beside a job's result, the step the job's own saves made
// in the book: what another writer saved before it is in both of the step's
// books, so the window's undo takes back the job's change alone. A job that
// saved no book has none.
TEST_F(JobWorkers, GetJobAnswersTheStepTheJobsOwnSavesMade)
{
    add_book("b", "B", {{"p1", "One"}, {"p2", "Two"}});
    const std::filesystem::path projects = store->projects;
    // This body loads the book, renames the first page and saves, so the save is made inside the
    // job and belongs to its step.
    bodies->add("generate_page_image", [projects](app::App&, const Json&, const app::TaskContext&) -> Json {
        model::Project book = folvyn::store::load_book(projects, "b");
        book.pages[0].name = "One-j";
        folvyn::store::persist_project(projects, book);
        return model::project_to_value(book);
    });
    // This save is made outside any job and before the workers start, so the job loads a book that
    // already holds "Two-o".
    model::Project elsewhere = folvyn::store::load_book(projects, "b");
    elsewhere.pages[1].name = "Two-o";
    folvyn::store::persist_project(projects, elsewhere);
    Json jobs =
        enqueue({request("generate_page_image", {{"id", "b"}, {"pageId", "p1"}, {"cindralProvider", "chatgpt"}}),
            request("export_cover_png", {{"tag", "saves nothing"}})});
    start_workers();
    ASSERT_EQ(wait_status(jobs[0]["id"], "completed"), "completed");
    ASSERT_EQ(wait_status(jobs[1]["id"], "completed"), "completed");

    const Json drawn = call_ok("get_job", {{"id", jobs[0]["id"]}});
    auto names = [](const Json& book) {
        std::vector<std::string> out;
        for (const Json& page : book["pages"])
            out.push_back(page["name"]);
        return out;
    };
    // "Two-o" stands on both sides, so going back from after to before changes "One-j" to "One"
    // and leaves the other writer's page alone.
    EXPECT_EQ(names(drawn["step"]["before"]), (std::vector<std::string>{"One", "Two-o"}));
    EXPECT_EQ(names(drawn["step"]["after"]), (std::vector<std::string>{"One-j", "Two-o"}));
    EXPECT_EQ(call_ok("get_job", {{"id", jobs[1]["id"]}})["step"], nullptr);
}

TEST_F(JobWorkers, FailedFinalWriteDoesNotBlockTheQueue)
{
    // A trigger makes the final write of job "a" fail, as a full disk would.
    sqlite::Database side(app_data() / "jobs.sqlite3");
    // It matches the final write alone, by the new status, so the job can still be marked running.
    // The pattern needs the request stored as JSON without spaces around the colon.
    side.exec("CREATE TRIGGER fail_final BEFORE UPDATE ON jobs WHEN NEW.status='completed' AND "
              "NEW.request LIKE '%\"tag\":\"a\"%' BEGIN SELECT RAISE(ABORT,'disk is full'); END;");
    Json jobs = enqueue({request("export_cover_png", {{"tag", "a"}}), request("export_cover_png", {{"tag", "b"}})});
    start_workers();
    // The finished event is sent with the true outcome even though the row could not be written.
    auto event = finished_event(jobs[0]["id"]);
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["status"], "completed");
    EXPECT_TRUE(harness->window().wait_for("jobs-error", 10s));
    // The event stays recorded, so asking again returns it; its payload is a JSON string and has
    // to be parsed before it is compared.
    EXPECT_EQ(Json::parse(harness->window().wait_for("jobs-error", 1s)->json), "disk is full");
    // The aborted update left the row as it was, so the table still says running, and job "b" is
    // held back until the outcome has been stored.
    EXPECT_EQ(job(jobs[0]["id"])["status"], "running");
    EXPECT_FALSE(probe->wait_started("b", 600ms));
    side.exec("DROP TRIGGER fail_final");
    // Nothing is called to resume the queue: the workers try the write again by themselves, and
    // "b" starts once it succeeds.
    EXPECT_EQ(wait_status(jobs[1]["id"], "completed"), "completed");
    EXPECT_EQ(job(jobs[0]["id"])["status"], "completed");
    // The result outlived the failed writes, so the job did not have to run again to produce it.
    EXPECT_EQ(call_ok("get_job", {{"id", jobs[0]["id"]}})["result"], (Json{{"path", "/out/a"}}));
}

// A head row that does not read would hold the queue back for ever: it is
// ended as failed, reported once, and the job behind it runs.
TEST_F(JobWorkers, UnreadableHeadOfQueueIsEndedAndTheQueueMovesOn)
{
    Json jobs =
        enqueue({request("export_cover_png", {{"tag", "bad"}}), request("export_cover_png", {{"tag", "behind"}})});
    const std::string bad = jobs[0]["id"].get<std::string>();
    // The metadata stays valid JSON, but its label is now a number where text is needed, so the
    // row can be found and yet not read as a job. This is done before the workers start, or they
    // could take the job first.
    queue->db.exec("UPDATE jobs SET metadata=json_set(metadata,'$.label',7) WHERE id='" + bad + "'");
    start_workers();
    EXPECT_EQ(wait_status(jobs[1]["id"], "completed"), "completed");
    auto first = harness->window().wait_for("jobs-error", 10s);
    ASSERT_TRUE(first);
    EXPECT_EQ(Json::parse(first->json), "The job " + bad + " could not be read and was ended as failed");
    EXPECT_EQ(event_count("jobs-error"), 1u);
    // The map holds "behind" and nothing else, so the unreadable job was ended without running its
    // body.
    EXPECT_EQ(probe->runs(), (std::map<std::string, int>{{"behind", 1}}));
    Json ended = job(bad);
    EXPECT_EQ(ended["status"], "failed");
    EXPECT_EQ(ended["label"], "Unreadable job");
    EXPECT_EQ(ended["note"], "This job's record could not be read, so the job was ended.");
    ASSERT_TRUE(finished_event(bad));

    // A request that does not read ends its job too; the record it had stays.
    // The workers stop while the row is spoilt, so none can take it first.
    close();
    open();
    Json more = enqueue(
        {request("export_cover_png", {{"tag", "bad-request"}}), request("export_cover_png", {{"tag", "after"}})});
    const std::string bad_request = more[0]["id"].get<std::string>();
    // The request is cut off in the middle of its JSON while the metadata is left whole, which is
    // why the label and creation time below survive, unlike in the first half.
    queue->db.exec("UPDATE jobs SET request='{\"command\":' WHERE id='" + bad_request + "'");
    start_workers();
    EXPECT_EQ(wait_status(more[1]["id"], "completed"), "completed");
    Json kept = job(bad_request);
    EXPECT_EQ(kept["status"], "failed");
    EXPECT_EQ(kept["label"], more[0]["label"]);
    EXPECT_EQ(kept["createdAt"], more[0]["createdAt"]);
}

// Rows left running or cancelling by an earlier run become interrupted when the queue is opened.
// They are not run again unless asked for, since their output may be partly there.
TEST_F(JobWorkers, InterruptedAfterRestart)
{
    Json jobs = enqueue({request("export_cover_png", {{"tag", "was-running"}}),
        request("export_cover_png", {{"tag", "after-it"}}), request("export_cover_png", {{"tag", "was-cancelling"}}),
        request("export_cover_png", {{"tag", "queued"}})});
    Json dependant =
        enqueue({request("export_cover_png", {{"tag", "x"}}), request("export_cover_png", {{"tag", "dep"}})}, true);
    // The previous run died while these ran: their rows say so.
    Json result{{"path", "/partial"}};
    // No workers have been started, so the rows are written by hand. Job 0 also gets a stored
    // result and job 2 gets none.
    for (auto [index, state] : {std::pair{0, "running"}, std::pair{2, "cancelling"}}) {
        jobs::Job row = jobs::fetch_job(*queue, jobs[index]["id"].get<std::string>()).job;
        row.status = state;
        row.done = 2;
        jobs::update_job(*queue, row, index == 0 ? &result : nullptr);
    }
    jobs::Job first_of_chain = jobs::fetch_job(*queue, dependant[0]["id"].get<std::string>()).job;
    first_of_chain.status = "running";
    jobs::update_job(*queue, first_of_chain);

    // Closing and opening stands for the restart. The checks that follow come before
    // start_workers, so the recovery is part of opening and not the work of a worker.
    close();
    open();
    for (int index : {0, 2}) {
        Json row = job(jobs[index]["id"]);
        EXPECT_EQ(row["status"], "interrupted");
        EXPECT_EQ(row["note"], "The app closed during this job. Check its output before retrying.");
        EXPECT_EQ(row["done"], 2);
    }
    EXPECT_EQ(call_ok("get_job", {{"id", jobs[0]["id"]}})["result"], result);
    // The job it depended on was interrupted, so this one is cancelled, while the loose queued job
    // below keeps its place.
    Json stranded = job(dependant[1]["id"]);
    EXPECT_EQ(stranded["status"], "cancelled");
    EXPECT_EQ(stranded["note"], "The preceding job was interrupted");
    EXPECT_EQ(job(jobs[1]["id"])["status"], "queued");

    start_workers();
    // Job 3 is the youngest one queued, so by now the workers have gone past the interrupted rows
    // without taking them.
    EXPECT_EQ(wait_status(jobs[3]["id"], "completed"), "completed");
    EXPECT_EQ(job(jobs[0]["id"])["status"], "interrupted");
    call_ok("retry_job", {{"id", jobs[0]["id"]}});
    EXPECT_EQ(wait_status(jobs[0]["id"], "completed"), "completed");
    // An interrupted job can also be cancelled instead of retried; it ends at once, because
    // nothing is running.
    call_ok("cancel_job", {{"id", jobs[2]["id"]}});
    Json cancelled = job(jobs[2]["id"]);
    EXPECT_EQ(cancelled["status"], "cancelled");
    EXPECT_EQ(cancelled["note"], "Cancelled before execution");
    EXPECT_EQ(probe->runs().count("was-cancelling"), 0u);
}

// Whoever destroys the app without stopping the workers first (the test
// host when its port cannot be bound) must not wait for them forever.
TEST_F(JobWorkers, WorkersLeaveWhenTheAppGoes)
{
    Json jobs = enqueue({request("export_cover_png", {{"tag", "x"}})});
    start_workers();
    ASSERT_EQ(wait_status(jobs[0]["id"], "completed"), "completed");
    // The promise is shared because the detached thread may still be using it after this function
    // has returned.
    auto gone = std::make_shared<std::promise<void>>();
    std::future<void> done = gone->get_future();
    // The app is destroyed on a thread of its own so that this one can give up waiting; a plain
    // reset here would hang the whole test run if the workers never left.
    std::thread([app = std::move(harness), gone]() mutable {
        app.reset();
        gone->set_value();
    }).detach();
    if (done.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the app's runtime still waits for the job workers";
        // _Exit flushes no stdio buffers and runs no destructors. The flush saves the failure
        // message, and skipping the destructors avoids waiting on the stuck app.
        std::fflush(stdout);
        std::_Exit(1);
    }
    // The harness has been moved away, so the flag must no longer say that workers are running.
    workers = false;
}

// Tags run from prefix0 to prefix(count-1). Two calls with the same arguments give equal batches,
// which the race between identical batches relies on.
Json tagged_batch(const std::string& prefix, int count)
{
    Json requests = Json::array();
    for (int i = 0; i < count; ++i)
        requests.push_back(request("export_cover_png", {{"tag", prefix + std::to_string(i)}}));
    return requests;
}

// Thousands of jobs enqueued from several threads, identical batches racing,
// chains cut by cancels while the workers run: at the end every job is
// completed or cancelled, each completed one ran exactly once, each cancelled
// one never ran, and chains ran in order.
TEST_F(JobWorkers, ThousandsOfJobsNoneLostOrRunTwice)
{
    // That makes 3500 rows in the end: 1500 + 1000 + 1000. The "c" batch is sent twice but counts
    // once.
    constexpr int chain_a = 1500;
    constexpr int chain_b = 1000;
    constexpr int loose = 1000;
    constexpr int held_at = 200;
    Json a, b, c1, c2;
    {
        Json requests = tagged_batch("a", chain_a);
        requests[held_at]["args"]["hold"] = true;
        std::jthread first([&] { a = enqueue(requests, true); });
        std::jthread second([&] { c1 = enqueue(tagged_batch("c", loose)); });
        std::jthread third([&] { c2 = enqueue(tagged_batch("c", loose)); });
        b = enqueue(tagged_batch("b", chain_b), true);
    }
    EXPECT_EQ(c1, c2); // the later of two identical calls reused every job
    call_ok("cancel_job", {{"id", b[0]["id"]}}); // the whole chain at once
    start_workers();

    // Chain a stops at a held job; the chain is cut right behind it.
    ASSERT_TRUE(probe->wait_started("a" + std::to_string(held_at), 20s));
    // Job a200 is running and held, so a201 cannot have started. Cancelling it takes a202 to a1499
    // with it and leaves a0 to a200 to complete.
    call_ok("cancel_job", {{"id", a[held_at + 1]["id"]}});
    probe->release("a" + std::to_string(held_at));
    auto deadline = std::chrono::steady_clock::now() + 20s;
    Json listed;
    // Each call also refreshes the list, so after the loop it holds the last state seen. If the
    // deadline passes first, the jobs still live fail the checks below.
    auto live = [&] {
        listed = call_ok("list_jobs", Json::object());
        return std::any_of(listed.begin(), listed.end(), [](const Json& row) {
            return row["status"] == "queued" || row["status"] == "running" || row["status"] == "cancelling";
        });
    };
    while (live() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);

    ASSERT_EQ(listed.size(), static_cast<std::size_t>(chain_a + chain_b + loose));
    auto runs = probe->runs();
    std::map<std::string, std::string> status_of_tag;
    for (const Json& row : listed) {
        // A listed row is matched to its tag through the stored request, as the tag is one of the
        // args.
        std::string tag = jobs::fetch_job(*queue, row["id"].get<std::string>()).request.args["tag"];
        status_of_tag[tag] = row["status"];
        // The lookup asks first, because indexing a missing tag would add it to the map and spoil
        // the size compared below.
        int times = runs.contains(tag) ? runs[tag] : 0;
        if (row["status"] == "completed")
            EXPECT_EQ(times, 1) << tag;
        else
            EXPECT_TRUE(row["status"] == "cancelled" && times == 0) << tag << " " << row["status"];
    }
    // Together with the count per job, this shows that nothing ran without a completed row to show
    // for it.
    EXPECT_EQ(runs.size(),
        static_cast<std::size_t>(std::count_if(status_of_tag.begin(), status_of_tag.end(),
            [](const auto& entry) { return entry.second == "completed"; })));
    for (int i = 0; i < loose; ++i)
        EXPECT_EQ(status_of_tag["c" + std::to_string(i)], "completed");
    for (int i = 0; i < chain_b; ++i)
        EXPECT_EQ(status_of_tag["b" + std::to_string(i)], "cancelled");
    // Chain a: a completed prefix started in order, then only cancelled jobs.
    auto tags = probe->started_tags();
    int completed_a = 0;
    while (completed_a < chain_a && status_of_tag["a" + std::to_string(completed_a)] == "completed")
        ++completed_a;
    // The completed prefix is a0 to a200, which is 201 jobs.
    EXPECT_EQ(completed_a, held_at + 1);
    for (int i = completed_a; i < chain_a; ++i)
        EXPECT_EQ(status_of_tag["a" + std::to_string(i)], "cancelled") << i;
    std::vector<std::string> a_order;
    // Jobs of the loose batch may have been started in between, so the order is checked among the
    // "a" tags alone.
    std::copy_if(
        tags.begin(), tags.end(), std::back_inserter(a_order), [](const std::string& tag) { return tag[0] == 'a'; });
    ASSERT_EQ(a_order.size(), static_cast<std::size_t>(completed_a));
    for (int i = 0; i < completed_a; ++i)
        EXPECT_EQ(a_order[i], "a" + std::to_string(i));
    EXPECT_EQ(probe->max_running(), 1);
    EXPECT_EQ(event_count("jobs-error"), 0u);
}

} // namespace
} // namespace folvyn::test
