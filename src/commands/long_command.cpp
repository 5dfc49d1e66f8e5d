/*
 * Builds what a long command's body runs with, for a direct call or for a background job. Both
 * ways start from a task context and, when the command's table row has a progress kind, replace
 * its progress callback with one that sends export-progress events.
 */
#include "commands/long_command.hpp"

#include "app/events.hpp"
#include "base/error.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <tuple>

namespace folvyn::commands {

namespace long_command_detail {

// Registration keeps this reference in its lambdas, so it has to point into the table and not to a
// copy.
const jobs::JobKind& long_command_kind(std::string_view command)
{
    for (const jobs::JobKind& kind : jobs::job_kinds) {
        if (kind.command == command)
            return kind;
    }
    throw Error("not a job kind: " + std::string(command));
}

LongRun direct_run(App& app, const CommandMessage& message, const jobs::JobKind& kind)
{
    auto store = app::store_state(app, message);
    LongRun run{app, app::task_context(*store, message.window)};
    run.context.stop = std::make_shared<std::atomic<bool>>(false);
    if (!kind.progress_kind.empty()) {
        // Cleared first, so that a call without a window reports no progress at all.
        run.context.progress = {};
        if (std::shared_ptr<app::Window> window = message.window) {
            run.context.progress = [window, what = kind.progress_kind](
                                       std::uint32_t done, std::uint32_t total, std::string_view label) {
                try {
                    app::emit(*window, app::events::export_progress,
                        app::ExportProgress{done, std::string(what), std::string(label), total});
                } catch (...) {
                    // A lost progress event does not stop the work.
                }
            };
        }
    }
    return run;
}

LongRun job_run(App& app, const app::TaskContext& context, const jobs::JobKind& kind)
{
    LongRun run{app, context};
    if (!kind.progress_kind.empty()) {
        // Takes the job's own callback before it is replaced, so that both can be called.
        run.context.progress = [&app, row = context.progress, what = kind.progress_kind](
                                   std::uint32_t done, std::uint32_t total, std::string_view label) {
            try {
                app::emit(app, app::events::export_progress,
                    app::ExportProgress{done, std::string(what), std::string(label), total});
            } catch (...) {
                // A lost progress event does not stop the job.
            }
            // Outside the try, so an exception from the job's own callback does reach the body.
            if (row)
                row(done, total, label);
        };
    }
    return run;
}

} // namespace long_command_detail

} // namespace folvyn::commands
