#include "art/art.hpp"
#include "art/flow.hpp"

#include "ai/images.hpp"
#include "base/error.hpp"
#include "chatapp/contract.hpp"
#include "cindral/jobs.hpp"
#include "pageart/pageart.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "store/books.hpp"

#include <numeric>

namespace folvyn::art {

namespace detail {

settings::Prices prices_or_default(const std::filesystem::path& app_data)
{
    try {
        return settings::read_prices(app_data);
    } catch (const std::exception&) {
        return settings::default_prices();
    }
}

void log_and_rethrow(const std::filesystem::path& app_data, const settings::AiLogEntry& entry, ErrorText form)
{
    const std::exception_ptr error = std::current_exception();
    std::string text = form == ErrorText::chain ? error_chain_text(error) : error_own_text(error);
    settings::log_ai_failure(app_data, entry, text);
    throw Error(text);
}

void log_and_fail(const std::filesystem::path& app_data, const settings::AiLogEntry& entry, const std::string& message)
{
    settings::log_ai_failure(app_data, entry, message);
    throw Error(message);
}

void record_picture_ask(settings::AiLogEntry& entry, const settings::AppSettings& settings, std::uint32_t width,
    std::uint32_t height)
{
    settings::PictureAsk ask =
        settings::picture_ask(settings.image_provider, settings.openai_image_quality, width, height);
    entry.width = ask.size.width;
    entry.height = ask.size.height;
    entry.quality = std::move(ask.quality);
}

void price_logged_call(settings::AiLogEntry& entry, const settings::Prices& prices)
{
    entry.cost_usd = settings::ai_log_entry_cost(prices, entry);
}

model::Project store_unless_stopped(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, const std::string& how)
{
    if (!context.stopped())
        return pageart::store_page_art(context, id, page_id, picture, how);
    pageart::keep_page_version(context, id, page_id, picture, how + " after Stop");
    throw Error("Stopped. The drawing was already paid for when Stop was pressed, so it is kept among the page's "
                "earlier drawings; the page was not changed");
}

std::string image_model(const settings::AppSettings& settings)
{
    return settings.image_provider == settings::AiProvider::open_ai ? settings.openai_image_model
                                                                    : settings.gemini_image_model;
}

std::uint64_t total_bytes(const std::vector<std::vector<std::uint8_t>>& pictures)
{
    return std::accumulate(pictures.begin(), pictures.end(), std::uint64_t{0},
        [](std::uint64_t sum, const std::vector<std::uint8_t>& picture) { return sum + picture.size(); });
}

std::atomic<std::uint64_t>& profile_counter(const app::TaskContext& context)
{
    static std::atomic<std::uint64_t> own{0};
    return context.profile_rotation ? *context.profile_rotation : own;
}

} // namespace detail

namespace {

using detail::ErrorText;

// What every page route knows before its request.
struct PagePlan {
    model::Project book;
    std::string page_name;
    prompts::ComposedPrompt prompt;
};

// Loads the book, finds the page and composes its prompt; a page without a
// prompt of its own is refused.
PagePlan plan_page(const app::TaskContext& context, std::string_view id, std::string_view page_id)
{
    PagePlan plan;
    plan.book = store::load_book(context.projects, id);
    const model::Page* page = model::find_page(plan.book, page_id);
    if (!page)
        throw Error("page not found");
    plan.page_name = page->name;
    const std::filesystem::path folder = platform::project_dir(context.projects, id);
    plan.prompt = prompts::compose_page_prompt(plan.book, *page, folder);
    if (plan.prompt.empty)
        throw Error("this page has no prompt yet");
    return plan;
}

settings::AiLogEntry page_entry(const settings::AppSettings& settings, std::string model, std::string_view id,
    std::string_view page_id, const PagePlan& plan)
{
    settings::AiLogEntry entry =
        settings::new_ai_log_entry(settings::ModelKind::image, settings.image_provider, std::move(model));
    entry.book_id = std::string(id);
    entry.book_name = plan.book.name;
    entry.page_id = std::string(page_id);
    entry.page_name = plan.page_name;
    entry.prompt = plan.prompt.text;
    return entry;
}

model::Project generate_through_api(const app::TaskContext& context, std::string_view id, std::string_view page_id)
{
    auto [plan, settings] = detail::own_message_only([&] {
        PagePlan plan = plan_page(context, id, page_id);
        return std::pair{std::move(plan), settings::read_settings(context.app_data)};
    });
    const settings::Prices prices = detail::prices_or_default(context.app_data);
    settings::AiLogEntry entry = page_entry(settings, detail::image_model(settings), id, page_id, plan);
    detail::record_picture_ask(entry, settings, plan.prompt.width_px, plan.prompt.height_px);

    // The request is not stopped by the context: a picture that has been paid
    // for is stored even when the job that asked for it was stopped. Stopped
    // meanwhile, it is kept among the page's earlier drawings and the page keeps
    // the drawing it has.
    ai::ImageReply reply;
    try {
        reply = ai::generate_image(settings, plan.prompt.text, plan.prompt.width_px, plan.prompt.height_px);
    } catch (...) {
        detail::log_and_rethrow(context.app_data, entry, ErrorText::own);
    }
    entry.ms = reply.ms;
    entry.usage = reply.usage;
    entry.bytes = reply.bytes.size();
    detail::price_logged_call(entry, prices);
    settings::append_ai_log(context.app_data, entry);
    return detail::store_unless_stopped(context, id, page_id, reply.bytes, "generated");
}

} // namespace

model::Project generate_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id)
{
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
    chatapp::ChatRequest request;
    request.launch = chatapp::next_browser_launch(settings, context.app_data, detail::profile_counter(context));
    settings::AiLogEntry entry = page_entry(settings, std::string(chatapp::chat_app_name(where.app)), id, page_id, plan);
    request.address = where.address;
    request.prompt = plan.prompt.text;
    request.app_data = context.app_data;
    request.projects = context.projects;
    request.settings = settings;
    request.stop = context.stop.get();
    request.app = where.app;
    request.expect_images = true;

    ai::TextAndImages reply;
    try {
        reply = chatapp::chat_app_driver(context.chat_app_driver)(request);
    } catch (...) {
        detail::log_and_rethrow(context.app_data, entry, ErrorText::chain);
    }
    if (reply.images.empty())
        detail::log_and_fail(context.app_data, entry, std::string(chatapp::chat_app_name(where.app)) + " returned no image");
    entry.ms = reply.ms;
    entry.bytes = detail::total_bytes(reply.images);
    detail::price_logged_call(entry, detail::prices_or_default(context.app_data));
    settings::append_ai_log(context.app_data, entry);
    return pageart::store_page_candidates(context, id, page_id, reply.images, "generated");
}

