#include "assistant_turn/turn.hpp"

#include "ai/chat.hpp"
#include "app/events.hpp"
#include "app/task_context.hpp"
#include "assistant/fields.hpp"
#include "assistant/sessions.hpp"
#include "assistant/undo.hpp"
#include "assistant_tools/briefing.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "json/record_text_writer.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"
#include "store/books.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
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

double number_member(const Json& value, std::string_view key)
{
    if (!value.is_object())
        return 0;
    auto found = value.find(key);
    return found != value.end() && found->is_number() ? found->get<double>() : 0;
}

std::string whole_number(double value)
{
    return std::to_string(static_cast<long long>(std::llround(value)));
}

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
    if (text.size() <= args_kept_bytes)
        return text;
    const std::size_t whole = text.size();
    std::size_t cut = args_kept_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text + "… [" + std::to_string(whole) + " bytes in all]";
}

// How many pictures a paid call that succeeded drew: draw_pages says so,
// the one-picture tools drew theirs.
std::size_t pictures_drawn(std::string_view tool, const Json& value, std::uint32_t quoted)
{
    if (tool != "draw_pages")
        return quoted;
    const Json drawn = value.is_object() ? value.value("drawn", Json()) : Json();
    return drawn.is_array() ? drawn.size() : 0;
}

std::string notes_outcome(const std::vector<std::string>& notes)
{
    std::string joined;
    for (std::size_t i = 0; i < notes.size(); ++i)
        joined += (i ? "; " : "") + notes[i];
    return first_characters(joined, outcome_chars);
}

