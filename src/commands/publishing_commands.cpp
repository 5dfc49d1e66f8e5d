#include "app/args.hpp"
#include "app/events.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "json/json_text.hpp"
#include "json/record_text_writer.hpp"
#include "covercmd/geometry.hpp"
#include "publishing/bundle.hpp"
#include "publishing/handoff.hpp"
#include "publishing/helper_files.hpp"
#include "store/books.hpp"

#include <filesystem>

namespace fs = std::filesystem;

namespace folvyn::commands {

namespace {

// Packs the bundle into the book's "out" folder and copies it to the chosen
// location; progress goes out as "export-progress" of kind "publishing".
publishing::BundleResult prepare_kdp_bundle(const LongRun& run, const BookZipArgs& args)
{
    bookzip::check_save_location(args.path, run.context.app_data);
    publishing::BundleResult result =
        publishing::prepare_kdp_bundle_blocking(run.context.projects, args.id, args.path, run.context.progress);
    covercmd::add_preflight_warnings(run.context.projects, args.id, covercmd::PreflightPart::all, result.warnings);
    return result;
}

std::string start_kdp_publishing(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    publishing::HandoffRequest request;
    request.projects = state->projects;
    request.app_data = state->app_data;
    request.id = app::string_arg(message, "id");
    request.authorized = app::bool_arg(message, "authorized");
    if (std::shared_ptr<app::Window> window = message.window) {
        request.progress = [window](std::uint32_t done, std::uint32_t total, std::string_view label) {
            try {
                app::emit(*window, app::events::export_progress,
                    app::ExportProgress{done, "publishing", std::string(label), total});
            } catch (...) {
                // A lost progress event does not stop the hand-off.
            }
        };
    }
    publishing::start_publishing_handoff(request);
    return "null";
}

// The AI disclosure the hand-off will give the store for this book, so the
// user sees it before publishing.
std::string kdp_ai_disclosure(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const model::Project project = store::load_book(state->projects, app::string_arg(message, "id"));
    return to_json_compact(publishing::derive_ai_disclosure(
        project, publishing::logged_ai_uses(state->app_data, project.id)));
}

std::string save_vellora_helper(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string answer;
    append_json_string(
        answer, publishing::save_browser_helper(app::string_arg(message, "target"), state->app_data).string());
    return answer;
}

std::string prepare_vellora_helper_folder(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string answer;
    append_json_string(answer, to_valid_utf8(publishing::prepare_browser_helper_folder(state->app_data).string()));
    return answer;
}

} // namespace

void register_publishing_commands(Dispatcher& dispatcher)
{
    add_long_command(dispatcher, "prepare_kdp_bundle", prepare_kdp_bundle);
    dispatcher.add("start_kdp_publishing", Kind::task, start_kdp_publishing);
    dispatcher.add("kdp_ai_disclosure", Kind::task, kdp_ai_disclosure);
    dispatcher.add("save_vellora_helper", Kind::task, save_vellora_helper);
    dispatcher.add("prepare_vellora_helper_folder", Kind::task, prepare_vellora_helper_folder);
}

} // namespace folvyn::commands
