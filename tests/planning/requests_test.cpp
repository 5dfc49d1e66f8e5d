#include "../ai/provider_standin.hpp"
#include "../cindral/relay_standin.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "json/json_parse.hpp"
#include "imgops/encode.hpp"
#include "planning/requests.hpp"
#include "settings/ai_log.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace folvyn;
using namespace folvyn::bookplan;
using namespace folvyn::planning;
namespace fs = std::filesystem;

namespace {

// Builds a reply as a chat model would give it, with a sentence before the fenced JSON. Its 24
// pages carry the prompts "page 1" to "page 24".
std::string plan_text(const std::string& title)
{
    Json pages = Json::array();
    for (int i = 0; i < 24; ++i)
        pages.push_back({{"prompt", "page " + std::to_string(i + 1)}});
    return "Here is the plan:\n```json\n" + json_compact(Json{{"title", title}, {"pages", pages}}) + "\n```";
}

// Gives a test its own app folder with Gemini settings and a dummy key. The projects folder lies
// inside the app folder, and the chat test relies on this layout for its inspiration paths.
class PlanRequests : public testing::Test {
protected:
    PlanRequests()
    {
        fs::create_directories(projects());
        settings::AppSettings s;
        s.vision_provider = settings::AiProvider::gemini;
        s.gemini_key = "test-key";
        settings::write_settings(app_data(), s);
    }
    fs::path app_data() const { return m_dir.path() / "app"; }
    fs::path projects() const { return app_data() / "projects"; }

    // Writes a real, decodable PNG, creating its parent folders first, and returns the path as the
    // string that the brief's references take.
    std::string picture(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        write_file_atomic(path, test::solid_png(1200, 600, {40, 40, 40}));
        return path.string();
    }

    std::vector<settings::AiLogEntry> log() const { return settings::read_ai_log(app_data(), 10); }

    test::TempDir m_dir;
};

TEST_F(PlanRequests, ModelPlanSendsLoadablePicturesLogsTheCallAndSavesTheBook)
{
    test::ProviderStandIn stand_in;
    // Follows the shape of a Gemini answer: the plan is the text of the first candidate's part,
    // and the token counts stand beside it. The prompt count must reach the log as input tokens.
    Json reply = {{"candidates", {{{"content", {{"parts", {{{"text", plan_text("Owl Friends")}}}}}}}}},
        {"usageMetadata", {{"promptTokenCount", 1000}, {"candidatesTokenCount", 500}}}};
    stand_in.reply(reply);
    IdeaSpec spec;
    spec.topic = "owls";
    // Two usable pictures with a missing file and a folder between them, so a bad reference must
    // be passed over without ending the list.
    spec.references = {picture(m_dir.path() / "a.png"), (m_dir.path() / "missing.png").string(), m_dir.path().string(),
        picture(m_dir.path() / "b.png")};
    const ProjectWithWarnings made = generate_book_plan(projects(), app_data(), spec, std::nullopt);
    EXPECT_EQ(made.project.name, "Owl Friends");
    EXPECT_EQ(store::load_book(projects(), made.project.id).pages.size(), made.project.pages.size());

    const Json sent = stand_in.last().json();
    const Json& parts = sent["contents"][0]["parts"];
    std::size_t pictures = 0;
    std::string prompt;
    // Separates the parts by kind, as picture and text parts share one array; the text is kept for
    // the comparison with the log.
    for (const Json& part : parts) {
        if (part.contains("inline_data")) {
            ++pictures;
            EXPECT_EQ(part["inline_data"]["mime_type"], "image/png");
        } else {
            prompt = part["text"];
        }
    }
    EXPECT_EQ(pictures, 2u); // the missing file and the folder are skipped
    EXPECT_NE(prompt.find("The remaining 4 are SAMPLE INTERIOR PAGES"),
        std::string::npos); // counted from the brief, skipped files too

    const std::vector<settings::AiLogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1u);
    // Pictures went along, so the call is logged as vision. The empty brief further down sends
    // none and is logged as text.
    EXPECT_EQ(entries[0].kind, settings::ModelKind::vision);
    EXPECT_TRUE(entries[0].ok);
    EXPECT_EQ(entries[0].model, settings::AppSettings{}.gemini_text_model);
    EXPECT_EQ(entries[0].usage.input_tokens, 1000u);
    EXPECT_EQ(entries[0].prompt, prompt);

