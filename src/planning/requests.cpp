/*
 * Gets a plan text from a model and hands it to finish_book_plan, either through the configured
 * text source or through a caller-supplied function that drives a chat web page. Both routes
 * gather reference pictures, compose the prompt, and prepare one log entry before asking. That
 * entry is written as a failure when asking throws, and otherwise before the reply is turned into
 * a book, so a request stays on record even if its plan proves unreadable.
 */
#include "planning/requests.hpp"

#include "ai/vision.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "imgops/decode.hpp"
#include "mono/mono.hpp"
#include "bookplan/prompt.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "textgen/generate.hpp"

#include <algorithm>

namespace folvyn::planning {

using bookplan::IdeaSpec;
using bookplan::ProjectWithWarnings;
using bookplan::clone_idea_spec;
using bookplan::compose_plan_prompt;

namespace {

constexpr std::string_view chat_app_name = "ChatGPT";

// The message brings its own leading space, as in " answered".
std::string chat_error(std::string_view message) { return std::string(chat_app_name) + std::string(message); }

// The path, with links and "." / ".." resolved, inside the folder (not the
// folder itself).
bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Only the folder is resolved here, so the path must arrive already resolved. Comparing whole
    // components keeps "/data/inspiration2/a.png" from counting as below "/data/inspiration",
    // which a plain text prefix would allow. The final test fails for the folder itself, where no
    // component is left over.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    auto it = path.begin();
    for (const std::filesystem::path& part : base) {
        if (it == path.end() || *it != part)
            return false;
        ++it;
    }
    return it != path.end();
}

// In the app's "inspiration" folder, or in "<projects>/<book>/inspiration".
bool in_inspiration_folder(
    const std::filesystem::path& path, const std::filesystem::path& projects, const std::filesystem::path& app_data)
{
    if (lies_below(path, app_data / "inspiration"))
        return true;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(projects, error);
    if (error || !lies_below(path, base))
        return false;
    const std::filesystem::path inside = path.lexically_relative(base);
    auto it = inside.begin();
    // "book/inspiration/a.png" has the three parts needed and the right second one;
    // "inspiration/a.png" has two and fails. The count is tested first, so stepping to the second
    // part stays within the path.
    return std::distance(inside.begin(), inside.end()) >= 3 && *++it == "inspiration";
}

bool looks_like_picture_file(const std::filesystem::path& path)
{
    try {
        const imgops::ImageSize size = imgops::read_image_dimensions(path); // the header alone
        return size.width > 0 && size.height > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The route that answers is the one named: a Claude Code plan is not the
// vision provider's.
std::string model_label(const settings::AppSettings& settings)
{
    if (settings.text_source != settings::TextSource::provider)
        return ai::text_model_label(settings);
    // The label is both written to the log and used to look up the price of the call, so it has to
    // name the model that really answers.
    return settings.vision_provider == settings::AiProvider::open_ai ? settings.openai_text_model
                                                                     : settings.gemini_text_model;
}

} // namespace

std::optional<std::vector<std::uint8_t>> load_reference_picture(const std::filesystem::path& path)
{
    try {
        return mono::encode_png_preview(imgops::load_image_scaled(path, imgops::white), reference_longest_side);
    } catch (const std::exception&) {
        // An unreadable picture becomes an empty result, which generate_book_plan leaves out
        // instead of giving up the whole plan.
        return std::nullopt;
    }
}

ProjectWithWarnings generate_book_plan(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    const IdeaSpec& spec, std::optional<std::string> style_id, std::mutex* edit_lock, const std::atomic<bool>* stop)
{
    const settings::AppSettings settings = settings::read_settings(app_data);
    settings::Prices prices;
    // Prices serve only the logged cost, so an unreadable price list falls back to the defaults
    // and does not stop the planning.
    try {
        prices = settings::read_prices(app_data);
    } catch (const std::exception&) {
        prices = settings::default_prices();
    }
    const std::string model = model_label(settings);
    const std::string prompt = compose_plan_prompt(projects, spec);
    std::vector<ai::ImageAttachment> pictures;
    // The limit counts references tried, not pictures loaded: if two of the first eight cannot be
    // read, six are sent and a ninth is not tried.
    for (std::size_t i = 0; i < std::min(spec.references.size(), max_reference_pictures); ++i) {
        if (std::optional<std::vector<std::uint8_t>> png = load_reference_picture(spec.references[i]))
            pictures.push_back({std::move(*png), "image/png"});
    }
    // The kind follows the pictures that actually loaded, so references that all failed to load
    // give a text request.
    settings::AiLogEntry entry = settings::new_ai_log_entry(
        pictures.empty() ? settings::ModelKind::text : settings::ModelKind::vision, settings.vision_provider, model);
    entry.prompt = prompt;
    ai::TextReply reply;
    try {
        reply = textgen::generate_text_with_pictures(settings, prompt, pictures, stop);
    } catch (const std::exception& error) {
        // The log and the caller get the same flattened message, so what the user sees can be
        // found again in the log.
        const std::string message = error_chain_text(error);
        settings::log_ai_failure(app_data, entry, message);
        throw Error(message);
    }
    entry.ms = reply.ms;
    entry.usage = reply.usage;
    entry.cost_usd =
        settings::text_call_cost(prices.models, model, reply.usage.input_tokens, reply.usage.output_tokens);
    settings::append_ai_log(app_data, entry);
    return finish_book_plan(projects, app_data, spec, reply.text, std::move(style_id), edit_lock);
}

std::vector<std::filesystem::path> chat_reference_files(const std::filesystem::path& projects,
    const std::filesystem::path& app_data, const std::vector<std::string>& references)
{
    std::vector<std::filesystem::path> kept;
    for (const std::string& reference : references) {
        // Counts accepted files, so a rejected reference does not use up a place and a later one
        // can fill it.
        if (kept.size() == max_reference_pictures)
            break;
        std::error_code error;
        // Resolves links and ".." and fails for a missing file. The folder test below therefore
        // judges where a link leads, not where it lies.
        const std::filesystem::path path = std::filesystem::canonical(reference, error);
        if (error || !std::filesystem::is_regular_file(path, error))
            continue;
        // Only the planner's own reference pictures go to the browser.
        if (!in_inspiration_folder(path, projects, app_data) || !looks_like_picture_file(path))
            continue;
        kept.push_back(reference);
    }
    return kept;
}

ProjectWithWarnings plan_book_via_chat(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    const IdeaSpec& spec, std::optional<std::string> style_id, const ChatPlanAsk& ask, std::mutex* edit_lock)
{
    const settings::AppSettings settings = settings::read_settings(app_data);
    const std::vector<std::filesystem::path> attachments = chat_reference_files(projects, app_data, spec.references);
    // The prompt is composed from a copy that lists only the accepted files, so it does not speak
    // of pictures the chat will not receive.
    IdeaSpec asked = clone_idea_spec(spec);
    asked.references.clear();
    for (const std::filesystem::path& path : attachments)
        asked.references.push_back(path.string());
    // Keeps the cover count from exceeding the attachments: three covers with two files left gives
    // two.
    asked.cover_references = std::min<std::uint32_t>(spec.cover_references, std::uint32_t(attachments.size()));
    const std::string prompt = compose_plan_prompt(projects, asked);

    settings::AiLogEntry entry =
        settings::new_ai_log_entry(attachments.empty() ? settings::ModelKind::text : settings::ModelKind::vision,
            settings.text_provider.value_or(settings.vision_provider), std::string(chat_app_name));
    entry.prompt = prompt;
    ChatPlanAnswer answer;
    try {
        answer = ask(ChatPlanQuestion{prompt, attachments, settings});
    } catch (const std::exception& error) {
        const std::string message = error_chain_text(error);
        settings::log_ai_failure(app_data, entry, message);
        throw Error(message);
    }
    // An answer of nothing but white space counts as a failed request and is logged as one, before
    // any parsing is tried.
    if (trim_white_space(answer.text).empty()) {
        const std::string message = chat_error(" finished but no reply text could be read from the page. Bring the "
                                               "browser window on screen to see what it is showing.");
        settings::log_ai_failure(app_data, entry, message);
        throw Error(message);
    }
    // The answer carries just its text and duration, so unlike in generate_book_plan no token
    // usage or cost is filled in.
    entry.ms = answer.ms;
    settings::append_ai_log(app_data, entry);
    try {
        // The caller's spec goes on here, not the narrowed copy, which served the prompt alone.
        return finish_book_plan(projects, app_data, spec, answer.text, std::move(style_id), edit_lock);
    } catch (const std::exception&) {
        rethrow_with_context(chat_error(" answered, but not with a plan the app can read"));
    }
}

} // namespace folvyn::planning
