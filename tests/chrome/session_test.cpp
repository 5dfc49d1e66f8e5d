// The protocol session against a scripted DevTools WebSocket: what a
// browser may send besides the awaited reply, and how a connection ends.

#include "chrome/session.hpp"
#include "support/errors.hpp"
#include "ws_standin.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using chrome::CdpSession;
using chrome::SessionLimits;
using test::Peer;

namespace {

constexpr SessionLimits quick{std::chrono::seconds(2), std::chrono::seconds(1), std::chrono::seconds(1)};

// Answers each command in turn with the reply the function makes from it.
test::WsStandIn::Script replying(std::function<std::vector<std::string>(const Json& command)> reply)
{
    return test::WsStandIn::upgraded([reply = std::move(reply)](Peer& peer) {
        for (;;) {
            Json command = test::read_command(peer);
            for (const std::string& message : reply(command))
                test::say(peer, message);
        }
    });
}

std::string reply_to(const Json& command, const Json& rest)
{
    Json message = rest;
    message["id"] = command["id"];
    return message.dump();
}

} // namespace

TEST(CdpSession, FindsItsReplyAmongEventsOtherIdsAndNoise)
{
    test::WsStandIn browser(test::WsStandIn::upgraded([](Peer& peer) {
        Json first = test::read_command(peer);
        EXPECT_EQ(first, Json({{"id", 1}, {"method", "Page.enable"}, {"params", Json::object()}}));
        test::say(peer, R"({"method":"Page.frameNavigated","params":{}})");
        test::say(peer, R"({"id":7,"result":{"stale":true}})");
        test::say(peer, "not json at all");
        peer.binary(true);
        peer.write(test::asio::buffer(std::string(R"({"id":1,"result":"binary"})")));
        test::say(peer, R"({"id":"1","result":"text id"})");
        test::say(peer, R"({"id":1.0,"result":"float id"})");
        test::say(peer, R"({"id":1,"result":{"ok":true}})");
        // Replies without "result", with a null "error", with error shapes.
        test::say(peer, reply_to(test::read_command(peer), Json::object()));
        test::say(peer, reply_to(test::read_command(peer), {{"error", nullptr}, {"result", 5}}));
        test::say(peer, reply_to(test::read_command(peer), {{"error", "plain"}}));
        test::say(peer, reply_to(test::read_command(peer), {{"error", {{"message", "No target with given id"}}}}));
        test::drain(peer.next_layer());
    }));
    auto session = CdpSession::connect(browser.url());
    EXPECT_EQ(session.call("Page.enable"), Json({{"ok", true}}));
    EXPECT_EQ(session.call("A"), Json());
    EXPECT_EQ(session.call("B"), Json(5));
    EXPECT_EQ(test::error_of([&] { session.call("C"); }), "C: unknown error");
    EXPECT_EQ(test::error_of([&] { session.call("Target.activateTarget"); }), "Target.activateTarget: No target with given id");
    EXPECT_EQ(session.next_id(), 6u);
}

TEST(CdpSession, ATimedOutCallLeavesTheSessionUsable)
{
    test::WsStandIn browser(test::WsStandIn::upgraded([](Peer& peer) {
        Json late = test::read_command(peer);
        Json next = test::read_command(peer); // sent after the first call gave up
        test::say(peer, reply_to(late, {{"result", "too late"}}));
        test::say(peer, reply_to(next, {{"result", "on time"}}));
        test::drain(peer.next_layer());
    }));
    auto session = CdpSession::connect(browser.url(), quick);
    EXPECT_EQ(test::error_of([&] { session.call("Slow.method"); }), "Slow.method: timed out after 1s");
    EXPECT_EQ(session.call("Next.method"), Json("on time"));
}

