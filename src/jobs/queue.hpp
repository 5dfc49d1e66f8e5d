#pragma once

#include "app/state.hpp"
#include "jobs/jobs.hpp"
#include "jobs/records.hpp"
#include "jobs/relay_settings.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::jobs {

// The most requests one enqueue call takes.
inline constexpr std::size_t max_enqueue = 10000;
// The largest stored request text (command and arguments) a job may have.
inline constexpr std::size_t max_request_bytes = 4u << 20;

// The label a job of this command starts with, or none for a command that
// cannot run as a job.
std::optional<std::string_view> job_kind_label(std::string_view command);

// Turns requests into queued jobs in one transaction: stamps the relay
// provider into page drawings, labels each job from its book and page, reuses
// the live job of an identical request and chains dependsOn when sequential.
// Returns one Job per request, in order; on failure nothing is written and the
// Error's message is the answer.
std::vector<Job> enqueue_jobs(Jobs& jobs, const app::Store& store, std::span<const Request> requests, bool sequential);

// Stops a job: a queued or interrupted one is cancelled, a running one gets
// its cancel flag and becomes "cancelling"; queued dependants are cancelled
// down their chains. A finished job is left as it is.
void cancel_job(Jobs& jobs, std::string_view id);

// Puts a failed, cancelled or interrupted job back in the queue at its old
// place; anything else: "Only stopped jobs can be retried". The chain goes
// with it: stopped jobs it waits for are queued again too (else it would be
// ended again at once), and jobs that were ended because it or they stopped
// wait again.
void retry_job(Jobs& jobs, std::string_view id);

// Records progress of a running (or cancelling) job in its row: done, total
// and the note. Any failure is dropped: progress is best effort.
void record_job_progress(
    Jobs& jobs, std::string_view id, std::uint32_t done, std::uint32_t total, std::string_view note);

// Ends queued jobs that can never start because the job they depend on
// failed, was cancelled or interrupted (or is missing): each becomes
// "cancelled" with a note naming the cause, down whole chains. Calls ended
// with every job so ended. The caller holds running_lock.
void end_stranded_dependants(Jobs& jobs, const std::function<void(const Job&)>& ended = {});

// Admission of a page drawing beside a running one: a drawing through the
// relay's chatgpt provider (named by its args, or the relay default when its
// args name none) or through the image provider's API (its args name no
// relay provider and the settings draw through the API) may run beside one
// other such drawing of another page.
bool is_cindral_chatgpt_page_job(const Request& request, bool relay_default);
bool is_paired_page_job(const Request& request, const PageRouteDefaults& defaults);
bool conflicts_with_running_jobs(
    const std::vector<Request>& running, const PageRouteDefaults& defaults, const Json& candidate_args);

// A row whose metadata does not read (or names another id) is ended: this
// record replaces it, status "failed", keeping what still reads of the old
// one (label, command, book, page, creation time). The request stays, so a
// retry runs the same work.
Job unreadable_job_record(std::string_view id, std::string_view metadata, std::string_view request);
// The "jobs-error" sentence for such a row.
std::string unreadable_job_report(std::string_view id);
// Writes the replacement into the row with this seq; a request that does not
// read either becomes {"command": the record's command, "args": null}, so the
// row lists again. The caller holds the connection lock.
void end_unreadable_row(sqlite::Database& db, std::int64_t seq, const Job& replacement, std::string_view request);

// Sends "jobs-error" with the text as a JSON string.
void emit_jobs_error(app::App& app, std::string_view text);

} // namespace folvyn::jobs
