// Refining page art end to end: the OpenAI edits stand-in, the relay
// stand-in and the in-process chat app.
#include "art_fixture.hpp"

#include "base/ids.hpp"
#include "imgops/decode.hpp"
#include "provider_standin.hpp"
#include "relay_standin.hpp"
#include "settings/prices.hpp"

using namespace folvyn;
using namespace folvyn::test;

namespace {

using Refine = ArtFixture;

// Looks only at the top level of the folder and matches the start of the file name, so a contact
// sheet counts whatever follows the prefix. An empty answer after a call means that its sheet was
// removed again.
std::vector<fs::path> sheets_in(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("style-reference"))
            found.push_back(entry.path());
    return found;
}

TEST_F(Refine, RefusalsBeforeTheRequest)
{
    set_settings([](settings::AppSettings&) {});
    give_art("p3", "whale.png", patterned_png());
    // Only the file goes; the book still names whale.png for p3. That separates a lost file from a
    // page that never had artwork, such as p1.
    fs::remove(folder() / "art" / "whale.png");
    const std::pair<std::string, std::string> cases[] = {
        {"p1", "this page has no artwork yet \u2014 draw it first, then refine it"},
        {"p3", "the artwork file is missing from the book folder"},
        {"nope", "page not found"},
    };
    // The book id is wrong as well, yet the complaint is about the words: an instruction of
    // nothing but white space is refused before the book is looked up.
    EXPECT_EQ(error_of([&] { art::refine_page_art(context(), "gone", "p1", " \n ", {}); }),
        "say what to change about this page");
    for (const auto& [page, message] : cases)
        EXPECT_EQ(error_of([&] { art::refine_page_art(context(), "b", page, "bluer", {}); }), message) << page;
    EXPECT_TRUE(log().empty());
}

TEST_F(Refine, OpenAiEditSendsTheArtAsItIsAndAContactSheet)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings& s) { s.image_provider = settings::AiProvider::open_ai; });
    change_book([](model::Project& b) { b.style.prompt = "Bold outlines"; });
    const auto art = solid_jpeg(32, 32, {90, 90, 90}); // what an imported page may hold
    give_art("p2", "cub.jpg", art); // p2 has no prompt: it can be refined all the same
    give_art("p1", "lion.png", patterned_png(40, 80, 1));
    give_art("p3", "whale.png", patterned_png(80, 40, 2));
    const auto result = patterned_png(64, 64, 9);
    api.reply(openai_picture(result));

    // Of the four references only p3 and p1 reach the sheet. The page being refined is left out of
    // its own context, and an id that matches no page is passed over without an error.
    model::Project refined =
        art::refine_page_art(context(), "b", "p2", "  Make the cub smile. ", {"p3", "p2", "missing", "p1"});
    const model::Page& page = *model::find_page(refined, "p2");
    EXPECT_EQ(page.file, "cub.png");
    ASSERT_EQ(page.history.size(), 1u);
    EXPECT_EQ(page.history[0].file, "cub.jpg");
    EXPECT_EQ(page.history[0].how, "refined: Make the cub smile.");

    const ProviderStandIn::Seen sent = api.last();
    EXPECT_EQ(sent.target, "/v1/images/edits");
    // Image parts are gathered in sending order because the prompt speaks of them by position: the
    // page's art must come first and the sheet second.
    std::vector<ProviderStandIn::Part> images;
    std::string prompt;
    for (const auto& part : sent.parts) {
        if (part.name == "image[]")
            images.push_back(part);
        if (part.name == "prompt")
            prompt = part.data;
    }
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].content_type, "image/jpeg"); // the file's own type
    EXPECT_EQ(images[0].data, text_of(art));
    EXPECT_EQ(images[1].content_type, "image/png");
    const imgops::RgbImage sheet =
        imgops::decode_image_limited(std::vector<std::uint8_t>(images[1].data.begin(), images[1].data.end()), {});
    // Two tiles of 768 side by side make 1536 by 768. A third picture on the sheet would add a
    // second row and give a height of 1536.
    EXPECT_EQ(std::pair(sheet.width, sheet.height), std::pair(1536u, 768u)); // two context pages
    EXPECT_NE(prompt.find("- IMAGE 2 is a contact sheet of 2 other page(s)"), std::string::npos);
    EXPECT_NE(prompt.find("The house style of the book is: Bold outlines\nThe pages are drawn as: black-and-white "
                          "coloring page\n"),
        std::string::npos);
    EXPECT_NE(prompt.find("Do NOT use solid black fills, grey, shading or hatching"), std::string::npos);
    EXPECT_TRUE(sheets_in(folder()).empty()); // the sheet of one call goes with it

    const prompts::ComposedPrompt target = prompt_of("p2");
    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].model, "gpt-image-2");
    EXPECT_EQ(entries[0].prompt, "Make the cub smile.");
    EXPECT_EQ(entries[0].quality, "high");
    // The byte count is that of the picture received, while the width and height below are those
    // requested; the 64 by 64 result plays no part in the price.
    EXPECT_EQ(entries[0].bytes, result.size());
    // Logged and priced at the size and quality sent to OpenAI.
    const settings::PixelSize asked = settings::image_request_size(target.width_px, target.height_px);
    EXPECT_EQ(std::pair(entries[0].width, entries[0].height), std::pair(asked.width, asked.height));
    // The expected price comes to 0.05 times 4, or 0.20 dollars for a million requested pixels, so
    // a request of 1000 by 1000 would cost 0.20.
    EXPECT_NEAR(entries[0].cost_usd, 0.05 * asked.width * asked.height / 1e6 * 4.0, 1e-9);
}

