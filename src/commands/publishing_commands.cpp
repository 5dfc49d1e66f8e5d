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
#include "commands/typed_command.hpp"
#include "covercmd/geometry.hpp"
#include "publishing/bundle.hpp"
#include "publishing/handoff.hpp"
#include "publishing/helper_files.hpp"
#include "store/books.hpp"

#include <filesystem>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace folvyn::commands {

namespace {

struct HandoffArgs {
    std::string id;
    bool authorized = false;
};

struct TargetArgs {
    std::string target;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::HandoffArgs> {
    using R = commands::HandoffArgs;
    static constexpr std::string_view name = "HandoffArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("authorized", &R::authorized)};
};

template <>
struct RecordInfo<commands::TargetArgs> {
    using R = commands::TargetArgs;
    static constexpr std::string_view name = "TargetArgs";
    static constexpr auto fields = std::tuple{field("target", &R::target)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// Packs the bundle into the book's "out" folder and copies it to the chosen
// location; progress goes out as "export-progress" of kind "publishing".
publishing::BundleResult prepare_kdp_bundle(const LongRun& run, const BookZipArgs& args)
{
    bookzip::check_save_location(args.path, run.context.app_data);
    publishing::BundleResult result =
        publishing::prepare_kdp_bundle_blocking(run.context.projects, args.id, args.path, run.context.progress);
    std::vector<kdp::PreflightWarning> preflight; // the bundle gives its sentences alone
    covercmd::add_preflight_warnings(run.context.projects, *run.context.edit_lock, args.id,
        covercmd::PreflightPart::all, result.warnings, preflight);
    return result;
}

void start_kdp_publishing(const StoreCall& call, const HandoffArgs& args)
{
    publishing::HandoffRequest request;
    request.projects = call.store->projects;
    request.app_data = call.store->app_data;
    request.id = args.id;
    request.authorized = args.authorized;
    if (std::shared_ptr<app::Window> window = call.message.window) {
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
}

// Every refusal the hand-off would give this book now, so the publishing
// sheet lists them before the run is started.
std::vector<publishing::Blocker> kdp_publishing_blockers(const StoreCall& call, const HandoffArgs& args)
{
    return publishing::handoff_readiness(call.store->projects, call.store->app_data, args.id, args.authorized).blockers;
}

// The AI disclosure the hand-off will give the store for this book, so the
// user sees it before publishing.
publishing::AiDisclosure kdp_ai_disclosure(const StoreCall& call, const BookArgs& args)
{
    const model::Project project = store::load_book(call.store->projects, args.id);
    return publishing::derive_ai_disclosure(project, publishing::logged_ai_uses(call.store->app_data, project.id));
}

std::string save_vellora_helper(const StoreCall& call, const TargetArgs& args)
{
    return publishing::save_browser_helper(args.target, call.store->app_data).string();
}

std::string prepare_vellora_helper_folder(const StoreCall& call, const NoArgs&)
{
    return to_valid_utf8(publishing::prepare_browser_helper_folder(call.store->app_data).string());
}

} // namespace

void register_publishing_commands(Dispatcher& dispatcher)
{
    add_long_command(dispatcher, "prepare_kdp_bundle", prepare_kdp_bundle);
    add_command(dispatcher, "start_kdp_publishing", Kind::task, start_kdp_publishing);
    add_command(dispatcher, "kdp_ai_disclosure", Kind::task, kdp_ai_disclosure);
    add_command(dispatcher, "kdp_publishing_blockers", Kind::task, kdp_publishing_blockers);
    add_command(dispatcher, "save_vellora_helper", Kind::task, save_vellora_helper);
    add_command(dispatcher, "prepare_vellora_helper_folder", Kind::task, prepare_vellora_helper_folder);
}

} // namespace folvyn::commands
