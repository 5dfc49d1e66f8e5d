#pragma once

#include "ai/service.hpp"
#include "ai/vision.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Pictures drawn by the image provider (OpenAI image generation and edits,
// Gemini generateContent), and the sizes and aspect labels they are asked in.
namespace folvyn::ai {

// ---- Sizes and aspect -----------------------------------------------------

std::string_view aspect_label_for_size(std::uint32_t width, std::uint32_t height);
// The size sent to OpenAI (settings::image_request_size) as "<w>x<h>".
std::string image_request_size_text(std::uint32_t width, std::uint32_t height);

// ---- Generation -------------------------------------------------------------

struct ImageReply {
    std::vector<std::uint8_t> bytes; // the picture file as the service sent it
    Usage usage; // summed over the call's successful replies
    std::uint64_t ms = 0; // the whole call, retries included
};

std::string openai_image_quality(std::string_view setting);
bool is_gemini3_image_model(std::string_view model);
std::optional<std::string> read_b64_image(const Json& reply);
// The trimmed texts of the non-thought parts whose text is not blank.
std::vector<std::string> gemini_reply_text(const Json& parts);

// One picture from a prompt; 300-second time-out per request; API errors
// carry the label "Image generation".
ImageReply generate_image(
    const settings::AppSettings& settings, std::string_view prompt, std::uint32_t width, std::uint32_t height);

// The Gemini request with its staged fallback on 400 and its one nudge.
std::pair<std::vector<std::uint8_t>, Usage> generate_image_gemini(const AiClient& client, std::string_view key,
    std::string_view model, const std::vector<ImageAttachment>& pictures, std::string_view prompt,
    std::string_view aspect_label, std::string_view label);

// As generate_image, following reference pictures: OpenAI image edits
// (multipart form) or inline Gemini parts. No pictures: generate_image.
ImageReply generate_image_with_references(const settings::AppSettings& settings, std::string_view label,
    std::string_view prompt, const std::vector<ImageAttachment>& pictures, std::uint32_t width, std::uint32_t height);

} // namespace folvyn::ai
