// The five job commands through the real dispatcher, without workers.
#include "jobs_fixture.hpp"

#include "base/files.hpp"
#include "jobs/records.hpp"

namespace folvyn::test {
namespace {

using JobCommands = QueueTest;

// The tag is what tells requests apart. Two queued requests with equal content are answered with
// one job, so tests that need separate jobs use separate tags.
Json export_request(const std::string& tag) { return request("export_cover_png", {{"tag", tag}}); }

// A call is accepted or refused as a whole. The two refused sizes run before the accepted one, so
// the later count also shows that they left no rows behind.
TEST_F(JobCommands, EnqueueCountLimitsAndAtomicity)
{
    struct Case {
        std::size_t count;
        bool accepted;
    };
    // Both edges of the range are tried from outside, 0 and 10001, and the upper one from inside,
    // 10000.
    for (const Case& c : {Case{0, false}, Case{10001, false}, Case{10000, true}}) {
        SCOPED_TRACE(c.count);
        Json requests = Json::array();
        for (std::size_t i = 0; i < c.count; ++i)
            requests.push_back(export_request("n" + std::to_string(i)));
        auto answer = call("enqueue_jobs", {{"requests", requests}, {"sequential", false}});
        EXPECT_EQ(answer.ok, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(answer.error(), "Choose between 1 and 10000 jobs");
        }
    }
    // The rows all come from the accepted case; unique tags kept its 10000 requests from being
    // merged.
    EXPECT_EQ(call_ok("list_jobs", Json::object()).size(), 10000u);

    // A bad third request leaves no job of the call, the first two included.
    auto answer = call("enqueue_jobs",
        {{"requests", {export_request("x1"), export_request("x2"), request("delete_project", {{"id", "b"}})}},
            {"sequential", true}});
    EXPECT_EQ(answer.error(), "This operation does not support background jobs");
    answer = call("enqueue_jobs",
        {{"requests", {export_request("y1"), request("export_cover_png", {{"id", "nobook"}})}}, {"sequential", false}});
    // Here the second request fails because of its project, not its command, and y1 must not
    // remain either.
    EXPECT_EQ(answer.error(), "project nobook not found");
    EXPECT_EQ(call_ok("list_jobs", Json::object()).size(), 10000u);
}

// Arguments are refused on enqueue if they are nested too deeply or too large, since a stored row
// that cannot be read back would break later listing.
TEST_F(JobCommands, EnqueueRefusesArgumentsTheQueueCannotReadBack)
{
    // The arguments sit one level deep in the stored request, so 126 levels
    // read back and 127 do not. Built from text: no recursive copy or print.
    auto enqueue_text = [&](const std::string& args) {
        const std::string text =
            R"({"sequential":false,"requests":[{"command":"export_cover_png","args":)" + args + "}]}";
        return harness->call_payload("enqueue_jobs", Json::parse(text), std::chrono::seconds(30));
    };
    // Builds empty arrays inside each other: a depth of 2 gives [[]].
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string too_deep = "invalid args `requests` for command `enqueue_jobs`: "
                                 "Job arguments are nested too deeply: at most 126 levels of arrays and objects";
    struct Case {
        std::string args;
        std::string error; // empty: queued
    };
    // The size limit covers the whole stored request, not only the arguments. The padding alone
    // fills 4194304 bytes; the empty tag object adds 10 and the command wrapper around it 38,
    // which makes the reported 4194352.
    for (const Case& c : std::initializer_list<Case>{
             {nested(126), ""},
             {nested(127), too_deep},
             {nested(60000), too_deep},
             {R"({"tag":")" + std::string(jobs::max_request_bytes, 'x') + R"("})",
                 "Job arguments are too large: 4194352 bytes, at most 4194304"},
         }) {
        // Shortened because the deepest case is 120000 characters long.
        SCOPED_TRACE(c.args.substr(0, 20));
        auto answer = enqueue_text(c.args);
        EXPECT_EQ(answer.ok, c.error.empty());
        // An accepted call is expected to give an empty error text, so one comparison serves both
        // outcomes.
        EXPECT_EQ(answer.error(), c.error);
    }
    // Every stored row still reads: the list holds the one accepted job.
    const Json listed = call_ok("list_jobs", Json::object());
    // Must stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(jobs::fetch_job(*queue, listed[0]["id"].get<std::string>()).request.args, Json::parse(nested(126)));
}

// Covers links between the jobs of one call, the values a new job starts with, and when an equal
// request gets an existing job back.
TEST_F(JobCommands, EnqueueBatchChainingAndReuse)
{
    Json jobs = enqueue({export_request("a"), export_request("b"), export_request("c")}, true);
    ASSERT_EQ(jobs.size(), 3u);
    // In a sequential call each job waits for the one before it, and the first waits for nothing.
    EXPECT_EQ(jobs[0]["dependsOn"], nullptr);
    EXPECT_EQ(jobs[1]["dependsOn"], jobs[0]["id"]);
    EXPECT_EQ(jobs[2]["dependsOn"], jobs[1]["id"]);
    for (const Json& job : jobs) {
        EXPECT_EQ(job["batchId"], jobs[0]["batchId"]);
        // One timestamp is shared by the whole batch, and a new job counts as last updated when it
        // was created.
        EXPECT_EQ(job["createdAt"], jobs[0]["createdAt"]);
        EXPECT_EQ(job["updatedAt"], jobs[0]["createdAt"]);
        EXPECT_EQ(job["status"], "queued");
        EXPECT_EQ(job["note"], "Waiting to start");
        EXPECT_EQ(job["done"], 0);
        EXPECT_EQ(job["label"], "Export cover PNG");
        // 36 characters is the length of a UUID in its hyphenated text form.
        EXPECT_EQ(job["id"].get<std::string>().size(), 36u);
    }
    EXPECT_NE(jobs[0]["batchId"], jobs[0]["id"]);

    // The same request while queued (keys in another order) answers the same
    // job; two identical requests of one call answer one new job.
    Json again = enqueue({request("export_cover_png", Json::parse(R"({"z":1,"tag":"a"})")),
        request("export_cover_png", Json::parse(R"({"tag":"a","z":1})")), export_request("b")});
    EXPECT_EQ(again[0]["id"], again[1]["id"]);
    EXPECT_EQ(again[2]["id"], jobs[1]["id"]);
    // A reused job keeps the link from its first batch; this later call does not rewrite it.
    EXPECT_EQ(again[2]["dependsOn"], jobs[0]["id"]);
    // Three jobs from the chain plus one new one: the extra z member makes the request differ from
    // the queued "a", and its twin adds nothing.
    EXPECT_EQ(call_ok("list_jobs", Json::object()).size(), 4u);

    Json single = enqueue({export_request("solo")}, true);
    EXPECT_EQ(single[0]["dependsOn"], nullptr);

    // Once stopped, the same request makes a new job.
    call_ok("cancel_job", {{"id", jobs[0]["id"]}});
    Json fresh = enqueue({export_request("a")});
    // The cancelled job still exists, but is no longer offered for reuse.
    EXPECT_NE(fresh[0]["id"], jobs[0]["id"]);

    // The answer text keeps the metadata's member order.
    auto answer = call("enqueue_jobs", {{"requests", {export_request("order")}}, {"sequential", false}});
    // Searching backwards from position 0 can match only at the very start, so this checks that id
    // comes first in the raw text.
    EXPECT_EQ(answer.json.rfind(R"([{"id":)", 0), 0u);
    EXPECT_NE(
        answer.json.find(R"("cindralProvider":null,"label":"Export cover PNG","status":"queued")"), std::string::npos);
}

// A label joins the book title, the operation's name and a detail such as page title or slot,
// leaving out parts the request does not supply. The project, page and slot are also kept as
// separate fields.
TEST_F(JobCommands, Labels)
{
    add_book("ocean", "Ocean Friends", {{"p1", "Whale"}, {"p2", "Crab"}});
    Json jobs = enqueue({
        request("generate_page_image", {{"id", "ocean"}, {"pageId", "p1"}}),
        request("export_cover_png", {{"id", "ocean"}, {"slot", "front"}}),
        request("import_book_zip", {{"path", "/x.zip"}}),
        request("generate_page_via_chat", {{"id", "ocean"}, {"pageId", "blank-replacement"}}),
        request("export_interior", {{"pageId", "p1"}, {"slot", "back"}}),
    });
    EXPECT_EQ(jobs[0]["label"], "Ocean Friends \u00b7 Draw page \u00b7 Whale");
    EXPECT_EQ(jobs[0]["projectId"], "ocean");
    EXPECT_EQ(jobs[0]["pageId"], "p1");
    EXPECT_EQ(jobs[1]["label"], "Ocean Friends \u00b7 Export cover PNG \u00b7 front");
    EXPECT_EQ(jobs[1]["slot"], "front");
    // Without a project id there is no title to put in front, and the field is null.
    EXPECT_EQ(jobs[2]["label"], "Import book ZIP");
    EXPECT_EQ(jobs[2]["projectId"], nullptr);
    // This page id is not among the book's pages, yet it is accepted and has a label of its own,
    // unlike the unknown page "gone" below.
    EXPECT_EQ(jobs[3]["label"], "Ocean Friends \u00b7 Draw page \u00b7 Blank-page artwork");
    // Page and slot do not enter the label when no project is named, though both are still
    // recorded.
    EXPECT_EQ(jobs[4]["label"], "Export interior PDF");
    EXPECT_EQ(jobs[4]["pageId"], "p1");
    EXPECT_EQ(jobs[4]["slot"], "back");

    auto answer = call("enqueue_jobs",
        {{"requests", {request("generate_page_image", {{"id", "ocean"}, {"pageId", "gone"}})}}, {"sequential", false}});
    EXPECT_EQ(answer.error(), "Page no longer exists");
    answer = call("enqueue_jobs", {{"requests", {request("export_cover", {{"id", "../etc"}})}}, {"sequential", false}});
    // An id shaped like a path is refused as malformed, which differs from the answer for a
    // well-formed id that does not exist.
    EXPECT_EQ(answer.error(), "invalid project id");
}

// When images are drawn through the relay, enqueueing writes the configured provider into a page
// image request that names none.
TEST_F(JobCommands, RelayProviderStamp)
{
    add_book("b", "B", {{"p1", "One"}});
    auto page_job = [](Json args) { return request("generate_page_image", std::move(args)); };
    // Not drawing through the relay: nothing is stamped; list args are fine.
    Json plain = enqueue({page_job({{"id", "b"}, {"pageId", "p1"}}), page_job(Json::array({1}))});
    EXPECT_EQ(plain[0]["cindralProvider"], nullptr);
    EXPECT_EQ(plain[1]["label"], "Draw page");

    // The file is replaced between calls on the same harness, so each enqueue has to follow the
    // settings as they are at that moment.
    write_file_atomic(app_data() / "settings.json", R"({"imageSource":"cindral","cindralProvider":"gemini"})");
    Json stamped = enqueue({page_job({{"id", "b"}, {"pageId", "p1"}, {"tag", "s"}}),
        page_job({{"id", "b"}, {"pageId", "p1"}, {"tag", "s"}, {"cindralProvider", "gemini"}}),
        page_job({{"id", "b"}, {"pageId", "p1"}, {"tag", "k"}, {"cindralProvider", "chatgpt"}}),
        request("generate_page_via_chat", {{"id", "b"}, {"pageId", "p1"}})});
    EXPECT_EQ(stamped[0]["cindralProvider"], "gemini");
    EXPECT_EQ(stamped[1]["id"], stamped[0]["id"]); // the stamp is part of the request text
    // A provider named in the request wins over the configured one.
    EXPECT_EQ(stamped[2]["cindralProvider"], "chatgpt");
    // The chat variant is not stamped, although the same settings apply.
    EXPECT_EQ(stamped[3]["cindralProvider"], nullptr);

    struct Case {
        const char* settings;
        Json requests;
        const char* error;
    };
    // The first two cases fail only because the relay is selected: array arguments have no place
    // for the stamp, and the capital letter in "Gemini" does not match. The last two show that a
    // provider given in the request is checked even when the relay is not in use, for another
    // command too, and that a number is refused like an unknown name.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"imageSource":"cindral","cindralProvider":"gemini"})", {page_job(Json::array())},
                 "Image job arguments must be an object"},
             {R"({"imageSource":"cindral","cindralProvider":"Gemini"})", {page_job({{"id", "b"}})},
                 "Choose ChatGPT or Gemini in Cindral settings"},
             {R"({"imageSource":"provider"})", {page_job({{"cindralProvider", "claude"}})},
                 "Unknown Cindral provider: choose chatgpt or gemini"},
             {R"({"imageSource":"provider"})", {request("export_cover", {{"cindralProvider", 1}})},
                 "Unknown Cindral provider: choose chatgpt or gemini"},
         }) {
        SCOPED_TRACE(c.error);
        write_file_atomic(app_data() / "settings.json", c.settings);
        auto answer = call("enqueue_jobs", {{"requests", c.requests}, {"sequential", false}});
        EXPECT_EQ(answer.error(), c.error);
    }
}

