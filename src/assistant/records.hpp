#pragma once

// The stored records of the book assistant's conversations: a conversation
// (Session) holds messages, an assistant message holds the tool calls of its
// turn (Step). One description each (assistant/fields.hpp) drives the
// conversation file, the history reply, the turn's reply and its events.

#include "json/enum_text.hpp"
#include "json/json_text.hpp"
#include "settings/ai_log.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant {

// What a tool call does to the book. The turn takes an undo snapshot before
// the first call that is not `read`.
enum class ToolEffect : std::uint8_t { read, write, costly };

// A tool as offered to a model and listed for the window: the book
// assistant's own tools and the research tools alike.
struct ToolDescriptor {
    std::string name;
    std::string description;
    Json parameters; // a JSON object schema; its objects keep their keys sorted
    bool uses_browser = false;
    ToolEffect effect = ToolEffect::read;
    bool operator==(const ToolDescriptor&) const = default;
};

// One tool call of a turn.
struct Step {
    std::uint32_t round = 0; // the first round is 1
    std::string thinking; // the text the model sent with the round's calls
    std::string tool;
    std::string args; // the call's arguments as compact JSON text
    std::string outcome;
    bool ok = false;
    ToolEffect effect = ToolEffect::read;
    std::vector<std::string> changed;
    double quoted_usd = 0; // what a paid call was quoted at before it ran; 0 for a free call
    bool operator==(const Step&) const = default;
};

// The question a turn puts to the window before a paid call that the turn's
// earlier approval does not cover: the call, what it was quoted at and what
// the turn has spent so far. Answered with book_agent_confirm.
struct SpendQuestion {
    std::string id;
    std::string turn_id;
    std::string tool;
    std::string args; // the call's arguments as compact JSON text
    std::uint32_t images = 0;
    double per_image_usd = 0;
    double total_usd = 0;
    double spent_usd = 0; // the pictures this turn already drew, at their quotes
    bool operator==(const SpendQuestion&) const = default;
};

struct Message {
    std::string id;
    std::string role; // "user" or "assistant"
    std::string text;
    std::string at;
    std::vector<Step> steps;
    std::vector<std::string> changed;
    settings::Usage usage;
    std::uint64_t context_tokens = 0;
    std::uint64_t ms = 0;
    std::uint32_t rounds = 0;
    bool can_undo = false;
    std::string error;
    bool operator==(const Message&) const = default;
};

struct Session {
    std::string id;
    std::string title;
    std::string created_at;
    std::string updated_at;
    std::vector<Message> messages; // oldest first
    bool operator==(const Session&) const = default;
};

// One row of a book's conversation list.
struct SessionSummary {
    std::string id; // the file's name without ".json"
    std::string title;
    std::string updated_at;
    std::uint32_t messages = 0;
    std::uint64_t context_tokens = 0;
    bool operator==(const SessionSummary&) const = default;
};

// A conversation as the panel opens it, with the text model it talks to.
struct SessionHistory {
    std::string id;
    std::string title;
    std::string created_at;
    std::string updated_at;
    std::vector<Message> messages;
    std::uint64_t context_window = 0;
    std::string model;
    bool operator==(const SessionHistory&) const = default;
};

} // namespace folvyn::assistant

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 3> enum_texts<assistant::ToolEffect>{"read", "write", "costly"};

} // namespace folvyn
