#include "ai/vision.hpp"
#include "app/task_context.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "imgops/decode.hpp"
#include "provider_standin.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "store/books.hpp"
#include "support/errors.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <future>

using namespace folvyn;
using namespace folvyn::ai;
using folvyn::test::error_of;
using folvyn::test::keyed_settings;
using folvyn::test::ProviderStandIn;

namespace {

// Comparing parsed values keeps white space and key order out of the expectations.
Json parsed(const char* text) { return Json::parse(text); }

TEST(TextModelLabel, NamesTheModelOfTheTextSource)
{
    auto s = keyed_settings(AiProvider::gemini);
    // Set apart from the other two providers, so the label shows which setting was read.
    s.text_provider = AiProvider::open_ai;
    EXPECT_EQ(text_model_label(s), "gpt-5.1");
    // Without a text provider of its own, the label follows the remaining providers, both Gemini
    // here.
    s.text_provider.reset();
    EXPECT_EQ(text_model_label(s), "gemini-3.1-pro-preview");
    // The source outranks the providers: this one gives a fixed label, and the next adds its own
    // provider after a slash.
    s.text_source = settings::TextSource::claude_code;
    EXPECT_EQ(text_model_label(s), "claude-code");
    s.text_source = settings::TextSource::cindral;
    s.cindral_text_provider = "gemini";
    EXPECT_EQ(text_model_label(s), "cindral/gemini");
}

TEST(VisionTextRequest, OpenAiSendsPicturesThenText)
{
    ProviderStandIn stand_in;
    // A null content is an empty answer, not an error, and the missing completion count reads as
    // 0.
    stand_in.reply(parsed(R"({"choices":[{"message":{"content":null}}],"usage":{"prompt_tokens":3}})"));
    auto s = keyed_settings(AiProvider::open_ai);
    s.text_provider = AiProvider::gemini; // not consulted for pictures
    // In base64 the bytes 1, 2, 3 fill one group and become AQID, while the single byte 4 needs
    // padding and becomes BA==. Each picture keeps its own media type, and their order is kept.
    TextReply reply = vision_text_request(s, "plan", {{{1, 2, 3}, "image/png"}, {{4}, "image/jpeg"}});
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(reply.usage, (Usage{3, 0}));
    auto seen = stand_in.last();
    EXPECT_EQ(seen.target, "/v1/chat/completions");
    EXPECT_EQ(seen.json(), parsed(R"({"model":"gpt-5.1","messages":[{"role":"user","content":[
        {"type":"image_url","image_url":{"url":"data:image/png;base64,AQID","detail":"low"}},
        {"type":"image_url","image_url":{"url":"data:image/jpeg;base64,BA==","detail":"low"}},
        {"type":"text","text":"plan"}]}]})"));
}

TEST(VisionTextRequest, GeminiJoinsEveryTextPart)
{
    ProviderStandIn stand_in;
    stand_in.reply(parsed(R"({"candidates":[{"content":{"parts":[{"text":" one"},{"x":1},{"text":"two "}]}}]})"));
    auto s = keyed_settings(AiProvider::gemini);
    s.text_provider = AiProvider::open_ai;
    // The part without text is skipped and the others are joined with nothing between them; the
    // outer spaces go, so " one" and "two " give "onetwo".
    EXPECT_EQ(vision_text_request(s, "plan", {{{1, 2, 3}, "image/webp"}}).text, "onetwo");
    EXPECT_EQ(stand_in.last().json(), parsed(R"({"contents":[{"parts":[
        {"inline_data":{"mime_type":"image/webp","data":"AQID"}},{"text":"plan"}]}]})"));
    stand_in.reply(400, R"({"error":{"message":"too big"}})");
    EXPECT_EQ(error_of([&] {
        vision_text_request(s, "plan", {{{1}, "image/png"}});
    }),
        "Planning the book failed (400 Bad Request) \u2014 the model may have rejected the prompt or the requested "
        "size: too big");
    s.gemini_key = " ";
    EXPECT_EQ(error_of([&] {
        vision_text_request(s, "plan", {{{1}, "image/png"}});
    }),
        "no API key for the selected provider \u2014 add one in Settings");
}

