/*
 * Pairs the JSON keys of the assistant's records with the C++ members that hold them. Each
 * RecordInfo specialisation gives a record name and a tuple of fields, and the tuple's order is
 * the key order. The records nest: a Session or SessionHistory holds Messages and a Message holds
 * Steps, so a key added to Step also appears in the JSON of those that contain it. Nested records
 * are described before the ones that hold them.
 */
#pragma once

// The descriptions of the assistant's records (json/record.hpp). Every key is
// always written, in this order; a reader takes defaults for absent keys and
// refuses a repeated key, a wrong type (null included) and an unknown effect.

#include "assistant/records.hpp"
#include "json/record.hpp"
#include "settings/fields.hpp"

#include <string_view>
#include <tuple>

namespace folvyn {

template <>
struct RecordInfo<assistant::Step> {
    using S = assistant::Step;
    static constexpr std::string_view name = "AgentStep";
    // The first six members are inherited from agentloop::Step; effect, changed and quoted_usd are
    // the assistant's own.
    static constexpr auto fields = std::tuple{
        field("round", &S::round),
        field("thinking", &S::thinking),
        field("tool", &S::tool),
        field("args", &S::args),
        field("outcome", &S::outcome),
        field("ok", &S::ok),
        field("effect", &S::effect),
        field("changed", &S::changed),
        field("quotedUsd", &S::quoted_usd),
    };
};

template <>
struct RecordInfo<assistant::SpendQuestion> {
    using Q = assistant::SpendQuestion;
    static constexpr std::string_view name = "AgentSpendQuestion";
    // Keys are camelCase while members use underscores, so renaming a member leaves the JSON
    // unchanged as long as its key string stays.
    static constexpr auto fields = std::tuple{
        field("id", &Q::id),
        field("turnId", &Q::turn_id),
        field("tool", &Q::tool),
        field("args", &Q::args),
        field("images", &Q::images),
        field("perImageUsd", &Q::per_image_usd),
        field("totalUsd", &Q::total_usd),
        field("spentUsd", &Q::spent_usd),
    };
};

template <>
struct RecordInfo<assistant::Message> {
    using M = assistant::Message;
    static constexpr std::string_view name = "AgentMessage";
    static constexpr auto fields = std::tuple{
        field("id", &M::id),
        field("role", &M::role),
        field("text", &M::text),
        field("at", &M::at),
        field("steps", &M::steps),
        field("changed", &M::changed),
        field("usage", &M::usage),
        field("contextTokens", &M::context_tokens),
        field("ms", &M::ms),
        field("rounds", &M::rounds),
        field("canUndo", &M::can_undo),
        field("error", &M::error),
    };
};

template <>
struct RecordInfo<assistant::Session> {
    using S = assistant::Session;
    // The record name differs from the type: Session is "AgentConversation", while "AgentSession"
    // below belongs to SessionHistory.
    static constexpr std::string_view name = "AgentConversation";
    static constexpr auto fields = std::tuple{
        field("id", &S::id),
        field("title", &S::title),
        field("createdAt", &S::created_at),
        field("updatedAt", &S::updated_at),
        field("messages", &S::messages),
    };
};

template <>
struct RecordInfo<assistant::SessionSummary> {
    using S = assistant::SessionSummary;
    static constexpr std::string_view name = "AgentSessionSummary";
    // Here "messages" is a number, whereas the same key in Session and SessionHistory is the list
    // itself.
    static constexpr auto fields = std::tuple{
        field("id", &S::id),
        field("title", &S::title),
        field("updatedAt", &S::updated_at),
        field("messages", &S::messages),
        field("contextTokens", &S::context_tokens),
    };
};

template <>
struct RecordInfo<assistant::SessionHistory> {
    using S = assistant::SessionHistory;
    static constexpr std::string_view name = "AgentSession";
    // SessionHistory does not derive from Session, so a key added to Session has to be added here
    // separately.
    static constexpr auto fields = std::tuple{
        field("id", &S::id),
        field("title", &S::title),
        field("createdAt", &S::created_at),
        field("updatedAt", &S::updated_at),
        field("messages", &S::messages),
        field("contextWindow", &S::context_window),
        field("model", &S::model),
    };
};

} // namespace folvyn
