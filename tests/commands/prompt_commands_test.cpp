/*
 * Stores a small book in a temporary project folder, runs commands on it by id and compares the
 * JSON replies with exact values. A book is built in memory, written with save, and only then
 * visible to a command, so a later edit needs another save. Settings are changed the same way,
 * through the file under the app data folder, and the next call picks them up.
 */
#include "app/state.hpp"
#include "commands/harness.hpp"
#include "settings/settings.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using folvyn::commands::Harness;

namespace {

// compose_prompt and estimate_book_cost through the real dispatcher, on a
// stored book of the default 8.5 x 11 trim.
class PromptCommands : public testing::Test {
protected:
    // The projects folder is made first and the store handed over last, so a command finds both
    // paths set.
    PromptCommands()
    {
        m_state->app_data = m_dir.path() / "app";
        m_state->projects = m_state->app_data / "projects";
        std::filesystem::create_directories(m_state->projects);
        m_harness.app().manage(m_state);
    }

    void save(model::Project book)
    {
        // The book gets its own folder before it is persisted. Creating a folder that already
        // exists is not an error, so a test can save the same book again after changing it.
        std::filesystem::create_directories(m_state->projects / book.id);
        store::persist_project(m_state->projects, book);
    }

    // Pages get the ids p1, p2 and so on, with the same prompt and no title or file set here. A
    // count of 0 gives a book without pages, which the estimate test relies on.
    static model::Project book_with_pages(std::size_t count)
    {
        model::Project book = model::default_project();
        book.id = "book-1";
        book.name = "Farm";
        for (std::size_t i = 0; i < count; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i + 1);
            page.name = "Page " + std::to_string(i + 1);
            page.prompt = "A cow in a field";
            book.pages.push_back(page);
        }
        return book;
    }

    Harness::Answer call(const std::string& command, const Json& args)
    {
        return m_harness.call(command, json_compact(args));
    }

