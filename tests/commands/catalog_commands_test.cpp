#include "app/state.hpp"
#include "base/files.hpp"
#include "base/sqlite.hpp"
#include "commands/command_fixture.hpp"
#include "pages/pages.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

// The real dispatcher with a Store whose folders lie in a temporary folder.
class Library : public test::CommandTest {
protected:
    Library() { }

    app::Store& state() { return *m_state; }

    void add_folder(const std::string& id, const Json& document) const
    {
        fs::create_directories(projects() / id);
        write_file_atomic(projects() / id / "project.json", json_pretty(document));
    }

    void add_art(const std::string& id, const std::string& file) const
    {
        fs::create_directories(projects() / id / "art");
        write_file_atomic(projects() / id / "art" / file, std::string("png"));
    }

    std::vector<std::string> column(const std::string& sql) const
    {
        sqlite::Database db(projects() / ".library.sqlite3");
        auto query = db.prepare(sql);
        std::vector<std::string> values;
        while (query.step())
            values.push_back(query.is_null(0) ? "<null>" : query.text(0));
        return values;
    }

    Json mirror(const std::string& id) const { return Json::parse(read_file_text(projects() / id / "project.json")); }
};

std::string ids_of(const Json& items)
{
    std::string out;
    for (const Json& item : items)
        out += item["id"].get<std::string>() + " ";
    return out;
}

Json artwork_page(const std::string& id, const std::string& file, const std::string& status = "unreviewed")
{
    return {{"id", id}, {"kind", "artwork"}, {"name", id}, {"file", file}, {"status", status}};
}

TEST_F(Library, ListWithoutProjectsFolderCreatesNothing)
{
    EXPECT_EQ(json_compact(ok("list_projects", {{"page", 3}, {"pageSize", 0}})),
        R"({"items":[],"page":0,"pageSize":1,"total":0})");
    EXPECT_FALSE(fs::exists(projects()));
    EXPECT_EQ(error("list_projects", {{"page", -1}, {"pageSize", 10}}),
        "invalid args `page` for command `list_projects`: invalid value: integer `-1`, expected u32");
    EXPECT_EQ(error("list_projects", {{"page", 0}}),
        "invalid args `pageSize` for command `list_projects`: command list_projects missing required key pageSize");
}

TEST_F(Library, ListPagesNewestFirstAndImportsNewFolders)
{
    for (int i = 0; i < 25; ++i) {
        char id[8], day[32];
        std::snprintf(id, sizeof id, "b%02d", i);
        std::snprintf(day, sizeof day, "2024-01-%02dT00:00:00Z", i + 1);
        add_folder(id, {{"name", id}, {"createdAt", day}});
    }
    Json first = ok("list_projects", {{"page", 0}, {"pageSize", 10}});
    EXPECT_EQ(first["total"], 25);
    EXPECT_EQ(ids_of(first["items"]), "b24 b23 b22 b21 b20 b19 b18 b17 b16 b15 ");
    Json last = ok("list_projects", {{"page", 7}, {"pageSize", 10}});
    EXPECT_EQ(last["page"], 2);
    EXPECT_EQ(ids_of(last["items"]), "b04 b03 b02 b01 b00 ");

    // Same creation time: ascending id; no creation time: last. A hidden
    // folder, a broken document and a row without folder are not listed.
    add_folder("zz", {{"createdAt", "2024-01-25T00:00:00Z"}});
    add_folder("aa", {{"createdAt", "2024-01-25T00:00:00Z"}});
    add_folder("nodate", Json::object());
    add_folder(".work", {{"createdAt", "2030-01-01T00:00:00Z"}});
    fs::create_directories(projects() / "broken");
    write_file_atomic(projects() / "broken" / "project.json", std::string("{"));
    fs::remove_all(projects() / "b00");
    Json next = ok("list_projects", {{"page", 0}, {"pageSize", 4}});
    EXPECT_EQ(next["total"], 27);
    EXPECT_EQ(ids_of(next["items"]), "aa b24 zz b23 ");
    EXPECT_EQ(ids_of(ok("list_projects", {{"page", 99}, {"pageSize", 4}})["items"]), "b02 b01 nodate ");
    EXPECT_EQ(column("SELECT COUNT(*) FROM books WHERE id IN ('.work','broken')"), std::vector<std::string>{"0"});
}

TEST_F(Library, ListSummariesCountLegacyVerifiedPagesAsDone)
{
    Json page = artwork_page("p1", "a.png");
    page["verified"] = true;
    add_folder("book", {{"pages", Json::array({page})}, {"cover", {{"front", "gone.png"}}}});
    add_art("book", "a.png");
    Json item = ok("list_projects", {{"page", 0}, {"pageSize", 5}})["items"][0];
    EXPECT_EQ(item["allDone"], true);
    EXPECT_EQ(item["unreviewedCount"], 0);
    EXPECT_EQ(item["hasCover"], true);
    EXPECT_TRUE(item["frontPath"].is_null());
    // Listing writes nothing back.
    EXPECT_NE(column("SELECT document FROM books")[0].find(R"("verified":true)"), std::string::npos);
}

