/*
 * Prices a drawing call and carries it out, for book pages, for a cover panel and for the rework
 * of one page. The quote and the arms go through the same helpers for selection, batch size and
 * checks, so a change to one of those helpers moves the price and the drawing together. Each arm
 * reads its arguments, checks them against a freshly loaded book, sends a progress note and hands
 * the drawing to the art module. It then answers with a result record, a note that tells the model
 * what to do next, and the change lines for the user.
 */
#include "assistant_tools/arms.hpp"

#include "art/art.hpp"
#include "assistant/edits.hpp"
#include "prompts/cover_prompt.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"
#include "assistant_tools/args.hpp"
#include "base/isolate.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::assistant_tools {

namespace {

// The most pages one draw_pages call draws: it bounds how long a call runs
// and how much it can spend.
constexpr std::uint64_t max_drawn_per_call = 12;

constexpr std::string_view nothing_to_draw_text =
    "nothing to draw: every page either already has artwork or has no prompt yet. Name the pages explicitly to "
    "redraw them.";
constexpr std::string_view stopped_note = "The user stopped this. Do not start it again; say what got drawn and wait.";
constexpr std::string_view look_first_note =
    "Look at what came back with look_at_pages before drawing any more — that is the whole reason to draw one page "
    "first.";
constexpr std::string_view cannot_see_note =
    "You cannot see the images. Ask the user how they look before drawing more.";
constexpr std::string_view no_front_text =
    "there is no front cover yet and cover.matchFront is on, so the back would have nothing to match. Draw the front "
    "first, or turn matchFront off.";
constexpr std::string_view no_front_prompt_text =
    "cover.frontPrompt is empty. Set it with update_settings first — say what the front cover shows — then draw.";
constexpr std::string_view offer_back_note =
    "The front is drawn. The back is still empty: offer to draw it now, while the front is fresh, so it can be "
    "matched to it. You cannot see the cover — ask the user how the front looks before spending on the back.";
constexpr std::string_view cover_note =
    "You cannot see the cover. Ask the user how it looks; the earlier picture is still in the cover history on the "
    "Cover tab if this one is worse.";
constexpr std::string_view refine_look_note =
    "Now look at the page with look_at_pages and check the change actually landed — a refine can come back as a "
    "fresh drawing of the same subject, which is a failure even though it returned a picture. Say what you see.";
constexpr std::string_view refine_blind_note =
    "You cannot see the result. Ask the user whether it fixed the problem, and whether the drawing is otherwise "
    "unchanged.";

// A copy of what the batch needs from a page, so the loaded book can be dropped before the slow
// drawing starts. Pages are drawn by id; the name serves notes and results.
struct Selected {
    std::string id;
    std::string name;
    bool has_prompt = false; // a page without a prompt fails before anything is asked
};

// Without a page list this picks, in book order, the pages that have a prompt and no artwork, so a
// bare call never redraws anything. With a list it keeps the caller's order and repeats, and lets
// in pages that already have art or lack a prompt. An empty list gives an empty selection, not the
// default one.
std::vector<Selected> draw_selection(const model::Project& book, const DrawArg& arg)
{
    std::vector<Selected> selection;
    if (!arg.pages) {
        for (const model::Page& page : book.pages) {
            if (is_blank(page.file) && !is_blank(page.prompt))
                selection.push_back({page.id, page.name, true});
        }
        return selection;
    }
    for (const std::string& reference : *arg.pages) {
        // The resolved value is used directly as an index into the pages of this same book, so
        // both must come from one loaded copy.
        const model::Page& page = book.pages[assistant::resolve_page_ref(book.pages, reference)];
        selection.push_back({page.id, page.name, !is_blank(page.prompt)});
    }
    return selection;
}

// The batch limit always lands between 1 and 12: no limit gives 12, a limit of 0 gives 1, and 50
// gives 12. The caller still has to cut it to the size of the selection.
std::size_t batch_size(const DrawArg& arg)
{
    if (!arg.limit)
        return max_drawn_per_call;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(*arg.limit, 1, max_drawn_per_call));
}

// The checks draw_cover makes before anything is drawn.
void check_cover_slot(const model::Project& book, model::CoverSide slot)
{
    // A back without a front is refused only while matching is on; with matching off it can be
    // drawn first.
    if (slot == model::CoverSide::back && !book.cover.front && book.cover.match_front)
        throw Error(std::string(no_front_text));
    if (slot == model::CoverSide::front && is_blank(book.cover.front_prompt))
        throw Error(std::string(no_front_prompt_text));
}

// What refine_page redraws, after the checks it makes before anything is
// drawn: an instruction, a page that resolves, and art of that page to feed
// back in.
struct RefineTarget {
    std::string instruction; // trimmed
    std::string page_id;
    std::string page_name;
};

