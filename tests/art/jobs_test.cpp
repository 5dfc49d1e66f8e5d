// The drawing commands and job kinds through the real dispatcher and job
// workers, the relay stand-in behind them.
#include "art_fixture.hpp"

#include "commands/harness.hpp"
#include "jobs/jobs.hpp"
#include "base/ids.hpp"
#include "provider_standin.hpp"
#include "relay_standin.hpp"
#include "settings/prices.hpp"
#include "support/standin.hpp"

#include <httplib.h>

#include <condition_variable>

using namespace folvyn;
using namespace folvyn::test;
using namespace std::chrono_literals;

namespace {

// A relay whose jobs all wait in one room: a wait request is held until
// `pair` waits are in at once (then every job ends with the picture), or, in
// the stopping mode, answers "running" after a short pause for ever.
class HoldingRelay {
public:
    // Each wait raises the count, sleeps on the condition, lowers the count and answers; the first
    // paired release makes every later wait return at once. `pair` counts for nothing in the
    // stopping mode, where no job ever ends by itself. The routes are registered before the server
    // starts, so a request can't arrive ahead of its handler.
    HoldingRelay(fs::path picture, std::size_t pair, bool stopping)
        : m_picture(std::move(picture))
    {
        auto& server = m_server.server();
        server.Post("/api/jobs", [this](const httplib::Request&, httplib::Response& res) {
            // Requests are served on several threads, so the counters are touched only under the
            // lock. Ids count up from "job-1", which keeps two jobs sent at once apart.
            std::lock_guard lock(m_mutex);
            res.set_content(json_compact(Json{{"id", "job-" + std::to_string(++m_jobs)}, {"status", "queued"}}),
                "application/json");
        });
        server.Get("/api/jobs/(.+)/wait", [this, pair, stopping](const httplib::Request& req, httplib::Response& res) {
            // A unique_lock, because the condition has to give the mutex up while this request is
            // held; otherwise a second wait could never get in to make up the pair.
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_most = std::max(m_most, m_waiting);
            // Wakes the other held waits, which may now be enough, and a test thread sitting in
            // `wait_for_waiters`.
            m_changed.notify_all();
            // With `pair` at 2, the first wait sleeps at a count of 1 and the second brings it to
            // 2, releasing both. The `m_done` half is needed because whichever wakes first lowers
            // the count to 1 before the other checks it again. After 5 seconds a lone wait is let
            // go as done, so drawings that don't overlap show up as a peak of 1 and not as a hang.
            if (stopping)
                m_changed.wait_for(lock, 100ms);
            else
                m_changed.wait_for(lock, 5s, [&] { return m_waiting >= pair || m_done; });
            // Lowered before answering, so the count covers only requests being held. A job that
            // polls again and again in the stopping mode is counted afresh each time, and the peak
            // stays at the number of jobs waiting together.
            --m_waiting;
            if (stopping) {
                res.set_content(
                    json_compact(Json{{"id", req.matches[1].str()}, {"status", "running"}}), "application/json");
                return;
            }
            m_done = true;
            m_changed.notify_all();
            res.set_content(json_compact(Json{{"id", req.matches[1].str()}, {"status", "done"},
                                {"result", {{"images", {{{"path", m_picture.string()}}}}}}}),
                "application/json");
        });
        server.Post("/api/jobs/(.+)/cancel", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            // Counts requests, not jobs: two cancels for the same job give 2, which is what lets a
            // test insist on exactly one.
            ++m_cancels;
            res.set_content("{}", "application/json");
        });
        m_server.start();
    }
    std::string url() const { return m_server.url(); }
    // The peak and not the present count, so it can still be read after the jobs have ended and
    // the count is back at 0.
    std::size_t most_waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_most;
    }
    std::size_t cancels() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancels;
    }
    // Blocks the test until a drawing is really held at the relay, and returns false after 10
    // seconds, so callers assert on it before they cancel or stop anything.
    bool wait_for_waiters(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_waiting >= count; });
    }

