// Retrying a job in a chain of dependants, through the real dispatcher and
// without workers; the stranded-job pass the workers make after every claim
// attempt is run by hand to show that a retry stands.
#include "jobs_fixture.hpp"

#include "jobs/records.hpp"

namespace folvyn::test {
namespace {

using RetryChain = QueueTest;

constexpr const char* failed_note = "The preceding job failed";
constexpr const char* interrupted_note = "The preceding job was interrupted";
constexpr const char* cancelled_note = "The preceding job was cancelled";
constexpr const char* user_note = "Cancelled before execution";

struct State {
    const char* status;
    const char* note; // nullptr: whatever the transition wrote
};

TEST_F(RetryChain, Table)
{
    struct Case {
        const char* name;
        std::array<State, 3> before; // a <- b <- c: b waits for a, c for b
        int retried;
        std::array<const char*, 3> after;
    };
    const std::vector<Case> cases{
        {"failed head resumes its chain",
            {{{"failed", nullptr}, {"cancelled", failed_note}, {"cancelled", cancelled_note}}}, 0,
            {"queued", "queued", "queued"}},
        {"interrupted head resumes its chain",
            {{{"interrupted", nullptr}, {"cancelled", interrupted_note}, {"cancelled", cancelled_note}}}, 0,
            {"queued", "queued", "queued"}},
        {"cancelled head resumes its chain",
            {{{"cancelled", user_note}, {"cancelled", cancelled_note}, {"cancelled", cancelled_note}}}, 0,
            {"queued", "queued", "queued"}},
        {"a dependant the user cancelled stays cancelled, and so does its own",
            {{{"failed", nullptr}, {"cancelled", user_note}, {"cancelled", cancelled_note}}}, 0,
            {"queued", "cancelled", "cancelled"}},
        {"retrying a dependant queues its stopped dependency again",
            {{{"failed", nullptr}, {"cancelled", failed_note}, {"cancelled", cancelled_note}}}, 1,
            {"queued", "queued", "queued"}},
        {"retrying the last of a chain queues the whole chain again",
            {{{"interrupted", nullptr}, {"cancelled", interrupted_note}, {"cancelled", cancelled_note}}}, 2,
            {"queued", "queued", "queued"}},
        {"a completed dependency stays completed",
            {{{"completed", nullptr}, {"cancelled", user_note}, {"cancelled", cancelled_note}}}, 1,
            {"completed", "queued", "queued"}},
        {"a dependency already queued again is left as it is",
            {{{"queued", nullptr}, {"failed", nullptr}, {"cancelled", failed_note}}}, 1,
            {"queued", "queued", "queued"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json chain = enqueue({request("export_cover_png", {{"tag", std::string(c.name) + " a"}}),
                                 request("export_cover_png", {{"tag", std::string(c.name) + " b"}}),
                                 request("export_cover_png", {{"tag", std::string(c.name) + " c"}})},
            true);
        // An unrelated chain stopped the same way stays stopped.
        Json other = enqueue({request("export_cover_png", {{"tag", std::string(c.name) + " x"}}),
                                 request("export_cover_png", {{"tag", std::string(c.name) + " y"}})},
            true);
        auto set = [&](const Json& id, const State& state) {
            jobs::Job job = jobs::fetch_job(*queue, id.get<std::string>()).job;
            job.status = state.status;
            if (state.note)
                job.note = state.note;
            if (job.status == "failed")
                job.error = "it broke";
            jobs::update_job(*queue, job);
        };
        for (int i = 0; i < 3; ++i)
            set(chain[i]["id"], c.before[i]);
        set(other[0]["id"], {"failed", nullptr});
        set(other[1]["id"], {"cancelled", failed_note});

        EXPECT_EQ(call_ok("retry_job", {{"id", chain[c.retried]["id"]}}), nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "after the retry" : "after a worker's stranded pass");
            for (int i = 0; i < 3; ++i) {
                Json row = job(chain[i]["id"]);
                EXPECT_EQ(row["status"], c.after[i]) << "job " << i;
                if (row["status"] == "queued" && std::string_view(c.before[i].status) != "queued") {
                    EXPECT_EQ(row["note"], "Waiting to retry") << "job " << i;
                    EXPECT_EQ(row["error"], nullptr) << "job " << i;
                }
            }
            EXPECT_EQ(job(other[0]["id"])["status"], "failed");
            EXPECT_EQ(job(other[1]["id"])["status"], "cancelled");
            std::lock_guard running(queue->running_lock);
            jobs::end_stranded_dependants(*queue);
        }
    }
}

// With the workers running, a retried head carries its whole chain to the end.
TEST_F(RetryChain, ResumedChainRuns)
{
    Json chain = enqueue({request("export_cover_png", {{"tag", "a"}, {"fail", "no ink"}}),
                             request("export_cover_png", {{"tag", "b"}}), request("export_cover_png", {{"tag", "c"}})},
        true);
    start_workers();
    EXPECT_EQ(wait_status(chain[2]["id"], "cancelled"), "cancelled");
    // The same request without the fault: the stored request is what runs.
    // The workers share this connection, and a claim that finds nothing to
    // start rolls its transaction back: the edit waits for the lock.
    {
        std::lock_guard connection(queue->connection_lock);
        queue->db.exec("UPDATE jobs SET request=json_remove(request,'$.args.fail') WHERE id='" +
            chain[0]["id"].get<std::string>() + "'");
    }
    EXPECT_EQ(call_ok("retry_job", {{"id", chain[0]["id"]}}), nullptr);
    EXPECT_EQ(wait_status(chain[2]["id"], "completed"), "completed");
    EXPECT_EQ(probe->started_tags(), (std::vector<std::string>{"a", "a", "b", "c"}));
}

} // namespace
} // namespace folvyn::test