    // A refused request still leaves a log entry, marked as failed, and the error reaches the
    // caller.
    stand_in.reply(500, R"({"error": {"message": "overloaded"}})");
    EXPECT_THROW(generate_book_plan(projects(), app_data(), IdeaSpec{}, std::nullopt), Error);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_FALSE(log()[0].ok);
    EXPECT_EQ(log()[0].kind, settings::ModelKind::text);
}

TEST_F(PlanRequests, ChatPlanAttachesOnlyInspirationPicturesAndNamesChatGptInItsErrors)
{
    const fs::path inspiration = app_data() / "inspiration" / "picked";
    IdeaSpec spec;
    // More covers than pictures that will be attached: with two left, the prompt must speak of the
    // first 2 as covers and mention no remaining ones.
    spec.cover_references = 5;
    // Just one.png and two.png qualify: they exist and lie in the app's or a book's inspiration
    // folder. outside.png and three.png are readable pictures in other places, gone.png is
    // missing, and the last kind of entry is a folder.
    spec.references = {picture(m_dir.path() / "outside.png"), picture(inspiration / "one.png"),
        (inspiration / "gone.png").string(), inspiration.string(),
        picture(projects() / "b1" / "inspiration" / "two.png"), picture(projects() / "b1" / "art" / "three.png")};
    // Has a picture's extension but not its content, so the file itself must be looked at. Its
    // folder exists because picture() made it for one.png.
    write_file_atomic(inspiration / "notes.png", std::string("not a picture"));
    spec.references.push_back((inspiration / "notes.png").string());

    ChatPlanQuestion asked;
    std::string answer = plan_text("Chat Owls");
    // Captures answer by reference, so the cases below change what this same callback returns by
    // assigning to it.
    const ChatPlanAsk ask = [&](const ChatPlanQuestion& q) {
        asked = q;
        return ChatPlanAnswer{answer, 1234};
    };
    const ProjectWithWarnings made = plan_book_via_chat(projects(), app_data(), spec, std::nullopt, ask);
    EXPECT_EQ(made.project.name, "Chat Owls");
    EXPECT_EQ(asked.attachments,
        (std::vector<fs::path>{inspiration / "one.png", projects() / "b1" / "inspiration" / "two.png"}));
    EXPECT_NE(asked.prompt.find(" The first 2 are COVERS"), std::string::npos);
    EXPECT_EQ(asked.prompt.find("The remaining"), std::string::npos);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].model, "ChatGPT");
    // The duration is the one the chat answer reports, not the time the callback took here.
    EXPECT_EQ(log()[0].ms, 1234u);
    EXPECT_EQ(log()[0].kind, settings::ModelKind::vision);

    struct Case {
        std::string answer, message;
    };
    // A blank answer and an answer without a plan have different causes, so the user gets a
    // different explanation for each.
    for (const Case& c : std::vector<Case>{
             {"  \n ",
                 "ChatGPT finished but no reply text could be read from the page. Bring the browser window on "
                 "screen to see what it is showing."},
             {"Sorry, I cannot.",
                 "ChatGPT answered, but not with a plan the app can read: no JSON object found in the reply"},
         }) {
        answer = c.answer;
        try {
            plan_book_via_chat(projects(), app_data(), spec, std::nullopt, ask);
            ADD_FAILURE() << c.answer;
        } catch (const Error& e) {
            EXPECT_EQ(error_chain_text(e), c.message);
        }
    }
    EXPECT_FALSE(log()[1].ok); // the empty answer
    EXPECT_TRUE(log()[0].ok); // a request whose answer holds no plan still succeeded
}