// A book with one page whose art is a 1500 x 1000 picture, and a second page.
class DescribePage : public testing::Test {
protected:
    DescribePage()
    {
        context.projects = dir.path() / "projects";
        context.app_data = dir.path() / "data";
        // The test and the code under test share this mutex, which lets a test hold back the store
        // step.
        context.edit_lock = std::make_shared<std::mutex>();
        model::Project book = model::default_project();
        book.id = "book-1";
        book.name = "Cats";
        for (const char* id : {"p1", "p2"}) {
            model::Page page;
            page.id = id;
            page.name = std::string("Page ") + id;
            page.prompt = "old prompt";
            book.pages.push_back(page);
        }
        // The name is relative to the book's art folder, where the picture is written next. The
        // second page stays without art for the refusal test.
        book.pages[0].file = "cat.png";
        test::write_png(
            context.projects / "book-1" / "art" / "cat.png", imgops::solid_rgb_image(1500, 1000, {10, 20, 30}));
        store::persist_project(context.projects, book);
        settings::write_settings(context.app_data, keyed_settings(AiProvider::gemini));
        settings::Prices prices = settings::default_prices();
        // Placed ahead of the default prices, so a search from the front meets it first. The cost
        // test relies on its rates: 2.0 for a million input tokens and 10.0 for a million output
        // tokens.
        prices.models.insert(prices.models.begin(),
            {"gemini-3.1-pro-preview", settings::ModelKind::text, settings::Billing::tokens, 0, 0, 2.0, 10.0});
        settings::write_prices(context.app_data, prices);
    }

    // Loads from disk on each call, so a check sees what was stored and not merely what was
    // returned.
    model::Project book() { return store::load_book(context.projects, "book-1"); }
    std::vector<settings::AiLogEntry> log() { return settings::read_ai_log(context.app_data, 10); }

    test::TempDir dir;
    app::TaskContext context;
    ProviderStandIn stand_in;
};

TEST_F(DescribePage, GeminiDescriptionBecomesThePromptAndIsLoggedWithItsCost)
{
    // Two parts, to show that only the first becomes the prompt, trimmed; vision_text_request
    // would join them.
    stand_in.reply(parsed(R"({"candidates":[{"content":{"parts":[{"text":"  A cat on a mat. "},{"text":"ignored"}]}}],
        "usageMetadata":{"promptTokenCount":1000,"candidatesTokenCount":100}})"));
    model::Project result = describe_page_art(context, "book-1", "p1");
    EXPECT_EQ(result.pages[0].prompt, "A cat on a mat.");
    EXPECT_EQ(book().pages[0].prompt, "A cat on a mat.");
    EXPECT_EQ(book().pages[1].prompt, "old prompt");

    auto seen = stand_in.last();
    EXPECT_EQ(seen.target, "/v1beta/models/gemini-3.1-pro-preview:generateContent");
    Json parts = seen.json()["contents"][0]["parts"];
    EXPECT_FALSE(seen.json()["contents"][0].contains("role"));
    EXPECT_EQ(parts[1], (Json{{"text", std::string(describe_prompt)}}));
    // Pins the length of the prompt, so an accidental edit to its wording is noticed.
    EXPECT_EQ(describe_prompt.size(), 549u);
    EXPECT_EQ(parts[0]["inline_data"]["mime_type"], "image/png");
    auto png = base64_decode(parts[0]["inline_data"]["data"].get<std::string>());
    ASSERT_TRUE(png);
    imgops::RgbImage sent = imgops::decode_image_limited(*png, imgops::white);
    // The longer side is brought down to 1024 and the other follows in proportion: 1000 * 1024 /
    // 1500 is 682.67, rounded to 683.
    EXPECT_EQ(sent.width, 1024u);
    EXPECT_EQ(sent.height, 683u);

    auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].ok);
    EXPECT_EQ(entries[0].kind, settings::ModelKind::vision);
    EXPECT_EQ(entries[0].model, "gemini-3.1-pro-preview");
    EXPECT_EQ(entries[0].book_name, "Cats");
    EXPECT_EQ(entries[0].page_name, "Page p1");
    EXPECT_EQ(entries[0].usage, (Usage{1000, 100}));
    // 0.002 for the 1000 input tokens and 0.001 for the 100 output tokens, 0.003 in all.
    EXPECT_DOUBLE_EQ(entries[0].cost_usd, 1000 / 1e6 * 2.0 + 100 / 1e6 * 10.0);
}

TEST_F(DescribePage, OpenAiSendsTextThenPictureWithoutDetail)
{
    auto s = keyed_settings(AiProvider::open_ai);
    // Replaces the fixture's Gemini settings on disk, where describe_page_art reads them.
    settings::write_settings(context.app_data, s);
    stand_in.reply(parsed(R"({"choices":[{"message":{"content":"A dog."}}]})"));
    EXPECT_EQ(describe_page_art(context, "book-1", "p1").pages[0].prompt, "A dog.");
    Json content = stand_in.last().json()["messages"][0]["content"];
    // The text comes before the picture here, the reverse of vision_text_request, and the picture
    // carries no detail field.
    EXPECT_EQ(content[0], (Json{{"type", "text"}, {"text", std::string(describe_prompt)}}));
    EXPECT_EQ(content[1]["type"], "image_url");
    // Every PNG file begins with the same signature, which reads iVBOR in base64.
    EXPECT_TRUE(content[1]["image_url"]["url"].get<std::string>().starts_with("data:image/png;base64,iVBOR"));
    EXPECT_FALSE(content[1]["image_url"].contains("detail"));
}