private:
    fs::path m_picture;
    // Guards the counters and `m_done`; mutable so that the const readers can lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_jobs = 0, m_waiting = 0, m_most = 0, m_cancels = 0;
    bool m_done = false;
    StandIn m_server; // last: stops serving first
};

class ArtJobs : public ArtFixture {
protected:
    ArtJobs()
    {
        m_store->app_data = app_data();
        m_store->projects = projects();
        m_queue = jobs::open_job_table(app_data());
        m_harness.app().manage(m_store);
        m_harness.app().manage(m_queue);
    }
    // Workers are stopped in the destructor body, while the harness, queue and store they work
    // with are still alive; the members are destroyed only afterwards. Tests that never started
    // workers skip this.
    ~ArtJobs() override
    {
        if (m_workers)
            jobs::stop_job_workers(*m_queue);
    }
    void start_workers()
    {
        jobs::start_job_workers(m_harness.app(), m_harness.dispatcher().job_bodies());
        m_workers = true;
    }
    // Returns the answer whether it succeeded or not, for tests that look at the error; `ok` below
    // is for calls that have to succeed.
    commands::Harness::Answer call(const std::string& name, const Json& args)
    {
        return m_harness.call(name, json_compact(args));
    }
    // A failed call is recorded with its command name and gives back a null value. The test goes
    // on from there, but reading a string out of that null throws and ends it.
    Json ok(const std::string& name, const Json& args)
    {
        auto answer = call(name, args);
        EXPECT_TRUE(answer.ok) << name << ": " << answer.json;
        return answer.ok ? Json::parse(answer.json) : Json();
    }
    // Polls every 10 ms and returns the last status seen, so a failed comparison prints where the
    // job got stuck. A status that lasts less than one poll can be missed, so waiting for
    // "running" needs a job that is slow. A job that ends in some other state costs the whole 20
    // seconds.
    std::string wait_status(const std::string& id, const std::string& status)
    {
        std::string seen;
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            seen = ok("get_job", {{"id", id}})["job"]["status"].get<std::string>();
            if (seen == status)
                break;
            std::this_thread::sleep_for(10ms);
        }
        return seen;
    }
    // Naming a relay provider in the arguments sends the page to the relay, whatever image source
    // the settings hold.
    Json page_job(const std::string& page)
    {
        return {{"command", "generate_page_image"},
            {"args", {{"id", "b"}, {"pageId", page}, {"cindralProvider", "chatgpt"}}}};
    }

    std::shared_ptr<app::Store> m_store = std::make_shared<app::Store>();
    std::shared_ptr<jobs::Jobs> m_queue;
    commands::Harness m_harness;
    bool m_workers = false;
};

// Neither wait is released until both are in, so the peak of 2 is the real proof. Drawn one after
// the other, both jobs would still complete, each after the 5 second limit or at once, but the
// peak would be 1.
TEST_F(ArtJobs, RelayDrawingsOfTwoPagesRunSideBySide)
{
    write_file_atomic(app_data() / "drawn.png", patterned_png());
    HoldingRelay relay(app_data() / "drawn.png", 2, false);
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });
    // Both jobs are in the table before any worker starts, so neither gets a head start.
    Json jobs = ok("enqueue_jobs", {{"requests", {page_job("p1"), page_job("p3")}}, {"sequential", false}});
    start_workers();
    EXPECT_EQ(wait_status(jobs[0]["id"], "completed"), "completed");
    EXPECT_EQ(wait_status(jobs[1]["id"], "completed"), "completed");
    EXPECT_EQ(relay.most_waiting(), 2u);
    const model::Project drawn = book();
    // The relay hands both jobs the same drawn.png; the stored names come from the pages, which is
    // why they differ.
    EXPECT_EQ(model::find_page(drawn, "p1")->file, "lion.png");
    EXPECT_EQ(model::find_page(drawn, "p3")->file, "untitled.png");
    // A completed job keeps what its command returned, here the project, recognised by its id.
    const Json output = ok("get_job", {{"id", jobs[0]["id"]}})["result"];
    EXPECT_EQ(output["id"], "b");
    EXPECT_EQ(log().size(), 2u);
}

