#include "app/args.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "json/json_parse.hpp"
#include "jobs/fields.hpp"
#include "jobs/jobs.hpp"
#include "jobs/queue.hpp"
#include "jobs/records.hpp"

#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct JobIdArgs {
    std::string id;
};

struct EnqueueArgs {
    std::vector<jobs::Request> requests;
    bool sequential = false;
};

// One job with what it answered when it ended (null until then), and the
// step its own saves made in the book it answered ({before, after}; null
// when there is none), which the window's undo takes back.
struct JobWithResult {
    jobs::Job job;
    AnyJson result;
    AnyJson step;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::JobIdArgs> {
    using R = commands::JobIdArgs;
    static constexpr std::string_view name = "JobIdArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id)};
};

template <>
struct RecordInfo<commands::EnqueueArgs> {
    using R = commands::EnqueueArgs;
    static constexpr std::string_view name = "EnqueueArgs";
    static constexpr auto fields = std::tuple{field("requests", &R::requests), field("sequential", &R::sequential)};
};

template <>
struct RecordInfo<commands::JobWithResult> {
    using R = commands::JobWithResult;
    static constexpr std::string_view name = "JobWithResult";
    static constexpr auto fields =
        std::tuple{field("job", &R::job), field("result", &R::result), field("step", &R::step)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// The job commands answer a failure with the error's own message, without
// its causes (own_message_only).
std::shared_ptr<jobs::Jobs> queue_state(const Call& call)
{
    return app::take_state<jobs::Jobs>(call.app, call.message, "queue");
}

JobWithResult get_job(const Call& call, const JobIdArgs& args)
{
    auto queue = queue_state(call);
    return own_message_only([&] {
        jobs::JobRecord record = jobs::fetch_job(*queue, args.id);
        const std::string step = jobs::job_step(*queue, args.id);
        return JobWithResult{std::move(record.job), {std::move(record.result).value_or(Json())},
            {step.empty() ? Json() : parse_json_value(step)}};
    });
}

std::vector<jobs::Job> list_jobs(const Call& call, const NoArgs&)
{
    auto queue = queue_state(call);
    return own_message_only([&] { return jobs::list_job_records(*queue); });
}

std::vector<jobs::Job> enqueue_jobs(const StoreCall& call, const EnqueueArgs& args)
{
    auto queue = queue_state({call.app, call.message});
    return own_message_only([&] { return jobs::enqueue_jobs(*queue, *call.store, args.requests, args.sequential); });
}

void cancel_job(const Call& call, const JobIdArgs& args)
{
    auto queue = queue_state(call);
    own_message_only([&] { jobs::cancel_job(*queue, args.id); });
}

void retry_job(const Call& call, const JobIdArgs& args)
{
    auto queue = queue_state(call);
    own_message_only([&] { jobs::retry_job(*queue, args.id); });
}

} // namespace

void register_job_commands(Dispatcher& dispatcher)
{
    // The "id" of get_job, cancel_job and retry_job names a job.
    add_command(dispatcher, "get_job", Kind::synchronous, get_job, BookCheck::none);
    add_command(dispatcher, "list_jobs", Kind::synchronous, list_jobs);
    add_command(dispatcher, "enqueue_jobs", Kind::synchronous, enqueue_jobs);
    add_command(dispatcher, "cancel_job", Kind::synchronous, cancel_job, BookCheck::none);
    add_command(dispatcher, "retry_job", Kind::synchronous, retry_job, BookCheck::none);
}

} // namespace folvyn::commands
