#include "app/args.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "json/json_text.hpp"
#include "json/record_value_writer.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "exports/interior.hpp"
#include "jobs/executor.hpp"

namespace folvyn::commands {

namespace {

std::string progress_payload(std::string_view kind, std::uint32_t done, std::uint32_t total, std::string_view label)
{
    return json_compact(Json{{"done", done}, {"kind", kind}, {"label", label}, {"total", total}});
}

// "export-progress" to the window that asked; a failed send is ignored.
exports::ExportProgress window_progress(std::shared_ptr<app::Window> window, std::string_view kind)
{
    if (!window)
        return {};
    return [window, kind](std::uint32_t done, std::uint32_t total, std::string_view label) {
        try {
            window->emit("export-progress", progress_payload(kind, done, total, label));
        } catch (...) {
        }
    };
}

// For a job: "export-progress" to every window, and the job's row.
exports::ExportProgress job_progress(App& app, const app::TaskContext& context, std::string_view kind)
{
    return [&app, sink = context.progress, kind](std::uint32_t done, std::uint32_t total, std::string_view label) {
        try {
            app.emit("export-progress", progress_payload(kind, done, total, label));
        } catch (...) {
        }
        if (sink)
            sink(done, total, label);
    };
}

std::string export_interior(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    std::optional<std::string> out_path = app::optional_string_arg(message, "outPath");
    bool skip_undrawn = app::optional_bool_arg(message, "skipUndrawn").value_or(false);
    return exports::serialize_export_result(exports::export_interior_blocking(
        state->projects, state->edit_lock, id, out_path, skip_undrawn, window_progress(message.window, "interior")));
}

std::string export_ebook_pdf(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    std::optional<std::string> out_path = app::optional_string_arg(message, "outPath");
    return exports::serialize_export_result(
        exports::export_ebook_pdf_blocking(state->projects, id, out_path, window_progress(message.window, "ebook")));
}

void register_export_job_kinds()
{
    jobs::register_job_kind("export_interior", [](App& app, const Json& args, const app::TaskContext& context) {
        std::string id = jobs::job_text_arg(args, "id");
        std::optional<std::string> out_path = jobs::job_optional_text_arg(args, "outPath");
        bool skip_undrawn = jobs::job_optional_flag_arg(args, "skipUndrawn").value_or(false);
        return to_json_value(exports::export_interior_blocking(
            context.projects, context.edit_lock, id, out_path, skip_undrawn, job_progress(app, context, "interior")));
    });
    jobs::register_job_kind("export_ebook_pdf", [](App& app, const Json& args, const app::TaskContext& context) {
        std::string id = jobs::job_text_arg(args, "id");
        std::optional<std::string> out_path = jobs::job_optional_text_arg(args, "outPath");
        return to_json_value(
            exports::export_ebook_pdf_blocking(context.projects, id, out_path, job_progress(app, context, "ebook")));
    });
}

} // namespace

void register_export_commands(Dispatcher& dispatcher)
{
    dispatcher.add("export_interior", Kind::task, export_interior);
    dispatcher.add("export_ebook_pdf", Kind::task, export_ebook_pdf);
    register_export_job_kinds();
}

} // namespace folvyn::commands
