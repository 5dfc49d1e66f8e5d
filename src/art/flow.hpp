#pragma once

// Steps the drawing flows share: failures before a request answer their own
// message alone, and every request to an image source is made, checked and
// logged the same way.

#include "art/art.hpp"

#include "ai/images.hpp"
#include "app/task_context.hpp"
#include "base/own_message.hpp"
#include "chatapp/contract.hpp"
#include "settings/ai_log.hpp"
#include "settings/settings.hpp"
#include "base/error.hpp"
#include "model/project.hpp"

#include <cstdint>

#include <filesystem>
#include <span>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

namespace folvyn::art::detail {

// The steps' errors leave as their outermost message alone.
using folvyn::own_message_only;

// What a drawing's log entry names: the book, the page or cover panel, and
// the prompt.
struct DrawingSubject {
    std::string_view book_id;
    std::string_view book_name;
    std::string_view page_id;
    std::string_view page_name;
    std::string_view prompt;
};

// A new log entry of an image request under the model named.
settings::AiLogEntry drawing_entry(
    const settings::AppSettings& settings, std::string model, const DrawingSubject& subject);

// Records on the entry what the image provider is asked for: the size sent
// and, for OpenAI, the quality sent.
void record_picture_ask(
    settings::AiLogEntry& entry, const settings::AppSettings& settings, std::uint32_t width, std::uint32_t height);

// What follows the source's name when a reply brings no picture.
inline constexpr std::string_view returned_no_image = " returned no image";

// The question that asks the chat app for a drawing, through the next
// browser profile.
chatapp::ChatRequest chat_drawing_request(const app::TaskContext& context, const settings::AppSettings& settings,
    const chatapp::ChatAddress& where, std::string prompt, std::vector<std::filesystem::path> attachments);

// The chat app's pictures, less any copy of a file in `echoes` (a picture
// sent back is not a drawing). A failed request is logged and thrown with its
// whole chain; a reply with no picture left is logged and thrown as the app's
// name followed by `no_picture`. The entry gets the time taken.
std::vector<std::vector<std::uint8_t>> draw_through_chat(const app::TaskContext& context, settings::AiLogEntry& entry,
    const chatapp::ChatRequest& request, const std::vector<std::filesystem::path>& echoes, std::string_view no_picture);

// The relay's pictures for the prompt and the attached files, in a job of the
// title given; failures as with draw_through_chat, the name being "Cindral".
std::vector<std::vector<std::uint8_t>> draw_through_cindral(const app::TaskContext& context,
    const settings::AppSettings& settings, settings::AiLogEntry& entry, std::string_view prompt,
    const std::vector<std::filesystem::path>& attachments, std::string_view title, std::string_view no_picture);

// The provider's picture drawn with the references (`label` names the
// request in its failures; without references it is the plain generation
// request). A failure is logged and thrown with its own
// message. The entry gets the time taken and the usage.
std::vector<std::uint8_t> draw_through_provider(const std::filesystem::path& app_data,
    const settings::AppSettings& settings, settings::AiLogEntry& entry, std::string_view label, std::string_view prompt,
    const std::vector<ai::ImageAttachment>& references, std::uint32_t width, std::uint32_t height);

// Logs the request that brought pictures of `bytes` in all, a success,
// priced by the rule the log's listing and totals use, so the stored figure
// is the one shown while the prices stay as they are.
void log_drawing(const std::filesystem::path& app_data, settings::AiLogEntry& entry, std::uint64_t bytes);

// A paid picture that arrived: it becomes the page's art, unless the job was
// stopped meanwhile and the page has art; then it is kept among the page's
// earlier drawings, the page keeps its drawing, and KeptAfterStop says so.
model::Project store_unless_stopped(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, const std::string& how);

// The model of the provider's image requests.
std::string image_model(const settings::AppSettings& settings);

// The sizes of the pictures added up.
std::uint64_t total_bytes(const std::vector<std::vector<std::uint8_t>>& pictures);

} // namespace folvyn::art::detail