TEST_F(Library, CreateProjectMakesAnUntitledBookOrRefusesUnknownAuthors)
{
    Json book = ok("create_project", {{"name", "   "}});
    EXPECT_EQ(book["name"], "Untitled");
    EXPECT_EQ(book["author"], "");
    EXPECT_TRUE(!book.contains("authorId") || book["authorId"].is_null());
    EXPECT_EQ(book["id"].get<std::string>().size(), 36u);
    EXPECT_LE(book["createdAt"].get<std::string>(), book["updatedAt"].get<std::string>());
    EXPECT_EQ(mirror(book["id"])["name"], "Untitled");

    EXPECT_EQ(error("create_project", {{"name", "Second"}, {"authorId", "ghost"}}),
        "Unknown author ID 'ghost'. Select an existing author or provide a new author name.");
    EXPECT_EQ(column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"1"});
    std::size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(projects()))
        folders += entry.is_directory();
    EXPECT_EQ(folders, 1u);

    Json author = ok("create_author", {{"name", "Ann"}});
    Json owned = ok("create_project", {{"name", " Mine "}, {"authorId", author["id"]}});
    EXPECT_EQ(owned["name"], "Mine");
    EXPECT_EQ(owned["author"], "Ann");
}

TEST_F(Library, LoadRelinksBlankPagesToArtNamedAfterThem)
{
    Json trashed = {{"page", artwork_page("old", "trashed.png")}, {"index", 0}, {"removedAt", "2024-01-01T00:00:00Z"}};
    add_folder("book",
        {{"updatedAt", "2000-01-01T00:00:00Z"},
            {"pages",
                Json::array({artwork_page("a", ""), artwork_page("b", "  "), artwork_page("c", ""),
                    artwork_page("d", ""), artwork_page("e", ""), artwork_page("f", "shown.png")})},
            {"trash", Json::array({trashed})}});
    // Names a, b: "Sea Turtle!"; c: empty name; d: claimed by the trash.
    {
        Json doc = mirror("book");
        doc["pages"][0]["name"] = "Sea Turtle!";
        doc["pages"][1]["name"] = "Sea Turtle!";
        doc["pages"][2]["name"] = "";
        doc["pages"][3]["name"] = "Trashed";
        doc["pages"][4]["name"] = "Shown"; // its namesake is another page's drawing
        doc["pages"][0]["metrics"] = {
            {"width", 1}, {"height", 1}, {"ink", {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}};
        add_folder("book", doc);
    }
    // Opened once as a folder copied in: its record starts from the folder,
    // which holds the pictures its document names and no other yet, so the
    // pictures written after are relinked.
    add_art("book", "trashed.png");
    add_art("book", "shown.png");
    EXPECT_EQ(ok("load_project", {{"id", "book"}})["updatedAt"], "2000-01-01T00:00:00Z");
    add_art("book", "sea-turtle.png");
    add_art("book", "untitled.png");
    Json book = ok("load_project", {{"id", "book"}});
    EXPECT_EQ(book["pages"][0]["file"], "sea-turtle.png");
    EXPECT_FALSE(book["pages"][0].contains("metrics") && !book["pages"][0]["metrics"].is_null());
    EXPECT_EQ(book["pages"][1]["file"], ""); // the picture went to the first of its name
    EXPECT_EQ(book["pages"][2]["file"], "untitled.png");
    EXPECT_EQ(book["pages"][3]["file"], "");
    EXPECT_EQ(book["pages"][4]["file"], "");
    EXPECT_EQ(book["pages"][5]["file"], "shown.png");
    EXPECT_NE(book["updatedAt"], "2000-01-01T00:00:00Z");
    EXPECT_EQ(mirror("book")["pages"][0]["file"], "sea-turtle.png");
}

TEST_F(Library, LoadWithNothingToRelinkWritesNothing)
{
    add_folder("book", {{"updatedAt", "2000-01-01T00:00:00Z"}, {"pages", Json::array({artwork_page("a", "")})}});
    Json book = ok("load_project", {{"id", "book"}});
    EXPECT_EQ(book["updatedAt"], "2000-01-01T00:00:00Z");
    std::string row = column("SELECT document FROM books")[0];
    ok("load_project", {{"id", "book"}});
    EXPECT_EQ(column("SELECT document FROM books")[0], row);
    EXPECT_EQ(error("load_project", {{"id", "missing"}}).substr(0, 26), "project missing not found:");
    EXPECT_EQ(error("load_project", {{"id", "../x"}}), "invalid project id");
}

TEST_F(Library, SaveKeepsWhatTheBackEndOwns)
{
    add_folder("book",
        {{"createdAt", "2020-01-01T00:00:00Z"},
            {"cover", {{"front", "f.png"}, {"versions", Json::array({{{"file", "f.png"}}})}}},
            {"lastInterior", {{"path", "/out.pdf"}, {"bytes", 5}}},
            {"pages",
                Json::array({artwork_page("p1", "a.png", "done"), artwork_page("p2", "b.png", "done"),
                    artwork_page("gone", "c.png")})}});
    add_art("book", "a.png");
    add_art("book", "b.png");
    Json sent = ok("load_project", {{"id", "book"}});
    sent["createdAt"] = "1999-01-01T00:00:00Z";
    sent["cover"]["front"] = "other.png";
    sent["cover"]["versions"] = Json::array();
    sent["lastInterior"] = nullptr;
    sent["pages"][0]["file"] = "b.png"; // another file: stored file and status win
    sent["pages"][0]["status"] = "needs-refinement";
    sent["pages"][1]["status"] = "needs-refinement"; // same file: the sent status stays
    sent["pages"][1]["history"] = Json::array({{{"file", "x.png"}}});
    sent["pages"].push_back(artwork_page("new", "missing.png"));
    Json blank = {{"id", "copy"}, {"kind", "copyright"}, {"file", "missing.png"}};
    sent["pages"].push_back(blank);

    Json saved = ok("save_project", {{"project", sent}});
    EXPECT_EQ(saved["createdAt"], "2020-01-01T00:00:00Z");
    EXPECT_EQ(saved["cover"]["front"], "f.png");
    EXPECT_EQ(saved["cover"]["versions"].size(), 1u);
    EXPECT_EQ(saved["lastInterior"]["path"], "/out.pdf");
    EXPECT_EQ(saved["pages"][0]["file"], "a.png");
    EXPECT_EQ(saved["pages"][0]["status"], "done");
    EXPECT_EQ(saved["pages"][1]["status"], "needs-refinement");
    EXPECT_FALSE(saved["pages"][1].contains("history")); // the stored, empty history
    // "gone" (stored, its art away) keeps its picture's name; "new" (its art
    // not in the folder) enters not drawn; the copyright page stays.
    std::string ids;
    for (const Json& page : saved["pages"])
        ids += page["id"].get<std::string>() + " ";
    EXPECT_EQ(ids, "p1 p2 gone new copy ");
    EXPECT_EQ(saved["pages"][2]["file"], "c.png");
    EXPECT_EQ(saved["pages"][3]["file"], "");
    EXPECT_EQ(ok("load_project", {{"id", "book"}})["pages"], saved["pages"]);
    EXPECT_EQ(mirror("book")["pages"], saved["pages"]);

    sent = saved;
    sent["authorId"] = "ghost";
    sent["name"] = "Renamed";
    EXPECT_EQ(error("save_project", {{"project", sent}}),
        "Unknown author ID 'ghost'. Select an existing author or provide a new author name.");
    EXPECT_EQ(ok("load_project", {{"id", "book"}})["name"], saved["name"]);

    sent["id"] = "never";
    sent["authorId"] = nullptr;
    EXPECT_EQ(error("save_project", {{"project", sent}}).substr(0, 24), "project never not found:");
    EXPECT_FALSE(fs::exists(projects() / "never"));
    EXPECT_EQ(error("save_project", {{"project", 5}}).substr(0, 44), "invalid args `project` for command `save_pro");
}

// A page or trash entry whose picture file is away (a sync client that has
// not brought it yet, an editor writing it again, a hand tidying the folder)
// stays in the book with its picture's name, through a window save, a
// removal and its undo, and shows its picture again once the file is back.
TEST_F(Library, PagesWhosePicturesAreAwayStayInTheBook)
{
    struct Row {
        const char* label;
        std::vector<std::string> away; // in "art"; empty: the whole folder
    };
    for (const Row& row : {Row{"two files moved out", {"b.png", "c.png"}}, Row{"the art folder away", {}}}) {
        SCOPED_TRACE(row.label);
        const std::string id = row.away.empty() ? "folder" : "files";
        Json trashed = {
            {"page", artwork_page("C", "c.png", "done")}, {"index", 2}, {"removedAt", "2024-01-01T00:00:00Z"}};
        add_folder(id,
            {{"pages", Json::array({artwork_page("A", "a.png", "done"), artwork_page("B", "b.png", "done")})},
                {"trash", Json::array({trashed})}});
        for (const char* file : {"a.png", "b.png", "c.png"})
            add_art(id, file);
        const fs::path art = projects() / id / "art";
        const fs::path outside = m_dir.path() / ("away-" + id);
        const auto move_away = [&] {
            if (row.away.empty()) {
                fs::rename(art, outside);
                return;
            }
            fs::create_directories(outside);
            for (const std::string& file : row.away)
                fs::rename(art / file, outside / file);
        };
        const auto bring_back = [&] {
            if (row.away.empty()) {
                fs::rename(outside, art);
                return;
            }
            for (const std::string& file : row.away)
                fs::rename(outside / file, art / file);
        };
        const auto expect_whole = [&](const Json& book, const std::string& first_name) {
            ASSERT_EQ(book["pages"].size(), 2u) << book["pages"].dump();
            EXPECT_EQ(book["pages"][0]["name"], first_name);
            EXPECT_EQ(book["pages"][1]["id"], "B");
            EXPECT_EQ(book["pages"][1]["file"], "b.png");
            EXPECT_EQ(book["pages"][1]["status"], "done");
            ASSERT_EQ(book["trash"].size(), 1u) << book["trash"].dump();
            EXPECT_EQ(book["trash"][0]["page"]["id"], "C");
            EXPECT_EQ(book["trash"][0]["page"]["file"], "c.png");
        };

        const Json opened = ok("load_project", {{"id", id}});
        move_away();
        // A window save renaming A.
        Json edited = opened;
        edited["pages"][0]["name"] = "A 2";
        const Json saved = ok("save_project", {{"project", edited}, {"base", opened}});
        expect_whole(saved, "A 2");
        expect_whole(ok("load_project", {{"id", id}}), "A 2");
        // Its undo.
        expect_whole(ok("restore_document", {{"id", id}, {"document", opened}, {"base", saved}}), "A");

        bring_back();
        const Json back = ok("load_project", {{"id", id}});
        expect_whole(back, "A");
        EXPECT_TRUE(fs::is_regular_file(art / back["pages"][1]["file"].get<std::string>()));

        // A removal of B while its picture is away, then its undo: B cannot
        // come back into the list without its picture, and stays in the trash
        // with its picture's name, from where it comes back once the file is.
        const Json before = ok("load_project", {{"id", id}});
        const Json after = ok("remove_page", {{"id", id}, {"pageId", "B"}});
        move_away();
        const Json undone = ok("restore_document", {{"id", id}, {"document", before}, {"base", after}});
        ASSERT_EQ(undone["pages"].size(), 1u);
        const auto b = std::ranges::find_if(undone["trash"], [](const Json& e) { return e["page"]["id"] == "B"; });
        ASSERT_NE(b, undone["trash"].end()) << undone["trash"].dump();
        EXPECT_EQ((*b)["page"]["file"], "b.png");
        bring_back();
        expect_whole(ok("restore_page", {{"id", id}, {"pageId", "B"}}), "A");
    }
}

// The window put C back from the trash and C was drawn again; its earlier
// picture was then let go and is away when the putting back is undone. C goes
// back to the trash with the drawing it holds now, named by the book.
TEST_F(Library, AnUndoKeepsTheDrawingAPageHoldsWhenItsEarlierPictureIsAway)
{
    Json trashed = {{"page", artwork_page("C", "c1.png", "done")}, {"index", 1}, {"removedAt", "2024-01-01T00:00:00Z"}};
    add_folder("b", {{"pages", Json::array({artwork_page("A", "a.png", "done")})}, {"trash", Json::array({trashed})}});
    for (const char* file : {"a.png", "c1.png", "c2.png"})
        add_art("b", file);
    const Json opened = ok("load_project", {{"id", "b"}});
    const Json put_back = ok("restore_page", {{"id", "b"}, {"pageId", "C"}});
    model::Project drawn = store::load_book(projects(), "b");
    drawn.pages[1].file = "c2.png";
    store::persist_project(projects(), drawn);
    fs::remove(projects() / "b" / "art" / "c1.png");

    const Json undone = ok("restore_document", {{"id", "b"}, {"document", opened}, {"base", put_back}});
    ASSERT_EQ(undone["pages"].size(), 1u) << undone.dump();
    ASSERT_EQ(undone["trash"].size(), 1u) << undone.dump();
    EXPECT_EQ(undone["trash"][0]["page"]["id"], "C");
    EXPECT_EQ(undone["trash"][0]["page"]["file"], "c2.png");
}

// Yak's picture is away (a sync client has not brought it yet). A new
// picture, imported or drawn for a blank page named "Yak", takes another
// name, whether the book names yak.png or only its record keeps it (a
// folder copied in with the picture): the old Yak alone shows the old yak,
// and the file that comes back overwrites nothing.
TEST_F(Library, ANewPictureNeverTakesTheNameOfAPictureThatIsAway)
{
    const fs::path picked = m_dir.path() / "picked" / "Yak.png";
    fs::create_directories(picked.parent_path());
    write_file_atomic(picked, test::solid_png(8, 8, {200, 40, 40}));
    const auto import = [&](const std::string& id) {
        const Json added = ok("add_pages", {{"id", id}, {"paths", Json::array({picked.string()})}});
        EXPECT_EQ(added[0]["pages"].back()["name"], "Yak");
        return added[0]["pages"].back()["file"].get<std::string>();
    };
    // A drawing of the blank page named "Yak", stored as a job stores one.
    const auto draw = [&](const std::string& id) {
        const Json drawn = ok("replace_page_art", {{"id", id}, {"pageId", "Blank"}, {"path", picked.string()}});
        const auto page = std::ranges::find_if(drawn["pages"], [](const Json& p) { return p["id"] == "Blank"; });
        return (*page)["file"].get<std::string>();
    };
    struct Row {
        std::string label;
        bool listed; // Yak is a page of the book; else only the record keeps yak.png
        bool pruned; // Yak was removed and its trash entry pruned, and a save followed the file's leaving
        std::vector<std::function<std::string(const std::string&)>> new_pictures;
    };
    const std::vector<Row> rows{
        {"Yak listed, Import pages then a drawing", true, false, {import, draw}},
        {"yak.png kept by the record, Import pages", false, false, {import}},
        {"yak.png kept by the record, a drawing", false, false, {draw}},
        {"Yak removed and pruned, a save, Import pages", true, true, {import}},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.label);
        const std::string id = "book" + std::to_string(r);
        Json pages = Json::array({artwork_page("Zebra", "zebra.png")});
        if (row.listed)
            pages.push_back(artwork_page("Yak", "yak.png"));
        pages.push_back(artwork_page("Lion", "lion.png"));
        pages.push_back({{"id", "Blank"}, {"kind", "artwork"}, {"name", "Yak"}, {"file", ""}});
        for (int i = 0; row.pruned && i < int(pages::trash_limit); ++i)
            pages.push_back(artwork_page("P" + std::to_string(i), ""));
        add_folder(id, {{"pages", pages}});
        for (const char* file : {"zebra.png", "yak.png", "lion.png"})
            add_art(id, file);
        Json book = ok("load_project", {{"id", id}});
        if (row.pruned) {
            ok("remove_page", {{"id", id}, {"pageId", "Yak"}});
            for (int i = 0; i < int(pages::trash_limit); ++i)
                book = ok("remove_page", {{"id", id}, {"pageId", "P" + std::to_string(i)}});
            ASSERT_TRUE(std::ranges::none_of(book["trash"], [](const Json& e) { return e["page"]["id"] == "Yak"; }));
        }
        const fs::path away = m_dir.path() / ("away-" + id);
        fs::create_directories(away);
        fs::rename(projects() / id / "art" / "yak.png", away / "yak.png");
        if (row.pruned) {
            book["subtitle"] = "Typed while yak.png is away";
            ok("save_project", {{"project", book}});
        }

        std::set<std::string> made;
        for (const auto& new_picture : row.new_pictures) {
            const std::string file = new_picture(id);
            EXPECT_NE(file, "yak.png");
            EXPECT_TRUE(made.insert(file).second) << file << " given twice";
        }
        std::vector<std::string> naming_yak;
        for (const model::Page& page : store::load_book(projects(), id).pages) {
            if (page.file == "yak.png")
                naming_yak.push_back(page.id);
        }
        EXPECT_EQ(naming_yak, row.listed && !row.pruned ? std::vector<std::string>{"Yak"} : std::vector<std::string>{});
        const fs::path art = projects() / id / "art";
        fs::rename(away / "yak.png", art / "yak.png");
        for (const std::string& file : made)
            EXPECT_NE(read_file_bytes(art / file, 1 << 20), read_file_bytes(art / "yak.png", 1 << 20)) << file;
    }
}

