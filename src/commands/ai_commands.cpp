/*
 * Answers three AI requests: the models a provider offers, a test of a provider's key, and a
 * description of a page's art. The first two load the settings from the app data folder on each
 * call and hand them on with the chosen provider. The page description goes through a task context
 * built from the store instead, and answers with the book.
 */
#include "ai/models.hpp"
#include "ai/vision.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/typed_command.hpp"
#include "model/fields.hpp"
#include "settings/fields.hpp"
#include "settings/settings.hpp"

#include <tuple>

namespace folvyn::commands {

namespace {

struct ProviderArgs {
    settings::AiProvider provider = settings::AiProvider::gemini;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

// Declared outside the commands namespace because a specialisation has to stand in a namespace
// that encloses its template, and RecordInfo belongs to folvyn.
template <>
struct RecordInfo<commands::ProviderArgs> {
    using R = commands::ProviderArgs;
    static constexpr std::string_view name = "ProviderArgs";
    static constexpr auto fields = std::tuple{field("provider", &R::provider)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// Reads the saved settings; a failure answers with its own message.
settings::AppSettings saved_settings(const app::Store& store)
{
    try {
        return settings::read_settings(store.app_data);
    } catch (const std::exception& e) {
        throw Error(e.what());
    }
}

std::vector<std::string> list_models(const StoreCall& call, const ProviderArgs& args)
{
    return ai::list_models(saved_settings(*call.store), args.provider);
}

std::string test_provider_key(const StoreCall& call, const ProviderArgs& args)
{
    // Read outside the try below, since saved_settings already turns its own failures into a plain
    // Error.
    const settings::AppSettings saved = saved_settings(*call.store);
    try {
        return ai::test_provider_key(saved, args.provider);
    } catch (const std::exception& e) {
        throw Error(e.what()); // the sentence alone, without the transport's detail
    }
}

model::Project describe_page(const StoreCall& call, const PageArgs& args)
{
    return ai::describe_page_art(app::task_context(*call.store), args.id, args.page_id);
}

} // namespace

void register_ai_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "list_models", Kind::task, list_models);
    add_command(dispatcher, "test_provider_key", Kind::task, test_provider_key);
    add_command(dispatcher, "describe_page", Kind::task, describe_page);
}

} // namespace folvyn::commands
