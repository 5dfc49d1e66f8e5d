// The protocol session on a debugging channel whose browser end the test
// plays: what a browser may send besides the awaited reply, and how a
// session ends when its tab or the whole browser goes.

#include "chrome/session.hpp"
#include "pipe_peer.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <future>

using namespace folvyn;
using chrome::CdpSession;
using chrome::SessionLimits;
using test::PipePeer;
using Clock = std::chrono::steady_clock;

namespace {

// For tests that expect a limit to run out. The one second shows up in the expected text "timed
// out after 1s".
constexpr SessionLimits quick{std::chrono::seconds(1), std::chrono::seconds(1)};
// Long enough that a call ending early cannot be its time-out.
constexpr SessionLimits patient{std::chrono::seconds(120), std::chrono::seconds(120)};

// Answers each command in turn with what the function makes of it; the
// detach a tab's session sends when it goes needs no answer.
void replying(PipePeer& peer, std::function<Json(const Json& command)> answer)
{
    // The answer function runs on the peer's thread, so whatever it captures by reference must
    // outlive the peer; the callers declare those variables before the PipePeer. The loop ends
    // when read_command() gives null at the end of the channel, and that lets the peer's
    // destructor join the thread.
    peer.play([answer = std::move(answer)](PipePeer& self) {
        for (Json command = self.read_command(); !command.is_null(); command = self.read_command()) {
            // Passing the detach on would make the answer function count a command that the test
            // never issued.
            if (command["method"] != "Target.detachFromTarget")
                self.reply(command, answer(command));
        }
    });
}

} // namespace

TEST(CdpSession, FindsItsReplyAmongEventsOtherIdsAndNoise)
{
    PipePeer browser;
    std::vector<Json> seen;
    browser.play([&](PipePeer& peer) {
        Json first = peer.read_command();
        seen.push_back(first);
        // The number as JSON text, to be built into the near misses below.
        std::string id = first["id"].dump();
        peer.say(R"({"method":"Page.frameNavigated","params":{},"sessionId":"S1"})");
        peer.say(R"({"id":7000,"result":{"stale":true}})");
        peer.say("not json at all");
        // The same id as a text, and next as a float: for id 1 that is "1" and then 1.0. Neither
        // counts as the reply. Their results differ from the real one, so taking either would show
        // up in the first call's value.
        peer.say(R"({"id":")" + id + R"(","result":"text id"})");
        peer.say(R"({"id":)" + id + R"(.0,"result":"float id"})");
        // Two messages in one write, the second split across writes.
        peer.write(R"({"method":"Network.dataReceived"})" + std::string(1, '\0') + R"({"id":)" + id);
        // The earlier write stopped right after the id, so the reader has to keep the unfinished
        // message until this part brings its NUL.
        peer.say(R"(,"result":{"ok":true},"sessionId":"S1"})");
        // Replies without "result", with a null "error", with error shapes.
        for (Json rest : {Json::object(), Json{{"error", nullptr}, {"result", 5}}, Json{{"error", "plain"}},
                 Json{{"error", {{"message", "No target with given id"}}}}}) {
            // One reply for each of the calls "A", "B", "C" and "Target.activateTarget", in that
            // order.
            Json command = peer.read_command();
            seen.push_back(command);
            peer.reply(command, rest);
        }
    });
    CdpSession tab(browser.transport, "S1");
    EXPECT_EQ(tab.call("Page.enable"), Json({{"ok", true}}));
    // A reply without "result" gives null. For "B" a null "error" counts as no error, so its
    // result 5 comes through. For "C" the error is a bare text without a "message" member, which
    // gives the general wording.
    EXPECT_EQ(tab.call("A"), Json());
    EXPECT_EQ(tab.call("B"), Json(5));
    EXPECT_EQ(test::error_of([&] { tab.call("C"); }), "C: unknown error");
    // An empty session id stands for the browser itself. Both sessions share one channel, which is
    // why the ids must differ between them as well.
    CdpSession browser_wide(browser.transport, "");
    EXPECT_EQ(test::error_of([&] { browser_wide.call("Target.activateTarget"); }),
        "Target.activateTarget: No target with given id");
    // The script stores each command before it replies, so all five are in place once the last
    // call has returned. The check stops the test on failure because the lines below index up to
    // seen[4].
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0]["method"], "Page.enable");
    EXPECT_EQ(seen[0]["params"], Json::object());
    EXPECT_EQ(seen[0]["sessionId"], "S1");
    EXPECT_FALSE(seen[4].contains("sessionId")) << "the browser's own session names none";
    std::set<Json> ids;
    for (const Json& command : seen)
        ids.insert(command["id"]);
    EXPECT_EQ(ids.size(), seen.size()) << "ids are never reused on the channel";
}

