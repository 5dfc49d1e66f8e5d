#include "assistant/undo.hpp"

#include "assistant/edits.hpp"
#include "assistant/sessions.hpp"
#include "base/files.hpp"
#include "library.hpp"
#include "model/value_writer.hpp"
#include "store/book_document.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace folvyn;
using namespace folvyn::assistant;
namespace fs = std::filesystem;

namespace {

// The document without the save stamp, which every save renews.
Json unstamped(const model::Project& book)
{
    Json value = model::project_to_value(book);
    value.erase("updatedAt");
    return value;
}

void make_file(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    write_file_atomic(path, "picture bytes");
}

// The window renames a page in the document it read, `base`.
model::Project window_rename(
    test::AgentLibrary& lib, const std::string& page_id, const std::string& name, const model::Project& base)
{
    model::Project edited = base;
    for (model::Page& page : edited.pages) {
        if (page.id == page_id)
            page.name = name;
    }
    return store::save_edited_book(lib.store.projects, edited, base);
}

// One changing tool of the turn of message "m1", its saves counted.
void turn_tool(test::AgentLibrary& lib, TurnChanges& changes, const std::function<void()>& run)
{
    {
        const store::SaveWatch watch = changes.watch_saves();
        run();
    }
    changes.write(lib.store.projects, lib.id, "m1");
}

void rename_tool(test::AgentLibrary& lib, const std::string& page_id, const std::string& name)
{
    update_pages_tool(lib.context(), lib.id, std::vector<PageUpdate>{{.page = page_id, .name = name}});
}

// Trash entries named T0, T1, … of pages with no picture.
std::vector<model::TrashedPage> trash_of(int count, const std::string& prefix = "T")
{
    std::vector<model::TrashedPage> trash;
    for (int i = 0; i < count; ++i) {
        model::Page page;
        page.id = prefix + std::to_string(i);
        page.name = page.id;
        trash.push_back(model::TrashedPage{page, 0, "2026-01-01T00:00:00Z"});
    }
    return trash;
}

// A book of 61 pages, each with its own picture in "art", and the turn of
// message "m1" started on it; answers the book.
model::Project drawn_book_in_a_turn(test::AgentLibrary& lib, TurnChanges& changes)
{
    model::Project book = lib.add_book(61);
    for (model::Page& page : book.pages) {
        page.file = page.id + ".png";
        make_file(lib.folder() / "art" / page.file);
    }
    store::persist_project(lib.store.projects, book);
    changes.start(take_undo_snapshot(lib.store.projects, lib.id, "m1"));
    return book;
}

std::vector<std::string> trash_names(const model::Project& book)
{
    std::vector<std::string> names;
    for (const model::TrashedPage& entry : book.trash)
        names.push_back(entry.page.name);
    return names;
}

} // namespace

TEST(Undo, SnapshotIsTheCatalogsDocumentEvenWhenTheMirrorLags)
{
    test::AgentLibrary lib;
    const model::Project book = lib.add_book(2);
    write_file_atomic(lib.folder() / "project.json", R"({"name":"an older mirror"})");
    take_undo_snapshot(lib.store.projects, lib.id, "m1");
    EXPECT_EQ(read_file_text(undo_snapshot_path(lib.store.projects, lib.id, "m1")),
        store::project_pretty_text(lib.load()));
}

