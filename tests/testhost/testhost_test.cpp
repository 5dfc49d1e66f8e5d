#include "testhost/access.hpp"
#include "testhost/event_stream.hpp"
#include "testhost/testhost.hpp"

#include "base/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace folvyn::testhost;

TEST(TestHostAccess, Table)
{
    const std::string token(64, 'a');
    const std::string cookie = "theme=dark; folvyn_token=" + token;
    // Presented holds views: every text they see must outlive the table.
    const std::string other_token(64, 'b');
    const std::string short_cookie = "folvyn_token=" + token.substr(1);
    const std::string prefixed_cookie = "xfolvyn_token=" + token;
    struct Case {
        Presented request;
        Access access;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{"127.0.0.1:4000", "", token, "", ""}, Access::granted_set_cookie},
             {{"127.0.0.1:4000", "", "", cookie, ""}, Access::granted},
             {{"127.0.0.1:4000", "", "", "", token}, Access::granted},
             {{"127.0.0.1:4000", "http://127.0.0.1:4000", "", cookie, ""}, Access::granted},
             {{"127.0.0.1:4000", "", "", "", ""}, Access::refused},
             {{"127.0.0.1:4000", "", other_token, "", ""}, Access::refused},
             {{"127.0.0.1:4000", "", "", short_cookie, ""}, Access::refused},
             {{"127.0.0.1:4000", "", "", prefixed_cookie, ""}, Access::refused},
             {{"localhost:4000", "", "", cookie, ""}, Access::refused}, // another name for the host
             {{"evil.test:4000", "", token, "", ""}, Access::refused}, // DNS rebinding
             {{"127.0.0.1:4001", "", token, "", ""}, Access::refused},
             {{"127.0.0.1:4000", "http://evil.test", "", cookie, ""}, Access::refused}, // a page of another site
             {{"127.0.0.1:4000", "null", "", "", token}, Access::refused},
         }) {
        SCOPED_TRACE(
            std::string(c.request.host) + " " + std::string(c.request.origin) + " " + std::string(c.request.cookie));
        EXPECT_EQ(check_access(c.request, "127.0.0.1:4000", token), c.access);
    }
    EXPECT_EQ(check_access({"127.0.0.1:4000", "", "", "", ""}, "127.0.0.1:4000", ""), Access::refused);
}

TEST(TestHostPages, BridgeScriptComesFirst)
{
    const std::string tag = R"(<script src="/__folvyn/bridge.js"></script>)";
    EXPECT_EQ(with_bridge_script("<html><head><script type=module src=/a.js></script></head></html>"),
        "<html><head>" + tag + "<script type=module src=/a.js></script></head></html>");
    EXPECT_EQ(
        with_bridge_script("<HTML><HEAD lang=en><title>x</title>"), "<HTML><HEAD lang=en>" + tag + "<title>x</title>");
    EXPECT_EQ(with_bridge_script("<body><header>x</header></body>"), tag + "<body><header>x</header></body>");
}

TEST(TestHostEvents, FramesAndSlowReaders)
{
    EXPECT_EQ(EventHub::frame("jobs-error", "{\"m\":\"a\\nb\"}"),
        "data: {\"event\":\"jobs-error\",\"payload\":\"{\\\"m\\\":\\\"a\\\\nb\\\"}\"}\n\n");
    EventHub hub;
    auto reader = hub.subscribe();
    for (int i = 0; i < 5000; ++i)
        hub.emit("metrics-progress", std::to_string(i));
    EXPECT_EQ(reader->pending.size(), 4096u);
    EXPECT_EQ(reader->pending.back(), EventHub::frame("metrics-progress", "4999"));
    hub.unsubscribe(reader);
    hub.emit("agent-step", "{}");
    EXPECT_EQ(reader->pending.size(), 4096u);
}