TEST(CdpSession, ATimedOutCallLeavesTheSessionUsable)
{
    PipePeer browser;
    browser.play([](PipePeer& peer) {
        // Both commands are read before either is answered, so the late reply arrives while the
        // second call is waiting. It has to be dropped by its id rather than handed to that call.
        Json late = peer.read_command();
        Json next = peer.read_command(); // sent after the first call gave up
        peer.reply(late, {{"result", "too late"}});
        peer.reply(next, {{"result", "on time"}});
        // Keeps the script reading until the session's detach comes or the channel ends.
        peer.read_command();
    });
    CdpSession session(browser.transport, "S1", quick);
    EXPECT_EQ(test::error_of([&] { session.call("Slow.method"); }), "Slow.method: timed out after 1s");
    EXPECT_EQ(session.call("Next.method"), Json("on time"));
}

// A closed tab or a browser that went ends the calls waiting on it at once,
// not after their time limit, and every later call on them without sending.
TEST(CdpSession, AGoneTabOrBrowserEndsEveryWaitingCall)
{
    struct Case {
        const char* name;
        // What the browser does once both calls are waiting.
        std::function<void(PipePeer&, const Json& tab_command)> end;
        bool browser_session_survives;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"tab closed",
                 [](PipePeer& peer, const Json&) {
                     // This event belongs to the browser's own session and names the closed one
                     // inside "params".
                     peer.say(R"({"method":"Target.detachedFromTarget","params":{"sessionId":"S1","targetId":"T1"}})");
                 },
                 true},
             {"renderer gone",
                 [](PipePeer& peer, const Json&) {
                     // This one is sent within the tab's session, so here the id stands beside
                     // "params". Both forms must end S1 and leave the browser's session alone.
                     peer.say(R"({"method":"Inspector.detached","params":{"reason":"Render process gone."},"sessionId":"S1"})");
                 },
                 true},
             {"browser killed", [](PipePeer& peer, const Json&) { peer.hang_up(); }, false},
         }) {
        SCOPED_TRACE(c.name);
        PipePeer browser;
        std::promise<void> both_sent;
        browser.play([&](PipePeer& peer) {
            Json first = peer.read_command();
            // The two calls start on threads of their own and may arrive in either order, so the
            // tab's command is recognised by its session id and not by its place.
            Json second = peer.read_command();
            both_sent.set_value();
            const Json& tab_command = first.contains("sessionId") ? first : second;
            c.end(peer, tab_command);
            // After a hang-up this write fails and is given up quietly, so the same script serves
            // all three cases.
            peer.reply(first.contains("sessionId") ? second : first, {{"result", "answered"}});
            // The browser's own session goes on answering while it lives.
            for (Json command = peer.read_command(); !command.is_null(); command = peer.read_command())
                peer.reply(command, {{"result", "still here"}});
        });
        CdpSession tab(browser.transport, "S1", patient);
        CdpSession browser_wide(browser.transport, "", patient);
        auto started = Clock::now();
        auto waiting_tab = std::async(std::launch::async, [&] { return test::error_of([&] { tab.evaluate("1"); }); });
        auto waiting_browser = std::async(std::launch::async, [&] {
            return test::error_of([&] { browser_wide.call("Browser.getWindowForTarget"); });
        });
        // Waits until both commands have reached the browser's end, so the calls are known to be
        // under way when the channel or the tab goes.
        both_sent.get_future().wait();
        // The wording follows what was being done: evaluate() speaks of working in the page,
        // wait_for_load() of a page loading, and a plain call or send names its method.
        EXPECT_EQ(waiting_tab.get(),
            "the browser closed (or the tab was closed) while the program was working in the page");
        std::string browser_error = waiting_browser.get();
        if (!c.browser_session_survives) {
            EXPECT_EQ(browser_error, "the browser closed (or the tab was closed) while waiting for Browser.getWindowForTarget");
        }
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(60)) << "ended at once, not at the time limit";
        EXPECT_FALSE(tab.alive());
        EXPECT_EQ(test::error_of([&] { tab.wait_for_load(); }),
            "the browser closed (or the tab was closed) while a page was loading");
        EXPECT_EQ(test::error_of([&] { tab.send("Page.reload"); }),
            "the browser closed (or the tab was closed) while waiting for Page.reload");
        // A new call proves that the browser's session still works after the tab has gone, not
        // just that its waiting call was answered.
        if (c.browser_session_survives)
            EXPECT_EQ(browser_wide.call("Browser.getVersion"), Json("still here"));
        // Ends the script's read loop. The descriptor itself is closed only in the peer's
        // destructor, after the script has been joined.
        browser.hang_up();
    }
}

