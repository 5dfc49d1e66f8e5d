#include "app/args.hpp"
#include "app/state.hpp"
#include "art/art.hpp"
#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "json/record_value_reader.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "jobs/executor.hpp"
#include "model/value_writer.hpp"
#include "planning/category_repair.hpp"
#include "planning/finish_book.hpp"
#include "bookplan/idea.hpp"
#include "planning/requests.hpp"
#include "settings/browser_launch.hpp"

namespace folvyn::commands {

namespace {

// Planning always talks to ChatGPT: a configured ChatGPT address (a
// project's, say) is honoured, another app's is not. The browser driver is
// the one the chat-app drawing routes use; without it nothing is asked or
// logged.
planning::ChatPlanAsk chat_app_driver(const std::filesystem::path& app_data)
{
    if (!art::chat_app_driver_installed())
        throw Error("planning through the chat app needs the browser chat-app driver, which this build does not "
                    "have \u2014 use Plan with AI, or paste the chat app's reply as a plan");
    return [app_data](const planning::ChatPlanQuestion& question) {
        const art::ChatAddress chosen = art::chat_app_address(question.settings);
        art::ChatRequest request;
        request.address =
            chosen.app == settings::ChatApp::chat_gpt ? chosen.address : std::string(art::chatgpt_start_address);
        request.prompt = question.prompt;
        request.attachments = question.attachments;
        request.app_data = app_data;
        request.settings = question.settings;
        request.launch = settings::browser_launch_config(question.settings, app_data, 0);
        request.app = settings::ChatApp::chat_gpt;
        request.expect_images = false;
        const ai::TextAndImages answer = art::ask_chat_app(request);
        return planning::ChatPlanAnswer{answer.text, answer.ms};
    };
}

bookplan::IdeaSpec spec_arg(const CommandMessage& message)
{
    return app::record_arg(
        message, "spec", [](const Json& value) { return from_json_value<bookplan::IdeaSpec>(value); });
}

bookplan::IdeaSpec job_spec(const Json& args)
{
    const auto found = args.find("spec");
    if (found == args.end())
        throw Error("missing job argument `spec`");
    try {
        return from_json_value<bookplan::IdeaSpec>(*found);
    } catch (const std::exception&) {
        rethrow_with_context("invalid job argument `spec`");
    }
}

std::string generate_book_plan(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const bookplan::IdeaSpec spec = spec_arg(message);
    std::optional<std::string> style_id = app::optional_string_arg(message, "styleId");
    return bookplan::write_project_with_warnings(planning::generate_book_plan(
        state->projects, state->app_data, spec, std::move(style_id), state->edit_lock.get()));
}

std::string plan_book_via_chat(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const bookplan::IdeaSpec spec = spec_arg(message);
    std::optional<std::string> style_id = app::optional_string_arg(message, "styleId");
    const planning::ChatPlanAsk ask = chat_app_driver(state->app_data);
    return bookplan::write_project_with_warnings(planning::plan_book_via_chat(
        state->projects, state->app_data, spec, std::move(style_id), ask, state->edit_lock.get()));
}

std::string create_book_from_json(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const bookplan::IdeaSpec spec = spec_arg(message);
    const std::string json = app::string_arg(message, "json");
    std::optional<std::string> style_id = app::optional_string_arg(message, "styleId");
    return bookplan::write_project_with_warnings(planning::finish_book_plan(
        state->projects, state->app_data, spec, json, std::move(style_id), state->edit_lock.get()));
}

void register_planning_job_kinds()
{
    jobs::register_job_kind("generate_book_plan", [](App&, const Json& args, const app::TaskContext& context) {
        const bookplan::IdeaSpec spec = job_spec(args);
        return parse_json_value(bookplan::write_project_with_warnings(planning::generate_book_plan(context.projects,
            context.app_data, spec, jobs::job_optional_text_arg(args, "styleId"), context.edit_lock.get())));
    });
    jobs::register_job_kind("fix_kdp_categories", [](App&, const Json& args, const app::TaskContext& context) {
        return model::project_to_value(planning::repair_kdp_categories(context, jobs::job_text_arg(args, "id")));
    });
    jobs::register_job_kind("plan_book_via_chat", [](App&, const Json& args, const app::TaskContext& context) {
        const bookplan::IdeaSpec spec = job_spec(args);
        const planning::ChatPlanAsk ask = chat_app_driver(context.app_data);
        return parse_json_value(bookplan::write_project_with_warnings(planning::plan_book_via_chat(context.projects,
            context.app_data, spec, jobs::job_optional_text_arg(args, "styleId"), ask, context.edit_lock.get())));
    });
}

} // namespace

void register_planning_commands(Dispatcher& dispatcher)
{
    dispatcher.add("generate_book_plan", Kind::task, generate_book_plan);
    dispatcher.add("plan_book_via_chat", Kind::task, plan_book_via_chat);
    dispatcher.add("create_book_from_json", Kind::task, create_book_from_json);
    register_planning_job_kinds();
}

} // namespace folvyn::commands
