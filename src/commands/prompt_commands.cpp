/*
 * Registers two commands that show what drawing would send and cost, without drawing anything.
 * Both rest on compose_page_prompt, so the size shown for a page and the size priced for it come
 * from the same place.
 */
#include "app/state.hpp"
#include "base/error.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/typed_command.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "settings/estimate.hpp"
#include "store/books.hpp"

namespace folvyn::commands {

namespace {

// The exact prompt that drawing the page would send, with its picture size.
prompts::ComposedPrompt compose_prompt(const StoreCall& call, const PageArgs& args)
{
    const model::Project book = store::load_book(call.store->projects, args.id);
    // The pointer leads into "book", so the book must stay alive and unchanged until the prompt is
    // composed. It is null when no page has this id.
    const model::Page* page = model::find_page(book, args.page_id);
    if (!page)
        throw Error("page not found");
    const auto folder = platform::project_dir(call.store->projects, args.id);
    return prompts::compose_page_prompt(book, *page, folder);
}

settings::CostEstimate estimate_book_cost(const StoreCall& call, const BookArgs& args)
{
    // Composes the full prompt just to learn the picture size: one of 1024 by 1536 pixels gives
    // PixelSize{1024, 1536}.
    const auto page_size = [](const model::Project& book, const model::Page& page,
                               const std::filesystem::path& folder) {
        const prompts::ComposedPrompt composed = prompts::compose_page_prompt(book, page, folder);
        return settings::PixelSize{composed.width_px, composed.height_px};
    };
    return settings::estimate_book_cost(call.store->projects, call.store->app_data, args.id, page_size);
}

} // namespace

void register_prompt_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "compose_prompt", Kind::synchronous, compose_prompt);
    add_command(dispatcher, "estimate_book_cost", Kind::synchronous, estimate_book_cost);
}

} // namespace folvyn::commands
