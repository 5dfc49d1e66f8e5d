#pragma once

#include "app/state.hpp"
#include "app/task_context.hpp"
#include "json/json_text.hpp"
#include "jobs/records.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::jobs {

// The work of one job kind: reads its arguments from args with the readers
// below, calls the same body that the direct command of that name calls and
// returns the job's result value. Failures are thrown as folvyn::Error; their
// chain text becomes the job's error. The context's stop flag is the job's
// cancel flag; its note and progress sinks write into the job's row.
using JobBody = std::function<Json(app::App& app, const Json& args, const app::TaskContext& context)>;

// Makes a command runnable as a job: a kind of the job-kind table
// (jobs/kinds.hpp); any other name throws "not a job kind: <name>".
// Registering a name again replaces its body. Thread-safe; called by the modules that own the bodies when they set
// up their commands.
void register_job_kind(std::string command, JobBody body);
bool job_kind_registered(std::string_view command);

// Runs one job by its command name, compared byte for byte; a name with no
// registered body throws "Unsupported job" before any argument is read.
Json execute_job(app::App& app, const Request& request, const app::TaskContext& context);

// Argument readers of the job kinds. Each looks its key up in args (args that
// are not an object count as having no keys; a missing key reads as null) and
// fails with the key, ": " and the reader's message.
std::string job_text_arg(const Json& args, std::string_view key);
std::optional<std::string> job_optional_text_arg(const Json& args, std::string_view key);
std::optional<bool> job_optional_flag_arg(const Json& args, std::string_view key);
// A list of texts; missing or null gives an empty list.
std::vector<std::string> job_text_list_arg(const Json& args, std::string_view key);

} // namespace folvyn::jobs