TEST(CdpSession, EndsOfTheConnection)
{
    struct Case {
        const char* name;
        std::function<void(Peer&)> end;
        std::string first;
        std::string second;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"socket dropped", [](Peer& peer) { peer.next_layer().close(); }, "M: the browser stopped responding",
                 "N: the browser connection dropped: the connection has ended"},
             {"close message", [](Peer& peer) { peer.close(test::websocket::close_code::normal); },
                 "the browser closed the connection", "N: the browser connection dropped: the connection has ended"},
         }) {
        SCOPED_TRACE(c.name);
        test::WsStandIn browser(test::WsStandIn::upgraded([&](Peer& peer) {
            test::read_command(peer);
            c.end(peer);
        }));
        auto session = CdpSession::connect(browser.url(), quick);
        EXPECT_EQ(test::error_of([&] { session.call("M"); }), c.first);
        EXPECT_EQ(test::error_of([&] { session.call("N"); }), c.second);
        EXPECT_EQ(session.next_id(), 3u);
    }
}

TEST(CdpSession, AMessageOverTheLimitFailsTheCallAndASmallerOneArrivesWhole)
{
    test::WsStandIn browser(test::WsStandIn::upgraded([](Peer& peer) {
        Json command = test::read_command(peer);
        test::say(peer, reply_to(command, {{"result", std::string(10u << 20, 'a')}}));
        test::read_command(peer);
        // The head of an unmasked text frame announcing 65 MiB (RFC 6455
        // section 5.2): refused from its length, before any payload is read.
        const std::uint64_t length = 65u << 20;
        std::string head{'\x81', '\x7f'};
        for (int shift = 56; shift >= 0; shift -= 8)
            head += static_cast<char>((length >> shift) & 0xFF);
        test::asio::write(peer.next_layer(), test::asio::buffer(head + std::string(4096, 'b')));
        test::drain(peer.next_layer());
    }));
    auto session = CdpSession::connect(browser.url());
    EXPECT_EQ(session.call("Small").get_ref<const std::string&>().size(), 10u << 20);
    std::string error = test::error_of([&] { session.call("Large"); });
    EXPECT_TRUE(error.starts_with("the browser connection failed: ")) << error;
    EXPECT_EQ(test::error_of([&] { session.call("After"); }).rfind("After: the browser connection dropped", 0), 0u);
}

TEST(CdpSession, ConnectingFailsWithOneSentence)
{
    // Nothing listens: a port that was free a moment ago.
    std::uint16_t closed_port = 0;
    {
        test::asio::io_context context;
        test::tcp::acceptor acceptor(context, test::tcp::endpoint(test::asio::ip::make_address("127.0.0.1"), 0));
        closed_port = acceptor.local_endpoint().port();
    }
    EXPECT_EQ(test::error_of([&] {
        CdpSession::connect("ws://127.0.0.1:" + std::to_string(closed_port) + "/devtools/page/T1");
    }), "cannot attach to the browser tab: Connection refused");
    EXPECT_EQ(test::error_of([] { CdpSession::connect("http://127.0.0.1:1/devtools/page/T1"); }),
        "cannot attach to the browser tab: not a ws address: http://127.0.0.1:1/devtools/page/T1");

    // A target that is gone: the browser answers the upgrade with 404.
    test::WsStandIn gone([](test::tcp::socket& socket) {
        char scratch[2048];
        socket.read_some(test::asio::buffer(scratch));
        std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        test::asio::write(socket, test::asio::buffer(answer));
        test::drain(socket);
    });
    std::string refused = test::error_of([&] { CdpSession::connect(gone.url()); });
    EXPECT_TRUE(refused.starts_with("cannot attach to the browser tab: ")) << refused;
    EXPECT_NE(refused, "cannot attach to the browser tab: ");

    // A peer that takes the connection and never answers the upgrade.
    test::WsStandIn silent([](test::tcp::socket& socket) { test::drain(socket); });
    EXPECT_EQ(test::error_of([&] { CdpSession::connect(silent.url(), quick); }),
        "cannot attach to the browser tab: the browser did not answer the upgrade in time");
}

