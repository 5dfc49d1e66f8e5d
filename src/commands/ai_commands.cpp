#include "ai/models.hpp"
#include "ai/vision.hpp"
#include "app/args.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "base/own_message.hpp"
#include "json/enum_text.hpp"
#include "json/json_value_read.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "model/writers.hpp"
#include "settings/settings.hpp"

namespace folvyn::commands {

namespace {

settings::AiProvider provider_arg(const CommandMessage& message)
{
    return app::record_arg(message, "provider", [](const Json& value) {
        return static_cast<settings::AiProvider>(read_json_unit_variant(value, variant_names<settings::AiProvider>()));
    });
}

// Reads the saved settings; a failure answers with its own message.
settings::AppSettings saved_settings(const app::Store& store)
{
    return own_message_only([&] { return settings::read_settings(store.app_data); });
}

std::string list_models(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const settings::AiProvider provider = provider_arg(message);
    std::vector<std::string> names = ai::list_models(saved_settings(*state), provider);
    return json_compact(Json(names));
}

std::string test_provider_key(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const settings::AiProvider provider = provider_arg(message);
    const settings::AppSettings saved = saved_settings(*state);
    // The sentence alone, without the transport's detail.
    return own_message_only([&] { return json_compact(Json(ai::test_provider_key(saved, provider))); });
}

std::string describe_page(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    std::string out;
    model::write_project_compact(out, ai::describe_page_art(app::task_context(*state), id, page_id));
    return out;
}

} // namespace

void register_ai_commands(Dispatcher& dispatcher)
{
    dispatcher.add("list_models", Kind::task, list_models);
    dispatcher.add("test_provider_key", Kind::task, test_provider_key);
    dispatcher.add("describe_page", Kind::task, describe_page);
}

} // namespace folvyn::commands