// The browser forgets a detached session before the program hears of it:
// its error then carries no session id, and the call still ends as a gone tab.
TEST(CdpSession, AnErrorForAForgottenSessionIsAGoneTab)
{
    PipePeer browser;
    browser.play([](PipePeer& peer) {
        Json command = peer.read_command();
        // The event comes first and the error follows on its heels. Whichever of them ends the
        // call, the sentence must be the one for a gone tab and not the browser's "Session with
        // given id not found."
        peer.say(R"({"method":"Target.detachedFromTarget","params":{"sessionId":"S1"}})");
        peer.say(R"({"id":)" + command["id"].dump() + R"(,"error":{"code":-32001,"message":"Session with given id not found."}})");
        peer.read_command();
    });
    CdpSession tab(browser.transport, "S1", patient);
    // rfind() with position 0 looks only at the start of the text, so the result is 0 when the
    // sentence begins this way and npos otherwise.
    EXPECT_EQ(test::error_of([&] { tab.call("Runtime.evaluate"); }).rfind("the browser closed (or the tab was closed)", 0), 0u);
}

TEST(CdpSession, AReplyOverTheLimitFailsItsCallAndTheChannelGoesOn)
{
    PipePeer browser;
    browser.play([](PipePeer& peer) {
        Json small = peer.read_command();
        // Ten MiB, or 10485760 characters, is still within the limit and must arrive whole.
        peer.reply(small, {{"result", std::string(10u << 20, 'a')}});
        Json large = peer.read_command();
        // The result alone is one character longer than a whole message may be, so the message is
        // over the limit whatever surrounds it.
        peer.say(R"({"id":)" + large["id"].dump() + R"(,"result":")" +
            std::string(chrome::Transport::max_message_bytes + 1, 'b') + R"("})");
        Json after = peer.read_command();
        peer.reply(after, {{"result", "fine"}});
        peer.read_command();
    });
    CdpSession session(browser.transport, "", patient);
    EXPECT_EQ(session.call("Small").get_ref<const std::string&>().size(), 10u << 20);
    auto started = Clock::now();
    // The failure belongs to the one call whose reply was too large, and it comes well before the
    // 120 second limit.
    EXPECT_EQ(test::error_of([&] { session.call("Large"); }), "Large: the browser's reply was too large");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(60));
    // Works only if the rest of the oversized message was skipped up to its NUL, so that the next
    // reply is read from its beginning.
    EXPECT_EQ(session.call("After"), Json("fine"));
}

