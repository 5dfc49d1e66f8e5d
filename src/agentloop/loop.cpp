/*
 * Drives a conversation between a model and an agent's tools. run_loop sends the conversation
 * through ask, which adds each reply's tokens to the caller's Tally, and returns when the reply is
 * text. Otherwise answer_call turns each requested call into a result, and the call turn and its
 * results are appended as a pair before the next request. The remaining functions convert tools
 * for the provider clients and write the Tally into a log entry.
 */
#include "agentloop/loop.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace folvyn::agentloop {

namespace {

// One call of a round: refused after the user's stop (which comes first) or
// past the call budget, carried out by the agent otherwise.
std::string answer_call(
    const Rules& rules, Agent& agent, std::uint32_t calls, const ai::ToolCall& call, const CallPlace& place)
{
    if (agent.stopped()) {
        agent.refused(call, place, stopped_outcome);
        return rules.stopped_call_text;
    }
    // `calls` already counts this one, so with max_calls 2 the third call is the first refused;
    // refused calls count too.
    if (calls > rules.max_calls) {
        agent.refused(call, place, budget_outcome);
        return rules.budget_text;
    }
    return agent.carry_out(call, place);
}

ai::ChatReply ask(const Request& request, const std::vector<ai::ChatTurn>& conversation,
    const std::vector<ai::ToolDescriptor>& tools, Tally& tally)
{
    ai::ChatReply reply =
        ai::chat_with_tools(request.settings, request.system, conversation, tools, request.label, request.abandon);
    // Reached only when the request succeeded, so one that throws adds no tokens.
    tally.usage.input_tokens += reply.usage.input_tokens;
    tally.usage.output_tokens += reply.usage.output_tokens;
    return reply;
}

} // namespace

std::uint64_t Tally::ms() const
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

Answer run_loop(
    const Rules& rules, const Request& request, Agent& agent, Tally& tally, std::vector<ai::ChatTurn>& conversation)
{
    std::uint32_t calls = 0;
    while (true) {
        ++tally.rounds;
        ai::ChatReply reply = ask(request, conversation, request.tools, tally);
        // The largest prompt, not the sum: each round sends the whole conversation again.
        tally.context_tokens = std::max(tally.context_tokens, reply.usage.input_tokens);
        auto* turn = std::get_if<ai::ToolCallTurn>(&reply.reply);
        if (!turn)
            return Answer{std::move(std::get<std::string>(reply.reply)), false, false};
        // Copied, not moved: `place` and the loop below still read the turn.
        conversation.push_back(*turn);
        const CallPlace place{tally.rounds, turn->text};
        ai::ToolResults results;
        for (const ai::ToolCall& each : turn->calls)
            results.results.push_back(
                ai::ToolResult{each.id, each.name, answer_call(rules, agent, ++calls, each, place)});
        // With >=, max_rounds 0 still gives one round with tools.
        const bool closing = tally.rounds >= rules.max_rounds || agent.stopped() || agent.closes();
        if (closing && !results.results.empty())
            results.results.back().content += agent.closing_note();
        conversation.push_back(std::move(results));
        if (closing)
            break;
    }
    // The empty tool list leaves "tools" out of the request body. This request adds to the usage
    // but not to rounds or context_tokens.
    ai::ChatReply reply = ask(request, conversation, {}, tally);
    if (auto* text = std::get_if<std::string>(&reply.reply))
        return Answer{std::move(*text), true, false};
    // These calls are neither carried out nor added to the conversation.
    return Answer{std::move(std::get<ai::ToolCallTurn>(reply.reply).text), true, true};
}

std::vector<ai::ToolDescriptor> provider_tools(const std::vector<ToolDescriptor>& tools)
{
    std::vector<ai::ToolDescriptor> declared;
    declared.reserve(tools.size());
    for (const ToolDescriptor& tool : tools)
        declared.push_back(ai::ToolDescriptor{tool.name, tool.description, tool.parameters});
    return declared;
}

std::string text_model_name(const settings::AppSettings& settings)
{
    return ai::text_provider(settings) == settings::AiProvider::open_ai ? settings.openai_text_model
                                                                        : settings.gemini_text_model;
}

void close_log(settings::AiLogEntry& log, const Tally& tally, const settings::Prices& prices)
{
    log.ms = tally.ms();
    log.usage = tally.usage;
    // log.model must be set before this call, because it picks the price.
    log.cost_usd =
        settings::text_call_cost(prices.models, log.model, tally.usage.input_tokens, tally.usage.output_tokens);
}

} // namespace folvyn::agentloop