TEST(Undo, RestoresSettingsPagesAndCoverAndKeepsEveryDrawing)
{
    test::AgentLibrary lib;
    model::Project book = lib.add_book(3);
    book.pages[0].file = "a.png";
    book.cover.front = "front-a.png";
    make_file(lib.folder() / "art" / "a.png");
    make_file(lib.folder() / "cover" / "front-a.png");
    store::persist_project(lib.store.projects, book);
    const Json before = unstamped(lib.load());

    Session session = new_session("s1");
    Message message;
    message.id = "m1";
    message.role = "assistant";
    message.can_undo = true;
    message.changed = {"trim.width: 8.5 → 6.0"};
    session.messages.push_back(message);
    write_session(lib.store.projects, lib.id, session);
    take_undo_snapshot(lib.store.projects, lib.id, "m1");

    // The turn: settings, pages added and removed, a page redrawn, a new front.
    update_settings_tool(lib.context(), lib.id, Json::parse(R"({"trim":{"width":6},"subtitle":"New"})"));
    add_pages_tool(lib.context(), lib.id, 1, build_new_pages(std::vector<NewPage>{{"Added"}}));
    remove_pages_tool(lib.context(), lib.id, std::vector<std::string>{"p3"}, lib.folder());
    model::Project changed = lib.load();
    make_file(lib.folder() / "art" / "b.png");
    make_file(lib.folder() / "cover" / "front-b.png");
    model::Page& redrawn = changed.pages[1];
    ASSERT_EQ(redrawn.id, "p1");
    redrawn.history.insert(redrawn.history.begin(), {"a.png", "2030-01-01T00:00:00Z", "redrawn", 10, 10});
    redrawn.file = "b.png";
    changed.cover.front = "front-b.png";
    store::persist_project(lib.store.projects, changed);

    const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1");
    EXPECT_EQ(restored, lib.load());
    Json expected = before;
    Json actual = unstamped(restored);
    // Every drawing stays reachable: the new page drawing is the page's art
    // with the old one in its history, the new front is the front with the
    // old one among the cover versions, the added page is in the trash.
    EXPECT_EQ(restored.pages[0].file, "b.png");
    ASSERT_EQ(restored.pages[0].history.size(), 1u);
    EXPECT_EQ(restored.pages[0].history[0].file, "a.png");
    EXPECT_EQ(restored.cover.front, "front-a.png");
    ASSERT_EQ(restored.cover.versions.size(), 1u);
    EXPECT_EQ(restored.cover.versions[0].file, "front-b.png");
    ASSERT_EQ(restored.trash.size(), 1u);
    EXPECT_EQ(restored.trash[0].page.name, "Added");
    EXPECT_EQ(restored.trash[0].index, 0u);
    // Apart from those, the book is the snapshot's.
    for (Json* doc : {&expected, &actual}) {
        (*doc)["pages"][0].erase("file");
        (*doc)["pages"][0].erase("history");
        (*doc)["cover"].erase("versions");
        doc->erase("trash");
    }
    EXPECT_EQ(actual, expected);

    const Session marked = load_session(lib.store.projects, lib.id, "s1");
    EXPECT_FALSE(marked.messages[0].can_undo);
    EXPECT_EQ(marked.messages[0].changed, (std::vector<std::string>{"trim.width: 8.5 → 6.0", "— undone"}));
    EXPECT_EQ(test::error_of([&] { undo_book_agent_message(lib.store, lib.id, "s1", "m1"); }),
        "there is no saved snapshot for that message any more");
}

// The user renames pages in the window between the turn's tools and after
// them; the turn renames a page, sets the subtitle and adds a page it draws.
// Undoing the turn takes back the turn's changes and nothing of the user's.
TEST(Undo, TakesBackOnlyWhatTheTurnChanged)
{
    test::AgentLibrary lib;
    lib.add_book(3);
    const model::Project opened = lib.load();
    TurnChanges changes;
    changes.start(take_undo_snapshot(lib.store.projects, lib.id, "m1"));
    turn_tool(lib, changes, [&] { rename_tool(lib, "p2", "Tabby"); });
    window_rename(lib, "p3", "Lion", opened);
    turn_tool(lib, changes, [&] {
        update_settings_tool(lib.context(), lib.id, Json::parse(R"({"subtitle":"Purring Pages"})"));
        add_pages_tool(lib.context(), lib.id, std::nullopt, build_new_pages(std::vector<NewPage>{{"Kitten"}}));
        model::Project drawn = lib.load();
        drawn.pages.back().file = "kitten.png";
        make_file(lib.folder() / "art" / "kitten.png");
        store::persist_project(lib.store.projects, drawn);
    });
    const model::Project after_turn = lib.load();
    ASSERT_EQ(after_turn.pages.size(), 4u);
    EXPECT_EQ(after_turn.pages[2].name, "Lion");
    window_rename(lib, "p1", "Tiger", after_turn);

    const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1");
    ASSERT_EQ(restored.pages.size(), 3u);
    EXPECT_EQ(restored.pages[0].name, "Tiger");
    EXPECT_EQ(restored.pages[1].name, "Page 2");
    EXPECT_EQ(restored.pages[2].name, "Lion");
    EXPECT_EQ(restored.subtitle, "");
    ASSERT_EQ(restored.trash.size(), 1u);
    EXPECT_EQ(restored.trash[0].page.name, "Kitten");
    EXPECT_EQ(restored.trash[0].page.file, "kitten.png");
    EXPECT_TRUE(fs::exists(lib.folder() / "art" / "kitten.png"));
    EXPECT_FALSE(fs::exists(turn_changes_path(undo_snapshot_path(lib.store.projects, lib.id, "m1"))));
}

