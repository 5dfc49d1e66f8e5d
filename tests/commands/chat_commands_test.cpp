// The chat commands and the chat routes of drawing and planning through the
// real dispatcher; the browser tests drive the stand-in chat page in Debian's
// headless chromium with the real driver, its waits shortened.

#include "ai/provider_standin.hpp"
#include "app/state.hpp"
#include "chatapp/driver.hpp"
#include "chatapp/selectors.hpp"
#include "chrome/endpoints.hpp"
#include "commands/harness.hpp"
#include "json/json_parse.hpp"
#include "settings/ai_log.hpp"
#include "store/books.hpp"
#include "support/books.hpp"
#include "support/chat_page.hpp"
#include "support/headless_chromium.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace folvyn;
using commands::Harness;

namespace {

class Commands {
public:
    explicit Commands(const std::filesystem::path& app_data)
    {
        m_state->app_data = app_data;
        m_state->projects = app_data / "projects";
        // The real driver; only its waits are those a loaded test machine still meets.
        m_state->chat_app_driver = chatapp::ChatAppDriver(
            [](const chatapp::ChatRequest& request) { return chatapp::ask_chat_app(request, test::quick_chat_timings()); });
        std::filesystem::create_directories(m_state->projects);
        m_harness.app().manage(m_state);
    }

    Harness::Answer call(const std::string& name, const Json& args = Json::object())
    {
        return m_harness.call(name, json_compact(args), std::chrono::seconds(240));
    }
    Json ok(const std::string& name, const Json& args = Json::object())
    {
        const Harness::Answer answer = call(name, args);
        EXPECT_TRUE(answer.ok) << name << ": " << answer.json;
        return answer.ok ? parse_json_value(answer.json) : Json();
    }
    std::string error(const std::string& name, const Json& args = Json::object())
    {
        const Harness::Answer answer = call(name, args);
        EXPECT_FALSE(answer.ok) << name << ": " << answer.json;
        return answer.error();
    }

private:
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST(ChatCommands, ArgumentsAndLearnedRows)
{
    test::TempDir dir;
    Commands commands(dir.path());
    const std::pair<const char*, Json> refused[] = {
        {"chat_ask", {{"wantImage", false}}},
        {"chat_ask", {{"prompt", 5}, {"wantImage", false}}},
        {"chat_ask", {{"prompt", "hi"}}},
        {"chat_sign_in", Json::object()},
        {"chat_sign_in", {{"index", 256}}},
        {"chat_sign_in", {{"index", -1}}},
        {"forget_selectors", Json::object()},
    };
    for (const auto& [name, args] : refused) {
        const std::string error = commands.error(name, args);
        EXPECT_EQ(error.rfind("invalid args `", 0), 0u) << name << " " << args.dump() << ": " << error;
        EXPECT_NE(error.find(std::string("for command `") + name + "`"), std::string::npos) << error;
    }

    EXPECT_EQ(commands.ok("learned_selectors"), Json::array());
    chatapp::update_learned_selectors(dir.path(), [](chatapp::LearnedMap& map) {
        chatapp::Selectors older;
        older.composer = {"#old"};
        chatapp::Selectors newer;
        newer.composer = {"#box"};
        newer.image = {"img.result"};
        newer.stop = {"#halt"};
        map["old.test"] = {"2026-01-01T00:00:00Z", settings::ChatApp::custom, older};
        map["new.test"] = {"2026-06-01T00:00:00Z", settings::ChatApp::chat_gpt, newer};
    });
    // Newest first, keys in the record's order.
    EXPECT_EQ(commands.call("learned_selectors").json,
        R"([{"host":"new.test","learnedAt":"2026-06-01T00:00:00Z","composer":["#box"],"send":[],)"
        R"("image":["img.result"]},{"host":"old.test","learnedAt":"2026-01-01T00:00:00Z",)"
        R"("composer":["#old"],"send":[],"image":[]}])");
    const Json rows = commands.ok("learned_selectors");
    EXPECT_EQ(commands.ok("forget_selectors", {{"host", "nowhere.test"}}), rows);
    const Json left = commands.ok("forget_selectors", {{"host", "new.test"}});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["host"], "old.test");
}

class ChatInBrowser : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::chromium_installed())
            GTEST_SKIP() << "Debian's chromium is not installed";
        page = std::make_unique<test::ChatPageStandIn>();
        commands = std::make_unique<Commands>(app_data());
    }

    std::filesystem::path app_data() const { return browser.app_data(); }

    // Settings for the first profile's headless browser at the page's scenario.
    void use_page(const std::string& scenario)
    {
        settings::AppSettings s = test::keyed_settings(settings::AiProvider::open_ai);
        s.browser_path = browser.launch().browser_path;
        s.browser_port = browser.launch().port;
        s.browser_window = settings::BrowserWindowMode::offscreen;
        s.chat_url = page->address(scenario);
        settings::write_settings(app_data(), s);
    }

    test::HeadlessChromium browser{"--ignore-certificate-errors"};
    std::unique_ptr<test::ChatPageStandIn> page;
    std::unique_ptr<Commands> commands;
};

