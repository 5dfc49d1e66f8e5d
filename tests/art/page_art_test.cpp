// Page drawings end to end: the API route against an OpenAI and a Gemini
// stand-in, the relay route against a relay stand-in, and the chat route
// against an in-process chat app.
#include "art_fixture.hpp"

#include "base/ids.hpp"
#include "provider_standin.hpp"
#include "relay_standin.hpp"
#include "settings/prices.hpp"

using namespace folvyn;
using namespace folvyn::test;

namespace {

// A relay job that ends with pictures read from local files.
std::string done_with(const std::vector<fs::path>& files)
{
    // Starts as an explicit array, so an empty list of files gives "images" as [] and not null.
    Json images = Json::array();
    for (const fs::path& file : files)
        images.push_back({{"path", file.string()}});
    return json_compact(Json{{"id", "j1"}, {"status", "done"}, {"result", {{"text", "ok"}, {"images", images}}}});
}

using PageArt = ArtFixture;

TEST_F(PageArt, OpenAiDrawingIsStoredLoggedAndPriced)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings& s) { s.image_provider = settings::AiProvider::open_ai; });
    // Composed before anything is drawn, to be compared with the text that is sent and the text
    // that is logged.
    const prompts::ComposedPrompt prompt = prompt_of("p1");
    const auto first = patterned_png(64, 64, 1);
    const auto second = patterned_png(64, 64, 2);
    // Replies are used in order, and the two pictures differ, so the logged byte count can be tied
    // to the second drawing.
    api.reply(openai_picture(first)).reply(openai_picture(second));

    model::Project drawn = art::generate_page_art(context(), "b", "p1");
    EXPECT_EQ(model::find_page(drawn, "p1")->file, "lion.png");
    // A first drawing replaces nothing, so nothing is moved to the history.
    EXPECT_TRUE(model::find_page(drawn, "p1")->history.empty());
    const Json sent = api.last().json();
    EXPECT_EQ(api.last().target, "/v1/images/generations");
    EXPECT_EQ(sent["prompt"], prompt.text);
    // The expected size comes from the same function that prices and logs are checked against
    // below, so one value covers what is asked, stored and charged.
    const settings::PixelSize asked = settings::image_request_size(prompt.width_px, prompt.height_px);
    EXPECT_EQ(sent["size"], std::to_string(asked.width) + "x" + std::to_string(asked.height));

    // A second drawing, with the job's stop flag already set: the request
    // cannot be stopped, so the paid picture is kept among the page's earlier
    // drawings, and the page stays as it was.
    change_book([](model::Project& b) { model::find_page_mut(b, "p1")->status = model::PageStatus::done; });
    m_stop->store(true);
    // The call throws even though the picture is saved: the caller has to learn that the page did
    // not change, while the file and its history entry remain.
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p1"); }),
        "Stopped. The drawing was already paid for when Stop was pressed, so it is kept among the page's earlier "
        "drawings; the page was not changed");
    const model::Page page = page_of("p1");
    EXPECT_EQ(page.file, "lion.png");
    ASSERT_EQ(page.history.size(), 1u);
    // lion.png is still the page's art, so the late picture takes the next free name.
    EXPECT_EQ(page.history[0].file, "lion-2.png");
    EXPECT_EQ(page.history[0].how, "generated after Stop");
    EXPECT_EQ(page.status, model::PageStatus::done);
    EXPECT_TRUE(fs::exists(folder() / "art" / "lion-2.png"));

    const auto entries = log();
    ASSERT_EQ(entries.size(), 2u);
    const settings::AiLogEntry& entry = entries[1];
    // Logged as a success although the call threw, because the picture arrived and was paid for.
    EXPECT_TRUE(entry.ok);
    EXPECT_EQ(entry.model, "gpt-image-2");
    EXPECT_EQ(entry.provider, settings::AiProvider::open_ai);
    EXPECT_EQ(entry.book_name, "Sea Animals");
    EXPECT_EQ(entry.page_name, "Lion");
    EXPECT_EQ(entry.prompt, prompt.text);
    // Logged at the size and quality sent.
    EXPECT_EQ(entry.width, asked.width);
    EXPECT_EQ(entry.height, asked.height);
    EXPECT_EQ(entry.quality, "high");
    EXPECT_EQ(entry.bytes, second.size());
    EXPECT_EQ(entry.usage, (settings::Usage{40, 4000}));
    // gpt-image-2 is priced per megapixel of the size asked of OpenAI, at the
    // "high" factor.
    EXPECT_NEAR(entry.cost_usd, 0.05 * asked.width * asked.height / 1e6 * 4.0, 1e-9);
}

