/*
 * Runs a paid research conversation between a text model and the store tools, and turns its last
 * answer into a report of book ideas. suggest_book_ideas builds a Run, which reads settings, opens
 * the conversation and hands itself to agentloop::run_loop. The loop calls back into it: carry_out
 * for a tool call, refused for a call not run, stopped, closes and closing_note for when and how
 * to end. Those callbacks fill the steps, searches and products that run() moves into the report
 * after the loop. Logging comes before saving, and a failed save does not lose the answer.
 */
#include "research_agent/agent.hpp"

#include "agentloop/loop.hpp"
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

// The tool names and result fields named here (amazon_search, weakRivals, blocked) are plain text,
// so a renamed tool or field has to be changed here by hand. The same holds for the JSON keys at
// the end: the reply goes to parse_idea_reply. The raw string ends only at a parenthesis followed
// by a tilde and a quote, so quotes and parentheses in the prompt need no escaping.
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

// The texts come in two kinds: a _call_text stands as the result of a tool call that is not run, a
// _note is what closing_note() gives the loop. The notes begin with an empty line and sit in
// brackets, so they stay apart from text they are joined to.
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

// The start of a refused request's error.
constexpr std::string_view research_label = "Researching";

// Built from max_tool_calls, the constant that run() also puts into the loop's rules, so the
// number told to the model and the limit cannot drift apart.
std::string budget_spent_text()
{
    return "Tool budget spent (" + std::to_string(max_tool_calls) +
        " calls). Stop searching and answer now with the JSON, using only what you have already found.";
}

// Expects the niche already trimmed: one of three spaces arrives here empty and gets the
// open-ended request, where the raw text would ask for ideas around nothing.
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

// One run: its conversation, counters and findings, dropped when it ends.
class Run : public agentloop::Agent {
public:
    // Keeps references to the store and the step sink, so both must outlive the run. The niche is
    // held twice: as typed for the log's prompt, and trimmed for the first message, the record id
    // and the saved run.
    Run(const app::Store& store, std::string_view niche, const StepSink& on_step)
        : m_store(store)
        , m_stop(store)
        , m_niche(niche)
        , m_trimmed(trim_white_space(niche))
        , m_on_step(on_step)
    {
    }

    research::IdeaReport run();

    bool stopped() const override { return m_stop.requested(); }
    bool closes() const override { return m_unreachable.has_value(); }
    // The order decides when several reasons hold at once: a user's stop wins over an unreachable
    // store, and running out of rounds is what remains when neither is true.
    std::string closing_note() const override
    {
        return std::string(stopped() ? stopped_note : m_unreachable ? unreachable_note : out_of_rounds_note);
    }
    std::string carry_out(const ai::ToolCall& call, const agentloop::CallPlace& place) override;
    // The call was not run, so the step keeps ok at false from new_step and takes the loop's text
    // as its outcome. It is still shown and recorded, so the report lists refused calls beside
    // those carried out.
    void refused(const ai::ToolCall& call, const agentloop::CallPlace& place, std::string_view outcome) override
    {
        Step step = new_step(call, place);
        step.outcome = outcome;
        keep(std::move(step));
    }

private:
    // Starts as not ok with an empty outcome; carry_out and refused fill in what became of the
    // call.
    static Step new_step(const ai::ToolCall& call, const agentloop::CallPlace& place)
    {
        return Step{place.round, std::string(place.thinking), call.name, json_compact(call.args), {}, false};
    }

    // An empty sink is allowed: the run then works without showing its steps.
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

    // Shows the finished step before moving it into m_steps; after the move there would be nothing
    // left to show.
    void keep(Step step)
    {
        emit(step);
        m_steps.push_back(std::move(step));
    }

    // Logs the run with what it has spent so far and ends it with the text.
    [[noreturn]] void fail(const std::string& text);
    void save(const research::IdeaReport& report) const;

    // A reference, like m_on_step below: suggest_book_ideas uses its Run within the one call, so
    // the caller's objects are still there.
    const app::Store& m_store;
    research::RunStop m_stop;
    std::string m_niche;
    std::string m_trimmed;
    const StepSink& m_on_step;

    settings::AppSettings m_settings;
    settings::Prices m_prices;
    settings::AiLogEntry m_log;
    settings::BrowserLaunch m_launch;
    agentloop::Tally m_tally;
    // Set by the first tool call that could not reach the store: every
    // later call would fail the same way, so the run closes.
    std::optional<std::string> m_unreachable;
    std::vector<Step> m_steps;
    std::vector<research::SearchReport> m_searches;
    std::vector<research::ProductReport> m_products;
};

void Run::fail(const std::string& text)
{
    // What the run spent before it failed is still spent: the line carries
    // its time, tokens and cost.
    agentloop::close_log(m_log, m_tally, m_prices);
    settings::log_ai_failure(m_store.app_data, m_log, text);
    throw Error(text);
}