// The relay answers "running" for ever, so nothing but the cancel can end this job.
TEST_F(ArtJobs, CancelDuringARelayWaitSendsOneCancel)
{
    write_file_atomic(app_data() / "drawn.png", patterned_png());
    HoldingRelay relay(app_data() / "drawn.png", 1, true);
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });
    Json jobs = ok("enqueue_jobs", {{"requests", {page_job("p1")}}, {"sequential", false}});
    start_workers();
    // The job has to be waiting at the relay before it is cancelled; cancelled sooner, it might
    // end with nothing there to cancel.
    ASSERT_TRUE(relay.wait_for_waiters(1));
    ok("cancel_job", {{"id", jobs[0]["id"]}});
    EXPECT_EQ(wait_status(jobs[0]["id"], "cancelled"), "cancelled");
    // The job may read as cancelled before the relay has received its cancel, so the count is
    // given up to 5 seconds to leave 0.
    for (auto until = std::chrono::steady_clock::now() + 5s;
         relay.cancels() == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(1500ms); // room for a second cancel that must not come
    EXPECT_EQ(relay.cancels(), 1u);
    EXPECT_EQ(page_of("p1").file, "");
    // A cancelled drawing still leaves its one log entry, marked as failed, and the page without a
    // file.
    ASSERT_EQ(log().size(), 1u);
    EXPECT_FALSE(log()[0].ok);
}

TEST_F(ArtJobs, ACancelledApiDrawingKeepsItsPaidPicture)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings&) {});
    const auto drawn = patterned_png();
    // The 1500 ms delay holds the request open long enough for the polls below to see the job
    // running and for the cancel to land while the picture is on its way.
    api.reply_with({200, json_compact(gemini_picture(drawn)), 1500ms});
    Json jobs = ok("enqueue_jobs",
        {{"requests", {{{"command", "generate_page_image"}, {"args", {{"id", "b"}, {"pageId", "p1"}}}}}},
            {"sequential", false}});
    start_workers();
    EXPECT_EQ(wait_status(jobs[0]["id"], "running"), "running");
    for (auto until = std::chrono::steady_clock::now() + 10s;
         api.seen().empty() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ok("cancel_job", {{"id", jobs[0]["id"]}});
    // The picture in flight is finished and paid: the page had no art, so it
    // takes the picture as its art, replacing nothing, and the job says so.
    EXPECT_EQ(wait_status(jobs[0]["id"], "completed"), "completed");
    const model::Page page = page_of("p1");
    EXPECT_EQ(page.file, "lion.png");
    // Had the page held art already, the late picture would have gone into its history instead, as
    // the OpenAI test in page_art_test.cpp shows.
    EXPECT_TRUE(page.history.empty());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(log()[0].ok);
}

TEST_F(ArtJobs, StopCoverGenerationStopsTheRunningDrawing)
{
    write_file_atomic(app_data() / "drawn.png", patterned_png());
    HoldingRelay relay(app_data() / "drawn.png", 1, true);
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });
    change_book([](model::Project& b) { b.cover.front_prompt = "A lighthouse"; });
    ok("stop_cover_generation", Json::object()); // nothing runs: no later drawing is stopped by it
    commands::Harness::Answer answer;
    // A direct call returns only when the drawing ends, so it runs on its own thread and leaves
    // this one free to send the stop.
    std::thread drawing([&] { answer = call("generate_cover_image", {{"id", "b"}, {"slot", "front"}}); });
    ASSERT_TRUE(relay.wait_for_waiters(1));
    ok("stop_cover_generation", Json::object());
    // The join comes before `answer` is read, as the other thread writes it.
    drawing.join();
    EXPECT_FALSE(answer.ok);
    // Read without polling, unlike the cancelled job above: the cancel is expected to have reached
    // the relay by the time the drawing call returns.
    EXPECT_EQ(relay.cancels(), 1u);
    EXPECT_FALSE(book().cover.front);
    ASSERT_EQ(log().size(), 1u);
    // A cover has no page of its own, so the log files it under its side, with the same sentence
    // the caller was given.
    EXPECT_EQ(log()[0].page_id, "cover-front");
    EXPECT_EQ(log()[0].error, answer.error());
}

