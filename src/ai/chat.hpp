#pragma once

#include "ai/service.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// One exchange of a tool-calling conversation with the user's text provider
// (OpenAI chat completions or Gemini generateContent with function
// declarations); the agents run their tool loops over it.
namespace folvyn::ai {

struct ToolCall {
    std::string id; // OpenAI's call id, or "gemini-<n>" by position in its reply
    std::string name;
    Json args; // null when missing or unreadable
    bool operator==(const ToolCall&) const = default;
};

struct ToolResult {
    std::string id; // the call it answers (OpenAI reads it)
    std::string name; // the tool (Gemini reads it)
    std::string content;
    bool operator==(const ToolResult&) const = default;
};

struct ToolDescriptor {
    std::string name;
    std::string description;
    Json parameters; // a JSON schema
};

struct UserText {
    std::string text;
};
struct AssistantText {
    std::string text;
};
struct ToolCallTurn {
    std::string text;
    std::vector<ToolCall> calls;
    Json message; // the provider's own message as it arrived, sent back unchanged
};
struct ToolResults {
    std::vector<ToolResult> results;
};
using ChatTurn = std::variant<UserText, AssistantText, ToolCallTurn, ToolResults>;

struct ChatReply {
    // The final text, or a tool-call turn to append to the conversation.
    std::variant<std::string, ToolCallTurn> reply;
    Usage usage;
    std::uint64_t ms = 0;
};

// Gemini side of the mapping.
Json gemini_contents(const std::vector<ChatTurn>& conversation);
Json gemini_function_declarations(const std::vector<ToolDescriptor>& tools);
// A copy of the schema keeping only the keywords Gemini accepts, recursively
// through "items" and "properties".
Json gemini_schema(const Json& schema);
std::vector<ToolCall> gemini_function_calls(const Json& parts);
Json gemini_chat_body(
    std::string_view system, const std::vector<ChatTurn>& conversation, const std::vector<ToolDescriptor>& tools);
// The text, or a tool-call turn carrying the content object.
std::variant<std::string, ToolCallTurn> read_gemini_chat_reply(const Json& reply);

// OpenAI side of the mapping.
Json openai_tools(const std::vector<ToolDescriptor>& tools);
Json openai_chat_body(std::string_view model, std::string_view system, const std::vector<ChatTurn>& conversation,
    const std::vector<ToolDescriptor>& tools);
std::variant<std::string, ToolCallTurn> read_openai_chat_reply(const Json& reply);

// The provider for text: textProvider, else visionProvider.
AiProvider text_provider(const settings::AppSettings& settings);
// The provider's key from the settings, trimmed.
std::string provider_key(const settings::AppSettings& settings, AiProvider provider);
// The Gemini generateContent address for a model (the id percent-encoded).
std::string gemini_generate_url(std::string_view model);

// One exchange; 240-second time-out; a refused request's error begins with
// the label ("Researching failed (500 ...)"). `stop` ends the request in
// flight ("stopped").
ChatReply chat_with_tools(const settings::AppSettings& settings, std::string_view system,
    const std::vector<ChatTurn>& conversation, const std::vector<ToolDescriptor>& tools,
    std::string_view label = "Researching", const std::atomic<bool>* stop = nullptr);

} // namespace folvyn::ai
