#pragma once

// The stored records of the book assistant's conversations: a conversation
// (Session) holds messages, an assistant message holds the tool calls of its
// turn (Step). One description each (assistant/fields.hpp) drives the
// conversation file, the history reply, the turn's reply and its events.

#include "agentloop/records.hpp"
#include "json/json_text.hpp"
#include "settings/ai_log.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant {

// What a tool call does to the book. The turn takes an undo snapshot before
// the first call that is not `read`.
using ToolEffect = agentloop::ToolEffect;

// One tool call of a turn: the shared step with what the turn adds to it.
struct Step : agentloop::Step {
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
