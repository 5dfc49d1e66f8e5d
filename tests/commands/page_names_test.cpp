#include "base/files.hpp"
#include "base/unicode.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/zip.hpp"
#include "commands/command_fixture.hpp"
#include "imgops/encode.hpp"
#include "store/author_rules.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

std::string utf8(char32_t c)
{
    std::string out;
    append_utf8(out, c);
    return out;
}

struct NameCase {
    std::string name;
    std::string kept; // the name the book keeps
};

// Names with each direction control, which would reorder or mirror what the
// interface shows after them ("Lion" and U+202E before "(183 ppi)" read
// "(ipp 381)"), and ordinary names, Arabic and mixed ones, which stay whole.
std::vector<NameCase> name_cases()
{
    std::vector<NameCase> cases;
    for (char32_t c :
        {U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E', U'\u2066', U'\u2067', U'\u2068', U'\u2069'})
        cases.push_back({"Lion" + utf8(c) + " 2", "Lion 2"});
    cases.push_back({"\u2069\u202EEscape 34", "Escape 34"});
    cases.push_back({"\u202Bأسد\u202C  (2)", "أسد  (2)"});
    for (const char* ordinary : {"أسد", "بومة 12 PDF", "Lion أسد 183", "  Owl  ", "Owl\u200F 12", "\u200Eقطة (3)"})
        cases.push_back({ordinary, ordinary});
    return cases;
}

class PageNames : public test::CommandTest {
protected:
    PageNames() { m_book = ok("create_project", {{"name", "Names"}})["id"].get<std::string>(); }

    std::string m_book;
};

// Wherever a name enters a book, it never keeps a direction control: a
// picked file's name, a stored book's name and an archive's names lose them, a name the window
// or the assistant sends with one is refused and changes nothing.
TEST_F(PageNames, NoPageNameKeepsADirectionControl)
{
    const std::string refusal(store::page_name_direction_refusal);
    const std::vector<NameCase> cases = name_cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const NameCase& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
        const bool refused = c.kept != c.name;

        // Import pages names the page after its file.
        const fs::path picked = m_dir.path() / ("picked" + std::to_string(i)) / (c.name + ".png");
        fs::create_directories(picked.parent_path());
        write_file_atomic(picked, imgops::encode_png(test::block_picture(8, 8, 2, 2, 6, 6, {0, 0, 0})));
        Json added = ok("add_pages", {{"id", m_book}, {"paths", {picked.string()}}});
        const Json& page = added[0]["pages"].back();
        EXPECT_EQ(page["name"], c.kept);
        EXPECT_FALSE(has_direction_controls(page["file"].get<std::string>()));

        // A name typed on a card comes with the window's save.
        Json sent = ok("load_project", {{"id", m_book}});
        const Json before = sent;
        sent["pages"].back()["name"] = c.name;
        if (refused) {
            EXPECT_EQ(error("save_project", {{"project", sent}}), refusal);
            EXPECT_EQ(ok("load_project", {{"id", m_book}}), before);
            EXPECT_EQ(error("new_page", {{"id", m_book}, {"name", c.name}}), refusal);
        } else {
            EXPECT_EQ(ok("save_project", {{"project", sent}})["pages"].back()["name"], c.name);
        }

        // A book stored with the name (by an earlier version) opens with the
        // name kept, listed, trashed or as the blank replacement, and saves so.
        const std::string id = "stored" + std::to_string(i);
        const Json named = {{"id", "p"}, {"name", c.name}};
        Json stored = {{"id", id}, {"name", "Stored"}, {"pages", {named}},
            {"trash", {{{"page", {{"id", "t"}, {"name", c.name}}}, {"index", 0}, {"removedAt", ""}}}},
            {"pdf", {{"blankReplacement", {{"page", named}}}}}};
        fs::create_directories(projects() / id);
        write_file_atomic(projects() / id / "project.json", json_compact(stored));
        Json loaded = ok("load_project", {{"id", id}});
        EXPECT_EQ(loaded["pages"][0]["name"], c.kept);
        EXPECT_EQ(loaded["trash"][0]["page"]["name"], c.kept);
        EXPECT_EQ(loaded["pdf"]["blankReplacement"]["page"]["name"], c.kept);
        EXPECT_EQ(ok("save_project", {{"project", loaded}})["pages"][0]["name"], c.kept);

        // So does the book in a backup or book ZIP such a version wrote.
        const fs::path archive = m_dir.path() / (id + ".zip");
        bookzip::ZipWriter writer(archive);
        writer.add_bytes(
            bookzip::manifest_file_name, std::string(bookzip::backup_manifest_text), bookzip::Storage::deflate);
        Json archived = stored;
        archived["pdf"]["blankReplacement"]["page"]["id"] = "blank-replacement";
        writer.add_bytes("project.json", json_compact(archived), bookzip::Storage::deflate);
        writer.finish();
        const Json imported = ok("import_book_zip", {{"path", archive.string()}});
        EXPECT_EQ(imported["pages"][0]["name"], c.kept);
        EXPECT_EQ(imported["trash"][0]["page"]["name"], c.kept);

        // And the book a plan archive describes, whose plan was written in an
        // editor that adds the controls around right-to-left text.
        const fs::path planned = m_dir.path() / (id + "-plan.zip");
        bookzip::ZipWriter plan_writer(planned);
        plan_writer.add_bytes(bookzip::manifest_file_name,
            R"({"format":"vellora-book","version":1,"plan":"plan.json","complete":true,"pages":[)"
            R"({"page":1,"file":"images/001.png"},{"page":2,"file":"images/002.png"}]})",
            bookzip::Storage::deflate);
        const Json plan = {{"title", "Planned"},
            {"pages", {{{"name", c.name}, {"prompt", "a lion"}}, {{"name", "Two"}, {"prompt", "an owl"}}}}};
        plan_writer.add_bytes("plan.json", json_compact(plan), bookzip::Storage::deflate);
        const std::vector<std::uint8_t> png = imgops::encode_png(test::block_picture(8, 8, 2, 2, 6, 6, {0, 0, 0}));
        for (const char* picture : {"images/001.png", "images/002.png"})
            plan_writer.add_bytes(picture, std::string(png.begin(), png.end()), bookzip::Storage::deflate);
        plan_writer.finish();
        const Json from_plan = ok("import_book_zip", {{"path", planned.string()}});
        ASSERT_EQ(from_plan["pages"].size(), 2u);
        EXPECT_EQ(from_plan["pages"][0]["name"], trim_white_space(c.kept)); // a plan's names are trimmed
        EXPECT_EQ(from_plan["pages"][0]["file"], "page-0001.png");
        EXPECT_EQ(from_plan["pages"][1]["name"], "Two");
    }
}

std::vector<char32_t> direction_controls()
{
    return {U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E', U'\u2066', U'\u2067', U'\u2068', U'\u2069'};
}

// Whether a value anywhere in the JSON holds a direction control.
bool holds_direction_control(const Json& value)
{
    if (value.is_string())
        return has_direction_controls(value.get<std::string>());
    if (value.is_structured()) {
        for (const Json& member : value) {
            if (holds_direction_control(member))
                return true;
        }
    }
    return false;
}

using BookTexts = PageNames;

// A book's own texts and its author's name follow the page names' rule: a
// command that sends one with a direction control is refused with its
// field's sentence and changes nothing, ordinary Arabic and mixed texts and
// the marks stay as they are.
TEST_F(BookTexts, ASentTextWithADirectionControlIsRefused)
{
    const std::string book_name(store::book_name_direction_refusal);
    const std::string subtitle(store::subtitle_direction_refusal);
    const std::string cover_text(store::cover_text_direction_refusal);
    const std::string author_name(store::author_name_direction_refusal);
    const std::string ada = ok("create_author", {{"name", "Ada"}})["id"].get<std::string>();
    Json layered = ok("load_project", {{"id", m_book}});
    layered["cover"]["texts"] = {{{"id", "words"}, {"slot", "front"}, {"role", "title"}, {"text", "Lions"}}};
    layered = ok("save_project", {{"project", layered}});
    ASSERT_EQ(layered["cover"]["texts"].size(), 1u);

    using Send = std::function<Json(Json, const std::string&)>;
    const auto document = [](const char* field, const char* inner = nullptr) {
        return [=](Json book, const std::string& text) {
            (inner ? book[field][inner] : book[field]) = text;
            return book;
        };
    };
    struct Row {
        const char* where;
        std::string refusal;
        std::function<std::string(const std::string&)> send; // the refusal, or "" once accepted
    };
    const auto saved = [&](Send change) {
        return [this, &layered, change](const std::string& text) {
            const Json sent = change(layered, text);
            const std::string refused = error("save_project", {{"project", sent}});
            const std::string restored = error("restore_document", {{"id", m_book}, {"document", sent}});
            EXPECT_EQ(refused, restored);
            return refused;
        };
    };
    const std::vector<Row> rows = {
        {"create_project", book_name,
            [this](const std::string& text) {
                return error("create_project", {{"name", text}});
            }},
        {"book name", book_name, saved(document("name"))},
        {"subtitle", subtitle, saved(document("subtitle"))},
        {"cover title", cover_text, saved(document("cover", "title"))},
        {"cover author line", cover_text, saved(document("cover", "author"))},
        {"cover text layer", cover_text, saved([](Json book, const std::string& text) {
             book["cover"]["texts"][0]["text"] = text;
             return book;
         })},
        {"create_author", author_name,
            [this](const std::string& text) {
                return error("create_author", {{"name", text}});
            }},
        {"rename_author", author_name,
            [this, &ada](const std::string& text) {
                return error("rename_author", {{"id", ada}, {"name", text}});
            }},
    };
    const Json before = ok("load_project", {{"id", m_book}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        for (char32_t c : direction_controls())
            EXPECT_EQ(row.send("Lions" + utf8(c) + " 12"), row.refusal);
        EXPECT_EQ(ok("load_project", {{"id", m_book}}), before);
    }
    // Ordinary names are no refusal: each is kept as sent.
    for (const char* ordinary : {"قطط", "قطط 2", "Lions\u200F 12", "\u200Eقطة (3)"}) {
        SCOPED_TRACE(ordinary);
        EXPECT_EQ(ok("create_project", {{"name", ordinary}})["name"], ordinary);
        Json sent = ok("load_project", {{"id", m_book}});
        sent["name"] = sent["subtitle"] = sent["cover"]["title"] = ordinary;
        const Json kept = ok("save_project", {{"project", sent}});
        EXPECT_EQ(kept["name"], ordinary);
        EXPECT_EQ(kept["subtitle"], ordinary);
        EXPECT_EQ(kept["cover"]["title"], ordinary);
        EXPECT_EQ(ok("create_author", {{"name", std::string(ordinary) + " Inkwell"}})["name"],
            std::string(ordinary) + " Inkwell");
    }
}

// A book that comes from a catalog row or a folder an earlier version wrote,
// from a backup or book ZIP, or from a plan, comes in with its texts and its
// author's name kept without their direction controls: its window, the book
// list, the author list and the cover never see one.
TEST_F(BookTexts, ABookFromElsewhereComesInWithoutDirectionControls)
{
    const std::string rle = utf8(U'\u202E');
    const std::string lri = utf8(U'\u2066');
    const Json stored = {{"id", "old"}, {"name", "Lions" + rle + " 12"}, {"subtitle", lri + "Big" + rle + " cats 3"},
        {"author", "Ada " + rle + "Inkwell 12"},
        {"cover",
            {{"title", "Lions" + rle + " 12"}, {"author", "Ada" + lri + " 7"},
                {"texts", {{{"id", "words"}, {"slot", "front"}, {"role", "title"}, {"text", "Lions" + rle + " 12"}}}}}},
        {"pages", {{{"id", "p"}, {"name", "Lion"}}}}};
    const auto check = [&](const Json& book, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(book["name"], "Lions 12");
        EXPECT_EQ(book["subtitle"], "Big cats 3");
        EXPECT_EQ(book["author"], "Ada Inkwell 12");
        EXPECT_EQ(book["cover"]["title"], "Lions 12");
        EXPECT_EQ(book["cover"]["author"], "Ada 7");
        ASSERT_EQ(book["cover"]["texts"].size(), 1u);
        EXPECT_EQ(book["cover"]["texts"][0]["text"], "Lions 12");
        EXPECT_FALSE(holds_direction_control(book)) << json_compact(book);
    };

    // A folder the catalog takes in, as an earlier version left it.
    fs::create_directories(projects() / "old");
    write_file_atomic(projects() / "old" / "project.json", json_compact(stored));
    check(ok("load_project", {{"id", "old"}}), "stored book");
    EXPECT_FALSE(holds_direction_control(ok("list_projects", {{"page", 0}, {"pageSize", 50}})));
    EXPECT_FALSE(holds_direction_control(ok("list_authors")));
    check(ok("save_project", {{"project", ok("load_project", {{"id", "old"}})}}), "stored book saved");

    // A backup or book ZIP such a version wrote.
    const fs::path archive = m_dir.path() / "old.zip";
    {
        bookzip::ZipWriter writer(archive);
        writer.add_bytes(
            bookzip::manifest_file_name, std::string(bookzip::backup_manifest_text), bookzip::Storage::deflate);
        Json archived = stored;
        archived["author"] = "Bo " + rle + "Quill 12";
        writer.add_bytes("project.json", json_compact(archived), bookzip::Storage::deflate);
        writer.finish();
    }
    Json imported = ok("import_book_zip", {{"path", archive.string()}});
    EXPECT_EQ(imported["author"], "Bo Quill 12");
    imported["author"] = "Ada Inkwell 12";
    check(imported, "book ZIP");

    // A plan, with its author named as a new author would be.
    const fs::path planned = m_dir.path() / "plan.zip";
    {
        bookzip::ZipWriter writer(planned);
        writer.add_bytes(bookzip::manifest_file_name,
            R"({"format":"vellora-book","version":1,"plan":"plan.json","author":"Archive"})",
            bookzip::Storage::deflate);
        const Json plan = {{"title", stored["name"]}, {"subtitle", stored["subtitle"]},
            {"author", {{"name", stored["author"]}}},
            {"cover", {{"texts", {{{"role", "title"}, {"text", "Lions" + rle + " 12"}}}}}},
            {"pages", {{{"name", "One"}, {"prompt", "a cat"}}}}};
        writer.add_bytes("plan.json", json_compact(plan), bookzip::Storage::deflate);
        writer.finish();
    }
    const Json from_plan = ok("import_book_zip", {{"path", planned.string()}});
    EXPECT_EQ(from_plan["name"], "Lions 12");
    EXPECT_EQ(from_plan["subtitle"], "Big cats 3");
    EXPECT_EQ(from_plan["author"], "Ada Inkwell 12");
    ASSERT_EQ(from_plan["cover"]["texts"].size(), 1u);
    EXPECT_EQ(from_plan["cover"]["texts"][0]["text"], "Lions 12");
    EXPECT_FALSE(holds_direction_control(from_plan));
    EXPECT_FALSE(holds_direction_control(ok("list_authors")));
}

} // namespace
