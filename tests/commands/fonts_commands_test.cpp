/*
 * Drives the font commands through the dispatcher and checks their JSON answers together with the
 * files they leave on disk. Each test starts from a fresh book "b1", and a font comes either from
 * built-in data, from the book's own fonts folder or from the library that lies beside the books.
 * Saving a preview fills that library, which the listing and the ensure command then read. The
 * font service setting and the memory of failed fetches live outside the fixture, so they are set
 * before each test and put back after it.
 */
#include "app/state.hpp"
#include "base/files.hpp"
#include "commands/command_fixture.hpp"
#include "fonts/fonts.hpp"
#include "json/json_text.hpp"
#include "model/project.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::commands;

namespace {

// The real dispatcher with a Store in a temporary folder holding the book
// "b1", and a web-font service that cannot be reached, so only built-in and
// kept fonts resolve.
class FontCommands : public test::CommandTest {
protected:
    // The book's folder is made before the book is persisted into it. The failure memory is
    // cleared last, so that a fetch that failed in an earlier test cannot answer for this one.
    FontCommands()
    {
        m_state->app_data = m_dir.path() / "data";
        model::Project book = model::default_project();
        book.id = "b1";
        fs::create_directories(projects() / book.id);
        store::persist_project(projects(), book);
        fonts::set_font_service({"https://127.0.0.1:1/css2", "https://127.0.0.1:1/metadata/fonts", std::nullopt});
        fonts::clear_font_failure_memory();
    }
    // Service and failure memory outlive the fixture object; without this, later tests in the same
    // process would inherit the unreachable addresses.
    ~FontCommands() override
    {
        fonts::set_font_service({});
        fonts::clear_font_failure_memory();
    }

    fs::path library() const { return projects() / ".font-library"; }

