#pragma once

// The research agent: a tool-calling model studies the store through the
// four research tools, in at most 12 rounds that offer tools and 24 tool
// calls that are carried out, until it answers with book ideas. The user's
// stop (stop_research) ends the run at the next tool call or model reply; the
// model is then asked once more, without tools, to answer with what it found.
// The first tool call that cannot reach the store ends the run the same
// way. Every run that ends is logged once in the AI call log with its tokens
// and cost (a failed one too); a successful one with ideas is saved as a
// research record.

#include "app/state.hpp"
#include "research/records.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

namespace folvyn::research_agent {

inline constexpr std::uint32_t max_tool_rounds = 12;
inline constexpr std::uint32_t max_tool_calls = 24;

inline constexpr std::string_view needs_provider_text =
    "Research needs an AI text provider for browser-tool calls. Cindral and local Claude Code do not support these "
    "calls. Switch Text to AI provider in Settings for this job.";
inline constexpr std::string_view unusable_answer_text = "the model never returned a usable list of ideas";

// Receives each step as it happens: a call that is carried out twice
// (running, then with its outcome), one that is not once.
using StepSink = std::function<void(const research::Step&)>;

// Runs one research session on the niche (blank: the model picks its own
// subject). Throws with the sentence for the window: the settings' own
// message, the provider refusal, a failed model request (message and
// causes), or an unusable closing answer (the store's own sentence when the
// store could not be reached). Failing to save the record is not
// a failure of the run.
research::IdeaReport suggest_book_ideas(const app::Store& store, std::string_view niche, const StepSink& on_step);

} // namespace folvyn::research_agent
