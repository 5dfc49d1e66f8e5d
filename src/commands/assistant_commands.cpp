/*
 * Connects the book assistant's conversations to the app: chat turns, the sessions they belong to,
 * undo, and control of turns under way. A chat turn runs as a task and can take a while; stop and
 * confirm requests reach it meanwhile through the store's agent_turns, by turn id or question id.
 * Session requests work on the conversations kept with the projects, found by book id and session
 * id. Replies that show a conversation also carry how it fits the model's context, worked out from
 * the app settings.
 */
#include "agentloop/fields.hpp"
#include "app/state.hpp"
#include "assistant/edits.hpp"
#include "assistant/fields.hpp"
#include "assistant/sessions.hpp"
#include "assistant/undo.hpp"
#include "assistant_tools/catalogue.hpp"
#include "assistant_turn/turn.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/replies.hpp"
#include "commands/typed_command.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

// Names the book by id and the conversation by session_id. The powers come with each message, not
// from the session, so two turns of one conversation can run with different powers.
struct AgentChatArgs {
    std::string id;
    std::string session_id;
    std::string message;
    assistant_tools::Powers powers;
    std::optional<std::string> turn_id; // a fresh one when absent
};

// A turn's answer, the book as it is after the turn and how much of the
// model's context the conversation fills.
struct AgentChatReply {
    assistant::Message message;
    model::Project project;
    std::uint64_t context_window = 0;
};

struct PowersArgs {
    assistant_tools::Powers powers;
};

struct BookIdArgs {
    std::string id;
};

struct SessionArgs {
    std::string id;
    std::string session_id;
};

// Renaming needs the book as well as the session, since sessions are looked up under their book.
struct RenameSessionArgs {
    std::string id;
    std::string session_id;
    std::string title;
};

// Names a message rather than a turn: an undo is tied to one message of one session of one book.
struct UndoArgs {
    std::string id;
    std::string session_id;
    std::string message_id;
};

struct StopTurnArgs {
    std::optional<std::string> turn_id; // every running turn when absent
};

struct ConfirmArgs {
    std::string question_id;
    // Starts as a refusal, so a record that was never filled in does not agree to a cost.
    bool allow = false;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

// These records must be complete before register_assistant_commands uses the handlers' argument
// types. The types sit in an unnamed namespace, so another source file can have its own record of
// the same name without a clash.
template <>
struct RecordInfo<commands::AgentChatArgs> {
    using R = commands::AgentChatArgs;
    static constexpr std::string_view name = "AgentChatArgs";
    // The keys are in camel case while the members use underscores, so sessionId fills session_id
    // and turnId fills turn_id. The text has to match what callers send.
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("sessionId", &R::session_id),
        field("message", &R::message),
        field("powers", &R::powers),
        field("turnId", &R::turn_id),
    };
};

template <>
struct RecordInfo<commands::AgentChatReply> {
    using R = commands::AgentChatReply;
    static constexpr std::string_view name = "AgentChatReply";
    // This record travels the other way: its names are the keys a caller finds in the answer.
    static constexpr auto fields = std::tuple{
        field("message", &R::message),
        field("project", &R::project),
        field("contextWindow", &R::context_window),
    };
};

template <>
struct RecordInfo<commands::PowersArgs> {
    using R = commands::PowersArgs;
    static constexpr std::string_view name = "PowersArgs";
    static constexpr auto fields = std::tuple{field("powers", &R::powers)};
};

template <>
struct RecordInfo<commands::BookIdArgs> {
    using R = commands::BookIdArgs;
    static constexpr std::string_view name = "BookIdArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id)};
};

template <>
struct RecordInfo<commands::SessionArgs> {
    using R = commands::SessionArgs;
    static constexpr std::string_view name = "SessionArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("sessionId", &R::session_id)};
};

template <>
struct RecordInfo<commands::RenameSessionArgs> {
    using R = commands::RenameSessionArgs;
    static constexpr std::string_view name = "RenameSessionArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("sessionId", &R::session_id),
        field("title", &R::title),
    };
};

template <>
struct RecordInfo<commands::UndoArgs> {
    using R = commands::UndoArgs;
    static constexpr std::string_view name = "UndoArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("sessionId", &R::session_id),
        field("messageId", &R::message_id),
    };
};

template <>
struct RecordInfo<commands::StopTurnArgs> {
    using R = commands::StopTurnArgs;
    static constexpr std::string_view name = "StopTurnArgs";
    static constexpr auto fields = std::tuple{field("turnId", &R::turn_id)};
};

