#include "app/args.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "chatapp/contract.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "json/json_parse.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "planning/category_repair.hpp"
#include "planning/finish_book.hpp"
#include "bookplan/idea.hpp"
#include "planning/requests.hpp"
#include "settings/browser_launch.hpp"

namespace folvyn::commands {

namespace {

// Planning always talks to ChatGPT: a configured ChatGPT address (a
// project's, say) is honoured, another app's is not. The browser driver is
// the one the chat-app drawing routes use; the job's stop flag ends its waits.
planning::ChatPlanAsk chat_app_driver(const app::TaskContext& context)
{
    return [projects = context.projects, app_data = context.app_data, stop = context.stop,
               driver = context.chat_app_driver](const planning::ChatPlanQuestion& question) {
        const chatapp::ChatAddress chosen = chatapp::chat_app_address(question.settings);
        chatapp::ChatRequest request;
        request.address =
            chosen.app == settings::ChatApp::chat_gpt ? chosen.address : std::string(chatapp::chatgpt_start_address);
        request.prompt = question.prompt;
        request.attachments = question.attachments;
        request.app_data = app_data;
        request.projects = projects;
        request.settings = question.settings;
        request.launch = settings::browser_launch_config(question.settings, app_data, 0);
        request.app = settings::ChatApp::chat_gpt;
        request.expect_images = false;
        request.stop = stop.get();
        const ai::TextAndImages answer = chatapp::chat_app_driver(driver)(request);
        return planning::ChatPlanAnswer{answer.text, answer.ms};
    };
}

bookplan::ProjectWithWarnings generate_book_plan(const LongRun& run, const PlanArgs& args)
{
    return planning::generate_book_plan(run.context.projects, run.context.app_data, args.spec, args.style_id,
        run.context.edit_lock.get(), run.context.stop.get());
}

bookplan::ProjectWithWarnings plan_book_via_chat(const LongRun& run, const PlanArgs& args)
{
    const planning::ChatPlanAsk ask = chat_app_driver(run.context);
    return planning::plan_book_via_chat(
        run.context.projects, run.context.app_data, args.spec, args.style_id, ask, run.context.edit_lock.get());
}

model::Project fix_kdp_categories(const LongRun& run, const BookArgs& args)
{
    return planning::repair_kdp_categories(run.context, args.id);
}

std::string create_book_from_json(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const bookplan::IdeaSpec spec =
        app::record_arg(message, "spec", [](const Json& value) { return from_json_value<bookplan::IdeaSpec>(value); });
    const std::string json = app::string_arg(message, "json");
    std::optional<std::string> style_id = app::optional_string_arg(message, "styleId");
    return to_json_compact(planning::finish_book_plan(
        state->projects, state->app_data, spec, json, std::move(style_id), state->edit_lock.get()));
}

} // namespace

void register_planning_commands(Dispatcher& dispatcher)
{
    add_long_command(dispatcher, "generate_book_plan", generate_book_plan);
    add_long_command(dispatcher, "plan_book_via_chat", plan_book_via_chat);
    add_long_command(dispatcher, "fix_kdp_categories", fix_kdp_categories, Arms::job_only);
    dispatcher.add("create_book_from_json", Kind::task, create_book_from_json);
}

} // namespace folvyn::commands