// The turn trashed a page; removals since filled the trash and the prune
// took that page's entry out. The undo brings the page back into the list,
// and the trash keeps its 50 entries, the one the window renamed among them.
TEST(Undo, APageThePruneTookOutOfAFullTrashComesBackIntoTheList)
{
    test::AgentLibrary lib;
    lib.add_book(3);
    TurnChanges changes;
    changes.start(take_undo_snapshot(lib.store.projects, lib.id, "m1"));
    {
        const store::SaveWatch watch = changes.watch_saves();
        remove_pages_tool(lib.context(), lib.id, std::vector<std::string>{"p2"}, lib.folder());
    }
    changes.write(lib.store.projects, lib.id, "m1");
    model::Project full = lib.load();
    ASSERT_EQ(full.trash.size(), 1u);
    full.trash.clear();
    for (int i = 0; i < 50; ++i) {
        model::Page page;
        page.id = "x" + std::to_string(i);
        page.name = i == 0 ? "Renamed by the window" : "Removed " + std::to_string(i);
        full.trash.push_back(model::TrashedPage{page, 0, "2026-01-01T00:00:00Z"});
    }
    store::persist_project(lib.store.projects, full);

    const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1");
    ASSERT_EQ(restored.pages.size(), 3u);
    EXPECT_EQ(restored.pages[1].id, "p2");
    ASSERT_EQ(restored.trash.size(), 50u);
    EXPECT_EQ(restored.trash[0].page.name, "Renamed by the window");
}

// A turn that removes more pages than the trash keeps, in one call or in
// several, and a later removal by the window that prunes the turn's oldest
// entries: the prunes take no picture away, so the turn's undo brings every
// page back with its picture, in its place.
TEST(Undo, ATurnThatRemovesMoreThanTheTrashKeepsIsUndoneWhole)
{
    for (const std::vector<std::size_t>& calls : {std::vector<std::size_t>{60}, std::vector<std::size_t>{30, 30}}) {
        SCOPED_TRACE(calls.size());
        test::AgentLibrary lib;
        TurnChanges changes;
        const model::Project book = drawn_book_in_a_turn(lib, changes);
        std::size_t next = 1;
        for (std::size_t count : calls) {
            std::vector<std::string> refs;
            for (std::size_t i = 0; i < count; ++i)
                refs.push_back("p" + std::to_string(next++));
            turn_tool(lib, changes, [&] { remove_pages_tool(lib.context(), lib.id, refs, lib.folder()); });
        }
        ASSERT_EQ(lib.load().trash.size(), 50u);
        // The window's own removal, beside the turn, prunes its oldest entry too.
        remove_pages_tool(lib.context(), lib.id, std::vector<std::string>{"p61"}, lib.folder());
        for (const model::Page& page : book.pages)
            EXPECT_TRUE(fs::exists(lib.folder() / "art" / page.file)) << page.file;

        std::vector<std::string> not_back{"stale"};
        const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1", &not_back);
        EXPECT_TRUE(not_back.empty());
        ASSERT_EQ(restored.pages.size(), 60u);
        EXPECT_TRUE(std::equal(restored.pages.begin(), restored.pages.end(), book.pages.begin()));
    }
}

// A page whose picture left the book folder since the turn (taken away by
// hand) cannot come back: the undo brings back the others and names it.
TEST(Undo, NamesThePagesWhosePicturesLeftTheBookFolder)
{
    test::AgentLibrary lib;
    TurnChanges changes;
    const model::Project book = drawn_book_in_a_turn(lib, changes);
    turn_tool(lib, changes,
        [&] { remove_pages_tool(lib.context(), lib.id, std::vector<std::string>{"p2", "p3", "p4"}, lib.folder()); });
    fs::remove(lib.folder() / "art" / "p3.png");

    std::vector<std::string> not_back{"stale"};
    const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1", &not_back);
    EXPECT_EQ(not_back, std::vector<std::string>{"Page 3"});
    ASSERT_EQ(restored.pages.size(), 60u);
    EXPECT_EQ(restored.pages[1].id, "p2");
    EXPECT_EQ(restored.pages[2].id, "p4");
}