model::Project generate_page_art_via_cindral(const app::TaskContext& context, std::string_view id,
    std::string_view page_id, std::optional<jobs::CindralProvider> provider)
{
    auto [plan, settings] = detail::own_message_only([&] {
        PagePlan plan = plan_page(context, id, page_id);
        return std::pair{
            std::move(plan), settings_with_cindral_provider(settings::read_settings(context.app_data), provider)};
    });
    const std::string title = cindral_page_title(plan.book, page_id, "");
    settings::AiLogEntry entry = page_entry(settings, cindral_model_label(settings), id, page_id, plan);

    ai::TextAndImages reply;
    try {
        reply = cindral::generate_image_via_cindral(settings, plan.prompt.text, {}, title, context.stop.get());
    } catch (...) {
        detail::log_and_rethrow(context.app_data, entry, ErrorText::chain);
    }
    if (reply.images.empty())
        detail::log_and_fail(context.app_data, entry, "Cindral returned no image");
    entry.ms = reply.ms;
    entry.bytes = detail::total_bytes(reply.images);
    detail::price_logged_call(entry, detail::prices_or_default(context.app_data));
    settings::append_ai_log(context.app_data, entry);
    return pageart::store_page_candidates(context, id, page_id, reply.images, "generated");
}

} // namespace folvyn::art