// Yak was drawn again and its new picture is away when the redraw is undone:
// the new picture stays in Yak's history, so the record keeps it through the
// undo's save, and a page named "Yak 2" is not given it once it is back.
TEST_F(Library, AnUndoneRedrawKeepsTheNewPictureThatIsAway)
{
    add_folder("book", {{"pages", Json::array({artwork_page("Yak", "yak.png")})}});
    add_art("book", "yak.png");
    const fs::path picked = m_dir.path() / "other.png";
    write_file_atomic(picked, test::solid_png(8, 8, {40, 40, 200}));
    const Json opened = ok("load_project", {{"id", "book"}});
    const Json redrawn = ok("replace_page_art", {{"id", "book"}, {"pageId", "Yak"}, {"path", picked.string()}});
    ASSERT_EQ(redrawn["pages"][0]["file"], "yak-2.png");
    const fs::path art = projects() / "book" / "art";
    fs::rename(art / "yak-2.png", m_dir.path() / "yak-2.png");

    const Json undone = ok("restore_document", {{"id", "book"}, {"document", opened}, {"base", redrawn}});
    EXPECT_EQ(undone["pages"][0]["file"], "yak.png");
    std::vector<std::string> history;
    for (const Json& version : undone["pages"][0]["history"])
        history.push_back(version["file"]);
    EXPECT_EQ(history, std::vector<std::string>{"yak-2.png"});
    EXPECT_EQ(column("SELECT name FROM book_art_names WHERE book_id='book' ORDER BY name"),
        (std::vector<std::string>{"yak-2.png", "yak.png"}));

    fs::rename(m_dir.path() / "yak-2.png", art / "yak-2.png");
    const std::string yak_2 = ok("new_page", {{"id", "book"}, {"name", "Yak 2"}})["pages"].back()["id"];
    for (const Json& page : ok("load_project", {{"id", "book"}})["pages"]) {
        if (page["id"] == yak_2) {
            EXPECT_EQ(page["file"], "");
        }
    }
}

