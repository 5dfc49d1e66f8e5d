// The transitions of a job outside the worker: cancel and retry, progress,
// and the ending of stranded dependants.
#include "jobs/queue.hpp"

#include "app/events.hpp"
#include "base/error.hpp"
#include "jobs/jobs.hpp"

#include <map>
#include <set>

namespace folvyn::jobs {

namespace {

// Whether any queued job waits for a dependency that can no longer complete
// (failed, cancelled, interrupted or missing). Cheap when none does. Metadata
// that is not JSON at all is passed over here (json_extract would fail the
// whole statement); the worker ends such a row when it reaches it.
constexpr std::string_view any_stranded_query =
    "SELECT 1 FROM jobs j"
    " LEFT JOIN jobs dep ON dep.id=(CASE WHEN json_valid(j.metadata) THEN json_extract(j.metadata,'$.dependsOn') END)"
    " WHERE j.status='queued' AND (CASE WHEN json_valid(j.metadata) THEN json_extract(j.metadata,'$.dependsOn') END) "
    "IS NOT NULL"
    " AND (dep.status IS NULL OR dep.status IN ('failed','cancelled','interrupted'))"
    " LIMIT 1";

// Every queued job that waits for another, with that job's status (NULL when
// it is missing), oldest first.
constexpr std::string_view waiting_query =
    "SELECT j.metadata, dep.status FROM jobs j"
    " LEFT JOIN jobs dep ON dep.id=(CASE WHEN json_valid(j.metadata) THEN json_extract(j.metadata,'$.dependsOn') END)"
    " WHERE j.status='queued' AND (CASE WHEN json_valid(j.metadata) THEN json_extract(j.metadata,'$.dependsOn') END) "
    "IS NOT NULL"
    " ORDER BY j.seq";

std::string_view stranded_note(const std::optional<std::string>& dependency_status)
{
    if (!dependency_status)
        return "The preceding job no longer exists";
    if (*dependency_status == status::failed)
        return "The preceding job failed";
    if (*dependency_status == status::interrupted)
        return "The preceding job was interrupted";
    return "The preceding job was cancelled";
}

bool is_stopped(std::string_view job_status)
{
    return job_status == status::failed || job_status == status::cancelled || job_status == status::interrupted;
}

void queue_again(Job& job)
{
    job.status = status::queued;
    job.error.reset();
    job.done = 0;
    job.total = 0;
    job.note = "Waiting to retry";
}

// Cancelled jobs that were ended because the job they wait for stopped (not
// those the user cancelled), with the stopping of the dependency as their note.
constexpr std::string_view ended_by_dependency_query =
    "SELECT metadata FROM jobs WHERE status='cancelled'"
    " AND (CASE WHEN json_valid(metadata) THEN json_extract(metadata,'$.note') END)"
    " IN ('The preceding job failed','The preceding job was interrupted','The preceding job was cancelled')"
    " ORDER BY seq";

// The jobs ended because one of these stopped, down whole chains: they wait
// again once these are queued again. One read of the table, however long the chains.
std::vector<Job> dependants_to_resume(Jobs& jobs, const std::vector<Job>& retried)
{
    std::multimap<std::string, Job, std::less<>> by_dependency;
    {
        std::lock_guard connection(jobs.connection_lock);
        auto statement = jobs.db.prepare(ended_by_dependency_query);
        while (statement.step()) {
            try {
                Job job = parse_job_metadata(statement.text(0));
                if (job.depends_on)
                    by_dependency.emplace(*job.depends_on, std::move(job));
            } catch (const Error&) {
                // A record that does not read stays as it is.
            }
        }
    }
    std::set<std::string, std::less<>> taken;
    std::vector<std::string> pending;
    for (const Job& job : retried) {
        taken.insert(job.id);
        pending.push_back(job.id);
    }
    std::vector<Job> resumed;
    while (!pending.empty()) {
        std::string id = std::move(pending.back());
        pending.pop_back();
        auto [first, last] = by_dependency.equal_range(id);
        for (auto it = first; it != last; ++it) {
            if (!taken.insert(it->second.id).second)
                continue;
            pending.push_back(it->second.id);
            resumed.push_back(std::move(it->second));
        }
        by_dependency.erase(first, last);
    }
    return resumed;
}

bool args_member_equal(const Json& a, const Json& b, const char* key)
{
    const Json* left = nullptr;
    const Json* right = nullptr;
    if (a.is_object()) {
        if (auto it = a.find(key); it != a.end())
            left = &*it;
    }
    if (b.is_object()) {
        if (auto it = b.find(key); it != b.end())
            right = &*it;
    }
    if (!left || !right)
        return !left && !right;
    return *left == *right;
}

} // namespace

void cancel_job(Jobs& jobs, std::string_view id)
{
    std::lock_guard running(jobs.running_lock);
    Job job = fetch_job(jobs, id).job;
    if (job.status == status::queued || job.status == status::interrupted) {
        job.status = status::cancelled;
        job.note = "Cancelled before execution";
    } else if (job.status == status::running) {
        if (auto it = jobs.running.find(id); it != jobs.running.end())
            it->second->store(true);
        job.status = status::cancelling;
        job.note = "Stopping where supported; completed output will be kept";
    } else {
        return;
    }
    update_job(jobs, job);

    // The dependants are written in one transaction, so cancelling the head
    // of a long chain costs one durable write, not one per job.
    std::set<std::string, std::less<>> cancelled{job.id};
    std::vector<Job> listed = list_job_records(jobs);
    std::vector<Job> dependants;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        Job& dependant = *it;
        if (dependant.status != status::queued || !dependant.depends_on || !cancelled.contains(*dependant.depends_on))
            continue;
        dependant.status = status::cancelled;
        dependant.note = "The preceding job was cancelled";
        cancelled.insert(dependant.id);
        dependants.push_back(std::move(dependant));
    }
    update_jobs(jobs, dependants);
}