TEST_F(ChatInBrowser, AskProfilesAndSignIn)
{
    use_page("fast");
    Json answer = commands->ok("chat_ask", {{"prompt", "  hello there \n"}, {"wantImage", false}});
    EXPECT_EQ(answer["app"], "ChatGPT");
    EXPECT_EQ(answer["text"], "You said: hello there");
    EXPECT_EQ(answer["imageCount"], 0);
    EXPECT_GT(answer["ms"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(answer.size(), 4u);

    answer = commands->ok("chat_ask", {{"prompt", "draw a fox"}, {"wantImage", true}});
    EXPECT_EQ(answer["imageCount"], 2) << answer.dump(); // the small icon is no result

    const Json profiles = commands->ok("chat_profiles");
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0],
        Json({{"index", 0}, {"port", browser.launch().port}, {"folder", browser.launch().folder.string()},
            {"running", true}, {"signedIn", true}, {"problem", ""}}));
    // A profile past the configured count opens the last one, in the chat's
    // own tab: the check above left it open, and a second one would hide a
    // sign-in from the next check.
    EXPECT_EQ(commands->ok("chat_sign_in", {{"index", 5}}), Json());
    const std::string host = chatapp::chat_app_host(page->address());
    const auto targets = chrome::list_browser_targets(browser.launch());
    EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                  [&](const chrome::Target& t) { return t.url.find("://" + host) != std::string::npos; }),
        1);
}

TEST_F(ChatInBrowser, LearnsAChangedMessageBoxAndForgetsIt)
{
    test::ProviderStandIn model;
    const auto model_says = [&](const std::string& text) {
        model.reply(Json{{"choices", {{{"message", {{"content", text}}}}}}});
    };
    use_page("changed");
    const std::string host = chatapp::chat_app_host(page->address());

    // Selectors that find nothing on the page are not kept.
    model_says(R"({"composer": ["#nowhere"]})");
    const std::string refused = commands->error("chat_ask", {{"prompt", "hello"}, {"wantImage", false}});
    EXPECT_EQ(refused.rfind("and working it out from the page failed: those selectors found nowhere to type on this "
                            "page: ChatGPT did not offer a place to type.",
                  0),
        0u)
        << refused;
    EXPECT_EQ(commands->ok("learned_selectors"), Json::array());

    // Of what the model proposes, only what is on the page in the role it
    // claims is kept: not the "Log out" link as the send control, nor every
    // picture of the page as a result, nor as the reply the form after the
    // thread (its text is the send control's "Go"), the whole page, or the
    // "can make mistakes" line that the answer does not change.
    model_says("The box moved:\n{\"composer\": [\"#message-input\", \"textarea[data-testid='composer-input']\"], "
               "\"send\": [\"a[href*=logout]\", \"#send\"], \"image\": [\"img\"], "
               "\"reply\": [\"#composer-form\", \"body\", \"#notice\", \"#composer-form\"], "
               "\"exclude\": [\"/avatar\", \"img[alt*=Logo i]\"]}");
    EXPECT_EQ(commands->ok("chat_ask", {{"prompt", "what is two plus two"}, {"wantImage", false}})["text"],
        "You said: what is two plus two");
    ASSERT_EQ(model.seen().size(), 2u);
    const std::string question = model.last().json()["messages"][0]["content"];
    EXPECT_NE(question.find("PAGE INVENTORY:\n{\"url\":\"" + page->address("changed")), std::string::npos) << question;
    EXPECT_NE(question.find("\"id\":\"message-input\""), std::string::npos) << question;

    const Json rows = commands->ok("learned_selectors");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["host"], host);
    EXPECT_EQ(rows[0]["composer"], Json({"#message-input", "textarea[data-testid='composer-input']"}));
    EXPECT_EQ(rows[0]["send"], Json({"#send"}));
    EXPECT_EQ(rows[0]["image"], Json::array());
    const chatapp::Selectors kept = chatapp::load_learned_selectors(app_data()).at(host).selectors;
    EXPECT_EQ(kept.reply, std::vector<std::string>{});
    EXPECT_EQ(kept.exclude, std::vector<std::string>{"/avatar"});

    // The next call starts with what was learned: the model is not asked again.
    EXPECT_EQ(commands->ok("chat_ask", {{"prompt", "again"}, {"wantImage", false}})["text"], "You said: again");
    EXPECT_EQ(model.seen().size(), 2u);

    // A reply selector kept earlier that reads the send control's label is
    // set aside for the built-in reading, without asking the model.
    chatapp::update_learned_selectors(
        app_data(), [&](chatapp::LearnedMap& map) { map.at(host).selectors.reply = {"#composer-form"}; });
    EXPECT_EQ(commands->ok("chat_ask", {{"prompt", "and three plus three"}, {"wantImage", false}})["text"],
        "You said: and three plus three");
    EXPECT_EQ(model.seen().size(), 2u);

    EXPECT_EQ(commands->ok("forget_selectors", {{"host", host}}), Json::array());
}