// A request may be a pair of command and arguments or an object with those two members; an extra
// member such as x is ignored.
TEST_F(JobCommands, RequestsArgumentForms)
{
    Json jobs = call_ok("enqueue_jobs",
        Json::parse(
            R"({"requests":[["export_cover_png",{"tag":"t"}],{"command":"export_cover_png","args":{"tag":"u"},"x":1}],
                       "sequential":false})"));
    EXPECT_EQ(jobs.size(), 2u);
    // In order: a pair without arguments, an object without arguments, requests that are not an
    // array, sequential left out, and sequential given as a string.
    for (const char* bad : {R"({"requests":[["export_cover_png"]],"sequential":false})",
             R"({"requests":[{"command":"export_cover_png"}],"sequential":false})",
             R"({"requests":{"command":"export_cover_png","args":{}},"sequential":false})",
             R"({"requests":[["export_cover_png",{}]]})",
             R"({"requests":[["export_cover_png",{}]],"sequential":"yes"})"}) {
        SCOPED_TRACE(bad);
        auto answer = harness->call("enqueue_jobs", bad);
        EXPECT_FALSE(answer.ok);
        // The wording differs from case to case, so only the part naming the command is checked.
        EXPECT_NE(answer.error().find("command `enqueue_jobs`"), std::string::npos) << answer.error();
    }
    // Still the two jobs from the accepted call, so the malformed ones queued nothing.
    EXPECT_EQ(call_ok("list_jobs", Json::object()).size(), 2u);
}

