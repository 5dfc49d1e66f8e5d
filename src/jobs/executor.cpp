/*
 * Holds the table from command name to job body, runs a request through it, and looks up single
 * arguments for the typed reader job_args.
 */
#include "jobs/executor.hpp"

#include "base/error.hpp"
#include "json/json_messages.hpp"
#include "json/json_value_read.hpp"
#include "jobs/kinds.hpp"


namespace folvyn::jobs {

void JobBodies::add(std::string command, JobBody body)
{
    if (!find_job_kind(command))
        throw Error("not a job kind: " + command);
    m_bodies.insert_or_assign(std::move(command), std::move(body));
}

bool JobBodies::contains(std::string_view command) const { return m_bodies.find(command) != m_bodies.end(); }

Json JobBodies::run(app::App& app, const Request& request, const app::TaskContext& context) const
{
    auto it = m_bodies.find(request.command);
    if (it == m_bodies.end())
        throw Error("Unsupported job");
    // Whatever the body throws passes straight through to the caller.
    return it->second(app, request.args, context);
}

const Json& job_arg_value(const Json& args, std::string_view key)
{
    // Static, because callers get a reference that must outlive this call; a found value instead
    // refers into args.
    static const Json null_value;
    if (!args.is_object())
        return null_value;
    auto it = args.find(key);
    return it == args.end() ? null_value : *it;
}

} // namespace folvyn::jobs
