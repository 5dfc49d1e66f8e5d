#include "app/args.hpp"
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
#include "json/record_value_reader.hpp"

namespace folvyn::commands {

namespace {

assistant_tools::Powers powers_arg(const CommandMessage& message)
{
    return app::record_arg(
        message, "powers", [](const Json& value) { return from_json_value<assistant_tools::Powers>(value); });
}

std::string book_agent_chat(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string session_id = app::string_arg(message, "sessionId");
    const std::string text = app::string_arg(message, "message");
    const assistant_tools::Powers powers = powers_arg(message);
    const std::string turn = app::optional_string_arg(message, "turnId").value_or(uuid_v4());
    const assistant_turn::TurnReply reply =
        assistant_turn::book_agent_chat(*state, message.window, id, session_id, text, powers, turn);
    return "{\"message\":" + to_json_compact(reply.message) + ",\"project\":" + project_text(reply.book) +
        ",\"contextWindow\":" + std::to_string(reply.context_window) + "}";
}

std::string book_agent_tools(App&, const CommandMessage& message)
{
    return assistant_turn::tool_descriptors_to_value(assistant_tools::book_tool_definitions(powers_arg(message)));
}

std::string book_agent_sessions(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    return to_json_compact(assistant::list_sessions(state->projects, id));
}

std::string book_agent_history(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string session_id = app::string_arg(message, "sessionId");
    assistant::Session session = assistant::load_session(state->projects, id, session_id);
    assistant::drop_pruned_undos(state->projects, id, session);
    return to_json_compact(
        assistant::history_context_window(std::move(session), assistant::app_settings_or_default(state->app_data)));
}

std::string book_agent_new_session(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const settings::AppSettings settings = assistant::app_settings_or_default(state->app_data);
    assistant::Session session = assistant::new_session(uuid_v4());
    assistant::write_session(state->projects, id, session);
    return to_json_compact(assistant::history_context_window(std::move(session), settings));
}

std::string book_agent_rename_session(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string session_id = app::string_arg(message, "sessionId");
    const std::string title = app::string_arg(message, "title");
    return to_json_compact(assistant::rename_session(state->projects, id, session_id, title));
}

std::string book_agent_delete_session(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string session_id = app::string_arg(message, "sessionId");
    return to_json_compact(assistant::delete_session(state->projects, id, session_id));
}

std::string book_agent_undo(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string session_id = app::string_arg(message, "sessionId");
    const std::string message_id = app::string_arg(message, "messageId");
    return project_text(assistant::undo_book_agent_message(*state, id, session_id, message_id));
}

// Stops the assistant turn named by "turnId" (every running turn without
// it); cover drawings have their own stop. A turn waiting for the user's
// answer about a cost is woken and ends.
std::string stop_book_agent(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    state->agent_turns->stop(app::optional_string_arg(message, "turnId").value_or(""));
    return "null";
}

// The user's answer to a running turn's open question about a cost.
std::string book_agent_confirm(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string question_id = app::string_arg(message, "questionId");
    const bool allow = app::bool_arg(message, "allow");
    if (!state->agent_turns->answer(question_id, allow))
        throw Error("that question has already been answered, or its turn has ended");
    return "null";
}

} // namespace

void register_assistant_commands(Dispatcher& dispatcher)
{
    dispatcher.add("book_agent_chat", Kind::task, book_agent_chat);
    dispatcher.add("book_agent_tools", Kind::synchronous, book_agent_tools);
    dispatcher.add("book_agent_sessions", Kind::synchronous, book_agent_sessions);
    dispatcher.add("book_agent_history", Kind::synchronous, book_agent_history);
    dispatcher.add("book_agent_new_session", Kind::synchronous, book_agent_new_session);
    dispatcher.add("book_agent_rename_session", Kind::synchronous, book_agent_rename_session);
    dispatcher.add("book_agent_delete_session", Kind::synchronous, book_agent_delete_session);
    dispatcher.add("book_agent_undo", Kind::synchronous, book_agent_undo);
    dispatcher.add("stop_book_agent", Kind::synchronous, stop_book_agent);
    dispatcher.add("book_agent_confirm", Kind::synchronous, book_agent_confirm);
}

} // namespace folvyn::commands
