// The job workers: claiming the next job that may start, running it and
// storing its outcome.
#include "jobs/jobs.hpp"

#include "app/events.hpp"
#include "app/task_context.hpp"
#include "base/error.hpp"
#include "base/time.hpp"
#include "base/sqlite.hpp"
#include "jobs/executor.hpp"
#include "jobs/fields.hpp"
#include "jobs/queue.hpp"
#include "jobs/relay_settings.hpp"
#include "store/book_merge.hpp"

#include <algorithm>
#include <chrono>

namespace folvyn::jobs {

namespace {

constexpr auto idle_pause = std::chrono::milliseconds(400);
constexpr std::string_view unexpected_failure = "The worker encountered an unexpected error";

constexpr std::string_view next_job_query =
    "SELECT j.metadata,j.request,j.seq,j.id FROM jobs j WHERE j.status='queued'\n"
    "             AND (CASE WHEN json_valid(j.metadata) THEN json_extract(j.metadata,'$.dependsOn') END IS NULL OR "
    "EXISTS\n"
    "               (SELECT 1 FROM jobs dep WHERE dep.id=(CASE WHEN json_valid(j.metadata) THEN "
    "json_extract(j.metadata,'$.dependsOn') END)\n"
    "                AND dep.status='completed'))\n"
    "             ORDER BY j.seq LIMIT 1";

struct Claim {
    Job job; // the worker's copy, as written at the claim
    Request request;
    std::shared_ptr<std::atomic<bool>> cancel;
};

struct Outcome {
    std::optional<Json> result;
    std::string error;
    std::string step; // what the job's own saves changed in a book (OwnChanges::step_json)
};

std::vector<Request> running_requests(sqlite::Database& db)
{
    std::vector<Request> requests;
    auto statement = db.prepare("SELECT request FROM jobs WHERE status IN ('running','cancelling')");
    while (statement.step())
        requests.push_back(parse_job_request(statement.text(0)));
    return requests;
}

bool may_start(const Request& candidate, const std::vector<Request>& running, const PageRouteDefaults& defaults)
{
    if (running.empty())
        return true;
    return running.size() == 1 && is_paired_page_job(candidate, defaults) &&
        !conflicts_with_running_jobs(running, defaults, candidate.args);
}

// What one claim attempt found: a job to run, or a row at the head of the
// queue that did not read and was ended as failed (else neither).
struct ClaimAttempt {
    std::optional<Claim> claim;
    std::optional<Job> ended;
    std::string ended_report;
};

struct HeadRow {
    std::string metadata;
    std::string request;
    std::int64_t seq = 0;
    std::string id;
};

// The head row as a claim; none when it does not read or names another id.
std::optional<Claim> read_claim(const HeadRow& row)
{
    try {
        Claim claim{parse_job_metadata(row.metadata), parse_job_request(row.request), nullptr};
        if (claim.job.id == row.id)
            return claim;
    } catch (const std::exception&) {
        // An unreadable head row is no claim; the caller ends it as unreadable.
    }
    return std::nullopt;
}

// The claim itself, with the running lock held: the oldest startable queued
// job, admitted beside what runs, marked running in one transaction. A head
// row that does not read would hold back the whole queue for ever: it is
// ended as failed in the same transaction instead.
ClaimAttempt claim_next(Jobs& jobs, const PageRouteDefaults& defaults)
{
    std::lock_guard connection(jobs.connection_lock);
    sqlite::Transaction transaction(jobs.db, sqlite::Begin::deferred);
    HeadRow row;
    {
        auto next = jobs.db.prepare(next_job_query);
        if (!next.step())
            return {};
        row = {next.text(0), next.text(1), next.integer(2), next.text(3)};
    }
    std::optional<Claim> claim = read_claim(row);
    if (!claim) {
        ClaimAttempt attempt{
            std::nullopt, unreadable_job_record(row.id, row.metadata, row.request), unreadable_job_report(row.id)};
        end_unreadable_row(jobs.db, row.seq, *attempt.ended, row.request);
        transaction.commit();
        return attempt;
    }
    if (!may_start(claim->request, running_requests(jobs.db), defaults))
        return {};
    if (claim->job.depends_on && job_status(jobs.db, *claim->job.depends_on) != status::completed)
        return {};
    claim->job.status = status::running;
    claim->job.note = "Starting";
    claim->job.updated_at = utc_now();
    jobs.db.prepare("UPDATE jobs SET status=?,metadata=? WHERE id=?")
        .bind(1, std::string_view(claim->job.status))
        .bind(2, std::string_view(serialize_job_metadata(claim->job)))
        .bind(3, std::string_view(claim->job.id))
        .run();
    transaction.commit();
    return {std::move(claim), std::nullopt, {}};
}

// Writes the outcomes whose final write failed earlier, oldest first, and
// stops at the first that fails again (it was reported when it first failed).
// The caller holds running_lock.
void write_unwritten_outcomes(Jobs& jobs)
{
    while (!jobs.unwritten.empty()) {
        auto& pending = jobs.unwritten.front();
        try {
            update_job(jobs, pending.job, pending.result ? &*pending.result : nullptr);
        } catch (const std::exception&) {
            break;
        }
        jobs.unwritten.erase(jobs.unwritten.begin());
    }
}

void announce_finished(app::App& app, const Job& job) { app::emit(app, app::events::job_finished, job); }

// One claim attempt; queue failures go out as "jobs-error".
std::optional<Claim> take_next_job(app::App& app, Jobs& jobs, const app::Store& store)
{
    std::lock_guard running(jobs.running_lock);
    try {
        write_unwritten_outcomes(jobs);
        ClaimAttempt attempt = claim_next(jobs, page_route_defaults(store.app_data));
        if (attempt.ended) {
            emit_jobs_error(app, attempt.ended_report);
            announce_finished(app, *attempt.ended);
            return std::nullopt;
        }
        std::optional<Claim>& claim = attempt.claim;
        if (!claim) {
            end_stranded_dependants(jobs, [&](const Job& job) { announce_finished(app, job); });
            return std::nullopt;
        }
        claim->cancel = std::make_shared<std::atomic<bool>>(false);
        jobs.running.insert_or_assign(claim->job.id, claim->cancel);
        return claim;
    } catch (const std::exception& e) {
        emit_jobs_error(app, error_chain_text(e));
        return std::nullopt;
    }
}

app::TaskContext job_context(const std::shared_ptr<Jobs>& jobs, const app::Store& store, const Claim& claim)
{
    app::TaskContext context = app::task_context(store);
    context.stop = claim.cancel;
    std::string id = claim.job.id;
    context.note = [jobs, id](std::string_view note) { record_job_progress(*jobs, id, 0, 0, note); };
    context.progress = [jobs, id](std::uint32_t done, std::uint32_t total, std::string_view label) {
        record_job_progress(*jobs, id, done, total, label.empty() ? std::string_view("Working") : label);
    };
    return context;
}

Outcome run_job(app::App& app, const JobBodies& bodies, const Claim& claim, const app::TaskContext& context)
{
    try {
        store::OwnChanges changes;
        Json result;
        {
            const store::SaveWatch watch = changes.watch();
            result = bodies.run(app, claim.request, context);
        }
        return {std::move(result), {}, changes.step_json()};
    } catch (const Error& error) {
        return {std::nullopt, error_chain_text(error)};
    } catch (...) {
        return {std::nullopt, std::string(unexpected_failure)};
    }
}

void apply_outcome(Job& job, const Claim& claim, const Outcome& outcome)
{
    if (!outcome.result) {
        job.status = claim.cancel->load() ? status::cancelled : status::failed;
        job.note = "Stopped";
        job.error = outcome.error;
        return;
    }
    const Json& result = *outcome.result;
    job.status = status::completed;
    job.note = "Finished";
    job.done = 1;
    job.total = 1;
    if (result.is_string())
        job.output = result.get<std::string>();
    else
        job.output = text_member(result, "path");
    if (!job.project_id || claim.request.command == "copy_book_grayscale") {
        if (result.is_object() && result.contains("id"))
            job.project_id = text_member(result, "id");
        else if (result.is_object() && result.contains("project"))
            job.project_id = text_member(result["project"], "id");
        else
            job.project_id.reset();
    }
}

void finish_job(app::App& app, Jobs& jobs, const Claim& claim, Outcome outcome)
{
    std::lock_guard running(jobs.running_lock);
    Job job = claim.job;
    apply_outcome(job, claim, outcome);
    // Kept before the row says "completed", so that get_job never answers the
    // result without it.
    if (job.status == status::completed && !outcome.step.empty())
        keep_job_step(jobs, job.id, std::move(outcome.step));
    bool written = false;
    try {
        update_job(jobs, job, outcome.result ? &*outcome.result : nullptr);
        written = true;
    } catch (const std::exception& e) {
        emit_jobs_error(app, error_chain_text(e));
        jobs.unwritten.push_back({job, std::move(outcome.result)});
    }
    jobs.running.erase(job.id);
    announce_finished(app, job);
    if (written && job.status != status::completed) {
        try {
            end_stranded_dependants(jobs, [&](const Job& ended) { announce_finished(app, ended); });
        } catch (const std::exception& e) {
            emit_jobs_error(app, error_chain_text(e));
        }
    }
}

} // namespace

void keep_job_step(Jobs& jobs, std::string id, std::string step)
{
    std::lock_guard lock(jobs.steps_lock);
    jobs.steps_bytes += step.size();
    jobs.steps.emplace_back(std::move(id), std::move(step));
    while (jobs.steps.size() > 1 && jobs.steps_bytes > job_steps_budget) {
        jobs.steps_bytes -= jobs.steps.front().second.size();
        jobs.steps.pop_front();
    }
}

std::string job_step(Jobs& jobs, std::string_view id)
{
    std::lock_guard lock(jobs.steps_lock);
    auto found = std::ranges::find(jobs.steps, id, [](const auto& entry) { return std::string_view(entry.first); });
    return found == jobs.steps.end() ? std::string() : found->second;
}

namespace {

// Tells the workers to leave their loops, without waiting for them.
void request_worker_stop(Jobs& jobs)
{
    std::lock_guard lock(jobs.worker_mutex);
    jobs.workers_stopping = true;
    jobs.worker_wake.notify_all();
}

bool pause_or_stop(Jobs& jobs)
{
    std::unique_lock lock(jobs.worker_mutex);
    return !jobs.worker_wake.wait_for(lock, idle_pause, [&] { return jobs.workers_stopping; });
}

bool stopping(Jobs& jobs)
{
    std::lock_guard lock(jobs.worker_mutex);
    return jobs.workers_stopping;
}

void job_worker(app::App& app, const JobBodies& bodies, const std::shared_ptr<Jobs>& jobs,
    const std::shared_ptr<app::Store>& store)
{
    while (!stopping(*jobs)) {
        auto claim = take_next_job(app, *jobs, *store);
        if (!claim) {
            if (!pause_or_stop(*jobs))
                return;
            continue;
        }
        try {
            app::TaskContext context = job_context(jobs, *store, *claim);
            Outcome outcome = run_job(app, bodies, *claim, context);
            finish_job(app, *jobs, *claim, std::move(outcome));
        } catch (const std::exception& e) {
            // Only running out of memory gets here; the job's row is found
            // running and the next start marks it interrupted.
            emit_jobs_error(app, error_chain_text(e));
        }
    }
}

} // namespace

void spawn_job_worker(app::App& app, std::shared_ptr<const JobBodies> bodies)
{
    auto jobs = app.try_state<Jobs>();
    auto store = app.try_state<app::Store>();
    if (!jobs || !store)
        throw Error("the job queue needs the managed states Store and Jobs before its workers start");
    {
        std::lock_guard lock(jobs->worker_mutex);
        if (jobs->workers_stopping)
            return;
        ++jobs->live_workers;
    }
    try {
        // The runtime joins its threads when the app goes: the workers must
        // leave their loops then, even when nobody called stop_job_workers.
        app.runtime().on_stop([jobs] { request_worker_stop(*jobs); });
        app.runtime().spawn([&app, bodies, jobs, store] {
            try {
                job_worker(app, *bodies, jobs, store);
            } catch (...) {
                // job_worker catches every failure of a job; nothing else may end the process.
            }
            std::lock_guard lock(jobs->worker_mutex);
            --jobs->live_workers;
            jobs->worker_wake.notify_all();
        });
    } catch (...) {
        // No task was started: stop_job_workers must not wait for it.
        std::lock_guard lock(jobs->worker_mutex);
        --jobs->live_workers;
        jobs->worker_wake.notify_all();
        throw;
    }
}

void start_job_workers(app::App& app, const std::shared_ptr<const JobBodies>& bodies)
{
    spawn_job_worker(app, bodies);
    spawn_job_worker(app, bodies);
}

void stop_job_workers(Jobs& jobs)
{
    request_worker_stop(jobs);
    std::unique_lock lock(jobs.worker_mutex);
    jobs.worker_wake.wait(lock, [&] { return jobs.live_workers == 0; });
}

} // namespace folvyn::jobs
