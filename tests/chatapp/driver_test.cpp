// The driver against the stand-in chat page in Debian's headless chromium.

#include "base/error.hpp"
#include "chatapp/driver.hpp"
#include "chrome/endpoints.hpp"
#include "support/chat_page.hpp"
#include "support/errors.hpp"
#include "support/headless_chromium.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <fstream>

#include <zlib.h>

namespace folvyn::chatapp {
namespace {

using test::quick_chat_timings;

class ChatDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::chromium_installed())
            GTEST_SKIP() << "Debian's chromium is not installed";
        page = std::make_unique<test::ChatPageStandIn>();
    }

    ChatRequest request(const std::string& scenario, const std::string& prompt)
    {
        ChatRequest r;
        r.address = page->address(scenario);
        r.prompt = prompt;
        r.app_data = browser.app_data();
        r.launch = browser.launch();
        r.app = settings::ChatApp::chat_gpt;
        return r;
    }

    test::HeadlessChromium browser{"--ignore-certificate-errors"};
    std::unique_ptr<test::ChatPageStandIn> page;
};

TEST_F(ChatDriver, TextAnswersPicturesAndAttachments)
{
    // A reply that starts and ends between two polls, with no stop control.
    ai::TextAndImages text = ask_chat_app(request("fast", "hello there"), quick_chat_timings());
    EXPECT_EQ(text.text, "You said: hello there");
    EXPECT_TRUE(text.images.empty());

    ChatRequest draw = request("", "draw a lion");
    draw.expect_images = true;
    ai::TextAndImages drawn = ask_chat_app(draw, quick_chat_timings());
    ASSERT_EQ(drawn.images.size(), 2u) << drawn.text; // the 64 px icon is not a page
    EXPECT_EQ(drawn.images[0][0], 0x89);

    const std::filesystem::path inspiration = browser.app_data() / "inspiration";
    std::filesystem::create_directories(inspiration);
    std::vector<std::uint8_t> png = std::move(drawn.images[0]);
    std::ofstream(inspiration / "ref.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
        std::streamsize(png.size()));
    ChatRequest attach = request("", "look at this");
    attach.attachments = {inspiration / "ref.png"};
    EXPECT_EQ(ask_chat_app(attach, quick_chat_timings()).text, "You said: look at this | attached: ref.png");
}

// A page that cannot be read for a while after its answer shows: a failed
// read is no answer, and the reply is read once the page answers again.
TEST_F(ChatDriver, AFailedReadIsNoAnswer)
{
    EXPECT_EQ(ask_chat_app(request("stutter", "hello there"), quick_chat_timings()).text, "You said: hello there");
}

// The chat tab of a host is reused as it is, so this needs a browser of its own.
TEST_F(ChatDriver, CancelEndsTheAnswerWait)
{
    std::atomic<bool> stop{false};
    ChatRequest slow = request("slow", "take your time");
    slow.stop = &stop;
    std::chrono::steady_clock::time_point stopped_at;
    std::thread canceller([&] {
        // Well into the answer wait, however long a loaded machine took to send.
        for (int i = 0; i < 1200 && page->asked() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stopped_at = std::chrono::steady_clock::now();
        stop = true;
    });
    ChatTimings timings = quick_chat_timings();
    timings.poll = std::chrono::milliseconds(750); // the real pause: Cancel must still end the wait within a second
    try {
        ask_chat_app(slow, timings);
        ADD_FAILURE() << "the slow answer was not stopped";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "stopped");
    }
    const auto ended = std::chrono::steady_clock::now();
    canceller.join();
    EXPECT_LT(ended - stopped_at, std::chrono::milliseconds(1500));
}

// A chat app the browser cannot reach is told at once, as the browser
// reports it, and not after the wait for the message box.
TEST_F(ChatDriver, AnUnreachableAppIsToldAtOnce)
{
    ChatRequest closed = request("", "hello");
    closed.address = "https://127.0.0.1:" + std::to_string(test::free_port()) + "/"; // nothing listens there
    closed.app = settings::ChatApp::custom;
    ChatTimings timings = quick_chat_timings();
    timings.composer = std::chrono::minutes(10);
    EXPECT_EQ(test::error_of([&] { ask_chat_app(closed, timings); }),
        "the chat app could not be reached \u2014 check the internet connection");
}

// A page that answers 80 MB is refused at its first answer, and its tab,
// closed, does not break the next question to the same host.
TEST_F(ChatDriver, AHugeAnswerIsRefusedAndTheNextQuestionAnswered)
{
    const std::string refused = test::error_of([&] { ask_chat_app(request("hostile", "hello"), quick_chat_timings()); });
    EXPECT_TRUE(refused.starts_with("ChatGPT sent an answer of more than 1000000 characters, beyond anything a reply "
                                    "holds, so it was refused; its tab was closed, and the next question opens a new one"))
        << refused;
    EXPECT_EQ(ask_chat_app(request("fast", "hello again"), quick_chat_timings()).text, "You said: hello again");
}