TEST_F(Refine, FailedEditKeepsTheModelRefine)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings& s) { s.image_provider = settings::AiProvider::open_ai; });
    give_art("p1", "lion.png", patterned_png());
    // Two refusals are queued so that a second attempt would fail as well. However many requests
    // go out, the call leaves one log entry.
    api.reply(400, R"({"error":{"message":"bad"}})").reply(400, R"({"error":{"message":"bad"}})");
    const std::string error = error_of([&] { art::refine_page_art(context(), "b", "p1", "bluer", {}); });
    EXPECT_EQ(error.rfind("Refining failed (400", 0), 0u) << error;
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].model, "refine");
    EXPECT_FALSE(log()[0].ok);
    EXPECT_EQ(page_of("p1").file, "lion.png");
    // Without context pages only the art goes out.
    for (const auto& seen : api.seen()) {
        std::size_t images = 0;
        for (const auto& part : seen.parts)
            images += part.name == "image[]";
        EXPECT_EQ(images, 1u);
    }
}

TEST_F(Refine, ChatDropsEchoesAndKeepsTheFirstNewPicture)
{
    set_settings([](settings::AppSettings& s) { s.image_source = settings::ImageSource::chat_app; });
    const auto art = patterned_png(64, 64, 1);
    give_art("p1", "lion.png", art);
    give_art("p3", "whale.png", patterned_png(64, 64, 2));
    // The app answers with the very bytes of the page's art. Such an echo is dropped, and with
    // nothing left the call fails instead of storing the old art as a new version.
    FakeChatApp chat({art});
    use_chat_app(chat.driver());
    EXPECT_EQ(error_of([&] { art::refine_page_art(context(), "b", "p1", "bluer", {}); }),
        "ChatGPT gave back the original picture unchanged rather than an edited one. Try saying the change more "
        "concretely \u2014 name the part of the drawing to alter and what it should look like afterwards.");
    EXPECT_EQ(log().back().model, "refine");
    EXPECT_FALSE(log().back().ok);

    const auto first = patterned_png(64, 64, 3), second = patterned_png(64, 64, 4);
    // The echo leads the answer, so simply taking the first picture would be wrong. Once it is
    // dropped, first becomes the page's art and second is not kept as a candidate.
    chat.answer({art, first, second});
    model::Project refined = art::refine_page_art(context(), "b", "p1", "bluer", {"p3"});
    const model::Page& page = *model::find_page(refined, "p1");
    EXPECT_EQ(page.file, "lion-2.png");
    EXPECT_TRUE(page.candidates.empty());
    EXPECT_EQ(log().back().bytes, first.size());
    EXPECT_EQ(log().back().model, "ChatGPT");
    EXPECT_EQ(log().back().cost_usd, 0);

    const auto seen = chat.seen();
    // The failed call counts too: seen[0] had no context pages and carried only the art, while
    // seen[1] had p3 and carried the art followed by the sheet.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].request.attachments.size(), 1u);
    ASSERT_EQ(seen[1].request.attachments.size(), 2u);
    EXPECT_EQ(seen[1].attachment_bytes[0], art);
    EXPECT_FALSE(seen[1].attachment_bytes[1].empty()); // the sheet existed while the app read it
    EXPECT_EQ(seen[1].request.launch.folder.filename(), "browser-profile");
}

TEST_F(Refine, TwoRefinementsOfOneBookEachSendTheirOwnSheet)
{
    set_settings([](settings::AppSettings& s) { s.image_source = settings::ImageSource::chat_app; });
    give_art("p1", "lion.png", patterned_png(64, 64, 1));
    give_art("p2", "cub.png", patterned_png(64, 64, 2));
    give_art("p3", "whale.png", patterned_png(64, 64, 3));
    FakeChatApp chat({patterned_png(64, 64, 8)});
    use_chat_app(chat.driver());
    std::thread other([&] { art::refine_page_art(context(), "b", "p1", "one", {"p2"}); });
    art::refine_page_art(context(), "b", "p3", "two", {"p1", "p2"});
    other.join();
    const auto seen = chat.seen();
    ASSERT_EQ(seen.size(), 2u);
    // Which call arrives first is open, so the two are compared with each other and not with p1 or
    // p3. The paths must differ because both calls may run at once: under a shared name one could
    // overwrite or delete the sheet the other is still sending.
    EXPECT_NE(seen[0].request.attachments[1], seen[1].request.attachments[1]);
    EXPECT_NE(seen[0].attachment_bytes[1], seen[1].attachment_bytes[1]);
    EXPECT_TRUE(sheets_in(folder()).empty());
}

TEST_F(Refine, RelayRefinement)
{
    RelayStandIn relay;
    // The job ends as done but holds no pictures, which is reported in the same words as a picture
    // that came back unchanged.
    relay.waits({{200, R"({"id":"j1","status":"done","result":{"text":"","images":[]}})"}});
    relay.start();
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });
    give_art("p1", "lion.png", patterned_png());
    EXPECT_EQ(error_of([&] { art::refine_page_art(context(), "b", "p1", "bluer", {}); }),
        "Cindral gave back the original picture unchanged rather than an edited one. Try saying the change more "
        "concretely \u2014 name the part of the drawing to alter and what it should look like afterwards.");
    const Json job = Json::parse(relay.submitted().at(0));
    EXPECT_EQ(job["title"], "Sea Animals \u00b7 refine page 1 \u00b7 Lion");
    EXPECT_EQ(job["images"].size(), 1u);
    // The entry carries the relay's own label although no picture came back; a chat app call that
    // fails this way is logged as "refine".
    EXPECT_EQ(log().back().model, "cindral/chatgpt");
    EXPECT_EQ(log().back().prompt, "bluer");
}

} // namespace
