/*
 * Runs two book-planning commands through the harness and checks both the JSON reply and what is
 * left on disk. Each test points a shared store at folders under its own temporary directory and
 * hands it to the harness before the first command. The fixture then reads the AI log, and the
 * first test the saved book, from those same folders.
 */
#include "app/state.hpp"
#include "chatapp/contract.hpp"
#include "json/json_parse.hpp"
#include "commands/harness.hpp"
#include "settings/ai_log.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

// Builds a plan with 24 pages, prompted "page 1" to "page 24". The title is the part the tests
// follow, since it must come back as the name of the created book.
std::string plan_text(const std::string& title)
{
    Json pages = Json::array();
    for (int i = 0; i < 24; ++i)
        pages.push_back({{"prompt", "page " + std::to_string(i + 1)}});
    return json_compact(Json{{"title", title}, {"pages", pages}});
}

class PlanningCommands : public testing::Test {
protected:
    fs::path app_data() const { return m_dir.path() / "app"; }
    fs::path projects() const { return app_data() / "projects"; }
    std::vector<settings::AiLogEntry> log() const { return settings::read_ai_log(app_data(), 10); }
    test::TempDir m_dir;
};

TEST_F(PlanningCommands, AnswerTheBookWithItsWarningsOrTheirError)
{
    commands::Harness harness;
    auto state = std::make_shared<app::Store>();
    state->app_data = app_data();
    state->projects = projects();
    harness.app().manage(state);
    auto call = [&](const std::string& name, const Json& args) { return harness.call(name, json_compact(args)); };

    commands::Harness::Answer answer =
        call("create_book_from_json", {{"spec", Json::object()}, {"json", plan_text("T")}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const Json made = parse_json_value(answer.json);
    std::vector<std::string> keys;
    for (const auto& [key, value] : made.items())
        keys.push_back(key);
    // Sorting these two keys would give the same list, so the parsed reply alone cannot prove
    // their order; the check on the raw text below does.
    EXPECT_EQ(keys, (std::vector<std::string>{"project", "warnings"}));
    EXPECT_TRUE(answer.json.starts_with("{\"project\":{"));
    EXPECT_EQ(store::load_book(projects(), made["project"]["id"].get<std::string>()).name, "T");

    EXPECT_EQ(call("create_book_from_json", {{"spec", Json::object()}, {"json", "no plan here"}}).error(),
        "no JSON object found in the reply");
    // Checked after one successful and one refused call: neither adds a log entry, unlike planning
    // through the chat app.
    EXPECT_TRUE(log().empty());
}

TEST_F(PlanningCommands, ChatPlanningAsksChatGptThroughTheInstalledDriver)
{
    commands::Harness harness;
    auto state = std::make_shared<app::Store>();
    state->app_data = app_data();
    state->projects = projects();
    harness.app().manage(state);
    settings::AppSettings s = settings::default_settings();
    s.chat_app = settings::ChatApp::dola;
    settings::write_settings(app_data(), s);

    std::vector<chatapp::ChatRequest> asked;
    // The lambda answers in place of a real chat app and keeps a copy of the request. It holds the
    // vector by reference, so the vector must still be alive whenever the command calls the
    // driver.
    state->chat_app_driver = chatapp::ChatAppDriver([&](const chatapp::ChatRequest& request) {
        asked.push_back(request);
        return ai::TextAndImages{plan_text("Chatted"), {}, 42};
    });
    const commands::Harness::Answer answer =
        harness.call("plan_book_via_chat", json_compact(Json{{"spec", {{"topic", "owls"}}}}));
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(parse_json_value(answer.json)["project"]["name"], "Chatted");
    // A fatal check, because indexing an empty vector below would be undefined behaviour. The log
    // size is checked the same way.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].address, chatapp::chatgpt_start_address); // Dola is configured; planning uses ChatGPT
    EXPECT_EQ(asked[0].app, settings::ChatApp::chat_gpt);
    EXPECT_FALSE(asked[0].expect_images);
    EXPECT_NE(asked[0].prompt.find("The book is about: owls"), std::string::npos);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].model, "ChatGPT");
}

} // namespace
