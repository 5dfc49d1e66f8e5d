#include "research_agent/agent.hpp"

#include "ai/chat.hpp"
#include "amazon/store_tab.hpp"
#include "amazon/tool_results.hpp"
#include "base/error.hpp"
#include "base/own_message.hpp"
#include "base/unicode.hpp"
#include "platform/timestamps.hpp"
#include "research/stop.hpp"
#include "research/store.hpp"
#include "research_agent/answer.hpp"
#include "research_tools/catalogue.hpp"
#include "research_tools/executor.hpp"
#include "settings/ai_log.hpp"
#include "settings/browser_launch.hpp"
#include "settings/first_profile.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folvyn::research_agent {

namespace {

using research::Step;

constexpr std::string_view system_prompt = R"~(You find niches for print-on-demand books on Amazon KDP. You have live browser tools that read
Amazon as a shopper sees it, and you use them to back every claim you make.

The books are made of artwork: one page of drawing per page and no long text. A viable niche is a
book of drawings: colouring, activity, puzzle, tracing, practice, journal or workbook style. Do not
propose books that need chapters of prose.

HOW TO WORK

Search before you claim anything. You have no reliable memory of Amazon prices or review counts, and
inventing one is the worst thing you can do here. Every number in your answer must come from a tool
result in this conversation.

Start wide: use amazon_suggest to find the phrasings shoppers actually type, then amazon_search the
promising ones.

Run each serious candidate twice: once with sort "relevance" (who ranks for the phrase; a low median
review count there is a real opening) and once with sort "best-selling" (what the category sells and
charges; low review counts there are flukes, not gaps).

Sweep 3 pages, not 1, when a niche looks promising: one page of twenty listings gives a median you
should not trust.

Judge a niche by four tests, in order of importance:
  1. Several organic page-one listings with few reviews (weakRivals): that is the opening.
  2. A median price that leaves a margin after printing.
  3. Demand that is not one giant incumbent. Test it on a couple of listings with amazon_product or
     amazon_listing for the Best Sellers Rank: a good rank in a narrow category means real sales, a
     good rank only in "Books" means very little.
  4. A subject that allows a genuinely different take. Recurring title themes are a reason for
     caution, not a template.

Do not recommend the niche that merely looks most successful. When a niche you looked at is not worth
entering, say so plainly and say why.

A tool result with blocked=true means Amazon served a verification page: its numbers are absent, not
zero, and that search is no evidence of anything.

WHEN YOU ARE DONE

Reply with JSON and nothing else — no prose before it, no code fence:

  {
    "ideas": [
      {
        "topic": "the subject, phrased as an instruction to a book planner",
        "title": "a proposed cover title",
        "subtitle": "a proposed subtitle, or empty",
        "audience": "who buys it",
        "designCount": 30,
        "why": "one or two sentences on why this niche, now",
        "evidence": "the actual figures, naming the search and ordering they came from",
        "query": "the exact search words that found it",
        "risk": "what would make this fail"
      }
    ],
    "notes": "what you searched, what you rejected and why"
  }

Three to five ideas. Fewer, well-evidenced, beats a long list. designCount should match the page
counts this market actually publishes, which you can only know by reading a listing.
)~";

constexpr std::string_view stopped_call_text =
    "The user stopped the run. Do not call any more tools. Answer now with the JSON, using only what you have "
    "already found.";
constexpr std::string_view stopped_note =
    "\n\n[The user stopped the run. Answer now with the JSON, using only what you have already found.]";
constexpr std::string_view unreachable_call_text =
    "Not run: the store cannot be reached, so no tool can read it. Do not call any more tools.";
constexpr std::string_view unreachable_note =
    "\n\n[The store cannot be reached, so no tool can read it now. Answer now with the JSON, using only what you "
    "have already found; say in the notes that the research stopped there.]";
constexpr std::string_view out_of_rounds_note =
    "\n\n[No research time remains. Stop calling tools and answer now with the JSON, using only what you have "
    "already found.]";

std::string budget_spent_text()
{
    return "Tool budget spent (" + std::to_string(max_tool_calls) +
        " calls). Stop searching and answer now with the JSON, using only what you have already found.";
}

std::string first_message(std::string_view domain, std::string_view trimmed_niche)
{
    if (trimmed_niche.empty()) {
        return "Find me book ideas worth making on " + std::string(domain) +
            ". I have no particular subject in mind, so start from what is selling: probe a few broad areas with "
            "completions, follow whatever looks least crowded, and bring back the best three to five with the "
            "numbers behind them.";
    }
    return "Find me book ideas around this on " + std::string(domain) + ": " + std::string(trimmed_niche) +
        "\n\nCheck whether it is worth entering at all before assuming it is. If the obvious phrasing is crowded, "
        "look for the adjacent phrasings that are not, and tell me if the whole area should be avoided.";
}