    // Keeps a font by previewing it with save set. A record name also copies the JSON record, but
    // not the font, under that name: Mali 600 with "copy.json" leaves two records and one
    // Mali-600.ttf.
    void keep(const std::string& family, std::uint32_t weight, const std::string& record_name = "")
    {
        ok("preview_font", {{"id", "b1"}, {"family", family}, {"weight", weight}, {"save", true}});
        if (!record_name.empty())
            fs::copy_file(library() / (fonts::safe_file_name(family) + "-" + std::to_string(weight) + ".json"),
                library() / record_name);
    }

};

Json cover_with(Json texts)
{
    return {{"includeTitle", true}, {"lettering", {{"mode", "typeset"}}}, {"texts", std::move(texts)}};
}

// The id joins role and font, as in "titleGloock", so layers differ in id as long as that pair
// differs.
Json text_layer(const std::string& role, const std::string& font, bool visible = true)
{
    return {{"id", role + font}, {"role", role}, {"font", font}, {"visible", visible}};
}

TEST_F(FontCommands, PreviewFetchesAndSavesIntoTheLibrary)
{
    // The spaces around the family are trimmed before the file name and the record are made.
    // Without save, not even the library folder appears.
    Json record = ok("preview_font", {{"id", "b1"}, {"family", " Sigmar "}, {"weight", 400}});
    const std::string cached = (projects() / "b1" / "fonts" / "Sigmar-400.ttf").string();
    EXPECT_EQ(record, (Json{{"family", "Sigmar"}, {"weight", 400}, {"file", cached}, {"error", nullptr}}));
    EXPECT_FALSE(fs::exists(library()));

    // Keeping the same font twice must leave one pair of files, not a second copy.
    keep("Sigmar", 400);
    keep("Sigmar", 400);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(library()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Sigmar-400.json", "Sigmar-400.ttf"}));
    // Compared as text, which pins the key order too. The stored path is the book's cached file,
    // not the library copy.
    EXPECT_EQ(read_file_text(library() / "Sigmar-400.json"),
        R"({"family":"Sigmar","weight":400,"file":")" + cached + R"(","error":null})");
}

TEST_F(FontCommands, PreviewRefusals)
{
    // Valid weights are the hundreds from 100 to 900: 0 and 1000 are out of range, 450 is between
    // steps, 50 and 950 are both.
    for (int weight : {0, 50, 450, 950, 1000}) {
        SCOPED_TRACE(weight);
        EXPECT_EQ(
            error("preview_font", {{"id", "b1"}, {"family", "Sigmar"}, {"weight", weight}}), "invalid font weight");
    }
    // Id and weight are both wrong here, and the id's refusal shows that it is checked first.
    EXPECT_EQ(error("preview_font", {{"id", "../x"}, {"family", "Sigmar"}, {"weight", 450}}), "invalid project id");
    // A whole number written as a float is still refused, not converted.
    EXPECT_EQ(error("preview_font", {{"id", "b1"}, {"family", "Sigmar"}, {"weight", 400.0}}),
        "invalid args `weight` for command `preview_font`: invalid type: floating point `400.0`, expected u32");
    // 100 passes the weight check; Lexend at 100 is not built in, so the fetch error answers.
    EXPECT_TRUE(error("preview_font", {{"id", "b1"}, {"family", "Lexend"}, {"weight", 100}})
                    .starts_with("cannot reach Google Fonts for \"Lexend\": "));
}

TEST_F(FontCommands, LocalFontsListsKeptFontsInOrder)
{
    // The library folder does not exist yet, which gives an empty list and no error.
    EXPECT_EQ(ok("local_fonts"), Json::array());
    keep("Lexend", 700);
    keep("Mali", 600, "copy.json");
    keep("Figtree", 700);
    // Left out: a font without its record, a record without its font, a
    // capitalised extension, a temporary file and a record that is not valid.
    fs::remove(library() / "Figtree-700.ttf");
    fs::copy_file(library() / "Lexend-700.ttf", library() / "Orphan-400.ttf");
    fs::copy_file(library() / "Lexend-700.json", library() / "upper.JSON");
    write_file_atomic(library() / ".Lexend-700.ttf.0123456789abcdef.tmp", std::string("x"));
    // This record has no "file" key, though the Lexend 700 font it names is present.
    write_file_atomic(library() / "bad.json", std::string(R"({"family":"Lexend","weight":700})"));
    // The family key appears twice. Lexend 700 exists in the library, so taking the first value
    // could list it once more.
    write_file_atomic(
        library() / "twice.json", std::string(R"({"family":"Lexend","weight":700,"file":"","family":"Mali"})"));

    Json listed = ok("local_fonts");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["family"], "Lexend");
    // The answer points to the library's font, although the stored record names the book's cached
    // file.
    EXPECT_EQ(listed[0]["file"], (library() / "Lexend-700.ttf").string());
    EXPECT_EQ(listed[1]["family"], "Mali");
    EXPECT_EQ(listed[2], listed[1]); // the copy under another name lists it again
    EXPECT_TRUE(listed[1]["error"].is_null());
}

TEST_F(FontCommands, LocalFontsOrdersByFamilyBytesThenWeight)
{
    fs::create_directories(library());
    // Written out of order on purpose. Capitals sort before small letters by byte, so "Zed" comes
    // before "abc"; ignoring case would put it last.
    for (auto [family, weight] :
        std::initializer_list<std::pair<const char*, int>>{{"abc", 700}, {"abc", 400}, {"Ab", 900}, {"Zed", 100}}) {
        std::string base = std::string(family) + "-" + std::to_string(weight);
        write_file_atomic(library() / (base + ".ttf"), std::string("font"));
        // The stored "old" error must not come back: the loop below expects null for each record.
        write_file_atomic(library() / (base + ".json"),
            json_compact({{"family", family}, {"weight", weight}, {"file", "elsewhere"}, {"error", "old"}}));
    }
    std::string order;
    for (const Json& record : ok("local_fonts")) {
        order += record["family"].get<std::string>() + " " + std::to_string(record["weight"].get<int>()) + ", ";
        EXPECT_TRUE(record["error"].is_null());
    }
    EXPECT_EQ(order, "Ab 900, Zed 100, abc 400, abc 700, ");
}

TEST_F(FontCommands, EnsureFontsWithArgumentsReadsNoBook)
{
    // The book's own style would give a record of its own were the book read.
    model::Project stored = store::load_book(projects(), "b1");
    stored.text_styles = {{"own", "own", "Mali", 600}};
    store::persist_project(projects(), stored);
    // Weight 0 comes back as 700 and 1000 as 900, where preview_font refuses both. The blank
    // family gives no record, so four styles yield three.
    Json styles = Json::array({
        {{"id", "s1"}, {"name", "a"}, {"family", "Lexend"}, {"weight", 0}},
        {{"id", "s2"}, {"name", "b"}, {"family", " "}, {"weight", 700}},
        {{"id", "s3"}, {"name", "c"}, {"family", "Lexend"}, {"weight", 700}},
        {{"id", "s4"}, {"name", "d"}, {"family", "No Such Family"}, {"weight", 1000}},
    });
    Json cover = cover_with(Json::array({text_layer("title", "Gloock"), text_layer("author", ""),
        text_layer("tagline", "Newsreader"), text_layer("badge", "Unknown Face", false)}));
    Json records = ok("ensure_fonts", {{"id", "b1"}, {"textStyles", styles}, {"cover", cover}});
    std::vector<std::string> seen;
    for (const Json& record : records)
        seen.push_back(record["family"].get<std::string>() + " " + std::to_string(record["weight"].get<int>()));
    // Styles are not merged; the elegant preset's author and tagline fonts are one pair; the hidden badge is skipped.
    EXPECT_EQ(seen,
        (std::vector<std::string>{"Lexend 700", "Lexend 700", "No Such Family 900", "Gloock 400", "Newsreader 500"}));
    // A font that cannot be fetched does not fail the command; its record carries the error and an
    // empty file.
    EXPECT_TRUE(records[2]["error"].get<std::string>().starts_with("cannot reach Google Fonts for \"No Such Family\""));
    EXPECT_EQ(records[2]["file"], "");
    EXPECT_TRUE(records[3]["error"].is_null());

    // An empty style list counts as given: only Gloock 400 and Newsreader 500 answer, without the
    // stored Mali 600.
    Json only_cover = ok("ensure_fonts", {{"id", "b1"}, {"textStyles", Json::array()}, {"cover", cover}});
    EXPECT_EQ(only_cover.size(), 2u);
    // With textStyles left out the book has to be read, so a missing one is now an error.
    EXPECT_TRUE(error("ensure_fonts", {{"id", "missing"}, {"cover", cover}}).starts_with("project missing not found"));
    EXPECT_EQ(error("ensure_fonts", {{"id", "a b"}}), "invalid project id");
}

TEST_F(FontCommands, EnsureFontsRemembersCoverFailuresUnlessForced)
{
    fs::path book = projects() / "b1";
    Json cover =
        cover_with(Json::array({{{"id", "t"}, {"role", "title"}, {"font", "Remote Face"}, {"customFont", true}}}));
    Json args = {{"id", "b1"}, {"textStyles", Json::array()}, {"cover", cover}};
    std::string first = ok("ensure_fonts", args)[0]["error"];
    // Within 120 s the remembered failure answers without a new fetch.
    EXPECT_EQ(ok("ensure_fonts", args)[0]["error"], first);
    // Sigmar's bytes serve as a usable font filed under the other family's name.
    auto sigmar = *fonts::builtin_font_data("Sigmar", 400);
    fonts::write_font_cache(fonts::font_library_dir(book, "Remote Face", 400), sigmar);
    // A library copy counts as present and is used at once.
    EXPECT_TRUE(ok("ensure_fonts", args)[0]["error"].is_null());
    // Both places are emptied, since a copy left in either could still answer. Removing a file
    // that is not there is no error.
    fs::remove(fonts::font_library_dir(book, "Remote Face", 400));
    fs::remove(fonts::font_cache_path(book, "Remote Face", 400));
    EXPECT_EQ(ok("ensure_fonts", args)[0]["error"], first); // downloaded again, failed again

    // A malformed address gives another text once the font is tried again.
    fonts::set_font_service({"https://[bad/css2", "https://[bad/metadata/fonts", std::nullopt});
    // The old text proves that no new attempt was made, and that changing the service does not
    // clear the memory.
    EXPECT_EQ(ok("ensure_fonts", args)[0]["error"], first);
    args["force"] = true;
    std::string forced = ok("ensure_fonts", args)[0]["error"];
    EXPECT_NE(forced, first);
    EXPECT_TRUE(forced.starts_with("cannot reach Google Fonts for \"Remote Face\": ")) << forced;
}

TEST_F(FontCommands, SearchFontsAnswersRowsFromTheBooksCatalogue)
{
    EXPECT_EQ(error("search_fonts", {{"id", "a/b"}, {"query", ""}}), "invalid project id");
    EXPECT_TRUE(
        error("search_fonts", {{"id", "b1"}, {"query", ""}}).starts_with("cannot reach the Google Fonts catalogue: "));
    fs::create_directories(projects() / "b1" / "fonts");
    // With a catalogue file in the book's fonts folder the search answers, though the service is
    // still unreachable.
    write_file_atomic(projects() / "b1" / "fonts" / "catalog.json",
        std::string(R"({"familyMetadataList":[{"family":"Roboto Slab","category":"Serif","fonts":{"700":{},"100":{}}},)"
                    R"({"family":"Roboto","fonts":{"400i":{}}}]})"));
    // The query ignores case and "Roboto" comes first although the file lists it second. A missing
    // category becomes empty, the italic "400i" gives no weight, and 700 and 100 come back
    // ascending.
    EXPECT_EQ(ok("search_fonts", {{"id", "b1"}, {"query", "ROBOTO"}}),
        Json::parse(R"([{"family":"Roboto","category":"","weights":[]},)"
                    R"({"family":"Roboto Slab","category":"Serif","weights":["100","700"]}])"));
}

} // namespace
