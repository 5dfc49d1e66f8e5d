#pragma once

// The tool-calling loop an agent runs with the user's text provider: rounds
// of requests that offer the agent's tools, each call of a round either
// carried out by the agent or refused (the user stopped, or the call budget
// is spent), until the model answers in text. After the last round that may
// offer tools, a round after which the user stopped, or one after which the
// agent closes the run itself, the round's last result ends with the agent's
// closing note and the model is asked once more, without tools. The agent
// keeps its own steps, prompts and tools; the loop keeps the counts.

#include "agentloop/records.hpp"
#include "ai/chat.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::agentloop {

struct Rules {
    std::uint32_t max_rounds = 0; // rounds that offer tools
    std::uint32_t max_calls = 0; // calls carried out; every later one is refused
    std::string stopped_call_text; // what a call refused after the user's stop reads
    std::string budget_text; // what a call past the budget reads
};

// The outcome of a step the loop refused.
inline constexpr std::string_view stopped_outcome = "stopped";
inline constexpr std::string_view budget_outcome = "budget spent";

// Where a call stands: its round (from 1) and the text the model sent with
// the round's calls.
struct CallPlace {
    std::uint32_t round = 0;
    std::string_view thinking;
};

// What the loop asks of the agent running it. Called on the loop's thread.
class Agent {
public:
    virtual ~Agent() = default;
    // Read before each call and after each round, never during a call.
    virtual bool stopped() const = 0;
    // Whether the agent ends the run after the round that just ended.
    virtual bool closes() const { return false; }
    // What the last result of the closing round ends with.
    virtual std::string closing_note() const = 0;
    // Carries out a call that the stop and the budget allow and returns what
    // the model reads; a failing tool is answered, not thrown.
    virtual std::string carry_out(const ai::ToolCall& call, const CallPlace& place) = 0;
    // Keeps a call the loop refused, with its outcome (stopped_outcome or
    // budget_outcome); the model reads the rules' text for it.
    virtual void refused(const ai::ToolCall& call, const CallPlace& place, std::string_view outcome) = 0;
};

// What the run has used so far, updated as each request is answered.
struct Tally {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::uint32_t rounds = 0; // rounds that offered tools
    settings::Usage usage; // every answered request, the closing one too
    std::uint64_t context_tokens = 0; // the largest prompt of a round that offered tools
    std::uint64_t ms() const;
};

// The model's last word.
struct Answer {
    std::string text;
    bool closed = false; // given to the closing request without tools
    bool with_calls = false; // the closing reply asked for tools anyway: `text` came with its calls
};

struct Request {
    const settings::AppSettings& settings;
    std::string_view system;
    std::string_view label; // the start of a refused request's error
    std::vector<ai::ToolDescriptor> tools;
    const std::atomic<bool>* abandon = nullptr; // when it turns true, the request in flight ends ("stopped")
};

// Runs the rounds on the conversation, which ends with the user's message
// and keeps every call turn and its results. A request that fails throws
// its error unchanged (the tally keeps what the answered ones used).
Answer run_loop(
    const Rules& rules, const Request& request, Agent& agent, Tally& tally, std::vector<ai::ChatTurn>& conversation);

// The name, description and schema of each tool, in order, as the provider
// clients take them.
std::vector<ai::ToolDescriptor> provider_tools(const std::vector<ToolDescriptor>& tools);

// The text model an agent talks to: the text provider's, else the vision
// provider's.
std::string text_model_name(const settings::AppSettings& settings);

// Fills a run's AI-log line: its time, its tokens and their cost at the
// line's model's price.
void close_log(settings::AiLogEntry& log, const Tally& tally, const settings::Prices& prices);

} // namespace folvyn::agentloop
