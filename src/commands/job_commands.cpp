#include "app/args.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "json/json_object.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "jobs/jobs.hpp"
#include "jobs/queue.hpp"
#include "jobs/records.hpp"

namespace folvyn::commands {

namespace {

std::shared_ptr<jobs::Jobs> queue_state(const App& app, const CommandMessage& message)
{
    return app::take_state<jobs::Jobs>(app, message, "queue");
}

// The job commands answer a failure with the error's own message, without
// its causes (own_message_only).
std::string jobs_array_text(const std::vector<jobs::Job>& listed)
{
    std::string out;
    JsonArrayText list(out);
    for (const jobs::Job& job : listed)
        list.next().out() += jobs::serialize_job_metadata(job);
    list.close();
    return out;
}

std::string get_job(App& app, const CommandMessage& message)
{
    auto queue = queue_state(app, message);
    std::string id = app::string_arg(message, "id");
    return own_message_only([&] {
        jobs::JobRecord record = jobs::fetch_job(*queue, id);
        Json answer{{"job", jobs::job_metadata_to_value(record.job)}, {"result", record.result.value_or(Json())}};
        return json_compact(answer);
    });
}

std::string list_jobs(App& app, const CommandMessage& message)
{
    auto queue = queue_state(app, message);
    return own_message_only([&] { return jobs_array_text(jobs::list_job_records(*queue)); });
}

std::string enqueue_jobs(App& app, const CommandMessage& message)
{
    auto queue = queue_state(app, message);
    auto store = app::store_state(app, message);
    auto requests = app::record_arg(message, "requests", jobs::job_requests_from_value);
    bool sequential = app::bool_arg(message, "sequential");
    return own_message_only(
        [&] { return jobs_array_text(jobs::enqueue_jobs(*queue, *store, std::move(requests), sequential)); });
}

std::string cancel_job(App& app, const CommandMessage& message)
{
    auto queue = queue_state(app, message);
    std::string id = app::string_arg(message, "id");
    return own_message_only([&] {
        jobs::cancel_job(*queue, id);
        return std::string("null");
    });
}

std::string retry_job(App& app, const CommandMessage& message)
{
    auto queue = queue_state(app, message);
    std::string id = app::string_arg(message, "id");
    return own_message_only([&] {
        jobs::retry_job(*queue, id);
        return std::string("null");
    });
}

} // namespace

void register_job_commands(Dispatcher& dispatcher)
{
    dispatcher.add("get_job", Kind::synchronous, get_job);
    dispatcher.add("list_jobs", Kind::synchronous, list_jobs);
    dispatcher.add("enqueue_jobs", Kind::synchronous, enqueue_jobs);
    dispatcher.add("cancel_job", Kind::synchronous, cancel_job);
    dispatcher.add("retry_job", Kind::synchronous, retry_job);
}

} // namespace folvyn::commands