// A stop reaches a cover drawing whichever way it was started: a queued one
// ends cancelled, as cancel_job would leave it.
TEST_F(ArtJobs, StopCoverGenerationStopsACoverDrawnAsAJob)
{
    write_file_atomic(app_data() / "drawn.png", patterned_png());
    HoldingRelay relay(app_data() / "drawn.png", 1, true);
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });
    change_book([](model::Project& b) { b.cover.front_prompt = "A lighthouse"; });
    Json jobs = ok("enqueue_jobs",
        {{"requests", {{{"command", "generate_cover_image"}, {"args", {{"id", "b"}, {"slot", "front"}}}}}},
            {"sequential", false}});
    start_workers();
    ASSERT_TRUE(relay.wait_for_waiters(1));
    // The stop carries no job id or book id, yet it has to find the queued cover drawing.
    ok("stop_cover_generation", Json::object());
    EXPECT_EQ(wait_status(jobs[0]["id"], "cancelled"), "cancelled");
    EXPECT_EQ(relay.cancels(), 1u);
    EXPECT_FALSE(book().cover.front);
}

// The direct drawing and the job are one body: a named relay provider sends
// the page to the relay even though the settings draw through the API.
TEST_F(ArtJobs, ADirectPageDrawingHonoursTheNamedRelayProvider)
{
    ProviderStandIn api; // where the settings' own route would go
    write_file_atomic(app_data() / "drawn.png", patterned_png());
    HoldingRelay relay(app_data() / "drawn.png", 1, false);
    set_settings([&](settings::AppSettings& s) { s.cindral_url = relay.url(); });
    // Guards the premise: if the settings drew through the relay anyway, the test would pass
    // without the named provider doing anything.
    ASSERT_NE(settings::read_settings(app_data()).image_source, settings::ImageSource::cindral);
    const Json drawn = ok("generate_page_image", {{"id", "b"}, {"pageId", "p1"}, {"cindralProvider", "gemini"}});
    EXPECT_EQ(drawn["pages"][0]["file"], "lion.png");
    // With `pair` at 1 the single wait is released at once; a peak of 1 shows the relay was asked,
    // and the empty list below that the API was not.
    EXPECT_EQ(relay.most_waiting(), 1u);
    EXPECT_TRUE(api.seen().empty());
    EXPECT_EQ(call("generate_page_image", {{"id", "b"}, {"pageId", "p1"}, {"cindralProvider", "claude"}}).error(),
        "invalid args `cindralProvider` for command `generate_page_image`: unknown variant `claude`, expected "
        "`chatgpt` or `gemini`");
}

