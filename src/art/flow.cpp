/*
 * Carries an image request from a fresh log entry to a stored picture. A caller makes the entry
 * with drawing_entry and passes it to one of the draw_through functions, which ask the source,
 * fill in the time taken and return the picture bytes. The caller then hands the same entry to
 * log_drawing, which prices and appends it. A draw that fails logs the entry itself and throws, so
 * a caller reaches log_drawing only after a success. store_unless_stopped comes last and lets the
 * state of the stop flag decide where the picture goes.
 */
#include "art/flow.hpp"

#include "base/files.hpp"
#include "cindral/jobs.hpp"
#include "pageart/pageart.hpp"
#include "settings/prices.hpp"

#include <numeric>

namespace folvyn::art::detail {

namespace {

// Logs the failure of the request in flight (call in a catch block) and
// throws its text: the whole chain, or its outermost message alone.
enum class ErrorText { chain, own };
// What leaves here is a new Error holding the logged text, so the type of the first exception is
// lost to callers.
[[noreturn]] void log_and_rethrow(
    const std::filesystem::path& app_data, const settings::AiLogEntry& entry, ErrorText form)
{
    // This is null outside a catch block, which is why the callers sit directly in one.
    const std::exception_ptr error = std::current_exception();
    std::string text = form == ErrorText::chain ? error_chain_text(error) : error_own_text(error);
    settings::log_ai_failure(app_data, entry, text);
    throw Error(text);
}

// Logs a reply without a usable picture and throws the message.
[[noreturn]] void log_and_fail(
    const std::filesystem::path& app_data, const settings::AiLogEntry& entry, const std::string& message)
{
    settings::log_ai_failure(app_data, entry, message);
    throw Error(message);
}

// The counter of the context, or a counter of the run when it has none.
std::atomic<std::uint64_t>& profile_counter(const app::TaskContext& context)
{
    // One counter serves all contexts that bring none, so their requests share a single rotation.
    // It is static because a reference to it is returned, and atomic because jobs may run at the
    // same time.
    static std::atomic<std::uint64_t> own{0};
    return context.profile_rotation ? *context.profile_rotation : own;
}

} // namespace

settings::AiLogEntry drawing_entry(
    const settings::AppSettings& settings, std::string model, const DrawingSubject& subject)
{
    // The entry takes the settings' image provider even when the chat app or the relay does the
    // drawing; the model text passed in is what names those.
    settings::AiLogEntry entry =
        settings::new_ai_log_entry(settings::ModelKind::image, settings.image_provider, std::move(model));
    // The subject holds views only; the copies let the entry outlive the caller's strings.
    entry.book_id = std::string(subject.book_id);
    entry.book_name = std::string(subject.book_name);
    entry.page_id = std::string(subject.page_id);
    entry.page_name = std::string(subject.page_name);
    entry.prompt = std::string(subject.prompt);
    return entry;
}

void record_picture_ask(
    settings::AiLogEntry& entry, const settings::AppSettings& settings, std::uint32_t width, std::uint32_t height)
{
    settings::PictureAsk ask =
        settings::picture_ask(settings.image_provider, settings.openai_image_quality, width, height);
    // The recorded size is the one picture_ask answers with, which need not equal the width and
    // height passed in.
    entry.width = ask.size.width;
    entry.height = ask.size.height;
    entry.quality = std::move(ask.quality);
}

chatapp::ChatRequest chat_drawing_request(const app::TaskContext& context, const settings::AppSettings& settings,
    const chatapp::ChatAddress& where, std::string prompt, std::vector<std::filesystem::path> attachments)
{
    chatapp::ChatRequest request;
    request.launch = chatapp::next_browser_launch(settings, context.app_data, profile_counter(context));
    request.address = where.address;
    request.prompt = std::move(prompt);
    request.attachments = std::move(attachments);
    request.app_data = context.app_data;
    request.projects = context.projects;
    request.settings = settings;
    // A plain pointer that owns nothing, so the context has to outlive the request.
    request.stop = context.stop.get();
    request.app = where.app;
    request.expect_images = true;
    return request;
}

std::vector<std::vector<std::uint8_t>> draw_through_chat(const app::TaskContext& context, settings::AiLogEntry& entry,
    const chatapp::ChatRequest& request, const std::vector<std::filesystem::path>& echoes, std::string_view no_picture)
{
    ai::TextAndImages reply;
    try {
        reply = chatapp::chat_app_driver(context.chat_app_driver)(request);
    } catch (...) {
        log_and_rethrow(context.app_data, entry, ErrorText::chain);
    }
    // The comparison is byte for byte. With the art as echo, a reply of art and edit keeps the
    // edit, and a reply of the art alone ends up empty. A copy that was encoded anew differs in
    // its bytes and stays.
    for (const std::filesystem::path& file : echoes) {
        std::vector<std::uint8_t> sent;
        try {
            sent = read_file_bytes(file);
        } catch (const std::exception&) {
            // A file that cannot be read again cannot be told from a drawing.
            continue;
        }
        if (!sent.empty())
            std::erase(reply.images, sent);
    }
    // Tested after the echoes are gone, so a reply that only sent the input back fails too.
    // Callers may take the first picture without a check of their own because of this.
    if (reply.images.empty())
        log_and_fail(
            context.app_data, entry, std::string(chatapp::chat_app_name(request.app)) + std::string(no_picture));
    entry.ms = reply.ms;
    // The pictures are a member of the reply, not a local variable, so without the move they would
    // be copied.
    return std::move(reply.images);
}

std::vector<std::vector<std::uint8_t>> draw_through_cindral(const app::TaskContext& context,
    const settings::AppSettings& settings, settings::AiLogEntry& entry, std::string_view prompt,
    const std::vector<std::filesystem::path>& attachments, std::string_view title, std::string_view no_picture)
{
    ai::TextAndImages reply;
    try {
        reply = cindral::generate_image_via_cindral(settings, prompt, attachments, title, context.stop.get());
    } catch (...) {
        log_and_rethrow(context.app_data, entry, ErrorText::chain);
    }
    if (reply.images.empty())
        log_and_fail(context.app_data, entry, "Cindral" + std::string(no_picture));
    entry.ms = reply.ms;
    return std::move(reply.images);
}

std::vector<std::uint8_t> draw_through_provider(const std::filesystem::path& app_data,
    const settings::AppSettings& settings, settings::AiLogEntry& entry, std::string_view label, std::string_view prompt,
    const std::vector<ai::ImageAttachment>& references, std::uint32_t width, std::uint32_t height)
{
    // The request is not stopped by the context: a picture that has been paid
    // for is stored even when the job that asked for it was stopped.
    ai::ImageReply reply;
    try {
        reply = ai::generate_image_with_references(settings, label, prompt, references, width, height);
    } catch (...) {
        // Log and exception carry the outermost message alone here, while the chat and relay
        // routes give the whole chain.
        log_and_rethrow(app_data, entry, ErrorText::own);
    }
    entry.ms = reply.ms;
    entry.usage = reply.usage;
    return std::move(reply.bytes);
}

void log_drawing(const std::filesystem::path& app_data, settings::AiLogEntry& entry, std::uint64_t bytes)
{
    entry.bytes = bytes;
    // The cost is worked out from the entry as it stands, so the caller must have set its model,
    // size, quality and usage before this call.
    entry.cost_usd = settings::ai_log_entry_cost(settings::read_prices_or_default(app_data), entry);
    settings::append_ai_log(app_data, entry);
}

model::Project store_unless_stopped(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, const std::string& how)
{
    // The flag is read once, after the picture has arrived; a Stop that comes later does not
    // change the path taken here.
    if (!context.stopped())
        return pageart::store_page_art(context, id, page_id, picture, how);
    // Two descriptions go along, for example "generated" and "generated after Stop".
    pageart::StoredAfterStop stored =
        pageart::store_after_stop(context, id, page_id, picture, how, how + " after Stop");
    // The picture did become the page's art, so the caller gets the book as if there had been no
    // Stop.
    if (stored.took_as_art)
        return std::move(stored.book);
    throw KeptAfterStop(
        "Stopped. The drawing was already paid for when Stop was pressed, so it is kept among the page's "
        "earlier drawings; the page was not changed");
}

std::string image_model(const settings::AppSettings& settings)
{
    // Any provider other than OpenAI gets the Gemini model, so a third provider would need a case
    // of its own.
    return settings.image_provider == settings::AiProvider::open_ai ? settings.openai_image_model
                                                                    : settings.gemini_image_model;
}

std::uint64_t total_bytes(const std::vector<std::vector<std::uint8_t>>& pictures)
{
    // The start value sets the type of the sum: a plain 0 would add up in int. Pictures of 300 and
    // 500 bytes give 800, and an empty list gives 0.
    return std::accumulate(pictures.begin(), pictures.end(), std::uint64_t{0},
        [](std::uint64_t sum, const std::vector<std::uint8_t>& picture) { return sum + picture.size(); });
}

} // namespace folvyn::art::detail