// Yak was taken out, put back and drawn again, and its first picture is away
// when its return is undone: the trash entry it goes to keeps both drawings,
// so the record keeps the first and no new picture takes its name.
TEST_F(Library, AnUndoneReturnKeepsTheDrawingsOfThePageThatAreAway)
{
    add_folder("book", {{"pages", Json::array({artwork_page("Zebra", "zebra.png"), artwork_page("Yak", "yak.png")})}});
    for (const char* file : {"zebra.png", "yak.png"})
        add_art("book", file);
    ok("load_project", {{"id", "book"}});
    const Json removed = ok("remove_page", {{"id", "book"}, {"pageId", "Yak"}});
    ok("restore_page", {{"id", "book"}, {"pageId", "Yak"}});
    const fs::path picked = m_dir.path() / "other.png";
    write_file_atomic(picked, test::solid_png(8, 8, {40, 40, 200}));
    const Json redrawn = ok("replace_page_art", {{"id", "book"}, {"pageId", "Yak"}, {"path", picked.string()}});
    const fs::path art = projects() / "book" / "art";
    fs::rename(art / "yak.png", m_dir.path() / "yak.png");

    const Json undone = ok("restore_document", {{"id", "book"}, {"document", removed}, {"base", redrawn}});
    std::set<std::string> held;
    for (const Json& entry : undone["trash"]) {
        if (entry["page"]["id"] != "Yak")
            continue;
        held.insert(entry["page"]["file"].get<std::string>());
        for (const Json& version : entry["page"].value("history", Json::array()))
            held.insert(version["file"].get<std::string>());
    }
    EXPECT_EQ(held, (std::set<std::string>{"yak-2.png", "yak.png"})) << undone["trash"].dump();
    const fs::path yak = m_dir.path() / "picked" / "Yak.png";
    fs::create_directories(yak.parent_path());
    write_file_atomic(yak, test::solid_png(8, 8, {200, 40, 40}));
    const Json added = ok("add_pages", {{"id", "book"}, {"paths", Json::array({yak.string()})}});
    EXPECT_EQ(added[0]["pages"].back()["file"], "yak-3.png");
}