TEST_F(PageArt, GeminiDrawingIsPricedAtTheTargetSize)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings&) {});
    api.reply(gemini_picture(patterned_png()));
    model::Project drawn = art::generate_page_art(context(), "b", "p3");
    EXPECT_EQ(model::find_page(drawn, "p3")->file, "untitled.png");
    const prompts::ComposedPrompt prompt = prompt_of("p3");
    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].model, "gemini-3-pro-image-preview");
    EXPECT_EQ(entries[0].quality, "");
    // The price uses the composed prompt's own pixel size and no quality, where the OpenAI route
    // uses the size it asked for.
    EXPECT_DOUBLE_EQ(entries[0].cost_usd,
        settings::image_cost_usd(
            settings::default_prices(), entries[0].model, prompt.width_px, prompt.height_px, std::nullopt));

    // The blank-page replacement page is drawn like any other.
    change_book([](model::Project& b) { b.pdf.blank_replacement.page.prompt = "Stars"; });
    api.reply(gemini_picture(patterned_png(64, 64, 3)));
    drawn = art::generate_page_art(context(), "b", "blank-replacement");
    // This page lives in the book's PDF settings and not in its list of pages, so the result is
    // read from there.
    EXPECT_FALSE(drawn.pdf.blank_replacement.page.file.empty());
    EXPECT_EQ(log().back().page_id, "blank-replacement");
}

TEST_F(PageArt, FailuresBeforeAndDuringTheRequest)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings& s) {
        s.image_provider = settings::AiProvider::open_ai;
        // A key of nothing but spaces has to count as no key at all.
        s.openai_key = " ";
    });
    // Before the request: nothing drawn, nothing logged.
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p2"); }), "this page has no prompt yet");
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "nope"); }), "page not found");
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "gone", "p1"); }), "project gone not found");
    EXPECT_TRUE(log().empty());

    // A request that fails is logged as failed with the same sentence.
    const std::string no_key = "no API key for the selected image provider \u2014 add one in Settings";
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p1"); }), no_key);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_FALSE(log()[0].ok);
    EXPECT_EQ(log()[0].error, no_key);
    EXPECT_EQ(log()[0].cost_usd, 0);
    EXPECT_EQ(page_of("p1").file, "");

    // A folder in place of the settings file is set aside and the defaults
    // used: the API route, which still checks the page first, then asks for
    // its key.
    fs::remove(settings::settings_path(app_data()));
    fs::create_directories(settings::settings_path(app_data()));
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p2"); }), "this page has no prompt yet");
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p1"); }), no_key);
    // Reading the settings moved the folder out of the way, so the path is free for a proper file
    // again.
    EXPECT_FALSE(fs::is_directory(settings::settings_path(app_data())));
}

TEST_F(PageArt, RelayDrawingsBecomeCandidates)
{
    RelayStandIn relay;
    const fs::path a = app_data() / "a.png", b = app_data() / "b.png";
    const auto first = patterned_png(64, 64, 3), second = patterned_png(64, 64, 4);
    write_file_atomic(a, first);
    write_file_atomic(b, second);
    // One finished job with two pictures, which is what makes the page offer a choice.
    relay.waits({{200, done_with({a, b})}});
    relay.start();
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });

    model::Project drawn = art::generate_page_art(context(), "b", "p1");
    // Refers into `drawn`, which therefore must not be assigned again while `page` is in use.
    const model::Page& page = *model::find_page(drawn, "p1");
    EXPECT_EQ(page.file, "lion.png");
    // The first picture becomes the page's art and also stays in the list, so the candidates name
    // all the pictures, the chosen one included.
    EXPECT_EQ(page.candidates, (std::vector<std::string>{"lion.png", "lion-2.png"}));
    const Json job = Json::parse(relay.submitted().at(0));
    EXPECT_EQ(job["provider"], "chatgpt");
    EXPECT_EQ(job["title"], "Sea Animals \u00b7 page 1 \u00b7 Lion");
    EXPECT_EQ(job["prompt"], prompt_of("p1").text);
    auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].model, "cindral/chatgpt");
    // One job makes one log entry however many pictures it brings: the bytes are added up, and the
    // size stays 0 instead of naming one of them.
    EXPECT_EQ(entries[0].bytes, first.size() + second.size());
    EXPECT_EQ(entries[0].width, 0u);
    EXPECT_EQ(entries[0].cost_usd, 0);

    // A provider named by the job overrides the settings' one.
    art::generate_page_art_via_cindral(context(), "b", "p3", jobs::CindralProvider::gemini);
    EXPECT_EQ(Json::parse(relay.submitted().at(1))["provider"], "gemini");
    EXPECT_EQ(log().back().model, "cindral/gemini");
    // p3 has no name, so the title ends at the page number with no separator left hanging.
    EXPECT_EQ(Json::parse(relay.submitted().at(1))["title"], "Sea Animals \u00b7 page 3");
}