void retry_job(Jobs& jobs, std::string_view id)
{
    std::lock_guard running(jobs.running_lock);
    Job job = fetch_job(jobs, id).job;
    if (!is_stopped(job.status))
        throw Error("Only stopped jobs can be retried");
    std::vector<Job> retried{std::move(job)};
    // A dependency that stopped would end this job again at once: it goes
    // back in the queue with it, up the chain.
    std::set<std::string, std::less<>> seen{retried.front().id};
    for (auto up = retried.front().depends_on; up && seen.insert(*up).second;) {
        std::optional<Job> dependency;
        try {
            dependency = fetch_job(jobs, *up).job;
        } catch (const Error&) {
            break; // missing or unreadable: the stranded pass names it
        }
        if (!is_stopped(dependency->status))
            break;
        up = dependency->depends_on;
        retried.push_back(std::move(*dependency));
    }
    std::vector<Job> resumed = dependants_to_resume(jobs, retried);

    const Json null_result;
    for (Job& stopped : retried) {
        queue_again(stopped);
        update_job(jobs, stopped, &null_result);
    }
    for (Job& dependant : resumed)
        queue_again(dependant);
    update_jobs(jobs, resumed);
}

void record_job_progress(
    Jobs& jobs, std::string_view id, std::uint32_t done, std::uint32_t total, std::string_view note)
{
    try {
        std::lock_guard running(jobs.running_lock);
        Job job = fetch_job(jobs, id).job;
        if (job.status != status::running && job.status != status::cancelling)
            return;
        job.done = done;
        job.total = total;
        job.note = note;
        update_job(jobs, job);
    } catch (const std::exception&) {
        // Progress is best effort: a job must not fail because its note could not be stored.
    }
}

void end_stranded_dependants(Jobs& jobs, const std::function<void(const Job&)>& ended)
{
    std::vector<std::pair<Job, std::optional<std::string>>> waiting;
    {
        std::lock_guard connection(jobs.connection_lock);
        if (!jobs.db.prepare(any_stranded_query).step())
            return;
        auto statement = jobs.db.prepare(waiting_query);
        while (statement.step()) {
            try {
                waiting.emplace_back(parse_job_metadata(statement.text(0)), statement.optional_text(1));
            } catch (const Error&) {
                // A record that does not read is the worker's to end when it reaches it.
            }
        }
    }
    // Whole chains end in one pass and one write: a job whose dependency ends
    // here ends too. Repeated until nothing changes, whatever the row order.
    std::set<std::string, std::less<>> ended_ids;
    std::vector<Job> stranded;
    std::vector<bool> taken(waiting.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (taken[i])
                continue;
            auto& [job, dependency_status] = waiting[i];
            bool dead = !dependency_status || *dependency_status == status::failed ||
                *dependency_status == status::cancelled || *dependency_status == status::interrupted;
            if (!dead && !ended_ids.contains(*job.depends_on))
                continue;
            job.status = status::cancelled;
            job.note = dead ? stranded_note(dependency_status) : "The preceding job was cancelled";
            ended_ids.insert(job.id);
            stranded.push_back(job);
            taken[i] = true;
            changed = true;
        }
    }
    update_jobs(jobs, stranded);
    if (ended) {
        for (const Job& job : stranded)
            ended(job);
    }
}

bool is_cindral_chatgpt_page_job(const Request& request, bool relay_default)
{
    if (request.command != "generate_page_image")
        return false;
    try {
        auto provider = job_cindral_provider(request.args);
        return provider ? *provider == CindralProvider::chatgpt : relay_default;
    } catch (const Error&) {
        return false;
    }
}

bool is_paired_page_job(const Request& request, const PageRouteDefaults& defaults)
{
    if (is_cindral_chatgpt_page_job(request, defaults.relay_chatgpt))
        return true;
    if (request.command != "generate_page_image" || !defaults.provider_api)
        return false;
    try {
        return !job_cindral_provider(request.args).has_value();
    } catch (const Error&) {
        return false;
    }
}

bool conflicts_with_running_jobs(
    const std::vector<Request>& running, const PageRouteDefaults& defaults, const Json& candidate_args)
{
    for (const Request& request : running) {
        if (!is_paired_page_job(request, defaults))
            return true;
        if (args_member_equal(request.args, candidate_args, "id") &&
            args_member_equal(request.args, candidate_args, "pageId"))
            return true;
    }
    return false;
}

void emit_jobs_error(app::App& app, std::string_view text)
{
    app::emit(app, app::events::jobs_error, std::string(text));
}

} // namespace folvyn::jobs
