/*
 * Pairs the closed choices of the settings, the price table and the call log with the texts that
 * stand for them in JSON. A text's position in its table equals the value of its enumerator, and
 * read_enum in field_source.hpp casts such a position straight to the enumeration. A new choice
 * therefore goes at the same place in both lists, or the choices after it would be read as their
 * neighbours.
 */
#pragma once

#include "json/enum_text.hpp"

#include <array>
#include <cstdint>
#include <string_view>

// The enumerations of the settings, the price table and the AI call log.
// Each is written and read as its exact lower-case text (case matters).
namespace folvyn::settings {

enum class AiProvider : std::uint8_t { gemini, open_ai };
enum class BrowserWindowMode : std::uint8_t { normal, offscreen, minimized };
enum class ImageSource : std::uint8_t { provider, chat_app, cindral };
enum class TextSource : std::uint8_t { provider, claude_code, cindral };
enum class ChatApp : std::uint8_t { chat_gpt, dola, custom };
enum class ModelKind : std::uint8_t { image, vision, text };
enum class Billing : std::uint8_t { per_image, per_megapixel, tokens };

} // namespace folvyn::settings

namespace folvyn {

// Position 1 holds "open-ai" for open_ai, whose value is 1. The texts have hyphens where the
// enumerators have underscores.
template <>
inline constexpr std::array<std::string_view, 2> enum_texts<settings::AiProvider>{"gemini", "open-ai"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<settings::BrowserWindowMode>{
    "normal", "offscreen", "minimized"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<settings::ImageSource>{"provider", "chat-app", "cindral"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<settings::TextSource>{"provider", "claude-code", "cindral"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<settings::ChatApp>{"chat-gpt", "dola", "custom"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<settings::ModelKind>{"image", "vision", "text"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<settings::Billing>{"per-image", "per-megapixel", "tokens"};

} // namespace folvyn