TEST_F(PageArt, RelayFailuresAreLogged)
{
    RelayStandIn relay;
    // The relay calls this job done, but a reply with text and no picture still has to fail the
    // drawing.
    relay.waits({{200, R"({"id":"j1","status":"done","result":{"text":"sorry","images":[]}})"}});
    relay.start();
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p1"); }), "Cindral returned no image");
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
        s.cindral_provider = "";
    });
    // With no provider chosen the drawing is refused, yet it is logged; the model is then plain
    // "cindral", as there is no provider to put after the slash.
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p1"); }),
        "choose which Cindral provider draws (chatgpt or gemini) in Settings");
    const auto entries = log();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].ok);
    EXPECT_EQ(entries[0].error, "Cindral returned no image");
    EXPECT_EQ(entries[1].model, "cindral");
    EXPECT_FALSE(entries[1].ok);
    EXPECT_EQ(page_of("p1").file, "");
}

TEST_F(PageArt, ChatDrawings)
{
    const std::string hex = "0123456789abcdef0123456789abcdef";
    // The book's own chat project decides the address that the prompt is sent to, checked below.
    change_book([&](model::Project& b) { b.chat_project = "g-p-" + hex; });
    set_settings([](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::chat_app;
        s.browser_profiles = 2;
        // Both keys are cleared to show that the chat route needs neither.
        s.openai_key.clear();
        s.gemini_key.clear();
    });
    FakeChatApp chat({patterned_png(64, 64, 5), patterned_png(64, 64, 6)});
    use_chat_app(chat.driver());
    model::Project drawn = art::generate_page_art(context(), "b", "p1");
    EXPECT_EQ(model::find_page(drawn, "p1")->candidates, (std::vector<std::string>{"lion.png", "lion-2.png"}));
    chat.answer({patterned_png(64, 64, 7)});
    // Two names are taken by the first answer, so this picture becomes lion-3.png. A single
    // picture leaves no choice, so the candidates are emptied and the old art goes to the history.
    drawn = art::generate_page_art(context(), "b", "p1");
    const model::Page& page = *model::find_page(drawn, "p1");
    EXPECT_EQ(page.file, "lion-3.png");
    EXPECT_TRUE(page.candidates.empty());
    EXPECT_EQ(page.history.at(0).how, "generated");

    const auto seen = chat.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].request.address, "https://chatgpt.com/g/g-p-" + hex + "/project");
    EXPECT_EQ(seen[0].request.prompt, prompt_of("p1").text);
    EXPECT_TRUE(seen[0].request.attachments.empty());
    EXPECT_TRUE(seen[0].request.expect_images);
    // With two browser profiles the drawings take turns: the first uses the plain folder name, the
    // second the one ending in -2.
    EXPECT_EQ(seen[0].request.launch.folder.filename(), "browser-profile");
    EXPECT_EQ(seen[1].request.launch.folder.filename(), "browser-profile-2");
    const auto entries = log();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].model, "ChatGPT");
    // An exact figure like this can't be a measured time: the log takes the duration that the chat
    // app reports.
    EXPECT_EQ(entries[0].ms, 1234u);

    chat.answer({});
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p1"); }), "ChatGPT returned no image");
    // The chat app's own error reaches the caller word for word.
    chat.fail = "the chat tab closed";
    EXPECT_EQ(error_of([&] { art::generate_page_art(context(), "b", "p1"); }), "the chat tab closed");
    // Two successes and two failures: a failed chat drawing is logged like any other.
    EXPECT_EQ(log().size(), 4u);
    EXPECT_FALSE(log().back().ok);
}

TEST_F(PageArt, ChatCommandDrawsThroughTheChatAppWhateverTheSource)
{
    ProviderStandIn api; // would answer nothing useful: it must not be asked
    // The settings are left on their usual source, so only the command itself can lead to the chat
    // app.
    set_settings([](settings::AppSettings&) {});
    FakeChatApp chat({patterned_png()});
    use_chat_app(chat.driver());
    model::Project drawn = art::generate_page_art_via_chat(context(), "b", "p1");
    EXPECT_EQ(model::find_page(drawn, "p1")->file, "lion.png");
    EXPECT_TRUE(api.seen().empty());
}

} // namespace