    // Members are built in this order and destroyed in reverse, so the harness goes before the
    // store and the directory object goes last.
    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(PromptCommands, ComposePromptRepliesTheComposedRecord)
{
    save(book_with_pages(1));
    const auto answer = call("compose_prompt", {{"id", "book-1"}, {"pageId", "p1"}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const Json reply = Json::parse(answer.json);
    EXPECT_TRUE(reply["text"].get<std::string>().starts_with("Draw a new PORTRAIT (about 3:4) black-and-white coloring "
                                                             "page for a printed coloring book: A cow in a field\n\n"));
    // These sizes fit 300 pixels per inch rounded to a multiple of 16: 7.875 x 300 = 2362.5 gives
    // 2368, and 10.5 x 300 = 3150 gives 3152.
    EXPECT_EQ(reply["widthPx"], 2368);
    EXPECT_EQ(reply["heightPx"], 3152);
    EXPECT_EQ(reply["aspect"], "3:4");
    EXPECT_EQ(reply["target"], "live-area");
    EXPECT_EQ(reply["empty"], false);
    EXPECT_EQ(reply["elements"], Json::array({"animal", "scenery"}));
    EXPECT_TRUE(answer.json.starts_with(R"({"text":)"));
    // Matching the raw text also fixes the key order and the way numbers are written, which
    // comparing parsed values would miss. The ratio is that of the inch sizes, 7.875 / 10.5 =
    // 0.75, not of the rounded pixels.
    EXPECT_NE(
        answer.json.find(
            R"(,"widthIn":7.875,"heightIn":10.5,"widthPx":2368,"heightPx":3152,"aspect":"3:4","ratio":0.75,"empty":false,"target":"live-area","elements":["animal","scenery"]})"),
        std::string::npos)
        << answer.json;

    // The blank-page replacement is a page like any other.
    const auto blank = call("compose_prompt", {{"id", "book-1"}, {"pageId", "blank-replacement"}});
    ASSERT_TRUE(blank.ok) << blank.json;
    // Emptiness is reported as a flag in a successful reply, so a caller has to look at it and not
    // just at whether the call succeeded.
    EXPECT_EQ(Json::parse(blank.json)["empty"], true);
}

// The same titled book is saved twice, first without and then with a text style for titles. The
// first call must be refused; the second must give up image height to the title and mention it in
// the prompt.
TEST_F(PromptCommands, ComposePromptLaysOutTheTitleFirst)
{
    model::Project book = book_with_pages(1);
    book.pages[0].title = "On the Farm";
    save(book);
    EXPECT_EQ(call("compose_prompt", {{"id", "book-1"}, {"pageId", "p1"}}).error(),
        "Choose a page-title font on the Style tab before adding titles");

    model::TextStyle title;
    // Without a style of this id the call above was refused, so the id is what links the style to
    // page titles.
    title.id = "page-title";
    title.family = "Lato";
    title.weight = 700;
    title.size_pt = 36;
    title.line_height = 1.2;
    book.text_styles.push_back(title);
    save(book);
    const auto answer = call("compose_prompt", {{"id", "book-1"}, {"pageId", "p1"}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const Json reply = Json::parse(answer.json);
    // One title line takes 36 x 1.2 = 43.2 points, or 0.6 inch, so the image height must fall
    // below 10.5 - 0.38 = 10.12 inches.
    EXPECT_LT(reply["heightIn"].get<double>(), 10.5 - 0.38);
    EXPECT_NE(reply["text"].get<std::string>().find("\n\nThe page title is printed above this image by the app"),
        std::string::npos);
}

TEST_F(PromptCommands, ComposePromptErrors)
{
    save(book_with_pages(1));
    EXPECT_EQ(call("compose_prompt", {{"id", "book-1"}, {"pageId", "nope"}}).error(), "page not found");
    EXPECT_EQ(call("compose_prompt", {{"id", "book-1"}}).error(),
        "invalid args `pageId` for command `compose_prompt`: command compose_prompt missing required key pageId");
    // Only the failure is checked for an unknown book, not its wording.
    EXPECT_FALSE(call("compose_prompt", {{"id", "other"}, {"pageId", "p1"}}).ok);
}

TEST_F(PromptCommands, EstimatePricesTheFirstPagesComposedSize)
{
    model::Project book = book_with_pages(3);
    // A page with a file counts as done: the book still has 3 pages, but 2 remain to be paid for.
    book.pages[2].file = "done.png";
    save(book);
    const auto answer = call("estimate_book_cost", {{"id", "book-1"}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const Json reply = Json::parse(answer.json);
    // Nothing has written settings yet, so this is the default provider.
    EXPECT_EQ(reply["provider"], "gemini");
    EXPECT_EQ(reply["width"], 2368);
    EXPECT_EQ(reply["height"], 3152);
    EXPECT_EQ(reply["clamped"], false);
    EXPECT_EQ(reply["count"], 3);
    EXPECT_EQ(reply["remaining"], 2);
    // The total covers the remaining pages only: 2 times the price of one image, not 3.
    EXPECT_DOUBLE_EQ(reply["totalUsd"].get<double>(), 2 * reply["perImageUsd"].get<double>());

    auto settings = settings::read_settings(m_state->app_data);
    settings.image_provider = settings::AiProvider::open_ai;
    settings::write_settings(m_state->app_data, settings);
    const Json openai = Json::parse(call("estimate_book_cost", {{"id", "book-1"}}).json);
    // Scaling the width by 2160 / 3152 gives about 1622.7, and 1616 is the multiple of 16 just
    // below it. The clamped flag tells the caller that the composed size was not kept.
    EXPECT_EQ(openai["width"], 1616); // 2368 x 3152 fitted into the 2160-pixel-high box
    EXPECT_EQ(openai["height"], 2160);
    EXPECT_EQ(openai["clamped"], true);
}

TEST_F(PromptCommands, EstimateWithoutPagesAndForAnUnknownBook)
{
    save(book_with_pages(0));
    const Json reply = Json::parse(call("estimate_book_cost", {{"id", "book-1"}}).json);
    // With no first page to measure, the estimate falls back to a 1024 pixel square and still
    // succeeds, at a total of zero.
    EXPECT_EQ(reply["width"], 1024);
    EXPECT_EQ(reply["height"], 1024);
    EXPECT_EQ(reply["count"], 0);
    EXPECT_EQ(reply["remaining"], 0);
    EXPECT_EQ(reply["totalUsd"], 0);
    EXPECT_FALSE(call("estimate_book_cost", {{"id", "missing"}}).ok);
    EXPECT_FALSE(call("estimate_book_cost", Json::object()).ok);
}

} // namespace
