#pragma once

#include "ai/service.hpp"
#include "app/task_context.hpp"
#include "model/project.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Prompts that carry pictures, sent to the vision provider, and the page
// describer that turns a page's artwork into its image prompt.
namespace folvyn::ai {

struct ImageAttachment {
    std::vector<std::uint8_t> bytes;
    std::string mime_type; // "image/png", "image/jpeg", "image/webp"
};

struct TextReply {
    std::string text; // trimmed; may be empty
    Usage usage;
    std::uint64_t ms = 0;
};

// A reply that may carry pictures (the relay's, the chat app's): the text,
// the pictures in the order produced, and how long the request took.
struct TextAndImages {
    std::string text;
    std::vector<std::vector<std::uint8_t>> images;
    std::uint64_t ms = 0;
};

// The largest picture a vision request reads, judged from the file's header
// before anything is decoded: a page drawing is far below it, and decoding a
// larger one only to shrink it to 1024 pixels wastes memory and time.
inline constexpr std::uint64_t max_vision_picture_pixels = 64'000'000;
inline constexpr std::uint32_t vision_longest_side = 1024;

// A picture file as vision requests send it: flattened on white, shrunk
// (Lanczos3) to at most 1024 pixels on its longer side, as PNG. Throws "the
// picture is W×H pixels, too large to send to the vision model" for one
// over max_vision_picture_pixels, and the decoder's errors.
ImageAttachment vision_picture(const std::filesystem::path& path);

// The model a text request goes to, as callers write it into the AI log.
std::string text_model_label(const settings::AppSettings& settings);

// The prompt and its pictures (pictures first, then the text) to the vision
// provider's HTTP API; 300-second time-out; API errors carry the label
// "Planning the book". `stop` ends the request in flight ("stopped").
TextReply vision_text_request(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<ImageAttachment>& pictures, const std::atomic<bool>* stop = nullptr);

// The prompt alone to the text provider (textProvider, else visionProvider)
// over its HTTP API; 120-second time-out; API errors carry the label
// "Planning the book". An empty answer is not an error here. `stop` ends the
// request in flight ("stopped").
TextReply provider_text_request(
    const settings::AppSettings& settings, std::string_view prompt, const std::atomic<bool>* stop = nullptr);

// The fixed request of the page describer.
extern const std::string_view describe_prompt;

// Sends the page's artwork (flattened on white, at most 1024 px, PNG) to the
// vision provider, logs the call with its cost, then under the edit lock
// reloads the book and stores the description as the page's prompt. An
// empty description leaves the prompt as it was. Fails with one sentence.
model::Project describe_page_art(const app::TaskContext& context, std::string_view book_id, std::string_view page_id);

} // namespace folvyn::ai