// What one turn carries from round to round.
class Turn {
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
    ~Turn() { m_store.agent_turns->finish(m_turn_id); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    TurnReply run(std::string_view session_id, std::string_view text);

private:
    // The failed turn's line carries what its answered requests used.
    [[noreturn]] void fail(const std::string& text)
    {
        close_log();
        settings::log_ai_failure(m_store.app_data, m_log, text);
        throw Error(text);
    }

    void close_log()
    {
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        m_log.ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        m_log.usage = m_usage;
        m_log.cost_usd = settings::text_call_cost(m_prices.models, m_model, m_usage.input_tokens, m_usage.output_tokens);
    }

    bool stopped() const { return m_stop->load(); }
    ai::ChatReply request(const std::vector<ai::ToolDescriptor>& tools);
    ai::ToolResult call_tool(const ai::ToolCall& call, const std::string& thinking);
    bool may_spend(const Step& step, const assistant_tools::CostQuote& quote);
    Message assistant_message(std::string text, std::string error) const;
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
    std::string m_system;
    std::vector<ai::ChatTurn> m_conversation;
    assistant::Session m_session;
    Message m_user;
    std::string m_assistant_id;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::uint32_t m_rounds = 0;
    std::uint32_t m_calls = 0;
    bool m_snapshot = false;
    // What the user allowed this turn to spend (none yet asked), what the
    // pictures it drew so far were quoted at, and whether they refused.
    std::optional<double> m_allowed_usd;
    double m_spent_usd = 0;
    bool m_refused = false;
    settings::Usage m_usage;
    std::uint64_t m_context_tokens = 0;
    std::vector<Step> m_steps;
};

ai::ChatReply Turn::request(const std::vector<ai::ToolDescriptor>& tools)
{
    ai::ChatReply reply = ai::chat_with_tools(m_settings, m_system, m_conversation, tools, "The assistant's request");
    m_usage.input_tokens += reply.usage.input_tokens;
    m_usage.output_tokens += reply.usage.output_tokens;
    return reply;
}

ai::ToolResult Turn::call_tool(const ai::ToolCall& call, const std::string& thinking)
{
    ++m_calls;
    Step step;
    step.round = m_rounds;
    step.thinking = thinking;
    step.tool = call.name;
    step.args = kept_args(call.args);
    step.effect = assistant_tools::tool_effect(m_tools, call.name);
    ai::ToolResult result{call.id, call.name, {}};

    if (m_calls > max_tool_calls || stopped()) {
        const bool stop = stopped();
        step.outcome = stop ? "stopped" : "budget spent";
        result.content = std::string(stop ? stopped_turn_text : budget_text);
        emit_book_agent_step(m_window, step);
        m_steps.push_back(std::move(step));
        return result;
    }

    std::optional<assistant_tools::CostQuote> quote;
    try {
        quote = assistant_tools::quote_paid_call(call.args, m_book_id, call.name, m_context, m_powers);
    } catch (const std::exception& error) {
        step.outcome = error_chain_text(error);
        result.content = "ERROR: " + step.outcome;
        emit_book_agent_step(m_window, step);
        m_steps.push_back(std::move(step));
        return result;
    }
    if (quote)
        step.quoted_usd = quote->total_usd;
    emit_book_agent_step(m_window, step);
    if (quote && !may_spend(step, *quote)) {
        if (stopped()) {
            step.outcome = "stopped";
            result.content = std::string(stopped_turn_text);
        } else {
            step.outcome = "not allowed to spend";
            result.content = std::string(declined_text);
        }
        emit_book_agent_step(m_window, step);
        m_steps.push_back(std::move(step));
        return result;
    }
    if (step.effect != ToolEffect::read && !m_snapshot) {
        try {
            assistant::take_undo_snapshot(m_store.projects, m_book_id, m_assistant_id);
            m_snapshot = true;
        } catch (const std::exception&) {
            // Tried again before the next changing tool of this turn.
        }
    }
    try {
        assistant_tools::ToolResult outcome =
            assistant_tools::run_book_tool(call.args, m_book_id, call.name, m_context, m_powers);
        step.ok = true;
        if (quote)
            m_spent_usd += quote->per_image_usd * pictures_drawn(call.name, outcome.value, quote->images);
        step.changed = std::move(outcome.changes);
        step.outcome = step.changed.empty() ? tool_summary(call.name, outcome.value) : notes_outcome(step.changed);
        result.content = tool_result_text(outcome.value);
    } catch (const std::exception& error) {
        const std::string text = error_chain_text(error);
        if (stopped()) {
            step.outcome = "stopped";
            result.content = "The user stopped this while it was running (" + text +
                "). Call no more tools. Say what had already been done and stop.";
        } else {
            step.outcome = text;
            result.content = "ERROR: " + text;
        }
    }
    emit_book_agent_step(m_window, step);
    m_steps.push_back(std::move(step));
    return result;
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
    message.usage = m_usage;
    message.context_tokens = m_context_tokens;
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    message.ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    message.rounds = m_rounds;
    message.can_undo = m_snapshot;
    message.error = std::move(error);
    return message;
}

void append_turn(assistant::Session& session, Message user, Message reply)
{
    if (session.messages.empty() || trim_white_space(session.title).empty() || session.title == "New chat")
        session.title = assistant::session_title_from_message(user.text);
    session.messages.push_back(std::move(user));
    session.messages.push_back(std::move(reply));
}

// A failed request still leaves the turn in its conversation, so that what
// its tools changed can be undone from there.
void Turn::save_failed_turn(const std::string& error)
{
    append_turn(m_session, m_user, assistant_message("", error));
    try {
        assistant::write_session(m_store.projects, m_book_id, m_session);
    } catch (const std::exception&) {
    }
}

TurnReply Turn::run(std::string_view session_id, std::string_view text)
{
    try {
        m_settings = settings::read_settings(m_store.app_data);
    } catch (const std::exception& error) {
        throw Error(error.what());
    }
    try {
        m_prices = settings::read_prices(m_store.app_data);
    } catch (const std::exception&) {
        m_prices = settings::default_prices();
    }
    m_model = assistant::text_model_name(m_settings);
    m_log = settings::new_ai_log_entry(settings::ModelKind::text, ai::text_provider(m_settings), m_model);
    m_log.book_id = m_book_id;
    try {
        m_log.book_name = store::load_book(m_store.projects, m_book_id).name;
    } catch (const std::exception&) {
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
    const std::vector<ai::ToolDescriptor> offered = assistant_tools::provider_tools(m_tools);
    m_system = assistant_tools::power_paragraphs(
        assistant_tools::book_overview_text(m_store.projects, m_store.app_data, book), m_powers, m_settings);
    m_session = assistant::load_session(m_store.projects, m_book_id, session_id);
    m_conversation = assistant_tools::history_for_model(m_session.messages);
    assistant_tools::push_chat_message(m_conversation, ai::UserText{message});

    m_assistant_id = uuid_v4();
    m_user.id = uuid_v4();
    m_user.role = "user";
    m_user.text = message;
    m_user.at = utc_now();

    std::string answer;
    bool closing = false;
    while (!closing) {
        ++m_rounds;
        ai::ChatReply reply;
        try {
            reply = request(offered);
        } catch (const std::exception& error) {
            const std::string failure = error_chain_text(error);
            save_failed_turn(failure);
            fail(failure);
        }
        m_context_tokens = std::max(m_context_tokens, reply.usage.input_tokens);
        auto* calls = std::get_if<ai::ToolCallTurn>(&reply.reply);
        if (!calls) {
            answer = std::get<std::string>(reply.reply);
            break;
        }
        m_conversation.push_back(*calls);
        ai::ToolResults results;
        for (const ai::ToolCall& call : calls->calls)
            results.results.push_back(call_tool(call, calls->text));
        closing = m_rounds >= max_tool_rounds || stopped();
        if (closing && !results.results.empty())
            results.results.back().content += closing_notice;
        m_conversation.push_back(std::move(results));
    }
    if (closing) {
        try {
            ai::ChatReply reply = request({});
            if (auto* final_text = std::get_if<std::string>(&reply.reply))
                answer = *final_text;
            else
                answer = std::get<ai::ToolCallTurn>(reply.reply).text;
        } catch (const std::exception& error) {
            const std::string failure = error_chain_text(error);
            save_failed_turn(failure);
            fail(failure);
        }
    }

    Message reply = assistant_message(std::move(answer), "");
    append_turn(m_session, m_user, reply);
    try {
        assistant::write_session(m_store.projects, m_book_id, m_session);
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
    close_log();
    settings::append_ai_log(m_store.app_data, m_log);
    out.message = std::move(reply);
    return out;
}

} // namespace

std::string tool_result_text(const Json& value)
{
    std::string text = json_compact(value);
    if (text.size() <= max_tool_result_bytes)
        return text;
    std::size_t cut = max_tool_result_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text + std::string(truncated_notice);
}

std::string tool_summary(std::string_view tool, const Json& value)
{
    if (tool == "book_overview") {
        const Json progress = value.is_object() ? value.value("progress", Json::object()) : Json::object();
        return whole_number(number_member(progress, "pages")) + " pages, " + whole_number(number_member(progress, "drawn")) +
            " drawn";
    }
    if (tool == "page_prompt") {
        const Json page = value.is_object() ? value.value("page", Json()) : Json();
        const Json composed = value.is_object() ? value.value("composed", Json()) : Json();
        return (page.is_string() ? page.get<std::string>() : "") + " — " +
            std::to_string(composed.is_string() ? composed.get_ref<const std::string&>().size() : 0) +
            " chars of composed prompt";
    }
    if (tool == "cost_estimate") {
        return whole_number(number_member(value, "remaining")) + " undrawn at $" +
            fixed(number_member(value, "perImageUsd"), 3) + " each — $" + fixed(number_member(value, "totalUsd"), 2);
    }
    if (tool == "style_library") {
        const Json styles = value.is_object() ? value.value("styles", Json()) : Json();
        return std::to_string(styles.is_array() ? styles.size() : 0) + " saved styles";
    }
    if (tool == "look_at_pages") {
        std::string looked;
        const Json pages = value.is_object() ? value.value("lookedAt", Json()) : Json();
        if (pages.is_array()) {
            for (const Json& page : pages) {
                if (page.is_string())
                    looked += (looked.empty() ? "" : ", ") + page.get<std::string>();
            }
        }
        return "looked at " + looked;
    }
    if (value.is_object()) {
        auto hits = value.find("hits");
        if (hits != value.end() && hits->is_array())
            return std::to_string(hits->size()) + " listings";
    }
    return "done";
}

std::string tool_descriptors_to_value(const std::vector<assistant_tools::ToolDescriptor>& tools)
{
    std::string out = "[";
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const assistant_tools::ToolDescriptor& tool = tools[i];
        out += i ? ",{" : "{";
        out += "\"name\":";
        append_json_string(out, tool.name);
        out += ",\"description\":";
        append_json_string(out, tool.description);
        out += ",\"parameters\":";
        append_json_compact(out, tool.parameters);
        out += tool.uses_browser ? ",\"usesBrowser\":true" : ",\"usesBrowser\":false";
        out += ",\"effect\":\"";
        out += to_text(tool.effect);
        out += "\"}";
    }
    return out + "]";
}

TurnReply book_agent_chat(const app::Store& store, std::shared_ptr<app::Window> window, std::string_view book_id,
    std::string_view session_id, std::string_view message, const assistant_tools::Powers& powers,
    std::string_view turn_id)
{
    return Turn(store, std::move(window), book_id, powers, turn_id).run(session_id, message);
}

} // namespace folvyn::assistant_turn
