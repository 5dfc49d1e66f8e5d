#include "testhost/access.hpp"
#include "testhost/event_stream.hpp"
#include "testhost/testhost.hpp"

#include <gtest/gtest.h>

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
             {{"localhost:4000", "", "", cookie, ""}, Access::refused},     // another name for the host
             {{"evil.test:4000", "", token, "", ""}, Access::refused},      // DNS rebinding
             {{"127.0.0.1:4001", "", token, "", ""}, Access::refused},
             {{"127.0.0.1:4000", "http://evil.test", "", cookie, ""}, Access::refused}, // a page of another site
             {{"127.0.0.1:4000", "null", "", "", token}, Access::refused},
         }) {
        SCOPED_TRACE(std::string(c.request.host) + " " + std::string(c.request.origin) + " " + std::string(c.request.cookie));
        EXPECT_EQ(check_access(c.request, "127.0.0.1:4000", token), c.access);
    }
    EXPECT_EQ(check_access({"127.0.0.1:4000", "", "", "", ""}, "127.0.0.1:4000", ""), Access::refused);
}

TEST(TestHostPages, BridgeScriptComesFirst)
{
    const std::string tag = R"(<script src="/__folvyn/bridge.js"></script>)";
    EXPECT_EQ(with_bridge_script("<html><head><script type=module src=/a.js></script></head></html>"),
        "<html><head>" + tag + "<script type=module src=/a.js></script></head></html>");
    EXPECT_EQ(with_bridge_script("<HTML><HEAD lang=en><title>x</title>"), "<HTML><HEAD lang=en>" + tag + "<title>x</title>");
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
    EXPECT_EQ(*first, (std::deque<std::string>{EventHub::frame("jobs-error", "1"), EventHub::frame("jobs-error", "2")}));
    EXPECT_TRUE(reader->pending.empty());

    // While the reader still holds (is writing) its batch, emitters go on and
    // their frames wait for the next batch.
    std::thread emitter([&] { hub.emit("jobs-error", "3"); });
    emitter.join();
    EXPECT_EQ(reader->next_batch(0ms), std::optional(std::deque<std::string>{EventHub::frame("jobs-error", "3")}));

    hub.close_all();
    EXPECT_FALSE(reader->next_batch(10s)); // closed: the stream ends at once
}