// Yak and 50 pages not drawn yet are removed in one action over a full trash,
// whose prune drops Yak's entry and keeps its picture; the picture is away
// when the action is undone. The pages come back, and Yak, which cannot
// come back without its picture and which the book keeps nowhere else, goes
// to the trash past its limit, from where it comes back with its picture.
TEST_F(Library, AnUndoneRemovalKeepsAPrunedPageWhosePictureIsAwayInTheTrash)
{
    Json pages = Json::array({artwork_page("Zebra", "zebra.png"), artwork_page("Yak", "yak.png")});
    Json trash = Json::array();
    for (int i = 0; i < 50; ++i) {
        pages.push_back(artwork_page("P" + std::to_string(i), ""));
        trash.push_back(
            {{"page", artwork_page("T" + std::to_string(i), "")}, {"index", 0}, {"removedAt", "2024-01-01T00:00:00Z"}});
    }
    add_folder("book", {{"pages", pages}, {"trash", trash}});
    for (const char* file : {"zebra.png", "yak.png"})
        add_art("book", file);
    const Json before = ok("load_project", {{"id", "book"}});
    Json after = ok("remove_page", {{"id", "book"}, {"pageId", "Yak"}});
    for (int i = 0; i < 50; ++i)
        after = ok("remove_page", {{"id", "book"}, {"pageId", "P" + std::to_string(i)}});
    ASSERT_EQ(after["trash"].size(), 50u);
    ASSERT_TRUE(std::ranges::none_of(after["trash"], [](const Json& e) { return e["page"]["id"] == "Yak"; }));
    const fs::path art = projects() / "book" / "art";
    fs::rename(art / "yak.png", m_dir.path() / "yak.png");

    const Json undone = ok("restore_document", {{"id", "book"}, {"document", before}, {"base", after}});
    EXPECT_EQ(undone["pages"].size(), 51u);
    ASSERT_EQ(undone["trash"].size(), 51u);
    EXPECT_EQ(undone["trash"][50]["page"]["id"], "Yak");
    EXPECT_EQ(undone["trash"][50]["page"]["file"], "yak.png");
    EXPECT_EQ(undone["trash"][50]["index"], 1);
    EXPECT_EQ(ok("load_project", {{"id", "book"}})["trash"], undone["trash"]);

    fs::rename(m_dir.path() / "yak.png", art / "yak.png");
    const Json back = ok("restore_page", {{"id", "book"}, {"pageId", "Yak"}});
    ASSERT_GE(back["pages"].size(), 2u);
    EXPECT_EQ(back["pages"][1]["id"], "Yak");
    EXPECT_EQ(back["pages"][1]["file"], "yak.png");
}

