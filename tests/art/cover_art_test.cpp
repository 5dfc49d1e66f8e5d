// Cover panels end to end: the provider API (Gemini stand-in), the relay
// stand-in and the in-process chat app, and the cover command and job.
#include "art_fixture.hpp"

#include "base/ids.hpp"
#include "coverdraw/guide.hpp"
#include "provider_standin.hpp"
#include "relay_standin.hpp"

using namespace folvyn;
using namespace folvyn::test;

namespace {

std::size_t inline_pictures(const Json& body)
{
    // Both spellings of the key are accepted, and a part counts once whichever it uses. Just the
    // first content entry is looked at, which must exist.
    std::size_t count = 0;
    for (const Json& part : body["contents"][0]["parts"])
        count += part.contains("inline_data") || part.contains("inlineData");
    return count;
}

class CoverArt : public ArtFixture {
protected:
    CoverArt()
    {
        // The base class has already saved the book, so this adds to it. The back prompt stays
        // empty, yet the back is still drawn in the tests that have a front picture to work from.
        change_book([](model::Project& b) {
            b.cover.front_prompt = "A lighthouse at dusk";
            b.cover.back_prompt = "";
        });
    }
    // A finished front picture on the book.
    void give_front(const std::vector<std::uint8_t>& bytes)
    {
        // The picture is written before the book names it. The file name is fixed, so a second
        // call replaces the first picture.
        fs::create_directories(folder() / "cover");
        write_file_atomic(folder() / "cover" / "front.png", bytes);
        change_book([](model::Project& b) { b.cover.front = "front.png"; });
    }
};

TEST_F(CoverArt, FrontThroughTheApiWithoutReferences)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings&) {});
    const auto drawn = patterned_png(64, 64, 1);
    api.reply(gemini_picture(drawn));
    std::vector<std::string> progress;
    app::TaskContext c = context();
    // The callback writes into a local list, so the context must not be used after this test. The
    // same context serves the second drawing too, but the labels are compared before that one adds
    // its own.
    c.progress = [&](std::uint32_t, std::uint32_t, std::string_view label) { progress.emplace_back(label); };

    model::Project book = art::generate_cover_art(c, "b", model::CoverSide::front);
    ASSERT_TRUE(book.cover.front);
    ASSERT_FALSE(book.cover.versions.empty());
    // The newest version comes first and is the one the cover now uses.
    EXPECT_EQ(book.cover.versions[0].file, *book.cover.front);
    EXPECT_EQ(book.cover.versions[0].how, "generated");
    EXPECT_EQ(progress, (std::vector<std::string>{"Drawing the front cover"}));
    EXPECT_EQ(inline_pictures(api.last().json()), 0u);

    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].page_id, "cover-front");
    EXPECT_EQ(entries[0].page_name, "Front cover");
    EXPECT_EQ(entries[0].model, "gemini-3-pro-image-preview");
    // The log holds the size of the picture as the provider sent it.
    EXPECT_EQ(entries[0].bytes, drawn.size());
    EXPECT_GT(entries[0].width, 0u);
    EXPECT_GT(entries[0].cost_usd, 0);

    // Typeset lettering marks its zones on a layout guide, sent as the last
    // (here the only) reference, and the prompt says what it is.
    change_book([](model::Project& b) { b.cover.lettering.mode = model::LetteringMode::typeset; });
    // Makes sure that typeset lettering really yields a guide for this book; without one, the
    // count of one attached picture below would have no ground.
    ASSERT_TRUE(coverdraw::save_cover_guide(store::load_book(projects(), "b"), folder(), model::CoverSide::front));
    api.reply(gemini_picture(patterned_png(64, 64, 2)));
    art::generate_cover_art(c, "b", model::CoverSide::front);
    EXPECT_EQ(inline_pictures(api.last().json()), 1u);
    // The log runs oldest first, so back() is the second drawing. With the guide as the sole
    // picture, the prompt must speak of the last image and not of a first one.
    const std::string prompt = log().back().prompt;
    EXPECT_NE(prompt.find("\n\nThe LAST attached image is a layout guide for this panel"), std::string::npos);
    EXPECT_EQ(prompt.find("The FIRST attached image"), std::string::npos);
}

TEST_F(CoverArt, RefusalsBeforeTheRequest)
{
    set_settings([](settings::AppSettings&) {});
    // A prompt of one space counts as empty. The back prompt is empty as well, but with
    // match_front set and a front file that does not exist, the missing file is what gets
    // reported.
    change_book([](model::Project& b) {
        b.cover.front_prompt = " ";
        b.cover.front = "gone.png";
        b.cover.match_front = true;
    });
    EXPECT_EQ(error_of([&] { art::generate_cover_art(context(), "b", model::CoverSide::front); }),
        "write a front cover prompt first");
    EXPECT_EQ(error_of([&] { art::generate_cover_art(context(), "b", model::CoverSide::back); }),
        "the front cover file is missing from the book folder");
    // Both refusals come before any request is made, so neither leaves a log entry.
    EXPECT_TRUE(log().empty());
}