// Shared by the quote and the arm, so both refuse the same calls with the same text. The
// instruction is checked before the book is loaded, so a blank one costs no file access.
RefineTarget refine_target(const RefineArg& arg, const app::TaskContext& context, std::string_view book_id)
{
    RefineTarget target{std::string(trim_white_space(arg.instruction)), {}, {}};
    if (target.instruction.empty())
        throw Error("say what to change about the page");
    const model::Project book = store::load_book(context.projects, book_id);
    const model::Page& page = book.pages[assistant::resolve_page_ref(book.pages, arg.page)];
    // Called for its refusal alone: the result is dropped, and a page with no art to refine ends
    // the call here.
    art::art_to_refine(platform::project_dir(context.projects, book_id), page);
    // Copied out because the page is a reference into the local book, which is gone once this
    // function returns.
    target.page_id = page.id;
    target.page_name = page.name;
    return target;
}

// What the image provider bills for a cover panel: the panel's own picture
// size, asked and priced as the drawing will log it.
double cover_picture_price(const model::Project& book, model::CoverSide side, const settings::AppSettings& app_settings,
    const settings::Prices& prices)
{
    const bool back = side == model::CoverSide::back;
    // The last argument is true only for a back that is to match a front that exists. The prompt
    // is built here for its pixel width and height; its text is not used for the price.
    const prompts::ComposedPrompt prompt =
        prompts::build_cover_prompt(book, back, back && book.cover.match_front && book.cover.front.has_value());
    const settings::PictureAsk ask = settings::picture_ask(
        app_settings.image_provider, app_settings.openai_image_quality, prompt.width_px, prompt.height_px);
    // An empty quality is passed on as no quality at all, so the price lookup does not search for
    // a blank one.
    std::optional<std::string> quality;
    if (!ask.quality.empty())
        quality = ask.quality;
    const std::string model = app_settings.image_provider == settings::AiProvider::open_ai
        ? app_settings.openai_image_model
        : app_settings.gemini_image_model;
    return settings::image_cost_usd(prices, model, ask.size.width, ask.size.height, quality);
}

} // namespace

std::optional<CostQuote> quote_paid_call(const Json& arguments, std::string_view book_id, std::string_view name,
    const app::TaskContext& context, const Powers& powers)
{
    // Must stay ahead of the argument reading, so that a call the switch turns off gets no quote
    // and no argument error.
    if (!powers.draw)
        return std::nullopt;
    std::uint32_t images = 0;
    std::optional<model::CoverSide> cover;
    // The call's own checks come first: a call that cannot run answers with
    // its sentence, and nobody is asked to pay for it.
    if (name == "draw_pages") {
        // The reader consumes its Json, as the arm's move shows, so the quote works on a copy and
        // leaves the caller's arguments intact for the run.
        const DrawArg arg = read_tool_args<DrawArg>("draw_pages", Json(arguments));
        const std::vector<Selected> selection = draw_selection(store::load_book(context.projects, book_id), arg);
        // The batch is cut first and the prompts are counted inside it, because the arm walks the
        // same first entries. With 15 named pages and no limit the batch is 12; if 2 of those 12
        // have no prompt, 10 images are quoted, and the last 3 pages play no part.
        const std::size_t batch = std::min(batch_size(arg), selection.size());
        images = static_cast<std::uint32_t>(std::count_if(
            selection.begin(), selection.begin() + batch, [](const Selected& entry) { return entry.has_prompt; }));
    } else if (name == "draw_cover") {
        cover = read_tool_args<CoverArg>("draw_cover", Json(arguments)).slot;
        check_cover_slot(store::load_book(context.projects, book_id), *cover);
        images = 1;
    } else if (name == "refine_page") {
        refine_target(read_tool_args<RefineArg>("refine_page", Json(arguments)), context, book_id);
        images = 1;
    }
    // Reached with zero by tools that draw nothing as well as by an empty batch. Settings are
    // loaded only after this point.
    if (images == 0)
        return std::nullopt;
    const settings::AppSettings app_settings = assistant::app_settings_or_default(context.app_data);
    if (app_settings.image_source != settings::ImageSource::provider)
        return std::nullopt;
    CostQuote quote;
    quote.images = images;
    if (cover) {
        quote.per_image_usd = cover_picture_price(store::load_book(context.projects, book_id), *cover, app_settings,
            settings::read_prices_or_default(context.app_data));
    } else {
        // Only the price per image is taken from the book's estimate; the total below is worked
        // out from this call's own image count.
        const settings::CostEstimate estimate =
            settings::estimate_book_cost(context.projects, context.app_data, book_id, page_picture_size);
        quote.per_image_usd = estimate.per_image_usd;
    }
    // An infinite or not-a-number price becomes 0, the value for an unknown price, before it can
    // spread into the total.
    if (!std::isfinite(quote.per_image_usd))
        quote.per_image_usd = 0;
    quote.total_usd = quote.per_image_usd * images;
    return quote;
}

