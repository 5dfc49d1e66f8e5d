/*
 * Builds JSON requests for two AI services, sends them over HTTP and turns the replies into plain
 * text. The plan requests, with or without pictures, share one path: look up the key, build a
 * provider-specific body, run the exchange, then collect text, usage and time in text_reply. The
 * page describer has a longer path: it reads the book and shrinks the artwork, makes and logs the
 * call, and then reloads the book under the edit lock to store the answer. URL and body must be
 * built for the same provider, because the two services expect different shapes.
 */
#include "ai/vision.hpp"

#include "ai/reply_json.hpp"

#include "ai/chat.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "platform/book_paths.hpp"
#include "settings/prices.hpp"
#include "store/books.hpp"

namespace folvyn::ai {

namespace {

using reply::first_of;
using reply::member;
using reply::string_at;

constexpr std::uint32_t vision_time_out_seconds = 300;
constexpr std::uint32_t text_time_out_seconds = 120;
constexpr std::uint32_t describe_time_out_seconds = 120;

// choices[0].message.content when it is a string.
std::string openai_message_text(const Json& reply)
{
    // Each link is tested before the next is followed, so a reply lacking a choice, a message or a
    // string content ends as an empty string instead of an exception.
    const Json* choice = first_of(&reply, "choices");
    const Json* message = choice ? member(*choice, "message") : nullptr;
    const Json* content = message ? member(*message, "content") : nullptr;
    return content && content->is_string() ? content->get<std::string>() : std::string();
}

// Finds the list at candidates[0].content.parts, or gives null when a link is missing or the last
// one is no array. An empty array is returned as it is, so callers must check before taking its
// first element. The pointer leads into the reply, which has to stay alive and unchanged while it
// is used.
const Json* gemini_parts(const Json& reply)
{
    const Json* candidate = first_of(&reply, "candidates");
    const Json* content = candidate ? member(*candidate, "content") : nullptr;
    const Json* parts = content ? member(*content, "parts") : nullptr;
    return parts && parts->is_array() ? parts : nullptr;
}

std::string base64_of(const std::vector<std::uint8_t>& bytes) { return base64_encode(bytes); }

// Both kinds of call, text and vision, take their model from the same pair of text-model settings;
// a provider other than open_ai gets the Gemini one.
std::string model_for(const settings::AppSettings& settings, AiProvider provider)
{
    return provider == AiProvider::open_ai ? settings.openai_text_model : settings.gemini_text_model;
}

net::Request vision_request(const AiClient& client, const settings::AppSettings& settings, AiProvider provider,
    std::string_view key, const Json& body)
{
    // Gemini takes the model in the URL, OpenAI in the body. The caller must therefore have put
    // the model into an OpenAI body already, while a Gemini body carries none.
    std::string url = provider == AiProvider::open_ai ? api_base(provider) + "/v1/chat/completions"
                                                      : gemini_generate_url(settings.gemini_text_model);
    net::Request request = ai_request(client, "POST", std::move(url), provider, key);
    with_json_body(request, body);
    return request;
}

// The answer's text (trimmed), its usage and the time since the start.
TextReply text_reply(const Json& reply, AiProvider provider, std::chrono::steady_clock::time_point start)
{
    TextReply out;
    if (provider == AiProvider::open_ai) {
        out.text = openai_message_text(reply);
    } else if (const Json* parts = gemini_parts(reply)) {
        // A Gemini answer can come in several parts. They are joined without a separator, and
        // parts without string text are skipped: "A cat" and " on a mat" give "A cat on a mat".
        for (const Json& part : *parts) {
            const Json* text = member(part, "text");
            if (text && text->is_string())
                out.text += text->get<std::string>();
        }
    }
    // Trimming waits until the parts are joined; trimming them one by one would glue words
    // together where a part begins or ends with a space.
    out.text = std::string(trim_white_space(out.text));
    out.usage = parse_usage(reply);
    out.ms = elapsed_ms(start);
    return out;
}

} // namespace

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const is otherwise private to its source file.
const std::string_view describe_prompt =
    "Look at this illustration from a colouring book and write the image-generation prompt that would produce "
    "it.\n\nDescribe ONLY the subject and composition: what objects and characters appear, where they sit "
    "relative to each other, the setting, and the framing. Be specific and concrete.\n\nDo NOT describe the "
    "drawing style, line weight, colour, or the fact that it is line art or a colouring page \u2014 that is "
    "handled separately. Do not mention borders or frames.\n\nReply with the prompt text only: one paragraph, "
    "no preamble, no quotes, no bullet points.";

std::string text_model_label(const settings::AppSettings& settings)
{
    switch (settings.text_source) {
    case settings::TextSource::claude_code:
        return "claude-code";
    case settings::TextSource::cindral:
        return "cindral/" + settings.cindral_text_provider;
    case settings::TextSource::provider:
        // Leaves the switch for the return below, where the label is the bare model name, without
        // a prefix such as "cindral/".
        break;
    }
    return model_for(settings, text_provider(settings));
}

TextReply vision_text_request(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<ImageAttachment>& pictures, const std::atomic<bool>* stop)
{
    const AiProvider provider = settings.vision_provider;
    const std::string key = provider_key(settings, provider);
    // Checked before any body is built, so a missing key fails without a request being sent.
    if (key.empty())
        throw Error("no API key for the selected provider \u2014 add one in Settings");
    AiClient client = http_client_with_timeout(vision_time_out_seconds);
    client.stop = stop;
    // The clock starts before the pictures are base64-encoded, so the reported time covers that
    // work as well as the exchange.
    const auto start = std::chrono::steady_clock::now();
    Json body;
    if (provider == AiProvider::open_ai) {
        Json content = Json::array();
        // OpenAI takes a picture as a data URL with the MIME type inside it, whereas the Gemini
        // branch sends type and base64 text as separate fields. The "low" detail asks for a coarse
        // reading that costs fewer tokens.
        for (const ImageAttachment& picture : pictures)
            content.push_back({{"type", "image_url"},
                {"image_url",
                    {{"url", "data:" + picture.mime_type + ";base64," + base64_of(picture.bytes)},
                        {"detail", "low"}}}});
        content.push_back({{"type", "text"}, {"text", std::string(prompt)}});
        // Json::array states outright that the single message is a list; with bare braces the
        // library would infer object or array from the contents.
        body = {{"model", settings.openai_text_model},
            {"messages", Json::array({{{"role", "user"}, {"content", std::move(content)}}})}};
    } else {
        Json parts = Json::array();
        for (const ImageAttachment& picture : pictures)
            parts.push_back({{"inline_data", {{"mime_type", picture.mime_type}, {"data", base64_of(picture.bytes)}}}});
        parts.push_back({{"text", std::string(prompt)}});
        body = {{"contents", Json::array({{{"parts", std::move(parts)}}})}};
    }
    Json reply =
        exchange(client, vision_request(client, settings, provider, key, body), provider, "Planning the book", key);
    return text_reply(reply, provider, start);
}

TextReply provider_text_request(
    const settings::AppSettings& settings, std::string_view prompt, const std::atomic<bool>* stop)
{
    // The provider comes from text_provider here, not straight from vision_provider, so plan text
    // and pictures may go to different services.
    const AiProvider provider = text_provider(settings);
    const std::string key = provider_key(settings, provider);
    if (key.empty())
        throw Error("no API key for the selected provider \u2014 add one in Settings");
    AiClient client = http_client_with_timeout(text_time_out_seconds);
    client.stop = stop;
    const auto start = std::chrono::steady_clock::now();
    Json body;
    if (provider == AiProvider::open_ai)
        body = {{"model", settings.openai_text_model},
            {"messages", Json::array({{{"role", "user"}, {"content", std::string(prompt)}}})}};
    else
        body = {{"contents", Json::array({{{"parts", Json::array({{{"text", std::string(prompt)}}})}}})}};
    const std::string url = provider == AiProvider::open_ai ? api_base(provider) + "/v1/chat/completions"
                                                            : gemini_generate_url(settings.gemini_text_model);
    net::Request request = ai_request(client, "POST", url, provider, key);
    with_json_body(request, body);
    return text_reply(exchange(client, request, provider, "Planning the book", key), provider, start);
}

ImageAttachment vision_picture(const std::filesystem::path& path)
{
    const imgops::ImageSize size = imgops::read_image_dimensions(path);
    // The cast makes the product 64 bits wide; in 32 bits, 65536 by 65536 would wrap to 0 and
    // pass. The limit itself is allowed: 8000 by 8000 is exactly 64,000,000 and goes through.
    if (std::uint64_t{size.width} * size.height > max_vision_picture_pixels) {
        throw Error("the picture is " + std::to_string(size.width) + "\u00d7" + std::to_string(size.height) +
            " pixels, too large to send to the vision model");
    }
    return {imgops::encode_png(imgops::load_image_scaled(path, imgops::white, vision_longest_side)), "image/png"};
}

model::Project describe_page_art(const app::TaskContext& context, std::string_view book_id, std::string_view page_id)
{
    // These three live outside the try block: the handler needs the entry and the flag, and the
    // storing step after it needs the description.
    settings::AiLogEntry entry;
    std::string description;
    bool logging = false;
    try {
        model::Project book = store::load_book(context.projects, book_id);
        const std::filesystem::path folder = platform::project_dir(context.projects, book_id);
        // Points into the book loaded above, so that book must outlive the last use of the page,
        // which is copying its name into the log entry.
        const model::Page* page = model::find_page(book, page_id);
        if (!page)
            throw Error("page not found");
        if (trim_white_space(page->file).empty())
            throw Error("this page has no artwork to read");
        const std::vector<std::uint8_t> png = vision_picture(join_plain_name(folder / "art", page->file)).bytes;
        const settings::AppSettings settings = settings::read_settings(context.app_data);
        settings::Prices prices;
        // Prices serve only to work out the logged cost, so an unreadable price list falls back to
        // the defaults instead of stopping the description.
        try {
            prices = settings::read_prices(context.app_data);
        } catch (const std::exception&) {
            prices = settings::default_prices();
        }
        const AiProvider provider = settings.vision_provider;
        const std::string model = model_for(settings, provider);
        entry = settings::new_ai_log_entry(settings::ModelKind::vision, provider, model);
        entry.book_id = std::string(book_id);
        entry.book_name = book.name;
        entry.page_id = std::string(page_id);
        entry.page_name = page->name;
        entry.prompt = std::string(describe_prompt);
        // From here on a failure is also written to the AI log. Earlier ones, such as a missing
        // page or an oversized picture, are thrown without a log entry because the entry is not
        // filled yet.
        logging = true;

        const std::string key = provider_key(settings, provider);
        if (key.empty())
            throw Error("no API key for the selected vision provider \u2014 add one in Settings");
        const AiClient client = http_client_with_timeout(describe_time_out_seconds);
        const auto start = std::chrono::steady_clock::now();
        const std::string data = base64_of(png);
        Json body;
        if (provider == AiProvider::open_ai) {
            Json content = Json::array({{{"type", "text"}, {"text", std::string(describe_prompt)}},
                {{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64," + data}}}}});
            body = {{"model", settings.openai_text_model},
                {"messages", Json::array({{{"role", "user"}, {"content", std::move(content)}}})}};
        } else {
            Json parts = Json::array({{{"inline_data", {{"mime_type", "image/png"}, {"data", data}}}},
                {{"text", std::string(describe_prompt)}}});
            body = {{"contents", Json::array({{{"parts", std::move(parts)}}})}};
        }
        Json reply = exchange(
            client, vision_request(client, settings, provider, key, body), provider, "Describing the image", key);
        // The empty list is ruled out before front(), which is undefined on an empty array.
        if (provider == AiProvider::open_ai) {
            description = openai_message_text(reply);
        } else if (const Json* parts = gemini_parts(reply); parts && !parts->empty()) {
            const Json* text = member(parts->front(), "text");
            if (text && text->is_string())
                description = text->get<std::string>();
        }
        // An answer of blanks becomes empty here, which the check before storing relies on.
        description = std::string(trim_white_space(description));
        entry.ms = elapsed_ms(start);
        entry.usage = parse_usage(reply);
        entry.cost_usd =
            settings::text_call_cost(prices.models, model, entry.usage.input_tokens, entry.usage.output_tokens);
        // Logged before the book is touched again, so the call and its cost stay on record even if
        // the page turns out to be gone.
        settings::append_ai_log(context.app_data, entry);
    } catch (const std::exception& error) {
        // The call's own sentence, without the transport's or parser's detail.
        std::string message = error.what();
        if (logging)
            settings::log_ai_failure(context.app_data, entry, message);
        throw Error(message);
    }

    // The lock is taken only after the network call, so a slow answer does not hold up other
    // edits. The book must then be loaded afresh, because saving the first copy would undo changes
    // made meanwhile. Load, change and save stay under the one lock.
    std::lock_guard lock(*context.edit_lock);
    model::Project book = store::load_book(context.projects, book_id);
    auto page =
        std::find_if(book.pages.begin(), book.pages.end(), [&](const model::Page& p) { return p.id == page_id; });
    // The page may have been deleted while the request ran, so finding it at the start proves
    // nothing here.
    if (page == book.pages.end())
        throw Error("page not found");
    if (description.empty())
        return book; // nothing to store: an empty answer never wipes the prompt
    page->prompt = std::move(description);
    store::persist_project(context.projects, book);
    return book;
}

} // namespace folvyn::ai
