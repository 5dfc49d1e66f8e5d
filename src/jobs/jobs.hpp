#pragma once

#include "base/sqlite.hpp"
#include "jobs/records.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::app {
class App;
}

namespace folvyn::jobs {

class JobBodies;

// The managed state of the job queue ("queue"): the one connection to
// "jobs.sqlite3" and the map of the jobs that a worker has claimed and not yet
// finished. Lock order everywhere: running_lock first, connection_lock second.
// Every statement on db runs with connection_lock held; every read, change and
// write-back of a row runs with running_lock held.
struct Jobs {
    explicit Jobs(sqlite::Database connection)
        : db(std::move(connection))
    {
    }
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;

    std::mutex connection_lock;
    sqlite::Database db;

    std::mutex running_lock;
    // Job id -> the job's cancel flag, shared with the job's task context.
    std::map<std::string, std::shared_ptr<std::atomic<bool>>, std::less<>> running;
    // Outcomes whose final write failed; written again before every claim
    // (under running_lock), so such a job does not count as running forever.
    struct UnwrittenOutcome {
        Job job;
        std::optional<Json> result;
    };
    std::vector<UnwrittenOutcome> unwritten;

    // What each completed job's own saves changed in one book, as
    // store::OwnChanges::step_json gives it, newest last (keep_job_step).
    std::mutex steps_lock;
    std::deque<std::pair<std::string, std::string>> steps;
    std::size_t steps_bytes = 0;

    // Worker control; see spawn_job_worker and stop_job_workers.
    std::mutex worker_mutex;
    std::condition_variable worker_wake;
    bool workers_stopping = false;
    std::size_t live_workers = 0;
};

// Opens (creating when missing) "jobs.sqlite3" in the application-data folder
// with a busy time-out of 5000 ms, checks it (integrity, the table's columns)
// and creates the table and its index. A file that is not a database or fails
// the check is renamed, with its journal files, to
// "jobs.sqlite3.damaged-<stamp>" with a line on standard error, and a new
// queue is made. Any other failure throws folvyn::Error with the database's message.
std::shared_ptr<Jobs> open_job_table(const std::filesystem::path& app_data);

// Start-up recovery: every job left "running" or "cancelling" by the previous
// run becomes "interrupted"; only those rows are read, each on its own, and
// one that does not read is ended as "failed" with a note. Then queued jobs
// whose dependency stopped are ended. Never throws: what went wrong comes
// back as sentences for "jobs-error". Run before the workers start.
std::vector<std::string> recover_interrupted_jobs(Jobs& jobs);

// The step a completed job's own saves made in a book, kept for get_job to
// hand the window beside the job's result, so that the window's undo takes
// back that job's change and not what other writers saved before it. Kept
// in memory only (a window that waits for a job lives no longer than the
// program): the newest steps, as many as fit in job_steps_budget bytes.
inline constexpr std::size_t job_steps_budget = 64u << 20;
void keep_job_step(Jobs& jobs, std::string id, std::string step);
// The job's step, or empty when it made none (or it is no longer kept).
std::string job_step(Jobs& jobs, std::string_view id);

// Starts one job worker as a task on app.runtime(), running jobs with
// `bodies` (the dispatcher's). The worker takes Jobs and app::Store from the
// app's managed states, so both must be registered first.
// It runs until stop_job_workers is called or the app's runtime is destroyed
// (then it finishes the job in hand first), or the process ends.
void spawn_job_worker(app::App& app, std::shared_ptr<const JobBodies> bodies);

// The setup hook's last step: spawn_job_worker twice.
void start_job_workers(app::App& app, const std::shared_ptr<const JobBodies>& bodies);

// Asks every worker of this queue to leave its loop and waits until they have
// (a job in progress is finished first). Destroying the app does the same
// through its runtime's stop hook; this is for stopping them earlier.
void stop_job_workers(Jobs& jobs);

} // namespace folvyn::jobs
