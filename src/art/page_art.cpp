/*
 * Draws a page's art from its prompt through the chat app, the relay or the provider's API. Each
 * route first gathers the book, the page, the prompt and the settings, then asks for the drawing,
 * logs it and stores it. A failure while planning therefore leaves no log entry, and a request
 * that brought pictures is on record before storing is tried. The API route handles a single
 * picture and respects a Stop through store_unless_stopped, while the other two pass on all the
 * pictures of the reply as candidates.
 */
#include "art/art.hpp"
#include "art/flow.hpp"

#include "base/error.hpp"
#include "pageart/pageart.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "store/books.hpp"

namespace folvyn::art {

namespace {

// What every page route knows before its request.
struct PagePlan {
    model::Project book;
    // A copy of the name, so the plan can be moved without holding a pointer into its own book.
    std::string page_name;
    prompts::ComposedPrompt prompt;
};

// Loads the book, finds the page and composes its prompt; a page without a
// prompt of its own is refused.
PagePlan plan_page(const app::TaskContext& context, std::string_view id, std::string_view page_id)
{
    PagePlan plan;
    plan.book = store::load_book(context.projects, id);
    // Points into plan.book, so the book must not be changed or moved while the page is in use.
    const model::Page* page = model::find_page(plan.book, page_id);
    if (!page)
        throw Error("page not found");
    plan.page_name = page->name;
    const std::filesystem::path folder = platform::project_dir(context.projects, id);
    plan.prompt = prompts::compose_page_prompt(plan.book, *page, folder);
    // Refused here, before a request that could cost money is made.
    if (plan.prompt.empty)
        throw Error("this page has no prompt yet");
    return plan;
}

settings::AiLogEntry page_entry(const settings::AppSettings& settings, std::string model, std::string_view id,
    std::string_view page_id, const PagePlan& plan)
{
    // The subject only views the plan and the arguments; drawing_entry copies the strings before
    // this returns.
    return detail::drawing_entry(settings, std::move(model),
        {.book_id = id,
            .book_name = plan.book.name,
            .page_id = page_id,
            .page_name = plan.page_name,
            .prompt = plan.prompt.text});
}

model::Project generate_through_api(const app::TaskContext& context, std::string_view id, std::string_view page_id)
{
    // Only the planning is wrapped. The request stays outside because the draw functions shape and
    // log their own errors.
    auto [plan, settings] = detail::own_message_only([&] {
        PagePlan plan = plan_page(context, id, page_id);
        // Settings are read after the plan, so a missing page is reported ahead of unreadable
        // settings.
        return std::pair{std::move(plan), settings::read_settings(context.app_data)};
    });
    settings::AiLogEntry entry = page_entry(settings, detail::image_model(settings), id, page_id, plan);
    // Done before the request so that the log entry of a failed one also shows what was asked for.
    detail::record_picture_ask(entry, settings, plan.prompt.width_px, plan.prompt.height_px);
    // Stopped meanwhile, the paid picture is kept among the page's earlier
    // drawings and the page keeps the drawing it has.
    const std::vector<std::uint8_t> picture = detail::draw_through_provider(context.app_data, settings, entry,
        "Image generation", plan.prompt.text, {}, plan.prompt.width_px, plan.prompt.height_px);
    // Must come before storing: store_unless_stopped can throw KeptAfterStop for a picture that
    // was paid for, and the entry would be lost.
    detail::log_drawing(context.app_data, entry, picture.size());
    return detail::store_unless_stopped(context, id, page_id, picture, "generated");
}

} // namespace

model::Project generate_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id)
{
    // Stays empty when the settings cannot be read; both tests below then fail and the API route
    // is taken.
    std::optional<settings::AppSettings> settings;
    try {
        settings = settings::read_settings(context.app_data);
    } catch (const std::exception&) {
        // The API route reads the settings again and reports the failure.
    }
    if (settings && settings->image_source == settings::ImageSource::chat_app)
        return generate_page_art_via_chat(context, id, page_id);
    if (settings && settings->image_source == settings::ImageSource::cindral)
        return generate_page_art_via_cindral(context, id, page_id, std::nullopt);
    return generate_through_api(context, id, page_id);
}

model::Project generate_page_art_via_chat(
    const app::TaskContext& context, std::string_view id, std::string_view page_id)
{
    auto [plan, settings] = detail::own_message_only([&] {
        PagePlan plan = plan_page(context, id, page_id);
        return std::pair{std::move(plan), settings::read_settings(context.app_data)};
    });
    const chatapp::ChatAddress where = chatapp::chat_address_for_book(settings, plan.book.chat_project);
    settings::AiLogEntry entry = page_entry(settings, std::string(chatapp::chat_app_name(where.app)), id, page_id, plan);
    // No files are attached, so there are no echoes to take out of the reply.
    const std::vector<std::vector<std::uint8_t>> pictures = detail::draw_through_chat(context, entry,
        detail::chat_drawing_request(context, settings, where, plan.prompt.text, {}), {}, detail::returned_no_image);
    detail::log_drawing(context.app_data, entry, detail::total_bytes(pictures));
    return pageart::store_page_candidates(context, id, page_id, pictures, "generated");
}

model::Project generate_page_art_via_cindral(const app::TaskContext& context, std::string_view id,
    std::string_view page_id, std::optional<jobs::CindralProvider> provider)
{
    auto [plan, settings] = detail::own_message_only([&] {
        PagePlan plan = plan_page(context, id, page_id);
        // The provider is put into the settings before anything uses them, so the label in the log
        // and the request itself work from the same choice.
        return std::pair{
            std::move(plan), settings_with_cindral_provider(settings::read_settings(context.app_data), provider)};
    });
    settings::AiLogEntry entry = page_entry(settings, cindral_model_label(settings), id, page_id, plan);
    const std::vector<std::vector<std::uint8_t>> pictures = detail::draw_through_cindral(context, settings, entry,
        plan.prompt.text, {}, cindral_page_title(plan.book, page_id, ""), detail::returned_no_image);
    detail::log_drawing(context.app_data, entry, detail::total_bytes(pictures));
    return pageart::store_page_candidates(context, id, page_id, pictures, "generated");
}

} // namespace folvyn::art