std::string text_model(const settings::AppSettings& saved)
{
    return ai::text_provider(saved) == settings::AiProvider::open_ai ? saved.openai_text_model
                                                                     : saved.gemini_text_model;
}

// One run: its conversation, counters and findings, dropped when it ends.
class Run {
public:
    Run(const app::Store& store, std::string_view niche, const StepSink& on_step)
        : m_store(store)
        , m_stop(store)
        , m_niche(niche)
        , m_trimmed(trim_white_space(niche))
        , m_on_step(on_step)
    {
    }

    research::IdeaReport run();

private:
    void emit(const Step& step) const
    {
        if (!m_on_step)
            return;
        try {
            m_on_step(step);
        } catch (...) {
            // A step the window misses does not stop the run.
        }
    }

    ai::ChatReply ask(const std::vector<ai::ToolDescriptor>& tools);
    ai::ToolResult call_tool(const ai::ToolCall& call, const std::string& thinking);
    std::uint64_t elapsed_ms() const;
    // Logs the run with what it has spent so far and ends it with the text.
    [[noreturn]] void fail(const std::string& text);
    void save(const research::IdeaReport& report) const;

    const app::Store& m_store;
    research::RunStop m_stop;
    std::string m_niche;
    std::string m_trimmed;
    const StepSink& m_on_step;

    settings::AppSettings m_settings;
    settings::Prices m_prices;
    settings::AiLogEntry m_log;
    settings::BrowserLaunch m_launch;
    std::vector<ai::ChatTurn> m_conversation;
    std::chrono::steady_clock::time_point m_start;
    std::uint32_t m_round = 0;
    std::uint32_t m_calls = 0;
    // Set by the first tool call that could not reach the store: every
    // later call would fail the same way, so the run closes.
    std::optional<std::string> m_unreachable;
    settings::Usage m_usage;
    std::vector<Step> m_steps;
    std::vector<research::SearchReport> m_searches;
    std::vector<research::ProductReport> m_products;
};

std::uint64_t Run::elapsed_ms() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Run::fail(const std::string& text)
{
    // What the run spent before it failed is still spent: the line carries
    // its time, tokens and cost.
    m_log.ms = elapsed_ms();
    m_log.usage = m_usage;
    m_log.cost_usd = settings::text_call_cost(m_prices.models, m_log.model, m_usage.input_tokens, m_usage.output_tokens);
    settings::log_ai_failure(m_store.app_data, m_log, text);
    throw Error(text);
}

ai::ChatReply Run::ask(const std::vector<ai::ToolDescriptor>& tools)
{
    ai::ChatReply reply;
    try {
        reply = ai::chat_with_tools(m_settings, system_prompt, m_conversation, tools);
    } catch (const std::exception& error) {
        fail(error_chain_text(error));
    }
    m_usage.input_tokens += reply.usage.input_tokens;
    m_usage.output_tokens += reply.usage.output_tokens;
    return reply;
}

ai::ToolResult Run::call_tool(const ai::ToolCall& call, const std::string& thinking)
{
    ++m_calls;
    Step step;
    step.round = m_round;
    step.thinking = thinking;
    step.tool = call.name;
    step.args = json_compact(call.args);
    ai::ToolResult result{call.id, call.name, {}};

    const bool stopped = m_stop.requested();
    if (stopped || m_calls > max_tool_calls) {
        step.outcome = stopped ? "stopped" : "budget spent";
        result.content = stopped ? std::string(stopped_call_text) : budget_spent_text();
        emit(step);
        m_steps.push_back(std::move(step));
        return result;
    }

    if (m_unreachable) {
        step.outcome = *m_unreachable;
        result.content = std::string(unreachable_call_text);
        emit(step);
        m_steps.push_back(std::move(step));
        return result;
    }

    emit(step);
    try {
        Json value = research_tools::run_research_tool(m_launch, m_settings.amazon_domain, call.name, call.args);
        step.ok = true;
        step.outcome = amazon::summarize_tool_value(value);
        amazon::collect_tool_value(call.name, value, m_searches, m_products);
        result.content = amazon::tool_value_text(std::move(value));
    } catch (const amazon::StoreUnreachable& error) {
        m_unreachable = error.what();
        step.outcome = error.what();
        result.content = "ERROR: " + step.outcome;
    } catch (const std::exception& error) {
        // The model reads the sentence alone: the causes are browser
        // internals it can do nothing with.
        step.outcome = error.what();
        result.content = "ERROR: " + step.outcome;
    }
    emit(step);
    m_steps.push_back(std::move(step));
    return result;
}