// Each row in a browser of its own: a host's chat tab is reused as it is.
TEST(ChatFailures, EachIsToldAsItIs)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::ProviderStandIn model; // a page not worth working out never reaches it
    test::ChatPageStandIn page;
    struct Case {
        std::string label;
        std::string scenario;
        std::string prompt;
        bool want_image = false;
        std::string answer; // the error's first words, or "" for a good answer
        chatapp::Selectors learned = {}; // what an earlier learning kept for the host
    };
    chatapp::Selectors unparsable;
    unparsable.composer = {"##box"};
    unparsable.send = {"button[type=]"};
    unparsable.stop = {":::stop"};
    unparsable.image = {"img[alt=]"};
    unparsable.reply = {"]reply["};
    const std::vector<Case> cases{
        {"sign-in wall", "signedout", "hi", false,
            "ChatGPT did not offer a place to type. Sign in to ChatGPT in the program's browser first"},
        {"human check", "challenge", "hi", false,
            "ChatGPT did not offer a place to type. The site is asking to prove you are human."},
        {"page that shows nothing", "blank", "hi", false,
            "ChatGPT did not offer a place to type. The page never finished loading."},
        {"blank prompt", "", " \n\t ", false, "the prompt is blank \u2014 there is nothing to send to ChatGPT"},
        {"picture too small for a page", "tiny", "draw a mouse", true,
            "ChatGPT showed an image but it could not be read back: ignored a 120x120 image \u2014 too small to be a "
            "page (under 200px)"},
        {"learned selectors the page cannot parse", "", "draw a fox", true, "", unparsable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::HeadlessChromium browser{"--ignore-certificate-errors"};
        Commands commands(browser.app_data());
        settings::AppSettings s = test::keyed_settings(settings::AiProvider::open_ai);
        s.browser_path = browser.launch().browser_path;
        s.browser_port = browser.launch().port;
        s.browser_window = settings::BrowserWindowMode::offscreen;
        s.chat_url = page.address(c.scenario);
        settings::write_settings(browser.app_data(), s);
        if (!c.learned.composer.empty()) {
            chatapp::update_learned_selectors(browser.app_data(), [&](chatapp::LearnedMap& map) {
                map[chatapp::chat_app_host(page.address())] = {"2026-01-01T00:00:00Z", settings::ChatApp::chat_gpt, c.learned};
            });
        }
        const int asked = page.asked();
        const Harness::Answer answer = commands.call("chat_ask", {{"prompt", c.prompt}, {"wantImage", c.want_image}});
        if (c.answer.empty()) {
            ASSERT_TRUE(answer.ok) << answer.json;
            EXPECT_EQ(parse_json_value(answer.json)["imageCount"], 2) << answer.json;
        } else {
            EXPECT_FALSE(answer.ok) << answer.json;
            EXPECT_TRUE(answer.error().starts_with(c.answer)) << answer.error();
        }
        if (!c.answer.empty() && c.scenario != "tiny") {
            EXPECT_EQ(page.asked(), asked); // nothing was sent
        }
        EXPECT_TRUE(model.seen().empty());
    }
}

TEST_F(ChatInBrowser, ChatRoutesPlanABookAndDrawAPage)
{
    use_page("draw");
    page->answer_with(json_compact(test::plan_with({{"title", "Chatted Owls"}})));

    const Json planned = commands->ok("plan_book_via_chat", {{"spec", {{"topic", "owls"}}}, {"styleId", nullptr}});
    ASSERT_TRUE(planned.contains("project")) << planned.dump();
    const std::string id = planned["project"]["id"];
    EXPECT_EQ(store::load_book(app_data() / "projects", id).name, "Chatted Owls");
    EXPECT_EQ(store::load_book(app_data() / "projects", id).pages.size(), 24u);

    const std::string page_id = planned["project"]["pages"][0]["id"];
    const Json drawn = commands->ok("generate_page_via_chat", {{"id", id}, {"pageId", page_id}});
    const model::Project book = store::load_book(app_data() / "projects", id);
    ASSERT_FALSE(book.pages[0].file.empty()) << drawn.dump();
    EXPECT_TRUE(std::filesystem::is_regular_file(app_data() / "projects" / id / "art" / book.pages[0].file))
        << book.pages[0].file;

    const std::vector<settings::AiLogEntry> log = settings::read_ai_log(app_data(), 10);
    ASSERT_EQ(log.size(), 2u);
    const auto drawing = std::find_if(log.begin(), log.end(), [&](const auto& e) { return e.page_id == page_id; });
    ASSERT_NE(drawing, log.end());
    EXPECT_EQ(drawing->model, "ChatGPT");
    EXPECT_TRUE(drawing->ok);
    EXPECT_EQ(drawing->book_id, id);
    EXPECT_GT(drawing->bytes, 0u);
}

} // namespace
