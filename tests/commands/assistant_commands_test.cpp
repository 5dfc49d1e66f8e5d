#include "ai/provider_standin.hpp"
#include "app/state.hpp"
#include "commands/command_fixture.hpp"
#include "json/json_parse.hpp"
#include "settings/settings.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

class AssistantCommands : public test::CommandTest {
protected:
    AssistantCommands()
    {
        m_book = ok("create_project", {{"name", "Book"}})["id"].get<std::string>();
    }

    std::string m_book;
};

// Works on its own copy and drops the time stamp, which may differ after an edit and its undo
// although the rest of the book is back as it was.
Json without_stamp(Json book)
{
    book.erase("updatedAt");
    return book;
}

TEST_F(AssistantCommands, ATurnEditsTheBookIsListedAndIsUndoneExactly)
{
    test::ProviderStandIn provider;
    // The settings must be on disk before the chat; the provider chosen here matches the `choices`
    // form of the replies queued below.
    settings::AppSettings keyed = test::keyed_settings(settings::AiProvider::open_ai);
    settings::write_settings(m_state->app_data, keyed);
    const Json before = without_stamp(ok("load_project", {{"id", m_book}}));
    const Json session = ok("book_agent_new_session", {{"id", m_book}});
    EXPECT_EQ(session["title"], "New chat");
    EXPECT_EQ(session["messages"], Json::array());
    const std::string session_id = session["id"];

    // `arguments` is a string holding JSON, not a nested object. Positions count from one here:
    // "at":1 puts the page at pages[0], as checked below.
    const Json call = {{"id", "c1"}, {"type", "function"},
        {"function", {{"name", "add_pages"}, {"arguments", R"({"pages":[{"name":"Owl","prompt":"an owl"}],"at":1})"}}}};
    // One message uses up two replies: the first asks for the tool, the second ends the turn with
    // the text that becomes the answer.
    provider.reply(Json{{"choices", {{{"message", {{"role", "assistant"}, {"content", ""}, {"tool_calls", {call}}}}}}}});
    provider.reply(Json{{"choices", {{{"message", {{"role", "assistant"}, {"content", "Added an owl page."}}}}}}});
    const Json reply = ok("book_agent_chat",
        {{"id", m_book}, {"sessionId", session_id}, {"message", "Add an owl page first"}, {"powers", Json::object()}});
    EXPECT_EQ(reply["message"]["text"], "Added an owl page.");
    EXPECT_EQ(reply["message"]["canUndo"], true);
    EXPECT_EQ(reply["project"]["pages"][0]["name"], "Owl");
    EXPECT_EQ(reply["contextWindow"],
        ok("book_agent_history", {{"id", m_book}, {"sessionId", session_id}})["contextWindow"]);
    const auto steps = m_harness.window().events();
    // Counted by name, so other events sent to the window do not matter.
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const auto& e) { return e.name == "book-agent-step"; }), 2);

    const Json rows = ok("book_agent_sessions", {{"id", m_book}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["title"], "Add an owl page first");
    // In the list `messages` is a number, here the question and its reply; in the history it is
    // the array itself, with the reply at index 1.
    EXPECT_EQ(rows[0]["messages"], 2);
    EXPECT_EQ(ok("book_agent_history", {{"id", m_book}, {"sessionId", session_id}})["messages"][1], reply["message"]);

    const Json undone = ok("book_agent_undo",
        {{"id", m_book}, {"sessionId", session_id}, {"messageId", reply["message"]["id"]}});
    EXPECT_EQ(undone[1], Json::array()) << "every page came back";
    // The answer is a pair with the book first. Undo moves the added page to the trash instead of
    // dropping it, so the trash is checked by itself and removed, or the comparison with `before`
    // would fail.
    Json restored = without_stamp(undone[0]);
    ASSERT_EQ(restored["trash"].size(), 1u) << "the added page waits in the trash";
    restored.erase("trash");
    EXPECT_EQ(restored, before);
    // The snapshot is spent: the same message no longer offers an undo.
    EXPECT_EQ(ok("book_agent_history", {{"id", m_book}, {"sessionId", session_id}})["messages"][1]["canUndo"], false);
}

TEST_F(AssistantCommands, ConversationCommandsAndTheToolList)
{
    const Json all = ok("book_agent_tools", {{"powers", Json::object()}});
    EXPECT_GT(all.size(), 14u) << "an empty object switches every power on";
    EXPECT_EQ(all[0].begin().key(), "description") << "a Json object sorts; the text keeps the declared order";
    // Sent past ok() to see the raw text, since parsing into Json would lose the key order. Powers
    // may also come as an array of three; with all of them off 14 tools remain, and the four
    // values below are refused.
    const Harness::Answer text = m_harness.call("book_agent_tools", R"({"powers":[false,false,false]})");
    EXPECT_EQ(parse_json_value(text.json).size(), 14u);
    EXPECT_EQ(text.json.rfind(R"([{"name":"book_overview","description":)", 0), 0u);
    EXPECT_NE(error("book_agent_tools", {{"powers", {true, true, true, true}}}).find("powers"), std::string::npos);

    // Listing answers an invalid book id with an empty list, while starting a conversation under
    // the same id further down is an error.
    EXPECT_EQ(ok("book_agent_sessions", {{"id", "../x"}}), Json::array());
    const Json fresh = ok("book_agent_history", {{"id", m_book}, {"sessionId", "nothing-here"}});
    EXPECT_EQ(fresh["title"], "New chat");
    EXPECT_EQ(fresh["model"], "gemini-3.1-pro-preview");
    EXPECT_EQ(fresh["contextWindow"], 1'048'576);

    // Renaming an id that was not stored yet creates the conversation, with the title trimmed. The
    // single row also shows that reading the history of "nothing-here" stored nothing.
    const Json renamed = ok("book_agent_rename_session", {{"id", m_book}, {"sessionId", "chat-1"}, {"title", " Cats "}});
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0]["id"], "chat-1");
    EXPECT_EQ(renamed[0]["title"], "Cats");
    EXPECT_EQ(error("book_agent_rename_session", {{"id", m_book}, {"sessionId", "a/b"}, {"title", "x"}}),
        "invalid conversation id");
    EXPECT_EQ(ok("book_agent_delete_session", {{"id", m_book}, {"sessionId", "chat-1"}}), Json::array());
    EXPECT_EQ(error("book_agent_new_session", {{"id", "../x"}}), "invalid project id");
    EXPECT_EQ(error("book_agent_undo", {{"id", m_book}, {"sessionId", "s"}, {"messageId", "m"}}),
        "there is no saved snapshot for that message any more");
    EXPECT_EQ(ok("stop_book_agent"), Json()) << "nothing running: nothing to stop";
}