// The front cover's picture is away: a picture imported for the front takes
// another name, and the undo of that import puts the front picture back
// with its name and keeps both in the cover's history.
TEST_F(Library, ACoverPictureThatIsAwayKeepsItsNameThroughAnImportAndItsUndo)
{
    add_folder("book",
        {{"pages", Json::array({artwork_page("A", "a.png")})},
            {"cover",
                {{"front", "front.jpg"}, {"versions", Json::array({{{"slot", "front"}, {"file", "front.jpg"}}})}}}});
    add_art("book", "a.png");
    const fs::path cover = projects() / "book" / "cover";
    fs::create_directories(cover);
    write_file_atomic(cover / "front.jpg", std::string("jpeg"));
    const Json opened = ok("load_project", {{"id", "book"}});
    fs::rename(cover / "front.jpg", m_dir.path() / "front.jpg");

    const fs::path photo = m_dir.path() / "photo.jpg";
    write_file_atomic(photo, test::solid_jpeg(16, 8, {200, 10, 10}));
    const Json imported = ok("set_cover_image", {{"id", "book"}, {"slot", "front"}, {"path", photo.string()}});
    EXPECT_EQ(imported["cover"]["front"], "front-2.jpg");

    const Json undone = ok("restore_document", {{"id", "book"}, {"document", opened}, {"base", imported}});
    EXPECT_EQ(undone["cover"]["front"], "front.jpg");
    std::set<std::string> versions;
    for (const Json& version : undone["cover"]["versions"])
        versions.insert(version["file"].get<std::string>());
    EXPECT_EQ(versions, (std::set<std::string>{"front.jpg", "front-2.jpg"}));
}

// Twelve front pictures stay in the cover's history; the oldest is away when
// a 13th drops it, and no later front takes its name, so its file's return
// leaves the 14th front as it was set.
TEST_F(Library, ACoverPictureDroppedFromTheHistoryWhileAwayKeepsItsName)
{
    add_folder("book", {{"pages", Json::array({artwork_page("A", "a.png")})}});
    add_art("book", "a.png");
    ok("load_project", {{"id", "book"}});
    const fs::path photo = m_dir.path() / "photo.jpg";
    const auto set_front = [&](std::uint8_t red) {
        write_file_atomic(photo, test::solid_jpeg(16, 8, {red, 10, 10}));
        return ok("set_cover_image", {{"id", "book"}, {"slot", "front"}, {"path", photo.string()}})["cover"]["front"]
            .get<std::string>();
    };
    std::vector<std::string> fronts;
    for (std::uint8_t i = 0; i < 12; ++i)
        fronts.push_back(set_front(i));
    const fs::path cover = projects() / "book" / "cover";
    fs::rename(cover / fronts[0], m_dir.path() / fronts[0]);
    fronts.push_back(set_front(100));
    const Json book = ok("load_project", {{"id", "book"}});
    ASSERT_TRUE(std::ranges::none_of(book["cover"]["versions"], [&](const Json& v) { return v["file"] == fronts[0]; }));
    const std::string last = set_front(200);
    EXPECT_TRUE(std::ranges::find(fronts, last) == fronts.end()) << last;

    fs::rename(m_dir.path() / fronts[0], cover / fronts[0]);
    EXPECT_EQ(ok("load_project", {{"id", "book"}})["cover"]["front"], last);
    EXPECT_EQ(read_file_bytes(cover / last, 1 << 20), read_file_bytes(photo, 1 << 20));
}

