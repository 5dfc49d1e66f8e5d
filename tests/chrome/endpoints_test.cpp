// The DevTools HTTP endpoints against a scripted stand-in on 127.0.0.1.

#include "chrome/endpoints.hpp"
#include "chrome/tab.hpp"
#include "support/errors.hpp"
#include "support/standin.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

using namespace folvyn;

namespace {

// A stand-in whose endpoints answer fixed bodies with a status.
struct Endpoints {
    explicit Endpoints(int status = 200) : status(status) {}

    // The handlers hold this object's address and read the three bodies when a request comes, so a
    // test may set or change them after start(). It often has to, because ws() needs the port of
    // the started server. Don't move or copy the object once it has started.
    void start()
    {
        server.get("/json/version", [this](const httplib::Request&, httplib::Response& res) { answer(res, version); });
        server.get("/json/list", [this](const httplib::Request&, httplib::Response& res) { answer(res, list); });
        // Only PUT is routed here, so opening a tab with GET would never reach the handler. The
        // target is stored as it was sent, still percent-encoded, which lets a test check the
        // exact encoding.
        server.server().Put("/json/new", [this](const httplib::Request& req, httplib::Response& res) {
            new_targets.push_back(req.target);
            answer(res, opened);
        });
        server.start();
    }
    void answer(httplib::Response& res, const std::string& body) const
    {
        res.status = status;
        res.set_content(body, "application/json");
    }
    std::uint16_t port() const { return static_cast<std::uint16_t>(server.port()); }
    std::string ws(const std::string& id) const
    {
        return "ws://127.0.0.1:" + std::to_string(server.port()) + "/devtools/page/" + id;
    }

    int status;
    std::string version, list, opened;
    std::vector<std::string> new_targets; // the request targets of "/json/new", query included
    // Declared last so that it is destroyed first, before the bodies and the status that its
    // handlers read.
    test::StandIn server;
};

} // namespace

TEST(BrowserEndpoints, ListKeepsPagesInOrder)
{
    Endpoints browser(404); // the status is never looked at
    browser.start();
    // Only B and D may come back. SW is no page, and C is dropped because the type is compared
    // with its case, "Page" not being "page". B's unknown member is ignored.
    browser.list = Json::array({
        {{"id", "SW"}, {"type", "service_worker"}, {"url", "https://x/sw.js"}, {"webSocketDebuggerUrl", browser.ws("SW")}},
        {{"id", "B"}, {"type", "page"}, {"url", "about:blank"}, {"title", "t"}, {"webSocketDebuggerUrl", browser.ws("B")},
            {"faviconUrl", "ignored"}},
        {{"id", "C"}, {"type", "Page"}, {"webSocketDebuggerUrl", browser.ws("C")}},
        {{"id", "D"}, {"type", "page"}},
    }).dump();
    // D has no title, url or debugger address; each becomes an empty text and the page stays in
    // the list. Here a missing address is no error, unlike when a tab is opened.
    std::vector<chrome::Target> expected{{"B", "t", "about:blank", "page", browser.ws("B")}, {"D", "", "", "page", ""}};
    EXPECT_EQ(chrome::list_browser_targets(browser.port()), expected);

    // An answer without pages is an empty list, not a failure.
    browser.list = R"([{"type":"service_worker","id":"x"}])";
    EXPECT_TRUE(chrome::list_browser_targets(browser.port()).empty());
}

