/*
 * Registers the commands that turn a brief into a planned book, by direct request, through ChatGPT
 * in a browser, or from JSON the user brings, and one that repairs a book's KDP categories. The
 * browser route gets its way of asking as a function built by chat_app_driver, so the planning
 * code handles only questions and answers. The three planning commands return the project together
 * with its warnings.
 */
#include "app/state.hpp"
#include "art/art.hpp"
#include "base/error.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "commands/typed_command.hpp"
#include "planning/category_repair.hpp"
#include "planning/finish_book.hpp"
#include "bookplan/idea.hpp"
#include "planning/requests.hpp"
#include "settings/browser_launch.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace folvyn::commands {

namespace {

// A plan written elsewhere (a chat app's answer pasted in) for a brief.
struct PlanJsonArgs {
    bookplan::IdeaSpec spec;
    // Kept as plain text here; it is handed unparsed to finish_book_plan.
    std::string json;
    std::optional<std::string> style_id;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::PlanJsonArgs> {
    using R = commands::PlanJsonArgs;
    static constexpr std::string_view name = "PlanJsonArgs";
    static constexpr auto fields =
        std::tuple{field("spec", &R::spec), field("json", &R::json), field("styleId", &R::style_id)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// Planning always talks to ChatGPT: a configured ChatGPT address (a
// project's, say) is honoured, another app's is not. The browser driver is
// the one the chat-app drawing routes use; the job's stop flag ends its waits.
planning::ChatPlanAsk chat_app_driver(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    std::shared_ptr<std::atomic<bool>> stop)
{
    // Everything is captured by value because the function is called after chat_app_driver has
    // returned. The shared pointer keeps the stop flag alive for the raw pointer put in the
    // request.
    return [projects, app_data, stop](const planning::ChatPlanQuestion& question) {
        const art::ChatAddress chosen = art::chat_app_address(question.settings);
        art::ChatRequest request;
        // A configured address is used only if it belongs to ChatGPT. With another chat app
        // configured, the start address is taken instead, which keeps the address in step with the
        // app set below.
        request.address =
            chosen.app == settings::ChatApp::chat_gpt ? chosen.address : std::string(art::chatgpt_start_address);
        request.prompt = question.prompt;
        request.attachments = question.attachments;
        request.app_data = app_data;
        request.projects = projects;
        request.settings = question.settings;
        request.launch = settings::browser_launch_config(question.settings, app_data, 0);
        request.app = settings::ChatApp::chat_gpt;
        request.expect_images = false;
        request.stop = stop.get();
        // Waits for the answer. Only its text and duration are passed on, as no images are
        // expected.
        const ai::TextAndImages answer = art::ask_chat_app(request);
        return planning::ChatPlanAnswer{answer.text, answer.ms};
    };
}

bookplan::ProjectWithWarnings generate_book_plan(const LongRun& run, const PlanArgs& args)
{
    // The raw pointers for the lock and the stop flag are borrowed: run.context keeps owning both
    // while this call runs.
    return planning::generate_book_plan(run.context.projects, run.context.app_data, args.spec, args.style_id,
        run.context.edit_lock.get(), run.context.stop.get());
}

bookplan::ProjectWithWarnings plan_book_via_chat(const LongRun& run, const PlanArgs& args)
{
    // The stop flag travels inside this function and is not passed to plan_book_via_chat itself,
    // so a stop takes effect while waiting for the chat app.
    const planning::ChatPlanAsk ask = chat_app_driver(run.context.projects, run.context.app_data, run.context.stop);
    return planning::plan_book_via_chat(
        run.context.projects, run.context.app_data, args.spec, args.style_id, ask, run.context.edit_lock.get());
}

model::Project fix_kdp_categories(const LongRun& run, const BookArgs& args)
{
    return planning::repair_kdp_categories(run.context, args.id);
}

bookplan::ProjectWithWarnings create_book_from_json(const StoreCall& call, const PlanJsonArgs& args)
{
    return planning::finish_book_plan(
        call.store->projects, call.store->app_data, args.spec, args.json, args.style_id, call.store->edit_lock.get());
}

} // namespace

// create_book_from_json is a task and not a long command: its plan is already written, so it takes
// a StoreCall and has no stop flag to pass.
void register_planning_commands(Dispatcher& dispatcher)
{
    add_long_command(dispatcher, "generate_book_plan", generate_book_plan);
    add_long_command(dispatcher, "plan_book_via_chat", plan_book_via_chat);
    add_long_command(dispatcher, "fix_kdp_categories", fix_kdp_categories, Arms::job_only);
    add_command(dispatcher, "create_book_from_json", Kind::task, create_book_from_json);
}

} // namespace folvyn::commands