// A PNG that declares the size in its header and holds no real pixels: its
// size reads, and decoding it would fail.
std::vector<std::uint8_t> png_declaring(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type)
{
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto u32 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.push_back(std::uint8_t(v >> shift));
    };
    const auto chunk = [&](std::string_view type, std::vector<std::uint8_t> data) {
        u32(out, std::uint32_t(data.size()));
        std::vector<std::uint8_t> body(type.begin(), type.end());
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        u32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
    };
    std::vector<std::uint8_t> header;
    u32(header, width);
    u32(header, height);
    header.insert(header.end(), {8, colour_type, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00});
    chunk("IEND", {});
    return out;
}

// The size of a drawn picture comes from its header: a huge one costs
// nothing to look at, and one over the decoding limits is refused unread.
TEST(ChatPictures, SizeFromTheHeaderAlone)
{
    EXPECT_EQ(picture_size(png_declaring(13000, 13000, 2)), (imgops::ImageSize{13000, 13000}));
    EXPECT_EQ(picture_size(png_declaring(1024, 300, 6)), (imgops::ImageSize{1024, 300}));
    const std::string not_decodable = "the result is not a decodable image";
    EXPECT_EQ(test::error_of([] { picture_size(png_declaring(40000, 40000, 2)); }),
        not_decodable + ": the image is 40000 x 40000 px; at most 30000 px per side can be decoded");
    EXPECT_TRUE(test::error_of([] { picture_size(png_declaring(20000, 20000, 6)); })
                    .starts_with(not_decodable + ": the image would need 1600000000 bytes of pixel data"));
    const std::vector<std::uint8_t> page{'<', 'h', 't', 'm', 'l', '>'};
    EXPECT_EQ(test::error_of([&] { picture_size(page); }), not_decodable);
}

// A closed chat tab or a killed browser ends the answer wait at once with
// that reason, never as an empty answer or a picture that never came.
TEST_F(ChatDriver, AGoneTabOrBrowserEndsTheQuestion)
{
    struct Case {
        const char* name;
        bool want_picture;
        std::function<void()> end;
    };
    const settings::BrowserLaunch launch = browser.launch();
    for (const Case& c : std::initializer_list<Case>{
             {"chat tab closed", false,
                 [&] {
                     for (const chrome::Target& tab : chrome::list_browser_targets(launch)) {
                         if (tab.url.find("scenario=slow") != std::string::npos)
                             chrome::browser_session(launch).call("Target.closeTarget", {{"targetId", tab.id}});
                     }
                 }},
             {"browser killed while a picture is awaited", true, [&] { ::kill(-browser.group(), SIGKILL); }},
         }) {
        SCOPED_TRACE(c.name);
        const int asked_before = page->asked();
        ChatRequest slow = request("slow", "take your time");
        slow.expect_images = c.want_picture;
        std::chrono::steady_clock::time_point ended_at;
        std::thread ender([&] {
            for (int i = 0; i < 1200 && page->asked() == asked_before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ended_at = std::chrono::steady_clock::now();
            c.end();
        });
        std::string error;
        try {
            ai::TextAndImages answer = ask_chat_app(slow, quick_chat_timings());
            error = "answered: " + answer.text;
        } catch (const std::exception& e) {
            error = error_chain_text(e);
        }
        const auto returned = std::chrono::steady_clock::now();
        ender.join();
        EXPECT_NE(error.find("the browser closed (or the tab was closed) while "), std::string::npos) << error;
        EXPECT_LT(returned - ended_at, std::chrono::seconds(30)) << "the slow page answers only after a minute";
    }
}

TEST(ChatAttachments, OnlyPicturesFromTheProgramsOwnFolders)
{
    test::TempDir root;
    const std::filesystem::path app_data = root / "app", projects = root / "books", outside = root / "elsewhere";
    for (const auto& folder : {app_data / "inspiration", projects / "b" / "art", outside})
        std::filesystem::create_directories(folder);
    std::string png(200, '\0');
    png.replace(0, 4, "\x89PNG");
    std::ofstream(app_data / "inspiration" / "a.png") << png;
    std::ofstream(projects / "b" / "art" / "p.png") << png;
    std::ofstream(outside / "secret.png") << png;
    std::ofstream(projects / "b" / "notes.png") << std::string(200, 'x');
    std::filesystem::create_symlink(outside / "secret.png", projects / "b" / "art" / "link.png");

    EXPECT_NO_THROW(check_attachable({app_data / "inspiration" / "a.png", projects / "b" / "art" / "p.png"}, app_data, projects));
    for (const auto& refused : {outside / "secret.png", projects / "b" / "art" / "link.png", projects / "b" / "notes.png",
             projects / "b" / "art" / "missing.png", app_data / ".." / "elsewhere" / "secret.png"})
        EXPECT_THROW(check_attachable({refused}, app_data, projects), Error) << refused;
}

} // namespace
} // namespace folvyn::chatapp
