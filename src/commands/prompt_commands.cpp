#include "app/args.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "json/record_text_writer.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "settings/estimate.hpp"
#include "store/books.hpp"

namespace folvyn::commands {

namespace {

// The exact prompt that drawing the page would send, with its picture size.
std::string compose_prompt(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const model::Project book = store::load_book(state->projects, id);
    const model::Page* page = model::find_page(book, page_id);
    if (!page)
        throw Error("page not found");
    const auto folder = platform::project_dir(state->projects, id);
    return to_json_compact(prompts::compose_page_prompt(book, *page, folder));
}

std::string estimate_book_cost(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const auto page_size = [](const model::Project& book, const model::Page& page,
                               const std::filesystem::path& folder) {
        const prompts::ComposedPrompt composed = prompts::compose_page_prompt(book, page, folder);
        return settings::PixelSize{composed.width_px, composed.height_px};
    };
    return settings::serialize_cost_estimate(
        settings::estimate_book_cost(state->projects, state->app_data, id, page_size));
}

} // namespace

void register_prompt_commands(Dispatcher& dispatcher)
{
    dispatcher.add("compose_prompt", Kind::synchronous, compose_prompt);
    dispatcher.add("estimate_book_cost", Kind::synchronous, estimate_book_cost);
}

} // namespace folvyn::commands
