#include "app/state.hpp"
#include "commands/harness.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

// The cover commands through the real dispatcher on stored books.
class CoverCommands : public testing::Test {
protected:
    CoverCommands()
    {
        m_state->app_data = m_dir.path() / "app";
        m_state->projects = m_state->app_data / "projects";
        fs::create_directories(m_state->projects);
        m_harness.app().manage(m_state);
    }

    void save(model::Project book)
    {
        fs::create_directories(m_state->projects / book.id);
        store::persist_project(m_state->projects, book);
    }

    model::Project load() { return store::load_book(m_state->projects, "book-1"); }
    fs::path folder() { return m_state->projects / "book-1"; }

    static model::Project book_with_pages(std::size_t count)
    {
        model::Project book = model::default_project();
        book.id = "book-1";
        book.name = "Summer Cats";
        for (std::size_t i = 0; i < count; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i + 1);
            page.name = "Page " + std::to_string(i + 1);
            page.prompt = "A cat";
            book.pages.push_back(page);
        }
        return book;
    }

    Harness::Answer call(const std::string& command, const Json& args = Json::object())
    {
        return m_harness.call(command, json_compact(args));
    }
    Json ok(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? Json::parse(answer.json) : Json();
    }
    std::string error(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " succeeded: " << answer.json;
        return answer.error();
    }

    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

} // namespace

TEST_F(CoverCommands, GeometryReportsTheBookAndItsTitleWarnings)
{
    model::Project book = book_with_pages(4);
    book.cover.layout = model::CoverLayout::front;
    book.cover.lettering.mode = model::LetteringMode::drawn;
    save(book);
    Harness::Answer plain = call("geometry", {{"id", "book-1"}});
    ASSERT_TRUE(plain.ok) << plain.json;
    EXPECT_EQ(plain.json.rfind(R"({"titleLayouts":{},"coverTexts":null,"barcode":null,"interiorPageCount":)", 0), 0u)
        << plain.json;
    Json report = Json::parse(plain.json);
    EXPECT_EQ(report["designCount"], 4);
    EXPECT_EQ(report["designSides"].size(), 4u);

    book.pages[1].title = "Kittens";
    book.pages[3].title = "More kittens";
    save(book);
    report = ok("geometry", {{"id", "book-1"}});
    EXPECT_EQ(report["titleLayouts"], Json::object());
    EXPECT_EQ(report["warnings"].back(), "Page titles: Choose a page-title font on the Style tab before adding titles");

    model::TextStyle style;
    style.id = "page-title";
    style.name = "Page title";
    style.family = "Lato";
    style.weight = 700;
    style.size_pt = 28;
    book.text_styles.push_back(style);
    save(book);
    report = ok("geometry", {{"id", "book-1"}});
    ASSERT_EQ(report["titleLayouts"].size(), 2u) << report["warnings"].dump();
    EXPECT_EQ(report["titleLayouts"]["p2"]["text"]["style"], "page-title");
    EXPECT_GT(report["titleLayouts"]["p4"]["reserveIn"].get<double>(), 0);
    for (const Json& warning : report["warnings"])
        EXPECT_EQ(warning.get<std::string>().rfind("Page titles", 0), std::string::npos);
}

TEST_F(CoverCommands, GeometryTypesetsTheCoverLettering)
{
    model::Project book = book_with_pages(2);
    book.cover.include_title = true;
    book.cover.lettering.mode = model::LetteringMode::typeset;
    book.cover.title = "Summer Cats";
    save(book);
    Harness::Answer answer = call("geometry", {{"id", "book-1"}});
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_NE(answer.json.find(R"("coverTexts":{"layers":[{"id":")"), std::string::npos) << answer.json;
    Json report = Json::parse(answer.json);
    ASSERT_TRUE(report["coverTexts"].is_object()) << report["warnings"].dump();
    ASSERT_FALSE(report["coverTexts"]["layers"].empty());
    const Json& layer = report["coverTexts"]["layers"][0];
    for (const char* key : {"id", "slot", "role", "host", "order", "box", "safe", "rotation", "pivot", "lines", "color",
             "opacity", "effect", "effectColor", "shape", "bounds", "issues", "echo"})
        EXPECT_TRUE(layer.contains(key)) << key;
    EXPECT_TRUE(layer["pivot"].is_array());
    EXPECT_TRUE(layer["echo"].is_object());
    EXPECT_NE(report["barcode"], Json());
}

TEST_F(CoverCommands, GeometryOfAnUnknownBookFails)
{
    EXPECT_FALSE(error("geometry", {{"id", "nope"}}).empty());
    EXPECT_EQ(error("geometry").rfind("invalid args `id`", 0), 0u);
}