// Draws the batch one page at a time and sorts each page into drawn, kept, failed or stopped. A
// page that fails does not end the batch, so the call can succeed with some or all of its pages
// listed as failed. Only an empty selection or an error outside the loop's try makes the whole
// call throw.
ToolResult draw_pages_arm(ToolCall call)
{
    const DrawArg arg = read_tool_args<DrawArg>("draw_pages", std::move(call.arguments));
    const app::TaskContext& context = call.context;
    const std::vector<Selected> selection = draw_selection(store::load_book(context.projects, call.book_id), arg);
    if (selection.empty())
        throw Error(std::string(nothing_to_draw_text));
    const std::size_t batch = std::min(batch_size(arg), selection.size());

    std::vector<std::string> drawn;
    std::vector<std::string> kept;
    std::vector<DrawFailure> failed;
    std::vector<std::string> stopped;
    for (std::size_t i = 0; i < batch; ++i) {
        const Selected& entry = selection[i];
        // Checked before each page, so after a stop no new drawing starts; the loop runs on only
        // to list the remaining names as stopped.
        if (context.stopped()) {
            stopped.push_back(entry.name);
            continue;
        }
        send_note(context,
            "Drawing " + isolated_text(entry.name) + " (" + std::to_string(i + 1) + " of " + std::to_string(batch) +
                ")");
        // A picture on its way when Stop comes is finished and paid: a page
        // without art takes it, a page with art keeps it among its versions.
        try {
            art::generate_page_art(context, call.book_id, entry.id);
            drawn.push_back(entry.name);
        } catch (const art::KeptAfterStop&) {
            // A picture was made here, so the page is reported as kept and not as stopped or
            // failed.
            kept.push_back(entry.name);
        } catch (const std::exception& error) {
            // An error that arrives once the user has stopped is counted as part of the stop, so
            // the model does not take it for a page to retry.
            if (context.stopped())
                stopped.push_back(entry.name);
            else
                failed.push_back(DrawFailure{error_chain_text(error), entry.name});
        }
    }

    // Loaded again because the drawings changed the book. The count covers every page still
    // without art, including those with no prompt and those outside this selection.
    const model::Project after = store::load_book(context.projects, call.book_id);
    const auto undrawn = std::count_if(
        after.pages.begin(), after.pages.end(), [](const model::Page& page) { return is_blank(page.file); });
    // The second test catches a stop during the last page: that page ends up drawn or kept, the
    // stopped list stays empty, and the model must still be told not to go on.
    const std::string_view note = !stopped.empty() || context.stopped() ? stopped_note
        : call.powers.look                                              ? look_first_note
                                                                        : cannot_see_note;
    // Built before the answer, which moves the drawn and kept lists away.
    std::vector<std::string> changes;
    for (const std::string& name : drawn)
        changes.push_back("drew " + isolated_text(name));
    for (const std::string& name : kept)
        changes.push_back("kept a new drawing of " + isolated_text(name) + " among its versions");
    // The size difference is what the batch limit left out: 15 selected with a batch of 12 gives
    // 3. Stopped pages belong to the batch and are not in that number.
    return answer(PagesDrawn{std::move(drawn), std::move(failed), std::move(kept), selection.size() - batch,
                      std::string(note), static_cast<std::uint64_t>(undrawn), std::move(stopped)},
        std::move(changes));
}

// Draws one panel and reports the state of both, read from the book as it stands after the
// drawing. The checks run before the progress note, so a refused call announces nothing.
ToolResult draw_cover_arm(ToolCall call)
{
    const CoverArg arg = read_tool_args<CoverArg>("draw_cover", std::move(call.arguments));
    const app::TaskContext& context = call.context;
    check_cover_slot(store::load_book(context.projects, call.book_id), arg.slot);
    const bool front = arg.slot == model::CoverSide::front;
    const std::string panel = front ? "front cover" : "back cover";
    send_note(context, "Drawing the " + panel);
    art::generate_cover_art(context, call.book_id, arg.slot);

    const model::Project after = store::load_book(context.projects, call.book_id);
    // The back is offered only after a front was drawn, while the back is still empty and the
    // layout is a full wrap; every other case gets the general cover note.
    const bool offer_back = front && !after.cover.back && after.cover.layout == model::CoverLayout::full_wrap;
    return answer(
        CoverDrawn{after.cover.back.has_value(), front ? "Front cover" : "Back cover", after.cover.front.has_value(),
            !front && after.cover.match_front, std::string(offer_back ? offer_back_note : cover_note)},
        {"drew the " + panel});
}

// Works from the trimmed instruction throughout: the same text goes to the drawing, the answer and
// the change line. With the look switch on the model is told to check the page itself; with it
// off, to ask the user.
ToolResult refine_page_arm(ToolCall call)
{
    const RefineTarget target =
        refine_target(read_tool_args<RefineArg>("refine_page", std::move(call.arguments)), call.context, call.book_id);
    send_note(call.context, "Refining " + isolated_text(target.page_name));
    art::refine_page_art(call.context, call.book_id, target.page_id, target.instruction, {});
    return answer(PageRefined{target.instruction, std::string(call.powers.look ? refine_look_note : refine_blind_note),
                      target.page_name},
        {"refined " + target.page_name + ": " + target.instruction});
}

} // namespace folvyn::assistant_tools