TEST_F(CoverArt, BackFromTheFrontThroughTheRelay)
{
    const auto front = patterned_png(64, 64, 9);
    give_front(front);
    RelayStandIn relay;
    std::vector<fs::path> files;
    std::vector<std::vector<std::uint8_t>> pictures;
    Json images = Json::array();
    // Seeds 20 to 22 make three different pictures. The relay's answer names them by path instead
    // of carrying their bytes, so they have to be on disk before the job runs.
    for (std::uint8_t i = 0; i < 3; ++i) {
        pictures.push_back(patterned_png(64, 64, std::uint8_t(20 + i)));
        files.push_back(app_data() / ("r" + std::to_string(i) + ".png"));
        write_file_atomic(files.back(), pictures.back());
        images.push_back({{"path", files.back().string()}});
    }
    relay.waits({{200, json_compact(Json{{"id", "j"}, {"status", "done"}, {"result", {{"images", images}}}})}});
    relay.start();
    set_settings([&](settings::AppSettings& s) {
        s.image_source = settings::ImageSource::cindral;
        s.cindral_url = relay.url();
    });

    // One job returns three pictures. Each becomes a version of the cover, and the first in the
    // list is the one set as the back.
    model::Project book = art::generate_cover_art(context(), "b", model::CoverSide::back);
    ASSERT_TRUE(book.cover.back);
    ASSERT_GE(book.cover.versions.size(), 3u);
    EXPECT_EQ(book.cover.versions[0].file, *book.cover.back);
    std::vector<std::string> notes;
    for (const auto& version : book.cover.versions)
        notes.push_back(version.how);
    // The first picture has the plain note and the third is "alternative 3", so the numbering
    // counts the first picture as 1.
    EXPECT_NE(std::find(notes.begin(), notes.end(), "generated from the front"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "generated from the front (alternative 3)"), notes.end());

    const Json job = Json::parse(relay.submitted().at(0));
    EXPECT_EQ(job["title"], "Sea Animals \u00b7 Back cover");
    ASSERT_GE(job["images"].size(), 1u);
    EXPECT_EQ(job["images"][0]["data"], base64_encode(front)); // the front goes first
    const std::string prompt = job["prompt"];
    // Whether the back has a guide depends on the book's default lettering, so the test asks the
    // same function and adapts: with a guide there are two images and the prompt explains them,
    // without one there is the front alone and neither sentence appears.
    const bool guided =
        coverdraw::save_cover_guide(store::load_book(projects(), "b"), folder(), model::CoverSide::back).has_value();
    EXPECT_EQ(job["images"].size(), guided ? 2u : 1u);
    EXPECT_EQ(prompt.find("\n\nThe FIRST attached image is the finished front cover") != std::string::npos, guided);
    EXPECT_EQ(prompt.ends_with("Create only the finished cover illustration."), guided);
    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].model, "cindral/chatgpt");
    EXPECT_EQ(entries[0].page_id, "cover-back");
    EXPECT_EQ(entries[0].prompt, prompt);
    // The three pictures share one log entry, because there was one request; its size is their sum
    // and its cost is 0 on this route.
    EXPECT_EQ(entries[0].bytes, pictures[0].size() + pictures[1].size() + pictures[2].size());
    EXPECT_EQ(entries[0].cost_usd, 0);
}

TEST_F(CoverArt, ChatEchoOfTheFrontIsNoDrawing)
{
    const auto front = patterned_png(64, 64, 9);
    give_front(front);
    set_settings([](settings::AppSettings& s) { s.image_source = settings::ImageSource::chat_app; });
    // The chat answers with the very bytes it is sent as the front picture. Such an echo is not a
    // drawing, so the call ends as if no picture had come back.
    FakeChatApp chat({front});
    // Must precede context(), which copies the driver at the moment it is called.
    use_chat_app(chat.driver());
    EXPECT_EQ(error_of([&] { art::generate_cover_art(context(), "b", model::CoverSide::back); }),
        "ChatGPT returned no image");
    // Unlike the refusals made before a request, this attempt reached the chat, so it is logged as
    // failed.
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].model, "ChatGPT");
    EXPECT_FALSE(log()[0].ok);
    const auto seen = chat.seen();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_GE(seen[0].attachment_bytes.size(), 1u);
    EXPECT_EQ(seen[0].attachment_bytes[0], front);

    // The front panel of a book with nothing to mark asks without attachments.
    chat.answer({patterned_png(64, 64, 4)});
    model::Project book = art::generate_cover_art(context(), "b", model::CoverSide::front);
    EXPECT_TRUE(chat.seen().back().request.attachments.empty());
    EXPECT_EQ(book.cover.versions.at(0).how, "generated");
}

TEST_F(CoverArt, ReferenceThatCannotBeReadOnTheApiRoute)
{
    ProviderStandIn api;
    set_settings([](settings::AppSettings&) {});
    // The file exists, so the check for a missing front passes and the failure comes from reading
    // it as a picture.
    give_front(std::vector<std::uint8_t>(300, 1)); // not a picture
    // rfind with position 0 tests for a prefix: just the opening words are fixed, and the
    // decoder's own reason may follow.
    EXPECT_EQ(error_of([&] {
        art::generate_cover_art(context(), "b", model::CoverSide::back);
    }).rfind("cannot read the front cover: ", 0),
        0u);
    // The reference is read before anything is sent, so the provider sees no request and the log
    // stays empty.
    EXPECT_TRUE(api.seen().empty());
    EXPECT_TRUE(log().empty());
}

} // namespace
