/*
 * Exercises the assistant's conversations from naming to deletion: titles and context windows are
 * worked out from plain strings, while sessions are saved, listed, renamed, deleted and recovered
 * as JSON files of a book. The disk tests each build their own AgentLibrary, so no files pass
 * between tests. Within a test the steps build on one another, because listing and loading can
 * themselves change the folder, by setting damaged files aside or importing an older chat.
 */
#include "assistant/fields.hpp"
#include "assistant/sessions.hpp"

#include "base/files.hpp"
#include "json/record_text_writer.hpp"
#include "library.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::assistant;
namespace fs = std::filesystem;

namespace {

// Joins id and title and keeps the order of the rows, so one comparison covers all three.
std::vector<std::string> listed_ids(const std::vector<SessionSummary>& rows)
{
    std::vector<std::string> ids;
    for (const SessionSummary& row : rows)
        ids.push_back(row.id + "=" + row.title);
    return ids;
}

} // namespace

TEST(Conversations, TitleFromMessage)
{
    // Exactly the longest title kept whole; one more character brings the cut and the ellipsis.
    // With 51 letters, a space and "b", the cut after 52 leaves a trailing space, which is trimmed
    // before the ellipsis is added. Text after the first line also earns an ellipsis, but
    // surrounding blank space does not.
    const std::string fifty_two(52, 'a');
    const struct {
        std::string text;
        std::string title;
    } cases[]{
        {fifty_two, fifty_two},
        {fifty_two + "b", fifty_two + "…"},
        {std::string(51, 'a') + " b", std::string(51, 'a') + "…"},
        {"hello\nworld", "hello…"},
        {"\n\n  hello  ", "hello"},
        {" \n \t ", "New chat"},
        {"", "New chat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session_title_from_message(c.text), c.title) << c.text;
}

TEST(Conversations, ContextWindowByModelName)
{
    // The name is matched without regard to case and anywhere in the string, so a prefix such as
    // "models/" or "my-" does no harm.
    EXPECT_EQ(context_window_for_model("models/GEMINI-2.5-pro"), 1'048'576u);
    EXPECT_EQ(context_window_for_model("my-gpt-4.1-mini"), 1'047'576u);
    EXPECT_EQ(context_window_for_model("o4-mini"), 400'000u);
    EXPECT_EQ(context_window_for_model("gpt-5"), 400'000u);
    EXPECT_EQ(context_window_for_model("chat-gpt-4o"), 128'000u);
    // With default settings, a new session gets the default model, and the window follows from
    // that name.
    const SessionHistory history = history_context_window(new_session("s"), settings::default_settings());
    EXPECT_EQ(history.model, "gemini-3.1-pro-preview");
    EXPECT_EQ(history.context_window, 1'048'576u);
}

TEST(Conversations, SavedListedRenamedAndDeleted)
{
    test::AgentLibrary lib;
    lib.add_book(1);
    const fs::path& projects = lib.store.projects;
    EXPECT_TRUE(list_sessions(projects, lib.id).empty());
    // Listing answers an invalid project id with an empty list, whereas deleting with one throws,
    // as the end of this test shows.
    EXPECT_TRUE(list_sessions(projects, "../etc").empty());

    Session first = new_session("first");
    Message user;
    user.id = "m1";
    user.role = "user";
    user.text = "hi";
    Message reply;
    reply.id = "m2";
    reply.role = "assistant";
    reply.context_tokens = 500;
    reply.steps.push_back({1, "", "book_overview", "{}", "done", true, ToolEffect::write, {"a → b"}});
    first.messages = {user, reply};
    write_session(projects, lib.id, first);
    Session second = new_session("second");
    // A blank title is saved as it is and shows as "New chat" in the list.
    second.title = "  ";
    write_session(projects, lib.id, second);

    // The file is the session's pretty text and reads back whole.
    const std::string text = read_file_text(session_file_path(projects, lib.id, "first"));
    std::string expected;
    write_json_pretty(expected, first);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(load_session(projects, lib.id, "first"), first);

    std::vector<SessionSummary> rows = list_sessions(projects, lib.id);
    ASSERT_EQ(rows.size(), 2u);
    // The two saves come so close together that their order is not relied on; the row is picked by
    // id.
    const SessionSummary& row = rows[0].id == "first" ? rows[0] : rows[1];
    EXPECT_EQ(row.id, "first");
    EXPECT_EQ(row.messages, 2u);
    EXPECT_EQ(row.context_tokens, 500u);

    // A rename saves, so it comes first; an id without a file gets one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The wait of over a second puts this save later than the others even if times are kept in
    // whole seconds. A typed title is cut at 52 characters, like one taken from a message.
    rows = rename_session(projects, lib.id, "first", std::string(100, 'x'));
    EXPECT_EQ(listed_ids(rows)[0], "first=" + std::string(52, 'x') + "…");
    EXPECT_EQ(listed_ids(rows)[1], "second=New chat");
    rows = rename_session(projects, lib.id, "third", "Third");
    EXPECT_EQ(rows.size(), 3u);

    // Snapshots are found by message id. "m2" is a message of the first session and "m9" of none,
    // so deleting that session must remove only the former.
    const fs::path snapshot = undo_snapshot_path(projects, lib.id, "m2");
    const fs::path other = undo_snapshot_path(projects, lib.id, "m9");
    fs::create_directories(snapshot.parent_path());
    write_file_atomic(snapshot, "{}");
    write_file_atomic(other, "{}");
    rows = delete_session(projects, lib.id, "first");
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(fs::exists(snapshot));
    EXPECT_TRUE(fs::exists(other));
    // Deleting a conversation that has no file is not an error and leaves the two rows alone.
    EXPECT_EQ(delete_session(projects, lib.id, "never-saved").size(), 2u);
    EXPECT_EQ(test::error_of([&] { delete_session(projects, "../x", "first"); }), "invalid project id");
}

TEST(Conversations, IdsArePlainNames)
{
    test::AgentLibrary lib;
    // Ids become file names, so spaces, slashes, a leading dot and the empty string are refused
    // before a path is answered.
    for (const char* id : {"a b", "../x", "", ".hidden", "a/b"}) {
        EXPECT_EQ(test::error_of([&] { session_file_path(lib.store.projects, lib.id, id); }), "invalid conversation id")
            << id;
    }
    EXPECT_EQ(test::error_of([&] { undo_snapshot_path(lib.store.projects, lib.id, "x/../y"); }), "invalid message id");
    EXPECT_EQ(test::error_of([&] { session_file_path(lib.store.projects, "a b", "s"); }), "invalid project id");
}

TEST(Conversations, DamagedFilesAreKeptAsideAndLeftOutOfTheList)
{
    test::AgentLibrary lib;
    lib.add_book(1);
    const fs::path folder = sessions_dir(lib.store.projects, lib.id);
    fs::create_directories(folder);
    // This file and the next two are well-formed JSON but still count as damaged: a repeated key,
    // a null where text belongs, and an unknown effect.
    write_file_atomic(folder / "twice.json", R"({"title":"a","title":"b"})");
    write_file_atomic(folder / "null.json", R"({"title":null})");
    write_file_atomic(folder / "effect.json", R"({"messages":[{"steps":[{"effect":"delete"}]}]})");
    // The extension is matched by case, so this file is neither listed nor set aside.
    write_file_atomic(folder / "upper.JSON", R"({"title":"Upper"})");
    // The file name decides the id, and the "other" written inside is overruled.
    write_file_atomic(folder / "good.json", R"({"id":"other","title":"Good"})");

    const std::vector<SessionSummary> rows = list_sessions(lib.store.projects, lib.id);
    EXPECT_EQ(listed_ids(rows), std::vector<std::string>{"good=Good"});
    EXPECT_EQ(load_session(lib.store.projects, lib.id, "good").id, "good");
    // Loading a damaged session answers an empty new one instead of failing. The listing has
    // already read this file, so this second read also tests that no second copy is made.
    const Session fresh = load_session(lib.store.projects, lib.id, "twice");
    EXPECT_EQ(fresh.title, "New chat");
    EXPECT_TRUE(fresh.messages.empty());

    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        kept += entry.path().filename().string().find(".json.damaged-") != std::string::npos;
    EXPECT_EQ(kept, 3u) << "each damaged file has one copy, however often it is read";
}

TEST(Conversations, OlderChatFileIsImportedOnce)
{
    test::AgentLibrary lib;
    lib.add_book(1);
    const fs::path agent = lib.folder() / "agent";
    fs::create_directories(agent);
    // The title comes from the first user message, although the assistant spoke first, and the
    // creation time comes from the earlier message, the only one with a time.
    write_file_atomic(agent / "chat.json",
        R"({"messages":[{"role":"assistant","text":"hello","at":"2024-01-01T00:00:00Z"},{"role":"user","text":"Make it blue"}]})");
    // Listing is what triggers the import. It leaves the old chat under another name, so the next
    // listing finds nothing to import and still answers one row.
    std::vector<SessionSummary> rows = list_sessions(lib.store.projects, lib.id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "Make it blue");
    EXPECT_EQ(load_session(lib.store.projects, lib.id, rows[0].id).created_at, "2024-01-01T00:00:00Z");
    EXPECT_TRUE(fs::exists(agent / "chat.json.imported"));
    EXPECT_EQ(list_sessions(lib.store.projects, lib.id).size(), 1u);

    // An unreadable old chat adds no row, and it too is moved out of the way, so later listings do
    // not meet it again.
    write_file_atomic(agent / "chat.json", "not json");
    EXPECT_EQ(list_sessions(lib.store.projects, lib.id).size(), 1u);
    EXPECT_FALSE(fs::exists(agent / "chat.json"));
}
