#pragma once

// The records every tool-calling agent shares: a tool as it is offered to a
// model and listed for the window, and one tool call of a run as the window
// shows it and a saved run keeps it. Their descriptions are in
// agentloop/fields.hpp.

#include "json/enum_text.hpp"
#include "json/json_text.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace folvyn::agentloop {

// What a tool call does: only reads; changes the book document; calls a paid
// or slow outside service (and may change the book as well).
enum class ToolEffect : std::uint8_t { read, write, costly };

// A tool of a catalogue: the book assistant's own tools and the research
// tools alike.
struct ToolDescriptor {
    std::string name;
    std::string description;
    Json parameters; // a JSON object schema; its objects keep their keys sorted
    bool uses_browser = false;
    ToolEffect effect = ToolEffect::read;
    bool operator==(const ToolDescriptor&) const = default;
};

// One tool call of a run. An agent that keeps more about a call derives its
// own step from this one.
struct Step {
    std::uint32_t round = 0; // the first round is 1
    std::string thinking; // the text the model sent with the round's calls
    std::string tool;
    std::string args; // the call's arguments as compact JSON text
    std::string outcome; // empty while the call runs
    bool ok = false;
    bool operator==(const Step&) const = default;
};

} // namespace folvyn::agentloop

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 3> enum_texts<agentloop::ToolEffect>{"read", "write", "costly"};

} // namespace folvyn