TEST_F(ArtJobs, CommandsAndJobArguments)
{
    set_settings([](settings::AppSettings&) {});
    // The context pages may be left out, directly as in a job: none are sent.
    EXPECT_EQ(call("refine_page_image", {{"id", "b"}, {"pageId", "p1"}, {"instruction", "x"}}).error(),
        "this page has no artwork yet \u2014 draw it first, then refine it");
    // The page still has no artwork, so getting this error in place of the one above shows that
    // arguments are read before the page is looked at.
    EXPECT_EQ(call("refine_page_image", {{"id", "b"}, {"pageId", "p1"}, {"instruction", "x"}, {"contextPages", "p2"}})
                  .error(),
        "invalid args `contextPages` for command `refine_page_image`: invalid type: string \"p2\", expected a "
        "sequence");
    // A blank instruction counts as none, and it is reported ahead of the missing artwork.
    EXPECT_EQ(call("refine_page_image",
                  {{"id", "b"}, {"pageId", "p1"}, {"instruction", " "}, {"contextPages", Json::array()}})
                  .error(),
        "say what to change about this page");

    FakeChatApp chat({patterned_png()});
    // The command takes its chat driver from the managed store, so the fake has to be put there
    // before the call.
    m_store->chat_app_driver = chat.driver();
    // This gives p1 its lion.png, which is why the chat job further down ends with lion-2.png.
    const Json drawn = ok("generate_page_via_chat", {{"id", "b"}, {"pageId", "p1"}});
    EXPECT_EQ(drawn["name"], "Sea Animals");
    EXPECT_EQ(drawn["pages"][0]["file"], "lion.png");

    // Job arguments are read before anything is drawn.
    Json jobs = ok("enqueue_jobs",
        {{"requests",
             {{{"command", "refine_page_image"},
                  {"args", {{"id", "b"}, {"pageId", "p1"}, {"instruction", "x"}, {"contextPages", "p2"}}}},
                 {{"command", "generate_page_via_chat"}, {"args", {{"id", "b"}, {"pageId", "p1"}}}},
                 {{"command", "generate_cover_image"}, {"args", {{"id", "b"}, {"slot", "spine"}}}}}},
            {"sequential", false}});
    start_workers();
    EXPECT_EQ(wait_status(jobs[0]["id"], "failed"), "failed");
    // `rfind` with position 0 tests for a prefix: the error has to begin with the name of the
    // argument, and the rest of the wording is left open.
    EXPECT_EQ(ok("get_job", {{"id", jobs[0]["id"]}})["job"]["error"].get<std::string>().rfind("contextPages: ", 0), 0u);
    EXPECT_EQ(wait_status(jobs[1]["id"], "completed"), "completed");
    EXPECT_EQ(book().pages[0].file, "lion-2.png");
    EXPECT_EQ(wait_status(jobs[2]["id"], "failed"), "failed");
    EXPECT_EQ(ok("get_job", {{"id", jobs[2]["id"]}})["job"]["error"].get<std::string>().rfind("slot: ", 0), 0u);
    EXPECT_NE(call("generate_cover_image", {{"id", "b"}, {"slot", "spine"}}).error().find("slot"), std::string::npos);
}

// What a call is stored at is what the log lists, what the totals add up
// and what the estimate charges per page: for a page, a refinement and a
// cover drawn through the API (priced at the size and quality sent) and a
// relay picture (nothing, as the table names no relay row).
TEST_F(ArtJobs, StoredListedTotalledAndEstimatedCostsAgree)
{
    ProviderStandIn api;
    RelayStandIn relay;
    write_file_atomic(app_data() / "drawn.png", patterned_png(64, 64, 4));
    relay.waits({{200, json_compact(Json{{"id", "j1"}, {"status", "done"},
                           {"result", {{"images", {{{"path", (app_data() / "drawn.png").string()}}}}}}})}});
    relay.start();
    // The image source is left alone and only the relay's address is set: the first three drawings
    // take the settings' API route, and the fourth calls the relay route by name.
    set_settings([&](settings::AppSettings& s) {
        s.image_provider = settings::AiProvider::open_ai;
        s.openai_image_quality = ""; // sent as "high"
        s.cindral_url = relay.url();
    });
    change_book([](model::Project& b) { b.cover.front_prompt = "A lighthouse at dusk"; });
    api.reply(openai_picture(patterned_png(64, 64, 1)))
        .reply(openai_picture(patterned_png(64, 64, 2)))
        .reply(openai_picture(patterned_png(64, 64, 3)));
    // The order matters: the refinement needs the art made by the first drawing, and the three API
    // replies are used up in turn.
    art::generate_page_art(context(), "b", "p1");
    art::refine_page_art(context(), "b", "p1", "Make the lion smile.", {});
    art::generate_cover_art(context(), "b", model::CoverSide::front);
    art::generate_page_art_via_cindral(context(), "b", "p3", jobs::CindralProvider::chatgpt);

    const std::vector<settings::AiLogEntry> stored = log();
    ASSERT_EQ(stored.size(), 4u);
    // The request size is derived from the page's own pixel size and may differ from it; the log
    // has to hold the derived one.
    const settings::PixelSize sent = settings::image_request_size(prompt_of("p1").width_px, prompt_of("p1").height_px);
    EXPECT_EQ(std::pair(stored[0].width, stored[0].height), std::pair(sent.width, sent.height));
    double sum = 0;
    for (const settings::AiLogEntry& entry : stored) {
        SCOPED_TRACE(entry.page_id + " " + entry.model);
        EXPECT_TRUE(entry.ok);
        if (entry.model != "cindral/chatgpt") {
            EXPECT_EQ(entry.quality, "high");
            // The rate is 0.05 per megapixel, times 4 for "high": a 1000 x 1000 picture is one
            // megapixel and costs 0.20.
            EXPECT_NEAR(entry.cost_usd, 0.05 * entry.width * entry.height / 1e6 * 4.0, 1e-9);
        } else {
            EXPECT_EQ(entry.cost_usd, 0);
        }
        sum += entry.cost_usd;
    }
    const Json listed = ok("ai_log", {{"limit", 10}});
    ASSERT_EQ(listed.size(), 4u);
    // The list runs newest first and the stored log oldest first, so listed entry 0 is compared
    // with stored entry 3.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(listed[i]["costUsd"].get<double>(), stored[3 - i].cost_usd) << stored[3 - i].page_id;
    EXPECT_DOUBLE_EQ(ok("ai_totals", {{"bookId", "b"}})["costUsd"].get<double>(), sum);
    const Json estimate = ok("estimate_book_cost", {{"id", "b"}});
    // The estimate is for a page drawing, so it is held against the first entry, p1, and not
    // against an average that the free relay picture would pull down.
    EXPECT_DOUBLE_EQ(estimate["perImageUsd"].get<double>(), stored[0].cost_usd);
    EXPECT_EQ(estimate["quality"], "high");
    EXPECT_DOUBLE_EQ(estimate["spentUsd"].get<double>(), sum);
    // Every successful picture counts as drawn: the page, its refinement, the cover and the
    // relay's one.
    EXPECT_EQ(estimate["imagesDrawn"], 4);
}

