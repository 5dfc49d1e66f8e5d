#include "jobs/executor.hpp"

#include "base/error.hpp"
#include "json/json_messages.hpp"
#include "json/json_value_read.hpp"
#include "jobs/kinds.hpp"

#include <map>
#include <shared_mutex>

namespace folvyn::jobs {

namespace {

struct KindTable {
    std::shared_mutex mutex;
    std::map<std::string, JobBody, std::less<>> bodies;
};

KindTable& kind_table()
{
    static KindTable table;
    return table;
}

} // namespace

void register_job_kind(std::string command, JobBody body)
{
    if (!find_job_kind(command))
        throw Error("not a job kind: " + command);
    auto& table = kind_table();
    std::unique_lock lock(table.mutex);
    table.bodies.insert_or_assign(std::move(command), std::move(body));
}

bool job_kind_registered(std::string_view command)
{
    auto& table = kind_table();
    std::shared_lock lock(table.mutex);
    return table.bodies.find(command) != table.bodies.end();
}

Json execute_job(app::App& app, const Request& request, const app::TaskContext& context)
{
    JobBody body;
    {
        auto& table = kind_table();
        std::shared_lock lock(table.mutex);
        auto it = table.bodies.find(request.command);
        if (it == table.bodies.end())
            throw Error("Unsupported job");
        body = it->second;
    }
    return body(app, request.args, context);
}

const Json& job_arg_value(const Json& args, std::string_view key)
{
    static const Json null_value;
    if (!args.is_object())
        return null_value;
    auto it = args.find(key);
    return it == args.end() ? null_value : *it;
}

} // namespace folvyn::jobs
