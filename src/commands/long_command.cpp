#include "commands/long_command.hpp"

#include "base/error.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <tuple>

namespace folvyn::commands {

namespace {

// The payload of an "export-progress" event of a row with a progress kind.
struct ExportProgressEvent {
    std::uint32_t done = 0;
    std::string kind;
    std::string label;
    std::uint32_t total = 0;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::ExportProgressEvent> {
    using R = commands::ExportProgressEvent;
    static constexpr std::string_view name = "ExportProgressEvent";
    static constexpr auto fields = std::tuple{
        field("done", &R::done),
        field("kind", &R::kind),
        field("label", &R::label),
        field("total", &R::total),
    };
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

std::string export_progress_text(std::string_view kind, std::uint32_t done, std::uint32_t total, std::string_view label)
{
    return to_json_compact(ExportProgressEvent{done, std::string(kind), std::string(label), total});
}

} // namespace

namespace long_command_detail {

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
        run.context.progress = {};
        if (std::shared_ptr<app::Window> window = message.window) {
            run.context.progress = [window, what = kind.progress_kind](
                                       std::uint32_t done, std::uint32_t total, std::string_view label) {
                try {
                    window->emit("export-progress", export_progress_text(what, done, total, label));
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
        run.context.progress = [&app, row = context.progress, what = kind.progress_kind](
                                   std::uint32_t done, std::uint32_t total, std::string_view label) {
            try {
                app.emit("export-progress", export_progress_text(what, done, total, label));
            } catch (...) {
                // A lost progress event does not stop the job.
            }
            if (row)
                row(done, total, label);
        };
    }
    return run;
}

} // namespace long_command_detail

} // namespace folvyn::commands
