// The driver against a small chat page served over HTTPS on 127.0.0.1 (a
// certificate made for the test), in Debian's headless chromium.

#include "base/error.hpp"
#include "chatapp/driver.hpp"
#include "support/headless_chromium.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>

namespace folvyn::chatapp {
namespace {

// A chat page with ChatGPT's markup. ?scenario= picks its behaviour: "fast"
// answers at once with no stop control, "slow" streams for a minute,
// "signedout" shows only sign-in buttons. A prompt containing "draw" is
// answered with two generated pictures (a data address and a blob) and a
// small icon that is not a result.
constexpr const char* chat_page = R"HTML(<!doctype html><html><body><main>
<div id="log"></div>
<form id="f" onsubmit="return false">
<textarea id="prompt-textarea" rows="3" cols="40"></textarea>
<input type="file" id="upload" accept="image/*" multiple>
<div id="chips"></div>
<button type="button" data-testid="send-button" id="send" disabled style="width:80px;height:30px">Send</button>
</form></main>
<script>
const scenario = new URLSearchParams(location.search).get('scenario') || '';
const box = document.getElementById('prompt-textarea');
const send = document.getElementById('send');
const log = document.getElementById('log');
const upload = document.getElementById('upload');
if (scenario === 'signedout') { document.querySelector('main').innerHTML = '<button>Log in</button><button>Sign up</button>'; }
box.addEventListener('input', () => { send.disabled = box.value.trim() === ''; });
upload.addEventListener('change', () => {
  const chips = document.getElementById('chips');
  chips.innerHTML = '';
  Array.from(upload.files).forEach((f, i) => {
    const b = document.createElement('button'); b.type = 'button';
    b.setAttribute('aria-label', 'Remove file ' + (i + 1) + ': ' + f.name); b.textContent = 'x';
    b.style.width = '20px'; b.style.height = '20px'; chips.appendChild(b);
  });
});
const picture = (side, colour) => { const c = document.createElement('canvas'); c.width = side; c.height = side; const g = c.getContext('2d'); g.fillStyle = colour; g.fillRect(0, 0, side, side); g.fillStyle = '#000'; g.fillRect(side / 4, side / 4, side / 2, side / 2); return c; };
const addImage = (src, alt) => { const i = document.createElement('img'); i.src = src; i.alt = alt; i.width = 120; i.height = 120; return i; };
send.addEventListener('click', () => {
  const text = box.value.trim(); if (!text) return;
  const names = Array.from(upload.files).map((f) => f.name);
  const user = document.createElement('div'); user.setAttribute('data-message-author-role', 'user'); user.textContent = text; log.appendChild(user);
  box.value = ''; send.disabled = true; upload.value = ''; document.getElementById('chips').innerHTML = '';
  const reply = document.createElement('div'); reply.setAttribute('data-message-author-role', 'assistant'); log.appendChild(reply);
  let stop = null;
  if (scenario !== 'fast') { stop = document.createElement('button'); stop.setAttribute('data-testid', 'stop-button'); stop.textContent = 'Stop'; stop.style.width = '60px'; stop.style.height = '30px'; document.body.appendChild(stop); }
  const answer = 'You said: ' + text + (names.length ? ' | attached: ' + names.join(', ') : '');
  const finish = () => {
    reply.textContent = answer;
    if (text.includes('draw')) {
      reply.appendChild(addImage(picture(300, '#e33').toDataURL('image/png'), 'Generated image 1'));
      reply.appendChild(addImage(picture(64, '#3e3').toDataURL('image/png'), 'Generated image icon'));
      picture(320, '#33e').toBlob((b) => { reply.appendChild(addImage(URL.createObjectURL(b), 'Generated image 2')); if (stop) stop.remove(); });
    } else if (stop) { stop.remove(); }
  };
  if (scenario === 'fast') finish();
  else if (scenario === 'slow') { reply.textContent = 'thinking'; setTimeout(finish, 60000); }
  else setTimeout(finish, 300);
});
</script></body></html>)HTML";

// What a test machine's loaded cores can still meet, a fraction of the real waits.
ChatTimings quick_timings()
{
    ChatTimings t;
    t.poll = std::chrono::milliseconds(150);
    t.composer = std::chrono::seconds(4);
    t.send_window = std::chrono::seconds(5);
    t.answer_start = std::chrono::seconds(20);
    t.answer_end = std::chrono::seconds(40);
    t.quiet_short = std::chrono::milliseconds(600);
    t.quiet_long = std::chrono::milliseconds(1200);
    t.attach_wait = std::chrono::seconds(20);
    return t;
}

class ChatDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::chromium_installed())
            GTEST_SKIP() << "Debian's chromium is not installed";
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '"
            + (keys / "key.pem").string() + "' -out '" + (keys / "cert.pem").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        server = std::make_unique<httplib::SSLServer>((keys / "cert.pem").c_str(), (keys / "key.pem").c_str());
        ASSERT_TRUE(server->is_valid());
        server->Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content(chat_page, "text/html"); });
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void TearDown() override
    {
        if (server) {
            server->stop();
            thread.join();
        }
    }

    art::ChatRequest request(const std::string& scenario, const std::string& prompt)
    {
        art::ChatRequest r;
        r.address = "https://127.0.0.1:" + std::to_string(port) + "/?scenario=" + scenario;
        r.prompt = prompt;
        r.app_data = browser.app_data();
        r.launch = browser.launch();
        r.app = settings::ChatApp::chat_gpt;
        return r;
    }

    test::TempDir keys;
    test::HeadlessChromium browser{"--ignore-certificate-errors"};
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
};

TEST_F(ChatDriver, TextAnswersPicturesAndAttachments)
{
    // A reply that starts and ends between two polls, with no stop control.
    ai::TextAndImages text = ask_chat_app(request("fast", "hello there"), quick_timings());
    EXPECT_EQ(text.text, "You said: hello there");
    EXPECT_TRUE(text.images.empty());

    art::ChatRequest draw = request("", "draw a lion");
    draw.expect_images = true;
    ai::TextAndImages drawn = ask_chat_app(draw, quick_timings());
    ASSERT_EQ(drawn.images.size(), 2u) << drawn.text; // the 64 px icon is not a page
    EXPECT_EQ(drawn.images[0][0], 0x89);

    const std::filesystem::path inspiration = browser.app_data() / "inspiration";
    std::filesystem::create_directories(inspiration);
    std::vector<std::uint8_t> png = std::move(drawn.images[0]);
    std::ofstream(inspiration / "ref.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
        std::streamsize(png.size()));
    art::ChatRequest attach = request("", "look at this");
    attach.attachments = {inspiration / "ref.png"};
    EXPECT_EQ(ask_chat_app(attach, quick_timings()).text, "You said: look at this | attached: ref.png");
}

TEST_F(ChatDriver, SignedOutPage)
{
    try {
        ask_chat_app(request("signedout", "hi"), quick_timings());
        ADD_FAILURE() << "a signed-out page was typed into";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Sign in to it in the research browser first"), std::string::npos)
            << e.what();
    }
}

// The chat tab of a host is reused as it is, so this needs a browser of its own.
TEST_F(ChatDriver, CancelEndsTheAnswerWait)
{
    std::atomic<bool> stop{false};
    art::ChatRequest slow = request("slow", "take your time");
    slow.stop = &stop;
    std::chrono::steady_clock::time_point stopped_at;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::seconds(8));
        stopped_at = std::chrono::steady_clock::now();
        stop = true;
    });
    ChatTimings timings = quick_timings();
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
