#include "app/args.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "art/art.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/replies.hpp"
#include "jobs/executor.hpp"
#include "jobs/records.hpp"
#include "model/value_writer.hpp"

namespace folvyn::commands {

namespace {

std::string generate_page_image(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    return project_text(art::generate_page_art(app::task_context(*state, message.window), id, page_id));
}

std::string generate_page_via_chat(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    return project_text(art::generate_page_art_via_chat(app::task_context(*state, message.window), id, page_id));
}

std::string refine_page_image(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const std::string instruction = app::string_arg(message, "instruction");
    const std::vector<std::string> context_pages = app::string_list_arg(message, "contextPages");
    return project_text(
        art::refine_page_art(app::task_context(*state, message.window), id, page_id, instruction, context_pages));
}

void register_art_job_kinds()
{
    jobs::register_job_kind("generate_page_image", [](App&, const Json& args, const app::TaskContext& context) {
        const std::optional<jobs::CindralProvider> provider = jobs::job_cindral_provider(args);
        const std::string id = jobs::job_text_arg(args, "id");
        const std::string page_id = jobs::job_text_arg(args, "pageId");
        if (provider)
            return model::project_to_value(art::generate_page_art_via_cindral(context, id, page_id, provider));
        return model::project_to_value(art::generate_page_art(context, id, page_id));
    });
    jobs::register_job_kind("generate_page_via_chat", [](App&, const Json& args, const app::TaskContext& context) {
        const std::string id = jobs::job_text_arg(args, "id");
        const std::string page_id = jobs::job_text_arg(args, "pageId");
        return model::project_to_value(art::generate_page_art_via_chat(context, id, page_id));
    });
    jobs::register_job_kind("refine_page_image", [](App&, const Json& args, const app::TaskContext& context) {
        const std::string id = jobs::job_text_arg(args, "id");
        const std::string page_id = jobs::job_text_arg(args, "pageId");
        const std::string instruction = jobs::job_text_arg(args, "instruction");
        const std::vector<std::string> context_pages = jobs::job_text_list_arg(args, "contextPages");
        return model::project_to_value(art::refine_page_art(context, id, page_id, instruction, context_pages));
    });
}

} // namespace

void register_art_commands(Dispatcher& dispatcher)
{
    dispatcher.add("generate_page_image", Kind::task, generate_page_image);
    dispatcher.add("generate_page_via_chat", Kind::task, generate_page_via_chat);
    dispatcher.add("refine_page_image", Kind::task, refine_page_image);
    register_art_job_kinds();
}

} // namespace folvyn::commands