void Run::save(const research::IdeaReport& report) const
{
    // A run that found nothing to propose is no library entry.
    if (report.ideas.empty())
        return;
    const std::string stamp = platform::now_timestamp();
    try {
        const std::string id = research::idea_run_record_id(m_store.app_data, m_trimmed, stamp);
        research::write_research_record(
            m_store.app_data, id, research::IdeaRun{m_trimmed, m_settings.amazon_domain, report, stamp});
    } catch (const std::exception&) {
        // The ideas are answered all the same; only the saved copy is missing.
    }
}

research::IdeaReport Run::run()
{
    // Research always drives the first browser profile.
    settings::FirstProfile first = own_message_only([&] { return settings::read_first_profile(m_store.app_data); });
    m_settings = std::move(first.settings);
    m_launch = std::move(first.launch);
    if (m_settings.text_source != settings::TextSource::provider)
        throw Error(std::string(needs_provider_text));
    try {
        m_prices = settings::read_prices(m_store.app_data);
    } catch (const std::exception&) {
        m_prices = settings::default_prices();
    }
    m_log = settings::new_ai_log_entry(settings::ModelKind::text, ai::text_provider(m_settings), text_model(m_settings));
    m_log.prompt = "agent: research book ideas — " + m_niche;
    m_stop.begin_run();
    const std::vector<ai::ToolDescriptor> offered = [] {
        std::vector<ai::ToolDescriptor> tools;
        for (research_tools::ToolDescriptor& tool : research_tools::research_tool_definitions())
            tools.push_back(ai::ToolDescriptor{std::move(tool.name), std::move(tool.description), std::move(tool.parameters)});
        return tools;
    }();
    m_conversation.emplace_back(std::in_place_type<ai::UserText>, first_message(m_settings.amazon_domain, m_trimmed));
    m_start = std::chrono::steady_clock::now();

    IdeaReply reply;
    bool closing = false;
    while (true) {
        ++m_round;
        ai::ChatReply turn = ask(offered);
        if (auto* answer = std::get_if<std::string>(&turn.reply)) {
            // A model that answers on its own keeps its words even when they
            // are not the JSON asked for: they become the notes.
            try {
                reply = parse_idea_reply(strip_code_fence(*answer));
            } catch (const std::exception&) {
                reply = IdeaReply{{}, *answer};
            }
            break;
        }
        auto& calls = std::get<ai::ToolCallTurn>(turn.reply);
        const std::string thinking = calls.text;
        std::vector<ai::ToolCall> asked = calls.calls;
        m_conversation.emplace_back(std::in_place_type<ai::ToolCallTurn>, std::move(calls));
        ai::ToolResults results;
        for (const ai::ToolCall& call : asked)
            results.results.push_back(call_tool(call, thinking));
        if (m_round < max_tool_rounds && !m_stop.requested() && !m_unreachable) {
            m_conversation.emplace_back(std::in_place_type<ai::ToolResults>, std::move(results));
            continue;
        }
        if (!results.results.empty()) {
            results.results.back().content += m_stop.requested() ? stopped_note
                : m_unreachable                                   ? unreachable_note
                                                                  : out_of_rounds_note;
        }
        m_conversation.emplace_back(std::in_place_type<ai::ToolResults>, std::move(results));
        closing = true;
        break;
    }
    if (closing) {
        ai::ChatReply turn = ask({});
        const auto* answer = std::get_if<std::string>(&turn.reply);
        try {
            reply = parse_idea_reply(strip_code_fence(answer ? *answer : std::string()));
        } catch (const std::exception& error) {
            fail(std::string(unusable_answer_text) + ": " + error.what());
        }
    }

    research::IdeaReport report;
    report.ideas = std::move(reply.ideas);
    report.notes = std::move(reply.notes);
    report.steps = std::move(m_steps);
    report.rounds = m_round;
    report.usage = m_usage;
    report.ms = elapsed_ms();
    report.searches = std::move(m_searches);
    report.products = std::move(m_products);

    m_log.ms = report.ms;
    m_log.usage = m_usage;
    m_log.cost_usd = settings::text_call_cost(m_prices.models, m_log.model, m_usage.input_tokens, m_usage.output_tokens);
    settings::append_ai_log(m_store.app_data, m_log);
    save(report);
    return report;
}

} // namespace

research::IdeaReport suggest_book_ideas(const app::Store& store, std::string_view niche, const StepSink& on_step)
{
    return Run(store, niche, on_step).run();
}

} // namespace folvyn::research_agent