// Returns the text the model reads as the call's result; a tool's failure becomes an "ERROR: "
// text, so the conversation can go on. A call that runs reaches the sink twice, first with an
// empty outcome while the tool works, then finished through keep, but enters m_steps once. A call
// arriving after the store was found unreachable is not run, and its step repeats the first
// failure's text.
std::string Run::carry_out(const ai::ToolCall& call, const agentloop::CallPlace& place)
{
    Step step = new_step(call, place);
    if (m_unreachable) {
        step.outcome = *m_unreachable;
        keep(std::move(step));
        return std::string(unreachable_call_text);
    }

    emit(step);
    std::string content;
    try {
        Json value = research_tools::run_research_tool(m_launch, m_settings.amazon_domain, call.name, call.args);
        step.ok = true;
        // The summary and the collected findings read the value, so both must come before
        // tool_value_text, which is given it by move.
        step.outcome = amazon::summarize_tool_value(value);
        amazon::collect_tool_value(call.name, value, m_searches, m_products);
        content = amazon::tool_value_text(std::move(value));
    } catch (const amazon::StoreUnreachable& error) {
        // From here on closes() answers true, later calls are turned away at the top of carry_out,
        // and save() keeps no record. Handlers are tried in order, so this one has to stand before
        // the general one.
        m_unreachable = error.what();
        step.outcome = error.what();
        content = "ERROR: " + step.outcome;
    } catch (const std::exception& error) {
        // The model reads the sentence alone: the causes are browser
        // internals it can do nothing with.
        step.outcome = error.what();
        content = "ERROR: " + step.outcome;
    }
    keep(std::move(step));
    return content;
}

void Run::save(const research::IdeaReport& report) const
{
    // A paid run is kept when it has something to say: ideas, or notes such
    // as "avoid this area". An empty answer, or a run the store's failure
    // closed, is no library entry.
    if (m_unreachable || (report.ideas.empty() && trim_white_space(report.notes).empty()))
        return;
    const std::string stamp = platform::now_timestamp();
    try {
        // The same stamp goes into the id and the record, so the two agree. With no niche the id
        // is "r-", the stamp's 14 digits and "-open".
        const std::string id = research::idea_run_record_id(m_store.app_data, m_trimmed, stamp);
        research::write_research_record(
            m_store.app_data, id, research::IdeaRun{m_trimmed, m_settings.amazon_domain, report, stamp});
    } catch (const std::exception&) {
        // The ideas are answered all the same; only the saved copy is missing.
    }
}

// Meant to be called once per Run, since the end of it moves the collected steps, searches and
// products out.
research::IdeaReport Run::run()
{
    // Research always drives the first browser profile.
    settings::FirstProfile first = own_message_only([&] { return settings::read_first_profile(m_store.app_data); });
    m_settings = std::move(first.settings);
    m_launch = std::move(first.launch);
    // Checked before the log entry is made, so this refusal is a plain error and leaves no failure
    // line in the log.
    if (m_settings.text_source != settings::TextSource::provider)
        throw Error(std::string(needs_provider_text));
    // Prices serve only to close the log entry, so unreadable ones fall back to the defaults
    // instead of stopping the research.
    try {
        m_prices = settings::read_prices(m_store.app_data);
    } catch (const std::exception&) {
        m_prices = settings::default_prices();
    }
    m_log = settings::new_ai_log_entry(
        settings::ModelKind::text, ai::text_provider(m_settings), agentloop::text_model_name(m_settings));
    m_log.prompt = "agent: research book ideas — " + m_niche;
    m_stop.begin_run();
    std::vector<ai::ChatTurn> conversation;
    conversation.emplace_back(std::in_place_type<ai::UserText>, first_message(m_settings.amazon_domain, m_trimmed));
    // The clock starts after the settings and prices are read, so the reported time covers the
    // conversation and not the preparation.
    m_tally.start = std::chrono::steady_clock::now();

    const agentloop::Rules rules{max_tool_rounds, max_tool_calls, std::string(stopped_call_text), budget_spent_text()};
    const agentloop::Request request{
        m_settings, system_prompt, research_label, agentloop::provider_tools(research_tools::research_tool_definitions())};
    agentloop::Answer answer;
    try {
        answer = agentloop::run_loop(rules, request, *this, m_tally, conversation);
    } catch (const std::exception& error) {
        // fail does not return, so the code below can count on an answer from a completed loop.
        fail(error_chain_text(error));
    }

    IdeaReply reply;
    if (!answer.closed) {
        // A model that answers on its own keeps its words even when they
        // are not the JSON asked for: they become the notes.
        try {
            reply = parse_idea_reply(strip_code_fence(answer.text));
        } catch (const std::exception&) {
            // For example, a bare "Avoid this area." gives no ideas and that sentence as notes,
            // which is enough for save() to keep the run.
            reply = IdeaReply{{}, answer.text};
        }
    } else {
        try {
            // Once the loop has closed the run, the reply must parse or the run fails. Text that
            // came together with further tool calls is not taken as the answer.
            reply = parse_idea_reply(strip_code_fence(answer.with_calls ? std::string() : answer.text));
        } catch (const std::exception& error) {
            // A run the store ended has no ideas to give: what went wrong is
            // the store, not the model's last word.
            if (m_unreachable)
                fail(*m_unreachable);
            fail(std::string(unusable_answer_text) + ": " + error.what());
        }
    }

    research::IdeaReport report;
    report.ideas = std::move(reply.ideas);
    report.notes = std::move(reply.notes);
    report.steps = std::move(m_steps);
    report.rounds = m_tally.rounds;
    report.usage = m_tally.usage;
    report.ms = m_tally.ms();
    report.searches = std::move(m_searches);
    report.products = std::move(m_products);

    agentloop::close_log(m_log, m_tally, m_prices);
    // Set after close_log so that the log line and the report carry the very same time, the one
    // measured for the report above.
    m_log.ms = report.ms;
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