// Page drawings through the API for different pages run two at a time; a
// "429" on the way is waited out instead of failing a page.
TEST_F(ArtJobs, ApiDrawingsOfTwoPagesOverlap)
{
    ProviderStandIn api;
    // Changes only the pause after a "429" in a copy of the current service, and puts it in place
    // before the workers start; with the usual pause the test could take far longer.
    ai::AiService quick = ai::ai_service();
    quick.rate_limit_pause = 50ms;
    ai::set_ai_service(quick);
    set_settings([](settings::AppSettings&) {});
    // Whichever page asks first gets the "429" and has to ask again. Each picture is held back
    // 1500 ms so that the two jobs can be seen running together.
    api.reply(429, R"({"error":{"message":"slow down"}})")
        .reply_with({200, json_compact(gemini_picture(patterned_png(64, 64, 1))), 1500ms})
        .reply_with({200, json_compact(gemini_picture(patterned_png(64, 64, 2))), 1500ms});
    auto drawing = [](const std::string& page) {
        return Json{{"command", "generate_page_image"}, {"args", {{"id", "b"}, {"pageId", page}}}};
    };
    Json jobs = ok("enqueue_jobs", {{"requests", {drawing("p1"), drawing("p3")}}, {"sequential", false}});
    start_workers();
    bool together = false;
    for (auto until = std::chrono::steady_clock::now() + 20s; !together && std::chrono::steady_clock::now() < until;) {
        // Both jobs have to read as running in the same round; seeing each run at some time would
        // also be true of drawings made in turn.
        together = ok("get_job", {{"id", jobs[0]["id"]}})["job"]["status"] == "running" &&
            ok("get_job", {{"id", jobs[1]["id"]}})["job"]["status"] == "running";
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(together);
    EXPECT_EQ(wait_status(jobs[0]["id"], "completed"), "completed");
    EXPECT_EQ(wait_status(jobs[1]["id"], "completed"), "completed");
    // Three requests for two pictures: the refused one and its repeat, plus the other page's.
    EXPECT_EQ(api.seen().size(), 3u);
    EXPECT_EQ(page_of("p1").file, "lion.png");
    EXPECT_EQ(page_of("p3").file, "untitled.png");
}

} // namespace
