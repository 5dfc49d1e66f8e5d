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

const Json& member_or_null(const Json& args, std::string_view key)
{
    static const Json null_value;
    if (!args.is_object())
        return null_value;
    auto it = args.find(key);
    return it == args.end() ? null_value : *it;
}

std::vector<std::string> read_text_list(const Json& value)
{
    if (!value.is_array())
        throw Error(invalid_type_message(describe_json(value), "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const Json& element : value)
        texts.push_back(read_json_string(element));
    return texts;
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

std::string job_text_arg(const Json& args, std::string_view key)
{
    return read_keyed(key, member_or_null(args, key), read_json_string);
}

std::optional<std::string> job_optional_text_arg(const Json& args, std::string_view key)
{
    const Json& value = member_or_null(args, key);
    if (value.is_null())
        return std::nullopt;
    return read_keyed(key, value, read_json_string);
}

std::optional<bool> job_optional_flag_arg(const Json& args, std::string_view key)
{
    const Json& value = member_or_null(args, key);
    if (value.is_null())
        return std::nullopt;
    return read_keyed(key, value, read_json_bool);
}

std::vector<std::string> job_text_list_arg(const Json& args, std::string_view key)
{
    const Json& value = member_or_null(args, key);
    if (value.is_null())
        return {};
    return read_keyed(key, value, read_text_list);
}

} // namespace folvyn::jobs