TEST(CdpSession, EvaluationResultsAndFailures)
{
    struct Case {
        Json result; // the reply's "result"
        std::string as_text; // what evaluate() gives: the text or the error sentence
        Json as_value; // what evaluate_value() gives: the value or the error sentence
    };
    // An undefined result is an error as a text but null as a value, and the number 3 is refused
    // only as a text. An exception without "text" falls back to "script failed". A null
    // "exceptionDetails" counts as no exception.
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
    std::size_t answered = 0;
    PipePeer browser;
    replying(browser, [&](const Json& command) {
        sent.push_back(command);
        // Each case is asked for twice, by evaluate() and then evaluate_value(), so halving the
        // count finds it: replies 0 and 1 use case 0, and replies 10 and 11 use case 5. Another
        // call in the loop below would shift every later answer.
        return Json{{"result", cases.at(answered++ / 2).result}};
    });
    CdpSession session(browser.transport, "S1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.dump());
        // The table has one column for either outcome, so a thrown error is compared with the same
        // text that a returned value would be.
        try {
            EXPECT_EQ(session.evaluate("x"), c.as_text);
        } catch (const std::exception& e) {
            EXPECT_EQ(error_chain_text(e), c.as_text);
        }
        try {
            EXPECT_EQ(session.evaluate_value("x"), c.as_value);
        } catch (const std::exception& e) {
            // Wrapped in Json because this column holds values of several types, with the error
            // sentences among them as JSON texts.
            EXPECT_EQ(Json(error_chain_text(e)), c.as_value);
        }
    }
    ASSERT_FALSE(sent.empty());
    // returnByValue asks for the value itself rather than a handle to an object in the page, and
    // awaitPromise makes an async script answer with its outcome.
    EXPECT_EQ(sent[0]["params"], Json({{"expression", "x"}, {"returnByValue", true}, {"awaitPromise", true},
                                     {"userGesture", false}}));
}

TEST(CdpSession, NavigationAndTheLoadWait)
{
    // Page.navigate refuses "bad", accepts the rest with an empty errorText;
    // readyState answers loading, a failed evaluation, then interactive.
    int state_checks = 0;
    PipePeer browser;
    replying(browser, [&](const Json& command) {
        std::string method = command["method"];
        if (method == "Page.navigate") {
            std::string url = command["params"]["url"];
            // An accepted navigation also carries "errorText", only empty, so its mere presence
            // must not count as a failure.
            return Json{{"result", {{"frameId", "F"}, {"errorText", url == "bad" ? "net::ERR_NAME_NOT_RESOLVED" : ""}}}};
        }
        // Any script other than the load check gets an error, so the counter below counts load
        // checks alone.
        if (command["params"].value("expression", "") != "document.readyState")
            return Json{{"error", {{"message", "unexpected"}}}};
        ++state_checks;
        if (state_checks == 2)
            return Json{{"error", {{"message", "Execution context was destroyed"}}}};
        // Check 1 answers "loading", check 2 fails above, check 3 answers "interactive", and from
        // check 4 on it is "loading" again.
        return Json{{"result", {{"result", {{"value", state_checks == 3 ? "interactive" : "loading"}}}}}};
    });
    CdpSession session(browser.transport, "S1", quick);
    EXPECT_EQ(test::error_of([&] { session.navigate("bad"); }), "cannot open bad: net::ERR_NAME_NOT_RESOLVED");
    // A refused navigation throws before the load wait begins, so the page was never asked for its
    // state.
    EXPECT_EQ(state_checks, 0);
    session.navigate("http://127.0.0.1/page");
    EXPECT_EQ(state_checks, 3) << "returns on interactive, after a failed check counted as loading";
    // From here on the page stays "loading": the wait gives up after its limit.
    EXPECT_EQ(test::error_of([&] { session.wait_for_load(); }), "the page never finished loading");
}

TEST(ScriptCall, ValuesAreWrittenAsJson)
{
    // The function is put in parentheses so that it can be called on the spot, with the arguments
    // written as JSON and separated by commas.
    EXPECT_EQ(chrome::script_call("(a, b) => a + b", {1, "x"}), R"(((a, b) => a + b)(1, "x"))");
    EXPECT_EQ(chrome::script_call("() => 1", {}), "(() => 1)()");
    EXPECT_EQ(chrome::script_call("(s) => s", {"\"); alert(1); (\"\u2028é"}),
        R"(((s) => s)("\"); alert(1); (\"\u2028\u00e9"))");
}