// Cancelling reaches every queued job further down the chain, and retrying is open to stopped jobs
// only.
TEST_F(JobCommands, CancelCascadeAndRetry)
{
    Json chain = enqueue({export_request("a"), export_request("b"), export_request("c")}, true);
    Json other = enqueue({export_request("other")});
    EXPECT_EQ(call_ok("cancel_job", {{"id", chain[0]["id"]}}), nullptr);
    Json a = job(chain[0]["id"]);
    EXPECT_EQ(a["status"], "cancelled");
    EXPECT_EQ(a["note"], "Cancelled before execution");
    // The third job depends on the second, not on the cancelled first one, so the cascade must
    // carry on past direct dependants. Their note differs from that of the job cancelled by name.
    for (int i : {1, 2}) {
        Json dependant = job(chain[i]["id"]);
        EXPECT_EQ(dependant["status"], "cancelled");
        EXPECT_EQ(dependant["note"], "The preceding job was cancelled");
    }
    EXPECT_EQ(job(other[0]["id"])["status"], "queued");

    // A cancelled job may be retried; a queued or completed one may not.
    EXPECT_EQ(call_ok("retry_job", {{"id", chain[0]["id"]}}), nullptr);
    a = job(chain[0]["id"]);
    EXPECT_EQ(a["status"], "queued");
    EXPECT_EQ(a["note"], "Waiting to retry");
    EXPECT_EQ(a["error"], nullptr);
    // The retry above has already put this job back in the queue, so a second one is refused.
    auto answer = call("retry_job", {{"id", chain[0]["id"]}});
    EXPECT_EQ(answer.error(), "Only stopped jobs can be retried");

    // Only queued dependants are cancelled; an interrupted one stays as it is.
    Json pair = enqueue({export_request("p"), export_request("q")}, true);
    // No workers run here, so the interrupted state is written straight into the queue's storage.
    jobs::Job interrupted = jobs::fetch_job(*queue, pair[1]["id"].get<std::string>()).job;
    interrupted.status = "interrupted";
    jobs::update_job(*queue, interrupted);
    call_ok("cancel_job", {{"id", pair[0]["id"]}});
    EXPECT_EQ(job(pair[1]["id"])["status"], "interrupted");

    for (const char* command : {"get_job", "cancel_job", "retry_job"}) {
        SCOPED_TRACE(command);
        // An unknown id gives the same answer for all three commands.
        EXPECT_EQ(call(command, {{"id", "never"}}).error(), "Query returned no rows");
    }
    EXPECT_FALSE(call("get_job", Json::object()).ok);
}

