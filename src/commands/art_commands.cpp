/*
 * Starts the drawing of pages and cover panels. Each handler runs as a long command, passes its
 * run's context to the art code and answers with the book. Only the cover drawing also registers
 * itself with the app, so that a separate stop request can reach it.
 */
#include "app/state.hpp"
#include "art/art.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "covercmd/drawings.hpp"

namespace folvyn::commands {

namespace {

model::Project generate_page_image(const LongRun& run, const DrawPageArgs& args)
{
    // A request that names this provider takes its own route; without one the page is drawn by the
    // general route.
    if (args.cindral_provider)
        return art::generate_page_art_via_cindral(run.context, args.id, args.page_id, args.cindral_provider);
    return art::generate_page_art(run.context, args.id, args.page_id);
}

model::Project generate_page_via_chat(const LongRun& run, const PageArgs& args)
{
    return art::generate_page_art_via_chat(run.context, args.id, args.page_id);
}

model::Project refine_page_image(const LongRun& run, const RefinePageArgs& args)
{
    // A missing list of context pages is passed on as an empty one, so the art code cannot tell
    // the two apart.
    return art::refine_page_art(
        run.context, args.id, args.page_id, args.instruction, args.context_pages.value_or(std::vector<std::string>{}));
}

// Draws a cover panel; stop_cover_generation stops it through its run's stop
// flag, registered for as long as it draws.
model::Project generate_cover_image(const LongRun& run, const CoverPanelArgs& args)
{
    // Has to be a named local: it lives until the return expression below has finished, even by an
    // exception. A temporary would end its registration before the drawing began.
    covercmd::CoverDrawing drawing(covercmd::cover_drawings(run.app), args.id, run.context.stop);
    return art::generate_cover_art(run.context, args.id, args.slot);
}

} // namespace

void register_art_commands(Dispatcher& dispatcher)
{
    add_long_command(dispatcher, "generate_page_image", generate_page_image);
    add_long_command(dispatcher, "generate_page_via_chat", generate_page_via_chat);
    add_long_command(dispatcher, "refine_page_image", refine_page_image);
    add_long_command(dispatcher, "generate_cover_image", generate_cover_image);
}

} // namespace folvyn::commands
