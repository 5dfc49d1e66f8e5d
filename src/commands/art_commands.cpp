#include "app/args.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "art/art.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/replies.hpp"
#include "covercmd/drawings.hpp"
#include "jobs/executor.hpp"
#include "jobs/records.hpp"
#include "model/project_value_reader.hpp"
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

// Draws a cover panel; stop_cover_generation stops it through the drawing's
// own flag, registered for as long as it runs.
std::string generate_cover_image(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const model::CoverSide side = app::record_arg(message, "slot", model::deserialize_cover_side_ref);
    covercmd::CoverDrawing drawing(covercmd::cover_drawings(app), id);
    app::TaskContext context = app::task_context(*state, message.window);
    context.stop = drawing.stop_flag();
    return project_text(art::generate_cover_art(context, id, side));
}

// The "slot" of a job: "front" or "back", its failure after "slot: ".
model::CoverSide job_cover_side(const Json& args)
{
    static const Json null_value;
    const Json* slot = &null_value;
    if (args.is_object()) {
        if (auto it = args.find("slot"); it != args.end())
            slot = &*it;
    }
    try {
        return model::deserialize_cover_side_ref(*slot);
    } catch (const std::exception& error) {
        throw Error("slot: " + error_chain_text(error));
    }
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
    jobs::register_job_kind("generate_cover_image", [](App&, const Json& args, const app::TaskContext& context) {
        const std::string id = jobs::job_text_arg(args, "id");
        const model::CoverSide side = job_cover_side(args);
        return model::project_to_value(art::generate_cover_art(context, id, side));
    });
}

} // namespace

void register_art_commands(Dispatcher& dispatcher)
{
    dispatcher.add("generate_page_image", Kind::task, generate_page_image);
    dispatcher.add("generate_page_via_chat", Kind::task, generate_page_via_chat);
    dispatcher.add("refine_page_image", Kind::task, refine_page_image);
    dispatcher.add("generate_cover_image", Kind::task, generate_cover_image);
    register_art_job_kinds();
}

} // namespace folvyn::commands