// Two turns at once (on two books): each has its own question and stop.
TEST_F(AssistantCommands, EachTurnIsAskedAndStoppedByItsOwnIds)
{
    using Answer = app::AgentTurns::Answer;
    app::AgentTurns& turns = *m_state->agent_turns;
    const std::string closed = "that question has already been answered, or its turn has ended";
    // start() hands back the turn's stop flag, which is false while the turn runs and true once it
    // is stopped; both flags are read near the end.
    const auto a = turns.start("a");
    const auto b = turns.start("b");
    EXPECT_EQ(test::error_of([&] { turns.start("a"); }), "that turn is already running");
    EXPECT_EQ(error("book_agent_confirm", {{"questionId", "q"}, {"allow", true}}), closed);

    // A turn has one open question at a time: asking again closes the first, which can no longer
    // be confirmed and counts as refused when waited for.
    const std::string replaced = turns.ask("a");
    const std::string asked_a = turns.ask("a");
    const std::string asked_b = turns.ask("b");
    EXPECT_EQ(error("book_agent_confirm", {{"questionId", replaced}, {"allow", true}}), closed);
    EXPECT_EQ(ok("book_agent_confirm", {{"questionId", asked_b}, {"allow", false}}), Json());
    EXPECT_EQ(ok("book_agent_confirm", {{"questionId", asked_a}, {"allow", true}}), Json())
        << "B's question did not close A's";
    EXPECT_EQ(error("book_agent_confirm", {{"questionId", asked_a}, {"allow", true}}), closed);
    // These answers came before anyone waited and are kept until the wait collects them, so the 5
    // seconds are only an upper bound.
    EXPECT_EQ(turns.wait("a", asked_a, std::chrono::seconds(5)), Answer::allowed);
    EXPECT_EQ(turns.wait("b", asked_b, std::chrono::seconds(5)), Answer::refused);
    EXPECT_EQ(turns.wait("a", replaced, std::chrono::seconds(5)), Answer::refused);
    // Silence counts as a refusal, so a question nobody answers never allows anything.
    EXPECT_EQ(turns.wait("a", turns.ask("a"), std::chrono::milliseconds(20)), Answer::refused)
        << "unanswered in time";

    // Stop for B wakes B's wait and leaves A running.
    const std::string waiting = turns.ask("b");
    // The pause gives the main thread time to enter wait(), so the stop has to wake it. A wait
    // that merely ran out would give `refused`, not `stopped`.
    std::thread stop([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ok("stop_book_agent", {{"turnId", "b"}});
    });
    EXPECT_EQ(turns.wait("b", waiting, std::chrono::seconds(5)), Answer::stopped);
    // Joined before the flags are read, so the stop command has returned by then; destroying a
    // thread that was not joined would end the program.
    stop.join();
    EXPECT_TRUE(b->load());
    EXPECT_FALSE(a->load());
    ok("stop_book_agent");
    EXPECT_TRUE(a->load()) << "without a turn id every running turn stops";
    turns.finish("a");
    turns.finish("b");
    // A question from a finished turn gets the same error as one already answered.
    EXPECT_EQ(error("book_agent_confirm", {{"questionId", waiting}, {"allow", true}}), closed);
}

// Stop pressed right after Send can reach the back end before the turn has
// started: the turn starts stopped. Only the last few such names are kept.
TEST_F(AssistantCommands, AStopBeforeItsTurnStartsIsKeptForIt)
{
    app::AgentTurns& turns = *m_state->agent_turns;
    ok("stop_book_agent", {{"turnId", "early"}});
    EXPECT_TRUE(turns.start("early")->load());
    EXPECT_FALSE(turns.start("other")->load()) << "only the turn it named";
    turns.finish("early");
    turns.finish("other");
    // Seventeen stops for turns that have not started, "never-0" to "never-16": the oldest must
    // have been dropped by the end and the newest still be held.
    for (int i = 0; i < 17; ++i)
        ok("stop_book_agent", {{"turnId", "never-" + std::to_string(i)}});
    EXPECT_FALSE(turns.start("never-0")->load()) << "forgotten in time";
    EXPECT_TRUE(turns.start("never-16")->load());
}

} // namespace
