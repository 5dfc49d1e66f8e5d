#include "assistant_turn/turn.hpp"

#include "agentloop/fields.hpp"
#include "agentloop/loop.hpp"
#include "ai/chat.hpp"
#include "app/events.hpp"
#include "app/task_context.hpp"
#include "assistant/fields.hpp"
#include "assistant/sessions.hpp"
#include "assistant/undo.hpp"
#include "assistant_tools/briefing.hpp"
#include "assistant_tools/results.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/join.hpp"
#include "base/own_message.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "platform/book_paths.hpp"
#include "research/fields.hpp"
#include "settings/ai_log.hpp"
#include "settings/estimate.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"
#include "store/books.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

namespace folvyn::assistant_turn {

namespace {

using assistant::Message;
using assistant::Step;
using assistant::ToolEffect;

constexpr std::string_view closing_notice =
    "\n\n[No more tool calls are available in this message. Answer now: say what you did and what is left.]";
constexpr std::string_view truncated_notice = "\n\n[truncated — call a narrower tool if you need the rest]";
constexpr std::string_view stopped_turn_text = "The user stopped this turn. Call no more tools. Say what you did and stop.";
constexpr std::string_view budget_text =
    "Tool budget spent (24 calls in one message). Call no more tools; report what you have done so far.";
constexpr std::string_view needs_provider_text =
    "The assistant needs an AI text provider for tool calls. Cindral and local Claude Code do not support these "
    "calls. Switch Text to AI provider in Settings.";
// The start of a refused request's error.
constexpr std::string_view request_label = "The assistant's request";
constexpr std::size_t outcome_chars = 200;
// A call's arguments as the conversation file and the step events keep them:
// a model can send megabytes, the window needs only their start.
constexpr std::size_t args_kept_bytes = 4'000;
// Quotes are sums of prices; a sum within this of the approved amount is
// inside it.
constexpr double spend_slack_usd = 1e-9;
// A turn whose question nobody answers (the panel was closed before it came)
// does not wait for ever: it goes on as if the cost was refused.
constexpr std::chrono::minutes spend_answer_limit{10};
constexpr std::string_view closed_text = "The program was closed while this turn was running.";
constexpr std::string_view declined_text =
    "ERROR: the user did not allow spending money in this message, so nothing was drawn. Call no paid tool again in "
    "this message; say what you would draw and what it would cost, and let them ask again.";

void emit_book_agent_step(const std::shared_ptr<app::Window>& window, const Step& step)
{
    if (!window)
        return;
    try {
        app::emit(*window, app::events::book_agent_step, step);
    } catch (...) {
        // A step the window misses does not stop the turn.
    }
}

// A figure the estimate could not price reads as nothing.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0; }

std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The arguments' compact JSON, or over args_kept_bytes its start (cut at a
// character boundary) with how long the whole was.
std::string kept_args(const Json& args)
{
    std::string text = json_compact(args);
    const std::size_t whole = text.size();
    return cut_utf8(std::move(text), args_kept_bytes, "… [" + std::to_string(whole) + " bytes in all]");
}

// How many pictures a paid call that succeeded was billed for: draw_pages
// says so (a picture kept after Stop was paid too), the one-picture tools
// drew theirs.
std::size_t pictures_drawn(std::string_view tool, const Json& value, std::uint32_t quoted)
{
    if (tool != "draw_pages")
        return quoted;
    const auto pages = from_json_value<assistant_tools::PagesDrawn>(value);
    return pages.drawn.size() + pages.kept_as_version.size();
}

// A draw_pages call that drew nothing because its pictures failed: each
// page with its error, for the step to show as failed.
std::optional<std::string> failed_drawing(std::string_view tool, const Json& value)
{
    if (tool != "draw_pages")
        return std::nullopt;
    const auto pages = from_json_value<assistant_tools::PagesDrawn>(value);
    if (pages.failed.empty() || !pages.drawn.empty() || !pages.kept_as_version.empty())
        return std::nullopt;
    std::string text;
    for (const assistant_tools::DrawFailure& failure : pages.failed)
        text += (text.empty() ? "" : "; ") + failure.page + ": " + failure.error;
    return first_characters(text, outcome_chars);
}

std::string notes_outcome(const std::vector<std::string>& notes)
{
    std::string joined;
    for (std::size_t i = 0; i < notes.size(); ++i)
        joined += (i ? "; " : "") + notes[i];
    return first_characters(joined, outcome_chars);
}

// A book deleted while its turn ran: the turn ends, with loading's sentence.
class BookGone : public Error {
public:
    using Error::Error;
};

// Called under the store's edit lock before the turn writes into the book's
// folder, so that a book deleted meanwhile does not come back as a folder:
// throws BookGone with loading's sentence alone (not the path it could not
// read) when the book has neither its row nor its "project.json". Other
// failures of the check pass as they are.
void check_book_still_there(const std::filesystem::path& projects, std::string_view book_id)
{
    try {
        store::check_book_exists(projects, book_id);
    } catch (const std::exception& error) {
        std::error_code code;
        if (std::filesystem::exists(platform::project_dir(projects, book_id) / "project.json", code))
            throw;
        throw BookGone(error.what());
    }
}

// What one turn carries from round to round.
class Turn : public agentloop::Agent {
public:
    Turn(const app::Store& store, std::shared_ptr<app::Window> window, std::string_view book_id,
        const assistant_tools::Powers& powers, std::string_view turn_id)
        : m_store(store)
        , m_window(std::move(window))
        , m_book_id(book_id)
        , m_powers(powers)
        , m_turn_id(turn_id)
        , m_stop(store.agent_turns->start(m_turn_id))
        , m_context(app::task_context(store, m_window))
    {
        m_context.stop = m_stop;
    }
    ~Turn() override { m_store.agent_turns->finish(m_turn_id); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    TurnReply run(std::string_view session_id, std::string_view text);

    bool stopped() const override { return m_stop->load(); }
    std::string closing_note() const override { return std::string(closing_notice); }
    std::string carry_out(const ai::ToolCall& call, const agentloop::CallPlace& place) override;
    void refused(const ai::ToolCall& call, const agentloop::CallPlace& place, std::string_view outcome) override
    {
        Step step = new_step(call, place);
        step.outcome = outcome;
        keep(std::move(step));
    }

private:
    // The failed turn's line carries what its answered requests used.
    [[noreturn]] void fail(const std::string& text)
    {
        agentloop::close_log(m_log, m_tally, m_prices);
        settings::log_ai_failure(m_store.app_data, m_log, text);
        throw Error(text);
    }

    Step new_step(const ai::ToolCall& call, const agentloop::CallPlace& place) const
    {
        Step step;
        step.round = place.round;
        step.thinking = place.thinking;
        step.tool = call.name;
        step.args = kept_args(call.args);
        step.effect = assistant_tools::tool_effect(m_tools, call.name);
        return step;
    }

    void keep(Step step)
    {
        emit_book_agent_step(m_window, step);
        m_steps.push_back(std::move(step));
    }

    bool may_spend(const Step& step, const assistant_tools::CostQuote& quote);
    assistant_tools::ToolResult run_tool(const ai::ToolCall& call, ToolEffect effect);
    // Under the store's edit lock, each ending the turn when the book is gone.
    void take_snapshot();
    void write_changes();
    void beside_the_book(const std::function<void()>& write);
    Message assistant_message(std::string text, std::string error) const;
    void save_turn(const Message& reply);
    void save_failed_turn(const std::string& error);

    const app::Store& m_store;
    std::shared_ptr<app::Window> m_window;
    std::string m_book_id;
    assistant_tools::Powers m_powers;
    std::string m_turn_id;
    std::shared_ptr<std::atomic<bool>> m_stop;
    app::TaskContext m_context;
    settings::AppSettings m_settings;
    settings::Prices m_prices;
    std::string m_model;
    settings::AiLogEntry m_log;
    std::vector<assistant_tools::ToolDescriptor> m_tools;
    assistant::Session m_session;
    Message m_user;
    std::string m_assistant_id;
    agentloop::Tally m_tally;
    bool m_snapshot = false;
    assistant::TurnChanges m_changes;
    // What the user allowed this turn to spend (none yet asked), what the
    // pictures it drew so far were quoted at, and whether they refused.
    std::optional<double> m_allowed_usd;
    double m_spent_usd = 0;
    bool m_refused = false;
    std::vector<Step> m_steps;
};

std::string Turn::carry_out(const ai::ToolCall& call, const agentloop::CallPlace& place)
{
    Step step = new_step(call, place);
    std::optional<assistant_tools::CostQuote> quote;
    try {
        quote = assistant_tools::quote_paid_call(call.args, m_book_id, call.name, m_context, m_powers);
    } catch (const std::exception& error) {
        step.outcome = error_chain_text(error);
        std::string content = "ERROR: " + step.outcome;
        keep(std::move(step));
        return content;
    }
    if (quote)
        step.quoted_usd = quote->total_usd;
    emit_book_agent_step(m_window, step);
    if (quote && !may_spend(step, *quote)) {
        const bool stop = stopped();
        step.outcome = stop ? "stopped" : "not allowed to spend";
        keep(std::move(step));
        return std::string(stop ? stopped_turn_text : declined_text);
    }
    if (step.effect != ToolEffect::read && !m_snapshot)
        take_snapshot();
    std::string content;
    try {
        assistant_tools::ToolResult outcome = run_tool(call, step.effect);
        step.ok = true;
        if (quote)
            m_spent_usd += quote->per_image_usd * pictures_drawn(call.name, outcome.value, quote->images);
        step.changed = std::move(outcome.changes);
        step.outcome = step.changed.empty() ? tool_summary(call.name, outcome.value) : notes_outcome(step.changed);
        if (std::optional<std::string> failure = failed_drawing(call.name, outcome.value)) {
            step.ok = false;
            step.outcome = std::move(*failure);
        }
        content = tool_result_text(outcome.value);
    } catch (const std::exception& error) {
        const std::string text = error_chain_text(error);
        if (stopped()) {
            step.outcome = "stopped";
            content = "The user stopped this while it was running (" + text +
                "). Call no more tools. Say what had already been done and stop.";
        } else {
            step.outcome = text;
            content = "ERROR: " + text;
        }
    }
    const bool changing = step.effect != ToolEffect::read;
    keep(std::move(step));
    if (changing)
        write_changes();
    return content;
}

assistant_tools::ToolResult Turn::run_tool(const ai::ToolCall& call, ToolEffect effect)
{
    if (effect == ToolEffect::read)
        return assistant_tools::run_book_tool(call.args, m_book_id, call.name, m_context, m_powers);
    // Only the saves the tool makes itself count as the turn's: the window's
    // saves meanwhile run on other threads.
    const store::SaveWatch watch = m_changes.watch_saves();
    return assistant_tools::run_book_tool(call.args, m_book_id, call.name, m_context, m_powers);
}

void Turn::take_snapshot()
{
    beside_the_book([&] {
        m_changes.start(assistant::take_undo_snapshot(m_store.projects, m_book_id, m_assistant_id));
        m_snapshot = true;
    });
}

void Turn::write_changes()
{
    beside_the_book([&] { m_changes.write(m_store.projects, m_book_id, m_assistant_id); });
}

// Writes under the store's edit lock while the book is there. A book gone
// ends the turn; any other failure leaves the write to the next changing
// tool.
void Turn::beside_the_book(const std::function<void()>& write)
{
    try {
        std::lock_guard lock(*m_store.edit_lock);
        check_book_still_there(m_store.projects, m_book_id);
        write();
    } catch (const BookGone&) {
        throw;
    } catch (const std::exception&) {
    }
}

// An approval covers the amount it showed: a paid call whose quote keeps the
// turn's spending (the pictures it drew, at their quotes) within what was
// allowed goes ahead; one that would go past it asks again, with its own
// quote and what the turn has spent. A refusal holds for the rest of the
// turn. With no window to ask, nothing is spent.
bool Turn::may_spend(const Step& step, const assistant_tools::CostQuote& quote)
{
    if (m_refused || stopped())
        return false;
    if (!m_allowed_usd || m_spent_usd + quote.total_usd > *m_allowed_usd + spend_slack_usd) {
        assistant::SpendQuestion question;
        question.id = m_store.agent_turns->ask(m_turn_id);
        question.turn_id = m_turn_id;
        question.tool = step.tool;
        question.args = step.args;
        question.images = quote.images;
        question.per_image_usd = quote.per_image_usd;
        question.total_usd = quote.total_usd;
        question.spent_usd = m_spent_usd;
        app::AgentTurns::Answer answer = app::AgentTurns::Answer::refused;
        if (m_window) {
            bool asked = false;
            try {
                app::emit(*m_window, app::events::book_agent_spend, question);
                asked = true;
            } catch (...) {
                // The question did not reach the window: the spend stays refused.
            }
            if (asked)
                answer = m_store.agent_turns->wait(m_turn_id, question.id, spend_answer_limit);
        }
        if (answer != app::AgentTurns::Answer::allowed || stopped()) {
            m_refused = answer == app::AgentTurns::Answer::refused;
            return false;
        }
        m_allowed_usd = m_spent_usd + quote.total_usd;
    }
    return true;
}

Message Turn::assistant_message(std::string text, std::string error) const
{
    Message message;
    message.id = m_assistant_id;
    message.role = "assistant";
    message.text = std::move(text);
    message.at = utc_now();
    message.steps = m_steps;
    for (const Step& step : m_steps)
        message.changed.insert(message.changed.end(), step.changed.begin(), step.changed.end());
    message.usage = m_tally.usage;
    message.context_tokens = m_tally.context_tokens;
    message.ms = m_tally.ms();
    message.rounds = m_tally.rounds;
    // Undo is offered for a turn that changed the book, not for one that
    // only read (a paid look takes the snapshot too).
    message.can_undo = m_snapshot && !message.changed.empty();
    message.error = std::move(error);
    return message;
}

bool untitled(const assistant::Session& session)
{
    return trim_white_space(session.title).empty() || session.title == "New chat";
}

// Appends the turn to its conversation as the file holds it now, so that a
// rename or an undo's mark made while the turn ran stays. The user's message
// titles a conversation that had no messages or no title when the turn
// started, unless it was renamed since. A conversation deleted meanwhile comes
// back with this turn alone, titled by it, so that its changes can be undone.
// A book deleted meanwhile gets nothing.
void Turn::save_turn(const Message& reply)
{
    std::lock_guard lock(*m_store.edit_lock);
    check_book_still_there(m_store.projects, m_book_id);
    assistant::update_session(m_store.projects, m_book_id, m_session.id, [&](assistant::Session& now) {
        const bool titled_at_start = !m_session.messages.empty() && !untitled(m_session);
        if ((!titled_at_start && now.title == m_session.title) || untitled(now))
            now.title = assistant::session_title_from_message(m_user.text);
        now.messages.push_back(m_user);
        now.messages.push_back(reply);
    });
}

// A failed request still leaves the turn in its conversation, so that what
// its tools changed can be undone from there.
void Turn::save_failed_turn(const std::string& error)
{
    try {
        save_turn(assistant_message("", error));
    } catch (const std::exception&) {
        // The error is answered all the same; only its record in the conversation is missing.
    }
}

TurnReply Turn::run(std::string_view session_id, std::string_view text)
{
    m_settings = own_message_only([&] { return settings::read_settings(m_store.app_data); });
    try {
        m_prices = settings::read_prices(m_store.app_data);
    } catch (const std::exception&) {
        m_prices = settings::default_prices();
    }
    m_model = agentloop::text_model_name(m_settings);
    m_log = settings::new_ai_log_entry(settings::ModelKind::text, ai::text_provider(m_settings), m_model);
    m_log.book_id = m_book_id;
    try {
        m_log.book_name = store::load_book(m_store.projects, m_book_id).name;
    } catch (const std::exception&) {
        // The log names the book only when it reads; the turn goes on without it.
    }
    const std::string message(trim_white_space(text));
    m_log.prompt = "assistant: " + message;
    if (message.empty())
        fail("type something to ask");
    try {
        m_settings = settings::read_settings(m_store.app_data);
    } catch (const std::exception& error) {
        fail(error_chain_text(error));
    }
    if (m_settings.text_source != settings::TextSource::provider)
        fail(std::string(needs_provider_text));
    model::Project book;
    try {
        book = store::load_book(m_store.projects, m_book_id);
    } catch (const std::exception& error) {
        fail(error_chain_text(error));
    }
    m_tools = assistant_tools::book_tool_definitions(m_powers);
    const std::string system = assistant_tools::power_paragraphs(
        assistant_tools::book_overview_text(m_store.projects, m_store.app_data, book), m_powers, m_settings);
    // The program's exit abandons a request in flight; the user's Stop lets it answer.
    const agentloop::Request request{
        m_settings, system, request_label, agentloop::provider_tools(m_tools), &m_store.agent_turns->closing()};
    m_session = assistant::load_session(m_store.projects, m_book_id, session_id);
    std::vector<ai::ChatTurn> conversation = assistant_tools::history_for_model(m_session.messages);
    assistant_tools::push_chat_message(conversation, ai::UserText{message});

    m_assistant_id = uuid_v4();
    m_user.id = uuid_v4();
    m_user.role = "user";
    m_user.text = message;
    m_user.at = utc_now();

    const agentloop::Rules rules{max_tool_rounds, max_tool_calls, std::string(stopped_turn_text), std::string(budget_text)};
    agentloop::Answer answer;
    try {
        answer = agentloop::run_loop(rules, request, *this, m_tally, conversation);
    } catch (const std::exception& error) {
        const std::string failure =
            m_store.agent_turns->closing().load() ? std::string(closed_text) : error_chain_text(error);
        save_failed_turn(failure);
        fail(failure);
    }

    Message reply = assistant_message(std::move(answer.text), "");
    try {
        save_turn(reply);
    } catch (const std::exception& error) {
        fail(error_chain_text(error));
    }
    TurnReply out;
    try {
        out.book = store::load_book(m_store.projects, m_book_id);
    } catch (const std::exception& error) {
        fail(error_chain_text(error));
    }
    out.context_window = assistant::context_window_for_model(m_model);
    agentloop::close_log(m_log, m_tally, m_prices);
    settings::append_ai_log(m_store.app_data, m_log);
    out.message = std::move(reply);
    return out;
}

} // namespace

std::string tool_result_text(const Json& value)
{
    return cut_utf8(json_compact(value), max_tool_result_bytes, truncated_notice);
}

std::string tool_summary(std::string_view tool, const Json& value)
{
    if (tool == "book_overview") {
        const assistant_tools::Progress progress = from_json_value<assistant_tools::BookOverview>(value).progress;
        return std::to_string(progress.pages) + " pages, " + std::to_string(progress.drawn) + " drawn";
    }
    if (tool == "page_prompt") {
        const auto prompt = from_json_value<assistant_tools::PagePromptResult>(value);
        return prompt.page + " — " + std::to_string(prompt.composed.size()) + " chars of composed prompt";
    }
    if (tool == "cost_estimate") {
        const auto estimate = from_json_value<settings::CostEstimate>(value);
        return std::to_string(estimate.remaining) + " undrawn at $" + fixed(finite_or_zero(estimate.per_image_usd), 3) +
            " each — $" + fixed(finite_or_zero(estimate.total_usd), 2);
    }
    if (tool == "style_library") {
        const Json styles = from_json_value<assistant_tools::StyleLibraryResult>(value).styles;
        return std::to_string(styles.is_array() ? styles.size() : 0) + " saved styles";
    }
    if (tool == "look_at_pages")
        return "looked at " + join_texts(from_json_value<assistant_tools::LookAnswer>(value).looked_at, ", ");
    if (tool == "amazon_search")
        return std::to_string(from_json_value<research::SearchReport>(value).hits.size()) + " listings";
    return "done";
}

TurnReply book_agent_chat(const app::Store& store, std::shared_ptr<app::Window> window, std::string_view book_id,
    std::string_view session_id, std::string_view message, const assistant_tools::Powers& powers,
    std::string_view turn_id)
{
    return Turn(store, std::move(window), book_id, powers, turn_id).run(session_id, message);
}

} // namespace folvyn::assistant_turn
