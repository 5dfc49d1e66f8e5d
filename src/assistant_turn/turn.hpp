#pragma once

// One assistant turn: a tool-calling conversation with the user's text
// provider about one book, in at most 10 tool rounds and 24 tool calls, with
// every call reported to the window as it happens, an undo snapshot before
// the first changing call, the conversation saved and the AI call logged.

#include "app/state.hpp"
#include "assistant/records.hpp"
#include "assistant_tools/catalogue.hpp"
#include "json/json_text.hpp"
#include "model/project.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant_turn {

inline constexpr std::uint32_t max_tool_rounds = 10;
inline constexpr std::uint32_t max_tool_calls = 24;
inline constexpr std::size_t max_tool_result_bytes = 12'000;

struct TurnReply {
    assistant::Message message;
    model::Project book; // as re-read after the turn
    std::uint64_t context_window = 0;
};

// Runs the turn under `turn_id`, by which the window stops it and answers
// its questions (store.agent_turns; "that turn is already running" for an
// id in use). Throws Error with the failure text; a turn that failed after
// its first request is still saved in the conversation with its error (its
// undo stays reachable), and every failure after the settings were read is
// logged as a failed text call with the usage of the requests answered. A
// book deleted while the turn ran ends it with loading's sentence ("project
// ID not found"), and nothing of the turn is written into its folder.
TurnReply book_agent_chat(const app::Store& store, std::shared_ptr<app::Window> window, std::string_view book_id,
    std::string_view session_id, std::string_view message, const assistant_tools::Powers& powers,
    std::string_view turn_id);

// The compact JSON of a tool's result as the model reads it: over 12,000
// bytes it is cut at a character boundary and a notice asks for less.
std::string tool_result_text(const Json& value);

// The step's one-line outcome for a result without change notes.
std::string tool_summary(std::string_view tool, const Json& value);

} // namespace folvyn::assistant_turn