// A stop ends a plan on every text source within about a second: the Claude
// Code run with its whole process tree, the relay's long poll (with one
// cancel), the provider's request. Each is logged as failed under the label
// of the route that was asked.
TEST_F(PlanRequests, StopEndsThePlanOnEveryRoute)
{
    const fs::path claude = m_dir.path() / "claude";
    // Plays the Claude Code program: it writes its process id beside itself, then leaves one sleep
    // in the background and waits on another. Ending the shell alone would leave the sleeps
    // running.
    write_file_atomic(claude,
        std::string("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/claude.pid\"\nsleep 60 &\nsleep 60\n"));
    fs::permissions(claude, fs::perms::owner_all);
    test::ProviderStandIn provider(std::chrono::seconds(30));
    // Both network answers are held back for three seconds, so a plan that ends within one second
    // was ended by the stop and not by an answer.
    provider.reply_with({200, "{}", std::chrono::milliseconds(3000)});
    test::RelayStandIn relay;
    relay.waits({{200, R"({"id":"j","status":"running"})", std::chrono::milliseconds(3000)}});
    relay.start();

    // route points the settings at one source, asked tells when the request has reached it, and
    // label is the model name expected in the log.
    struct Case {
        const char* name;
        std::function<void(settings::AppSettings&)> route;
        std::function<bool()> asked;
        std::string label;
    };
    const std::vector<Case> cases{
        {"claude code",
            [&](settings::AppSettings& s) {
                s.text_source = settings::TextSource::claude_code;
                s.claude_path = claude.string();
            },
            [&] { return fs::exists(m_dir.path() / "claude.pid"); }, "claude-code"},
        {"relay",
            [&](settings::AppSettings& s) {
                s.text_source = settings::TextSource::cindral;
                s.cindral_url = relay.url();
            },
            [&] { return !relay.wait_targets().empty(); }, "cindral/chatgpt"},
        {"provider", [](settings::AppSettings&) {}, [&] { return !provider.seen().empty(); },
            settings::AppSettings{}.gemini_text_model},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from defaults for each case, so the source chosen by an earlier route does not
        // carry over. The provider route changes nothing and depends on this.
        settings::AppSettings s;
        s.gemini_key = "test-key";
        c.route(s);
        settings::write_settings(app_data(), s);
        std::atomic<bool> stop{false};
        std::chrono::steady_clock::time_point asked_at;
        // Stops the plan once its source has been asked, so the stop meets a request under way.
        // After ten seconds it stops anyway, which keeps a route that is not reached from waiting
        // on.
        std::thread stopper([&] {
            for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                 !c.asked() && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Taken before the flag is set, so the measured time includes the whole reaction. The
            // main thread reads it after the join, which makes the unguarded access well ordered.
            asked_at = std::chrono::steady_clock::now();
            stop = true;
        });
        IdeaSpec spec;
        spec.topic = "owls";
        std::string error;
        try {
            generate_book_plan(projects(), app_data(), spec, std::nullopt, nullptr, &stop);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Taken before the join, so that waiting for the stopper thread is not counted.
        const auto ended_at = std::chrono::steady_clock::now();
        stopper.join();
        EXPECT_EQ(error, "stopped");
        EXPECT_LT(ended_at - asked_at, std::chrono::milliseconds(1000));
        ASSERT_FALSE(log().empty());
        EXPECT_FALSE(log()[0].ok);
        EXPECT_EQ(log()[0].model, c.label);
    }
    // Across the three routes the relay is told to cancel once, not again for each poll.
    EXPECT_EQ(relay.cancels(), 1u);
    const std::string pid = read_file_text(m_dir.path() / "claude.pid");
    // The id was written by echo and ends in a newline, hence the trim. A killed process that has
    // not been waited for still has its /proc entry, so this also requires that the shell was
    // reaped.
    EXPECT_FALSE(fs::exists("/proc/" + std::string(trim_white_space(pid))));
    for (const auto& entry : fs::directory_iterator(projects()))
        EXPECT_FALSE(entry.is_directory()) << "no book is made: " << entry.path();
}

} // namespace