// get_job returns the job's metadata together with its stored result, and a retry wipes what the
// failed run left.
TEST_F(JobCommands, GetJobAnswersStoredResult)
{
    Json queued = enqueue({export_request("r")});
    std::string id = queued[0]["id"];
    Json answer = call_ok("get_job", {{"id", id}});
    EXPECT_EQ(answer["result"], nullptr);
    // The job part must equal what enqueueing answered, field for field.
    EXPECT_EQ(answer["job"], queued[0]);

    // Stands in for a worker that failed at step 3 of 5 after storing a result.
    jobs::Job stored = jobs::fetch_job(*queue, id).job;
    stored.status = "failed";
    stored.done = 3;
    stored.total = 5;
    stored.error = "boom";
    Json result{{"path", "/x"}};
    jobs::update_job(*queue, stored, &result);
    EXPECT_EQ(call_ok("get_job", {{"id", id}})["result"], result);
    call_ok("retry_job", {{"id", id}});
    answer = call_ok("get_job", {{"id", id}});
    // Result, progress and error must all be reset, or the queued job would show leftovers of its
    // previous run.
    EXPECT_EQ(answer["result"], nullptr);
    EXPECT_EQ(answer["job"]["done"], 0);
    EXPECT_EQ(answer["job"]["total"], 0);
    EXPECT_EQ(answer["job"]["error"], nullptr);
}

// One row that cannot be decoded makes the whole listing fail with the decoder's message, rather
// than being left out silently.
TEST_F(JobCommands, UnreadableRowFailsListingWithOwnMessage)
{
    enqueue({export_request("a")});
    // Shows that the listing works before the row is damaged, so the later failure comes from the
    // update.
    EXPECT_TRUE(call_ok("list_jobs", Json::object()).is_array());
    // Goes around the queue's own functions to store metadata whose id is a number instead of a
    // string.
    queue->db.exec("UPDATE jobs SET metadata='{\"id\":1}'");
    auto answer = call("list_jobs", Json::object());
    EXPECT_EQ(answer.error(), "id: invalid type: integer `1`, expected a string");
}

} // namespace
} // namespace folvyn::test