// A stored page whose art name leaves the art folder opens without it, as a
// page not drawn yet, and is saved so.
TEST_F(Library, ArtNamesThatLeaveTheArtFolderAreForgottenWhenTheBookOpens)
{
    add_folder("book", {{"pages", Json::array({artwork_page("p1", "../project.json")})}});
    Json saved = ok("save_project", {{"project", ok("load_project", {{"id", "book"}})}});
    ASSERT_EQ(saved["pages"].size(), 1u);
    EXPECT_EQ(saved["pages"][0]["id"], "p1");
    EXPECT_EQ(saved["pages"][0]["file"], "");
}

TEST_F(Library, DeleteRemovesFolderAndRow)
{
    Json book = ok("create_project", {{"name", "Gone"}});
    std::string id = book["id"];
    EXPECT_TRUE(ok("delete_project", {{"id", id}}).is_null());
    EXPECT_FALSE(fs::exists(projects() / id));
    EXPECT_EQ(column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"0"});
    EXPECT_TRUE(ok("delete_project", {{"id", "never-was"}}).is_null());
    fs::create_directories(projects() / "a");
    for (const char* bad : {"a.b", "a/b", "..", ""})
        EXPECT_EQ(error("delete_project", {{"id", bad}}), "invalid project id");
    EXPECT_TRUE(fs::exists(projects() / "a"));
}

TEST_F(Library, AuthorNamesAndListing)
{
    EXPECT_EQ(ok("list_authors"), Json::array());
    Json ada = ok("create_author", {{"name", "  Ada Lovelace "}});
    EXPECT_EQ(ada["name"], "Ada Lovelace");
    EXPECT_EQ(ada["bookCount"], 0);
    ok("create_project", {{"name", "B"}, {"authorId", ada["id"]}});
    Json again = ok("create_author", {{"name", "ADA LOVELACE"}});
    EXPECT_EQ(json_compact(again), json_compact(Json{{"bookCount", 1}, {"id", ada["id"]}, {"name", "Ada Lovelace"}}));

    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += "\u00e9";
    EXPECT_EQ(ok("create_author", {{"name", hundred}})["name"], hundred);
    EXPECT_EQ(error("create_author", {{"name", hundred + "e"}}), "Author name must be 100 characters or fewer");
    EXPECT_EQ(error("create_author", {{"name", " \t "}}), "Author name cannot be empty");
    ok("create_author", {{"name", "adam"}});
    ok("create_author", {{"name", "Bea"}});
    std::string names;
    for (const Json& row : ok("list_authors"))
        names += row["name"].get<std::string>() + "|";
    EXPECT_EQ(names, "Ada Lovelace|adam|Bea|" + hundred + "|");
}

TEST_F(Library, RenameAuthorRewritesBooksAndMirrors)
{
    Json ann = ok("create_author", {{"name", "Ann"}});
    ok("create_author", {{"name", "Bob"}});
    std::vector<std::string> books;
    for (const char* name : {"One", "Two", "Three"})
        books.push_back(ok("create_project", {{"name", name}, {"authorId", ann["id"]}})["id"]);
    for (const std::string& id : books) {
        sqlite::Database db(projects() / ".library.sqlite3");
        db.prepare("UPDATE books SET document=json_set(document,'$.updatedAt','2000-01-01T00:00:00Z') WHERE id=?1")
            .bind(1, std::string_view(id))
            .run();
    }
    EXPECT_TRUE(ok("rename_author", {{"id", ann["id"]}, {"name", " ANN "}}).is_null());
    for (const std::string& id : books) {
        SCOPED_TRACE(id);
        EXPECT_EQ(mirror(id)["author"], "ANN");
        EXPECT_NE(mirror(id)["updatedAt"], "2000-01-01T00:00:00Z");
        EXPECT_EQ(ok("load_project", {{"id", id}})["author"], "ANN");
    }
    EXPECT_EQ(error("rename_author", {{"id", ann["id"]}, {"name", "bob"}}), "An author with that name already exists");
    EXPECT_EQ(error("rename_author", {{"id", "ghost"}, {"name", "Zed"}}), "Unknown author ID 'ghost'");
    EXPECT_EQ(error("rename_author", {{"id", ann["id"]}, {"name", ""}}), "Author name cannot be empty");
}

