#pragma once

#include "app/state.hpp"
#include "app/task_context.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_value_reader.hpp"
#include "jobs/records.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace folvyn::jobs {

// The work of one job kind: reads its arguments from args (job_args below),
// calls the same body that the direct command of that name calls
// (commands/long_command.hpp registers both) and returns the job's result
// value. Failures are thrown as folvyn::Error; their chain text becomes the
// job's error. The context's stop flag is the job's cancel flag; its note and
// progress sinks write into the job's row.
using JobBody = std::function<Json(app::App& app, const Json& args, const app::TaskContext& context)>;

// The bodies of the job kinds, by command name (compared byte for byte). The
// dispatcher owns one and fills it while its commands are registered
// (commands/long_command.hpp); the job workers run jobs from it. It is
// filled before the first worker starts and only read after that.
class JobBodies {
public:
    // Makes a command runnable as a job: a kind of the job-kind table
    // (jobs/kinds.hpp); any other name throws "not a job kind: <name>".
    // Adding a name again replaces its body.
    void add(std::string command, JobBody body);
    bool contains(std::string_view command) const;

    // Runs one job; a name with no body throws "Unsupported job" before any
    // argument is read.
    Json run(app::App& app, const Request& request, const app::TaskContext& context) const;

private:
    std::map<std::string, JobBody, std::less<>> m_bodies;
};

// The value of member `key` of a job's args; null when args are not an
// object or lack the key.
const Json& job_arg_value(const Json& args, std::string_view key);

// Reads a job's args into a described record (json/record.hpp): one member
// per field, in declaration order, by the field's key (a missing key reads as
// null, which only a std::optional member takes, as none). A failure names
// the key: "pageId: invalid type: null, expected a string".
template <DescribedRecord Args>
Args job_args(const Json& args)
{
    Args record{};
    std::size_t position = 0;
    for_each_field<Args>([&](const auto& field) {
        read_keyed(field.key, job_arg_value(args, field.key),
            [&](const Json& value) { record_value::field_readers<Args, const Json>[position](value, record); });
        ++position;
    });
    return record;
}

} // namespace folvyn::jobs