template <>
struct RecordInfo<commands::ConfirmArgs> {
    using R = commands::ConfirmArgs;
    static constexpr std::string_view name = "ConfirmArgs";
    static constexpr auto fields = std::tuple{field("questionId", &R::question_id), field("allow", &R::allow)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

AgentChatReply book_agent_chat(const StoreCall& call, const AgentChatArgs& args)
{
    // The window the message came from is passed along with the store. uuid_v4() runs even when a
    // turn id was sent, as value_or evaluates its argument first; the extra id is then dropped.
    // The reply does not carry the turn id, so a caller that wants to stop just this turn should
    // send its own.
    assistant_turn::TurnReply reply = assistant_turn::book_agent_chat(*call.store, call.message.window, args.id,
        args.session_id, args.message, args.powers, args.turn_id.value_or(uuid_v4()));
    // The turn's book becomes the reply's project. Message and book are moved, so the turn's reply
    // must not be read after this line.
    return {std::move(reply.message), std::move(reply.book), reply.context_window};
}

std::vector<agentloop::ToolDescriptor> book_agent_tools(const Call&, const PowersArgs& args)
{
    // The list depends on the powers alone, so it can be asked for without a book, a session or a
    // running turn.
    return assistant_tools::book_tool_definitions(args.powers);
}

std::vector<assistant::SessionSummary> book_agent_sessions(const StoreCall& call, const BookIdArgs& args)
{
    return assistant::list_sessions(call.store->projects, args.id);
}

assistant::SessionHistory book_agent_history(const StoreCall& call, const SessionArgs& args)
{
    assistant::Session session = assistant::load_session(call.store->projects, args.id, args.session_id);
    // Has to come before the history is built, so that the answer does not offer undos whose saved
    // state has been pruned. It changes the session just loaded, which is why that is not const.
    assistant::drop_pruned_undos(call.store->projects, args.id, session);
    return assistant::history_context_window(
        std::move(session), assistant::app_settings_or_default(call.store->app_data));
}

assistant::SessionHistory book_agent_new_session(const StoreCall& call, const BookIdArgs& args)
{
    // Settings come first, so if reading them threw, no new session would have been written.
    const settings::AppSettings settings = assistant::app_settings_or_default(call.store->app_data);
    assistant::Session session = assistant::new_session(uuid_v4());
    // Written before the answer goes out, so the caller can use the new session's id at once, for
    // example to load its history or send a first message.
    assistant::write_session(call.store->projects, args.id, session);
    return assistant::history_context_window(std::move(session), settings);
}

std::vector<assistant::SessionSummary> book_agent_rename_session(const StoreCall& call, const RenameSessionArgs& args)
{
    // Rename and delete answer with a list of session summaries, so the caller can refresh its
    // view without a second request.
    return assistant::rename_session(call.store->projects, args.id, args.session_id, args.title);
}

std::vector<assistant::SessionSummary> book_agent_delete_session(const StoreCall& call, const SessionArgs& args)
{
    return assistant::delete_session(call.store->projects, args.id, args.session_id);
}

// The restored book, and the names of the pages it could not bring back.
PairReply<model::Project, std::vector<std::string>> book_agent_undo(const StoreCall& call, const UndoArgs& args)
{
    // Filled by the undo through the pointer. Pages that could not be restored are not an error:
    // the command succeeds and names them in the second half of the reply.
    std::vector<std::string> not_back;
    model::Project book =
        assistant::undo_book_agent_message(*call.store, args.id, args.session_id, args.message_id, &not_back);
    return {std::move(book), std::move(not_back)};
}

// Stops the assistant turn named by "turnId" (every running turn without
// it); cover drawings have their own stop. A turn waiting for the user's
// answer about a cost is woken and ends.
void stop_book_agent(const StoreCall& call, const StopTurnArgs& args)
{
    call.store->agent_turns->stop(args.turn_id.value_or(""));
}

// The user's answer to a running turn's open question about a cost.
void book_agent_confirm(const StoreCall& call, const ConfirmArgs& args)
{
    // The result tells whether the question was still open, not what the user chose, so a refusal
    // that arrives in time succeeds. If the same question is answered twice, the first answer
    // counts and the second gets this error.
    if (!call.store->agent_turns->answer(args.question_id, args.allow))
        throw Error("that question has already been answered, or its turn has ended");
}

} // namespace

void register_assistant_commands(Dispatcher& dispatcher)
{
    // The only task among these registrations. Stop and confirm have to be handled while a chat
    // turn is still running, or they could never reach it.
    add_command(dispatcher, "book_agent_chat", Kind::task, book_agent_chat);
    add_command(dispatcher, "book_agent_tools", Kind::synchronous, book_agent_tools);
    // Never fails: no conversations are listed for an id without a book.
    add_command(dispatcher, "book_agent_sessions", Kind::synchronous, book_agent_sessions, BookCheck::none);
    // Unlike the listing above, this one is registered without BookCheck::none, as are the
    // commands below.
    add_command(dispatcher, "book_agent_history", Kind::synchronous, book_agent_history);
    add_command(dispatcher, "book_agent_new_session", Kind::synchronous, book_agent_new_session);
    add_command(dispatcher, "book_agent_rename_session", Kind::synchronous, book_agent_rename_session);
    add_command(dispatcher, "book_agent_delete_session", Kind::synchronous, book_agent_delete_session);
    add_command(dispatcher, "book_agent_undo", Kind::synchronous, book_agent_undo);
    add_command(dispatcher, "stop_book_agent", Kind::synchronous, stop_book_agent);
    add_command(dispatcher, "book_agent_confirm", Kind::synchronous, book_agent_confirm);
}

} // namespace folvyn::commands