TEST(BrowserEndpoints, RefusedAnswers)
{
    Endpoints browser;
    browser.start();
    std::string port = std::to_string(browser.port());
    struct Case {
        std::string version, list, opened;
        // The three lambdas below capture nothing, so they convert to this plain function pointer.
        // Each returns a text so that one table can hold them all; the list call gives its size
        // for that reason alone.
        std::string (*call)(std::uint16_t);
        std::string error; // the start of the sentence
    };
    auto version = [](std::uint16_t p) { return chrome::browser_version(p); };
    auto list = [](std::uint16_t p) { return std::to_string(chrome::list_browser_targets(p).size()); };
    auto open = [](std::uint16_t p) { return chrome::open_browser_tab("about:blank", p).id; };
    // Each row fills the body its call reads and leaves the others empty. A "Browser" that is a
    // number is refused like a body that is no JSON. A repeated "id" is an error rather than the
    // last one winning. The worker row shows that the debugger address is checked even on an entry
    // that is not a page.
    for (const Case& c : std::vector<Case>{
             {R"({"Browser":5})", "", "", version, "the program on port " + port + " is not a browser's debugging port (it answered \"{\"Browser\":5}\")"},
             {"<html>router</html>", "", "", version, "the program on port " + port + " is not a browser's debugging port"},
             {R"({"Browser":"Chrome/1","webSocketDebuggerUrl":"ws://evil.example:)" + port + R"(/devtools/browser/1"})", "",
                 "", version, "the program on port " + port + " offers a debugger at"},
             {"", R"([{"type":"page","title":"no id"}])", "", list, "the browser's list of tabs could not be read: "},
             {"", R"([{"id":"A","id":"B","type":"page"}])", "", list, "the browser's list of tabs could not be read: "},
             {"", R"([{"id":"S","type":"other","webSocketDebuggerUrl":"ws://127.0.0.1:1/x"}])", "", list,
                 "the program on port " + port + " offers a debugger at \"ws://127.0.0.1:1/x\""},
             {"", "", "Could not open tab", open, "Chrome refused to open a tab: "},
             {"", "", R"({"id":"N","type":"page"})", open, "Chrome opened a tab with no debugger attached"},
             {"", "", R"({"id":"N","webSocketDebuggerUrl":"ws://192.168.1.2:9222/devtools/page/N"})", open,
                 "the program on port " + port + " offers a debugger at"},
         }) {
        SCOPED_TRACE(c.error);
        browser.version = c.version;
        browser.list = c.list;
        browser.opened = c.opened;
        // A call that does not throw gives "(no error)", which matches no row, so an answer
        // accepted by mistake fails here too.
        std::string error = test::error_of([&] { c.call(browser.port()); });
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
    // The version call needs no debugger address: it is checked when present, as in the third row,
    // and may be absent.
    browser.version = R"({"Browser":"HeadlessChrome/120.0"})";
    EXPECT_EQ(chrome::browser_version(browser.port()), "HeadlessChrome/120.0");
}

TEST(BrowserEndpoints, NothingListening)
{
    std::uint16_t port = 0;
    {
        Endpoints gone;
        gone.start();
        port = gone.port();
    }
    EXPECT_EQ(test::error_of([&] { chrome::browser_version(port); }),
        "the request to 127.0.0.1 failed: Couldn't connect to server");
    EXPECT_EQ(test::error_of([&] { chrome::list_browser_targets(port); }),
        "the request to 127.0.0.1 failed: Couldn't connect to server");
}

TEST(BrowserEndpoints, NewTabAddressIsPercentEncoded)
{
    Endpoints browser;
    browser.start();
    // The answer needs a debugger address that passes the check, or opening the tab would throw
    // before the request could be looked at.
    browser.opened = Json({{"id", "N"}, {"type", "page"}, {"webSocketDebuggerUrl", browser.ws("N")}}).dump();
    // The whole address is one query, so its own "?", "&" and "=" must be encoded or they would be
    // taken as part of the request. The space becomes %20, not "+", and "é" becomes its two UTF-8
    // bytes, %C3%A9.
    EXPECT_EQ(chrome::open_browser_tab("https://www.amazon.com/s?k=owl books&x=é/", browser.port()).id, "N");
    chrome::open_browser_tab("", browser.port());
    EXPECT_EQ(browser.new_targets, (std::vector<std::string>{
                                       "/json/new?https%3A%2F%2Fwww.amazon.com%2Fs%3Fk%3Dowl%20books%26x%3D%C3%A9%2F",
                                       "/json/new?"}));
    EXPECT_EQ(browser.server.requests().at(0).method, "PUT");
}

TEST(BrowserEndpoints, PercentEncodeAndDebuggerAddresses)
{
    // Letters, digits and the four marks ".", "~", "_" and "-" stay as they are; the other bytes
    // here turn into "%" and two uppercase hex digits.
    EXPECT_EQ(chrome::percent_encode("https://a.b/c d?e=f~g_h-i.é"), "https%3A%2F%2Fa.b%2Fc%20d%3Fe%3Df~g_h-i.%C3%A9");
    EXPECT_EQ(chrome::percent_encode(""), "");

    struct Case {
        const char* address;
        bool local;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"ws://127.0.0.1:9333/devtools/page/A", true},
             {"ws://localhost:9333/devtools/browser/B", true},
             {"ws://LOCALHOST:9333/devtools/browser/B", true},
             {"ws://127.0.0.1:9334/devtools/page/A", false},
             {"ws://127.0.0.1/devtools/page/A", false},
             {"wss://127.0.0.1:9333/devtools/page/A", false},
             {"ws://user@127.0.0.1:9333/devtools/page/A", false},
             {"ws://127.0.0.1.evil.example:9333/devtools/page/A", false},
             {"ws://10.1.2.3:9333/devtools/page/A", false},
             {"not an address", false},
         }) {
        SCOPED_TRACE(c.address);
        bool refused = test::error_of([&] { chrome::check_debugger_address(c.address, 9333); }) != "(no error)";
        EXPECT_EQ(refused, !c.local);
    }
}

TEST(ChatgptProjectId, Table)
{
    struct Case {
        const char* address;
        std::optional<std::string> id;
    };
    // The id is the run of hex digits after "g-p-", its case kept, and it stops at the first other
    // character, such as "-" or "x". Sixteen digits are enough and fifteen are not. A long hex run
    // under "/c/" gives nothing because the prefix is missing.
    for (const Case& c : std::initializer_list<Case>{
             {"https://chatgpt.com/g/g-p-0123456789abcdef0123456789ABCDEF-owls/project", "0123456789abcdef0123456789ABCDEF"},
             {"https://chatgpt.com/g/g-p-0123456789abcde/project", std::nullopt},
             {"https://chatgpt.com/g/g-p-0123456789abcdefx", "0123456789abcdef"},
             {"https://chatgpt.com/c/0123456789abcdef0123", std::nullopt},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(chrome::chatgpt_project_id(c.address), c.id);
    }
}
