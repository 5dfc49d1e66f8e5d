#include "base/files.hpp"
#include "base/unicode.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/zip.hpp"
#include "commands/command_fixture.hpp"
#include "imgops/encode.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