// The turn renames p1 and, in a later tool, p3; between the two the window
// renamed p3. Undoing the turn gives p3 back as the window named it.
TEST(Undo, KeepsTheWindowsEditOfAPageALaterToolOfTheTurnChanged)
{
    test::AgentLibrary lib;
    lib.add_book(3);
    TurnChanges changes;
    changes.start(take_undo_snapshot(lib.store.projects, lib.id, "m1"));
    turn_tool(lib, changes, [&] { rename_tool(lib, "p1", "Tabby"); });
    window_rename(lib, "p3", "Lion", lib.load());
    turn_tool(lib, changes, [&] { rename_tool(lib, "p3", "Cheetah"); });

    const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1");
    ASSERT_EQ(restored.pages.size(), 3u);
    EXPECT_EQ(restored.pages[0].name, "Page 1");
    EXPECT_EQ(restored.pages[2].name, "Lion");
}

// With the trash full, undoing a turn evicts no entry: a page the turn added
// goes to the trash beside the fifty, and a page the turn never touched,
// which the prune took out after other removals, stays out.
TEST(Undo, AFullTrashLosesNoEntry)
{
    {
        test::AgentLibrary lib;
        model::Project book = lib.add_book(2);
        book.trash = trash_of(50);
        store::persist_project(lib.store.projects, book);
        TurnChanges changes;
        changes.start(take_undo_snapshot(lib.store.projects, lib.id, "m1"));
        turn_tool(lib, changes,
            [&] { add_pages_tool(lib.context(), lib.id, std::nullopt, build_new_pages(std::vector<NewPage>{{"N"}})); });

        const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1");
        EXPECT_EQ(restored.pages.size(), 2u);
        std::vector<std::string> expected = trash_names(book);
        expected.push_back("N");
        EXPECT_EQ(trash_names(restored), expected);
    }
    {
        test::AgentLibrary lib;
        lib.add_book(3);
        TurnChanges changes;
        changes.start(take_undo_snapshot(lib.store.projects, lib.id, "m1"));
        turn_tool(lib, changes, [&] { rename_tool(lib, "p1", "Tabby"); });
        // Another writer removed p2 and fifty more pages: the prune took p2 out.
        model::Project pruned = lib.load();
        pruned.pages.erase(pruned.pages.begin() + 1);
        pruned.trash = trash_of(50, "P");
        store::persist_project(lib.store.projects, pruned);

        const model::Project restored = undo_book_agent_message(lib.store, lib.id, "s1", "m1");
        ASSERT_EQ(restored.pages.size(), 2u);
        EXPECT_EQ(restored.pages[0].name, "Page 1");
        EXPECT_EQ(restored.pages[1].id, "p3");
        EXPECT_EQ(trash_names(restored), trash_names(pruned));
    }
}

TEST(Undo, SettingsOnlyTurnComesBackExactlyAndUnknownMessagesStillRestore)
{
    test::AgentLibrary lib;
    lib.add_book(2);
    const Json before = unstamped(lib.load());
    take_undo_snapshot(lib.store.projects, lib.id, "m7");
    update_settings_tool(lib.context(), lib.id, Json::parse(R"({"listing":{"keywords":["x"]},"inkDarkness":50})"));
    undo_book_agent_message(lib.store, lib.id, "no-such-session", "m7");
    EXPECT_EQ(unstamped(lib.load()), before);

    write_file_atomic(undo_snapshot_path(lib.store.projects, lib.id, "bad"), "{");
    EXPECT_EQ(test::error_of([&] { undo_book_agent_message(lib.store, lib.id, "s", "bad"); }).rfind(
                  "that snapshot cannot be read: ", 0),
        0u);
}

TEST(Undo, KeepsTheTwentyNewestSnapshots)
{
    test::AgentLibrary lib;
    lib.add_book(1);
    const fs::path folder = undo_snapshot_path(lib.store.projects, lib.id, "x").parent_path();
    fs::create_directories(folder);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 25; ++i) {
        write_file_atomic(folder / ("old-" + std::to_string(i) + ".json"), "{}");
        fs::last_write_time(folder / ("old-" + std::to_string(i) + ".json"), old + std::chrono::seconds(i));
    }
    take_undo_snapshot(lib.store.projects, lib.id, "newest");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 20);
    EXPECT_TRUE(fs::exists(folder / "newest.json"));
    EXPECT_FALSE(fs::exists(folder / "old-5.json"));
    EXPECT_TRUE(fs::exists(folder / "old-6.json"));

    // A pruned turn is no longer offered for undo; a kept one still is.
    Session session;
    for (const char* id : {"old-5", "old-6"}) {
        Message message;
        message.id = id;
        message.can_undo = true;
        session.messages.push_back(message);
    }
    drop_pruned_undos(lib.store.projects, lib.id, session);
    EXPECT_FALSE(session.messages[0].can_undo);
    EXPECT_TRUE(session.messages[1].can_undo);
}
