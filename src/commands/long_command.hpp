#pragma once

// Long commands: the rows of the job-kind table (jobs/kinds.hpp). Each runs
// both as a direct task command and as a background job, and is written once:
//
//   - one argument record: a described record (json/record.hpp) of the call's
//     arguments, in commands/long_args.hpp; a std::optional member is an
//     optional argument, every other member a required one;
//   - one body, `Reply body(const LongRun& run, const Args& args)`, whose
//     Reply is any member type of a described record (a record, a text, a
//     list of them, a PairReply);
//   - `add_long_command(dispatcher, "name", body)` in its group's
//     registration, next to the group's other commands.
//
// The direct arm is a typed command (commands/typed_command.hpp): it takes
// "store", reads the arguments with the command refusals (app::args_record),
// answers an id without a book as the typed commands do (enqueue_jobs does
// the same for a job, loading the book for its label before it writes a
// row) and answers the reply's compact text, keys in declared order. The job
// reads the same record with the job readers (jobs::job_args: "pageId:
// invalid type: ...") and stores the reply as a value.

#include "app/args.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "json/record.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_writer.hpp"
#include "commands/dispatcher.hpp"
#include "commands/replies.hpp"
#include "commands/typed_command.hpp"
#include "jobs/executor.hpp"
#include "jobs/kinds.hpp"

#include <string>
#include <string_view>

namespace folvyn::commands {

// What a long command's body works with, whichever way it runs. The context
// holds the store's folders and edit lock and:
//   - for a direct call: a stop flag of its own (set only through what the
//     body registers it with, as cover drawings do with
//     stop_cover_generation), notes as "book-agent-note" events and progress
//     as "export-progress" events to the window that asked;
//   - for a job: the job's cancel flag, and notes and progress into its row.
// The progress of a row with a progress kind goes out as "export-progress"
// {done, kind, label, total}: to the asking window, or for a job to every
// window as well as into its row.
struct LongRun {
    App& app;
    app::TaskContext context;
};

template <class Args, class Reply>
using LongBody = Reply (*)(const LongRun& run, const Args& args);

namespace long_command_detail {

// The row of the job-kind table with this name; throws "not a job kind: NAME".
const jobs::JobKind& long_command_kind(std::string_view command);
LongRun direct_run(App& app, const CommandMessage& message, const jobs::JobKind& kind);
LongRun job_run(App& app, const app::TaskContext& context, const jobs::JobKind& kind);

} // namespace long_command_detail

// Which ways a long command runs: most also answer a direct call; a few
// exist only as jobs, and the dispatcher does not know their names.
enum class Arms {
    direct_and_job,
    job_only,
};

// Registers the job kind of `command` and, unless it is job-only, its direct
// arm (a task), both running `body`.
template <DescribedRecord Args, class Reply>
void add_long_command(
    Dispatcher& dispatcher, std::string_view command, LongBody<Args, Reply> body, Arms arms = Arms::direct_and_job)
{
    const jobs::JobKind& kind = long_command_detail::long_command_kind(command);
    if (arms == Arms::direct_and_job) {
        dispatcher.add(
            std::string(command), Kind::task,
            [body, &kind](App& app, const CommandMessage& message) {
                const LongRun run = long_command_detail::direct_run(app, message, kind);
                const Args args = app::args_record<Args>(message);
                typed_command_detail::check_book(BookCheck::named_book, app, message, args);
                return to_json_compact(body(run, args));
            },
            typed_command_detail::types_of<Args, Reply>());
    } else {
        dispatcher.add_job_types(std::string(command), typed_command_detail::types_of<Args, Reply>());
    }
    dispatcher.add_job_body(
        std::string(command), [body, &kind](App& app, const Json& json, const app::TaskContext& context) {
            const Args args = jobs::job_args<Args>(json);
            return to_json_value(body(long_command_detail::job_run(app, context, kind), args));
        });
}

} // namespace folvyn::commands