TEST_F(DescribePage, AnEmptyDescriptionKeepsThePromptAndIsStillLogged)
{
    // Only the first part is looked at. It has no text, so the description is empty although the
    // second part has some, and the old prompt must survive.
    stand_in.reply(parsed(R"({"candidates":[{"content":{"parts":[{"inlineData":{}},{"text":"second part"}]}}]})"));
    EXPECT_EQ(describe_page_art(context, "book-1", "p1").pages[0].prompt, "old prompt");
    EXPECT_EQ(book().pages[0].prompt, "old prompt");
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(log()[0].ok);
}

TEST_F(DescribePage, FailuresAnswerOneSentenceAndLogOnlyTheCall)
{
    // Both refusals come before the model is involved, so neither leaves a log entry.
    EXPECT_EQ(error_of([&] { describe_page_art(context, "book-1", "p2"); }), "this page has no artwork to read");
    EXPECT_EQ(error_of([&] { describe_page_art(context, "book-1", "nope"); }), "page not found");
    EXPECT_TRUE(log().empty());

    stand_in.reply(500, R"({"error":{"message":"boom"}})");
    EXPECT_EQ(error_of([&] { describe_page_art(context, "book-1", "p1"); }),
        "Describing the image failed (500 Internal Server Error): boom");
    stand_in.reply(200, "<html>");
    // No parse detail follows the sentence here, unlike the errors that exchange gives.
    EXPECT_EQ(error_of([&] { describe_page_art(context, "book-1", "p1"); }), "unreadable Gemini reply");
    auto s = keyed_settings(AiProvider::gemini);
    s.gemini_key = "";
    settings::write_settings(context.app_data, s);
    EXPECT_EQ(error_of([&] { describe_page_art(context, "book-1", "p1"); }),
        "no API key for the selected vision provider \u2014 add one in Settings");

    auto entries = log();
    // The newest entry comes first, so the order is the reverse of the calls above. The missing
    // key is logged as a failed call, though the two page refusals were not.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[0].ok);
    EXPECT_EQ(entries[0].error, "no API key for the selected vision provider \u2014 add one in Settings");
    EXPECT_EQ(entries[1].error, "unreadable Gemini reply");
    EXPECT_EQ(entries[2].error, "Describing the image failed (500 Internal Server Error): boom");
    EXPECT_EQ(book().pages[0].prompt, "old prompt");
}

TEST_F(DescribePage, StoresUnderTheEditLockKeepingOtherEdits)
{
    stand_in.reply(parsed(R"({"candidates":[{"content":{"parts":[{"text":"New."}]}}]})"));
    // Taken before the thread starts, so the store step cannot slip through ahead of the checks.
    std::unique_lock held(*context.edit_lock);
    auto running = std::async(std::launch::async, [&] { return describe_page_art(context, "book-1", "p1"); });
    // The call completes, then the store waits for the lock.
    for (int i = 0; i < 200 && log().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(log().size(), 1u);
    // The log entry shows that the model call is over, so what still blocks the result is the
    // lock.
    EXPECT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Edits the book in the gap between the call and the store. If the page were saved from a copy
    // loaded before the call, this rename would be lost.
    model::Project edited = book();
    edited.pages[1].name = "Renamed meanwhile";
    store::persist_project(context.projects, edited);
    // Has to come before get(), which would otherwise wait for a thread that is itself waiting for
    // this lock.
    held.unlock();
    model::Project result = running.get();
    EXPECT_EQ(result.pages[0].prompt, "New.");
    EXPECT_EQ(book().pages[1].name, "Renamed meanwhile");
}

TEST_F(DescribePage, APageRemovedDuringTheCallIsNotFoundAfterTheCallWasLogged)
{
    // The delay leaves 300 ms between the arrival of the request and its reply, in which the page
    // is removed.
    stand_in.reply_with(
        {200, R"({"candidates":[{"content":{"parts":[{"text":"Late."}]}}]})", std::chrono::milliseconds(300)});
    auto running = std::async(std::launch::async, [&] { return describe_page_art(context, "book-1", "p1"); });
    while (stand_in.seen().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard lock(*context.edit_lock);
        model::Project edited = book();
        edited.pages.erase(edited.pages.begin());
        store::persist_project(context.projects, edited);
    }
    // get() rethrows the error from the other thread. The model call itself succeeded, so its
    // entry stays marked ok although nothing was stored.
    EXPECT_EQ(error_of([&] { running.get(); }), "page not found");
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(log()[0].ok);
}

} // namespace