TEST(TestHostEvents, ReaderTakesBatchesAndNeverBlocksEmitters)
{
    using namespace std::chrono_literals;
    EventHub hub;
    auto reader = hub.subscribe();
    EXPECT_EQ(reader->next_batch(0ms), std::optional(std::deque<std::string>{})); // nothing yet: keep-alive

    hub.emit("jobs-error", "1");
    hub.emit("jobs-error", "2");
    auto first = reader->next_batch(0ms);
    ASSERT_TRUE(first);
    EXPECT_EQ(
        *first, (std::deque<std::string>{EventHub::frame("jobs-error", "1"), EventHub::frame("jobs-error", "2")}));
    EXPECT_TRUE(reader->pending.empty());

    // While the reader still holds (is writing) its batch, emitters go on and
    // their frames wait for the next batch.
    std::thread emitter([&] { hub.emit("jobs-error", "3"); });
    emitter.join();
    EXPECT_EQ(reader->next_batch(0ms), std::optional(std::deque<std::string>{EventHub::frame("jobs-error", "3")}));

    hub.close_all();
    EXPECT_FALSE(reader->next_batch(10s)); // closed: the stream ends at once
}

namespace {

// A host on a fresh data folder with no interface and no commands: enough for
// its access rules, headers and files.
struct RunningHost {
    folvyn::test::TempDir dir;
    folvyn::app::App app;
    folvyn::shell_core::AssetTable no_interface;
    std::unique_ptr<TestHost> host;
    std::thread server;
    std::string origin;
    std::string token;

    RunningHost()
    {
        HostOptions options;
        options.app_data = dir / "data";
        options.home = dir / "home";
        options.header_time_limit = std::chrono::milliseconds(300);
        std::filesystem::create_directories(options.app_data / "projects");
        host = std::make_unique<TestHost>(
            app, folvyn::commands::Dispatcher(), no_interface, folvyn::shell_core::AppConfig{}, options);
        host->bind();
        std::string url = host->url();
        origin = url.substr(0, url.find("/?token="));
        token = url.substr(url.find("token=") + 6);
        server = std::thread([this] { host->listen(); });
    }
    ~RunningHost()
    {
        host->stop();
        server.join();
    }
    httplib::Client client() const
    {
        httplib::Client c(origin);
        c.set_read_timeout(5, 0);
        return c;
    }
};

} // namespace

TEST(TestHostServing, QueryTokenOnceThenCookie)
{
    RunningHost h;
    auto c = h.client();
    auto first = c.Get("/?token=" + h.token);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 303);
    EXPECT_EQ(first->get_header_value("Location"), "/"); // the token leaves the address
    std::string cookie = first->get_header_value("Set-Cookie");
    EXPECT_TRUE(cookie.starts_with("folvyn_token=" + h.token + ";")) << cookie;
    EXPECT_EQ(first->get_header_value("X-Content-Type-Options"), "nosniff");

    auto again = c.Get("/?token=" + h.token);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 403);
    auto with_cookie = c.Get("/", {{"Cookie", "folvyn_token=" + h.token}});
    ASSERT_TRUE(with_cookie);
    EXPECT_EQ(with_cookie->status, 404); // admitted; this host has no interface
}

TEST(TestHostServing, FilesStreamWithTheWindowsHeaders)
{
    RunningHost h;
    std::filesystem::path file = h.dir / "data" / "projects" / "cover.png";
    std::string bytes = "\x89PNG\r\n\x1a\n" + std::string(200000, 'p');
    folvyn::write_file_atomic(file, std::string_view(bytes));
    auto c = h.client();
    std::string target = "/__folvyn/asset/" + file.string();
    auto whole = c.Get(target, {{"X-Folvyn-Token", h.token}});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(whole->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(
        whole->get_header_value("Content-Security-Policy"), "default-src 'none'; style-src 'unsafe-inline'; sandbox");
    auto part = c.Get(target, {{"X-Folvyn-Token", h.token}, {"Range", "bytes=199990-"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, bytes.substr(199990));
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 199990-200007/200008");
}

TEST(TestHostServing, SlowHeadersAreCutOff)
{
    RunningHost h;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(std::stoi(h.origin.substr(h.origin.rfind(':') + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Headers a piece at a time, each in time for the read time-out but
    // never finished: the connection ends at the header deadline.
    auto started = std::chrono::steady_clock::now();
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        send(fd, "X", 1, MSG_NOSIGNAL);
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, 100) > 0) {
            char byte;
            closed = recv(fd, &byte, 1, 0) <= 0;
        }
    }
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Other connections are served meanwhile and after.
    auto c = h.client();
    auto answer = c.Get("/", {{"X-Folvyn-Token", h.token}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
}