TEST_F(Library, DeleteAuthorOnlyWithoutBooks)
{
    Json ann = ok("create_author", {{"name", "Ann"}});
    Json bob = ok("create_author", {{"name", "Bob"}});
    Json book = ok("create_project", {{"name", "Book"}, {"authorId", ann["id"]}});
    EXPECT_EQ(error("delete_author", {{"id", ann["id"]}}),
        "Cannot delete this author: 1 linked book(s). Reassign their books first.");
    book["authorId"] = bob["id"];
    ok("save_project", {{"project", book}});
    EXPECT_TRUE(ok("delete_author", {{"id", ann["id"]}}).is_null());
    EXPECT_EQ(error("delete_author", {{"id", ann["id"]}}), "Unknown author ID '" + ann["id"].get<std::string>() + "'");
    EXPECT_EQ(ok("list_authors").size(), 1u);
}

TEST_F(Library, ConcurrentCommandsLoseNoUpdate)
{
    Json author = ok("create_author", {{"name", "Ann"}});
    Json shared = ok("create_project", {{"name", "Shared"}, {"authorId", author["id"]}});
    constexpr int workers = 4;
    constexpr int rounds = 5;
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                std::string name = "w" + std::to_string(t) + "-" + std::to_string(i);
                Harness::Answer created =
                    m_harness.call("create_project", json_compact(Json{{"name", name}, {"authorId", author["id"]}}));
                EXPECT_TRUE(created.ok) << created.json;
                // A read-modify-write of the shared book, as page commands and jobs do it.
                std::lock_guard lock(*state().edit_lock);
                model::Project book = store::load_book(projects(), shared["id"].get<std::string>());
                model::Page page;
                page.id = name;
                book.pages.push_back(page);
                store::persist_project(projects(), book);
            }
        });
    }
    std::thread renamer([&] {
        for (int i = 0; i < 10; ++i) {
            Harness::Answer renamed = m_harness.call(
                "rename_author", json_compact(Json{{"id", author["id"]}, {"name", "Ann " + std::to_string(i)}}));
            EXPECT_TRUE(renamed.ok) << renamed.json;
        }
    });
    for (auto& thread : threads)
        thread.join();
    renamer.join();
    Json authors = ok("list_authors");
    ASSERT_EQ(authors.size(), 1u);
    EXPECT_EQ(authors[0]["bookCount"], workers * rounds + 1);
    Json listed = ok("list_projects", {{"page", 0}, {"pageSize", 100}});
    EXPECT_EQ(listed["total"], workers * rounds + 1);
    // Every mirror was written after or refreshed by the last rename.
    for (const Json& item : listed["items"])
        EXPECT_EQ(mirror(item["id"])["author"], "Ann 9");
    EXPECT_EQ(ok("load_project", {{"id", shared["id"]}})["pages"].size(), std::size_t(workers * rounds));
}

TEST_F(Library, SaveSettlesTracesAndCopyrightPages)
{
    Json author = ok("create_author", {{"name", " Ann "}});
    Json book = ok("create_project", {{"name", "Book"}, {"authorId", author["id"]}});
    std::string id = book["id"];
    add_art(id, "a.png");
    add_art(id, "b.png");
    fs::create_directories(projects() / id / "mono");
    write_file_atomic(projects() / id / "mono" / "p1.png", std::string("trace"));
    write_file_atomic(projects() / id / "mono" / "p2.png", std::string("trace"));
    {
        // Stored traces and metrics as the back end left them.
        Json doc = mirror(id);
        Json p1 = artwork_page("p1", "a.png");
        p1["monoTracedWith"] = Json::object();
        p1["monoColourScreened"] = true;
        p1["metrics"] = {{"width", 10}, {"height", 10}, {"ink", {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}},
            {"monoInk", {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}};
        Json p2 = artwork_page("p2", "b.png");
        p2["monoColourScreened"] = true;
        doc["pages"] = Json::array({p1, p2});
        sqlite::Database db(projects() / ".library.sqlite3");
        doc.erase("author");
        doc.erase("authorId");
        db.prepare("UPDATE books SET document=?1 WHERE id=?2")
            .bind(1, std::string_view(json_compact(doc)))
            .bind(2, std::string_view(id))
            .run();
    }
    Json sent = ok("load_project", {{"id", id}});
    sent["pages"][0]["monoSkip"] = true;
    // A window that read the page before its trace sends it without the trace's facts.
    sent["pages"][1].erase("monoColourScreened");
    sent["pages"].push_back({{"id", "c1"}, {"kind", "copyright"}, {"copyrightText", "(c) {author}: {title}"}});
    Json saved = ok("save_project", {{"project", sent}});

    const Json& p1 = saved["pages"][0];
    EXPECT_EQ(p1["monoProcessed"], false);
    EXPECT_TRUE(p1["monoTracedWith"].is_null());
    EXPECT_FALSE(p1["metrics"].contains("monoInk") && !p1["metrics"]["monoInk"].is_null());
    EXPECT_FALSE(p1.contains("monoColourScreened"));
    EXPECT_FALSE(fs::exists(projects() / id / "mono" / "p1.png"));
    EXPECT_EQ(saved["pages"][1]["monoProcessed"], true);
    EXPECT_EQ(saved["pages"][1]["monoColourScreened"], true);

    const Json& copyright = saved["pages"][2];
    EXPECT_EQ(copyright["copyrightText"], "(c) Ann: Book");
    std::string file = copyright["file"];
    EXPECT_EQ(file.rfind("native-", 0), 0u) << file;
    EXPECT_TRUE(fs::is_regular_file(projects() / id / "art" / file));
    // Nothing left to refresh: opening the book again writes nothing.
    EXPECT_EQ(ok("load_project", {{"id", id}})["updatedAt"], saved["updatedAt"]);
}

} // namespace