TEST(CdpSession, EvaluationResultsAndFailures)
{
    struct Case {
        Json result; // the reply's "result"
        std::string as_text; // what evaluate() gives: the text or the error sentence
        Json as_value; // what evaluate_value() gives: the value or the error sentence
    };
    const std::vector<Case> cases{
        {{{"result", {{"type", "string"}, {"value", "ok"}}}}, "ok", "ok"},
        {{{"result", {{"type", "undefined"}}}}, "the page returned something unexpected: expected a text, got nothing",
            nullptr},
        {{{"result", {{"type", "number"}, {"value", 3}}}},
            "the page returned something unexpected: expected a text, got number", 3},
        {{{"exceptionDetails", {{"text", "Uncaught"}, {"exception", {{"type", "object"}}}}}},
            "the page script failed: Uncaught", "the page script failed: Uncaught"},
        {{{"exceptionDetails", {{"lineNumber", 0}}}}, "the page script failed: script failed",
            "the page script failed: script failed"},
        {{{"exceptionDetails", nullptr}, {"result", {{"value", "fine"}}}}, "fine", "fine"},
    };
    std::vector<Json> sent;
    test::WsStandIn browser(replying([&](const Json& command) {
        sent.push_back(command);
        std::size_t index = (command["id"].get<std::size_t>() - 1) / 2;
        return std::vector<std::string>{reply_to(command, {{"result", cases.at(index).result}})};
    }));
    auto session = CdpSession::connect(browser.url());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.dump());
        try {
            EXPECT_EQ(session.evaluate("x"), c.as_text);
        } catch (const std::exception& e) {
            EXPECT_EQ(error_chain_text(e), c.as_text);
        }
        try {
            EXPECT_EQ(session.evaluate_value("x"), c.as_value);
        } catch (const std::exception& e) {
            EXPECT_EQ(Json(error_chain_text(e)), c.as_value);
        }
    }
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["params"], Json({{"expression", "x"}, {"returnByValue", true}, {"awaitPromise", true},
                                     {"userGesture", false}}));
}

TEST(CdpSession, NavigationAndTheLoadWait)
{
    // Page.navigate refuses "bad", accepts the rest with an empty errorText;
    // readyState answers loading, a failed evaluation, then interactive.
    int state_checks = 0;
    test::WsStandIn browser(replying([&](const Json& command) {
        std::string method = command["method"];
        if (method == "Page.navigate") {
            std::string url = command["params"]["url"];
            Json result = {{"frameId", "F"}, {"errorText", url == "bad" ? "net::ERR_NAME_NOT_RESOLVED" : ""}};
            return std::vector<std::string>{reply_to(command, {{"result", result}})};
        }
        std::string expression = command["params"]["expression"];
        if (expression != "document.readyState")
            return std::vector<std::string>{reply_to(command, {{"error", {{"message", "unexpected"}}}})};
        ++state_checks;
        if (state_checks == 2)
            return std::vector<std::string>{reply_to(command, {{"error", {{"message", "Execution context was destroyed"}}}})};
        std::string state = state_checks == 3 ? "interactive" : "loading";
        return std::vector<std::string>{reply_to(command, {{"result", {{"result", {{"value", state}}}}}})};
    }));
    auto session = CdpSession::connect(browser.url(), quick);
    EXPECT_EQ(test::error_of([&] { session.navigate("bad"); }), "cannot open bad: net::ERR_NAME_NOT_RESOLVED");
    EXPECT_EQ(state_checks, 0);
    session.navigate("http://127.0.0.1/page");
    EXPECT_EQ(state_checks, 3) << "returns on interactive, after a failed check counted as loading";
    // From here on the page stays "loading": the wait gives up after its limit.
    EXPECT_EQ(test::error_of([&] { session.wait_for_load(); }), "the page never finished loading");
}

TEST(ScriptCall, ValuesAreWrittenAsJson)
{
    EXPECT_EQ(chrome::script_call("(a, b) => a + b", {1, "x"}), R"(((a, b) => a + b)(1, "x"))");
    EXPECT_EQ(chrome::script_call("() => 1", {}), "(() => 1)()");
    EXPECT_EQ(chrome::script_call("(s) => s", {"\"); alert(1); (\"\u2028é"}),
        R"(((s) => s)("\"); alert(1); (\"\u2028\u00e9"))");
}
