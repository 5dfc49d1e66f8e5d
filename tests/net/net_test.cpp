/*
 * Exercises an HTTP client against a server on the local machine, then the URL helpers with no
 * server at all. The client tests create their own StandIn and pass it to routes, which registers
 * the handlers and starts it; only then are request addresses built from s.url(). Failures are
 * expected as thrown Error objects, not as replies.
 */
#include "net/http.hpp"

#include "base/error.hpp"
#include "support/standin.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::net;

namespace {

// Registers the handlers before start() and returns the object it was given, so the caller keeps
// ownership.
test::StandIn& routes(test::StandIn& s)
{
    s.get("/hello",
         [](const httplib::Request&, httplib::Response& r) {
             r.set_header("X-Thing", "yes");
             r.set_content("hi", "text/plain");
         })
        .get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/hello"); })
        .get("/big",
            [](const httplib::Request&, httplib::Response& r) {
                r.set_content(std::string(100000, 'x'), "text/plain");
            })
        .get("/slow",
            [](const httplib::Request&, httplib::Response& r) {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                r.set_content("late", "text/plain");
            })
        .post("/upload",
            [](const httplib::Request& q, httplib::Response& r) {
                std::string out;
                for (const auto& [name, file] : q.files)
                    out += name + "=" + file.filename + "|" + file.content_type + "|" + file.content + ";";
                r.set_content(out, "text/plain");
            })
        .post("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.status = 201;
            r.set_content(q.body + "|" + q.get_header_value("Authorization"), "text/plain");
        });
    s.start();
    return s;
}

} // namespace

TEST(HttpClient, StatusHeadersBodyAndRedirectControl)
{
    test::StandIn s;
    routes(s);
    HttpClient client;
    auto hello = client.send({.url = s.url() + "/hello"});
    EXPECT_EQ(hello.status, 200);
    EXPECT_EQ(hello.body, "hi");
    // The handler sets X-Thing and the lookup asks for x-thing, so header names must match
    // regardless of case.
    EXPECT_EQ(hello.header("x-thing"), "yes");

    // By default the 302 itself comes back; follow_redirects must be set to reach /hello.
    auto moved = client.send({.url = s.url() + "/moved"});
    EXPECT_EQ(moved.status, 302);
    auto followed = client.send({.url = s.url() + "/moved", .follow_redirects = true});
    EXPECT_EQ(followed.body, "hi");

    auto echo = client.send(
        {.method = "POST", .url = s.url() + "/echo", .headers = {{"Authorization", "Bearer k"}}, .body = "{\"a\":1}"});
    EXPECT_EQ(echo.status, 201);
    EXPECT_EQ(echo.body, "{\"a\":1}|Bearer k");
    EXPECT_EQ(s.requests().back().header("authorization"), "Bearer k");
}

TEST(HttpClient, Multipart)
{
    test::StandIn s;
    routes(s);
    Request request{.method = "POST", .url = s.url() + "/upload"};
    // The explicit length 6 keeps the embedded NUL and the x after it; without it the string would
    // end after PNG.
    request.multipart = {{"image", std::string("\x89PNG\0x", 6), "page.png", "image/png"}};
    auto reply = HttpClient().send(request);
    // 25 bytes up to the last bar, 6 of content and the semicolon make 32.
    EXPECT_EQ(reply.body, std::string("image=page.png|image/png|\x89PNG\0x;", 32));
}

TEST(HttpClient, FailuresAreErrorsWithTheCause)
{
    test::StandIn s;
    routes(s);
    HttpClient client;
    try {
        client.send({.url = s.url() + "/big", .max_body_bytes = 1000});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "the reply from 127.0.0.1 is larger than 1000 bytes");
    }
    try {
        client.send({.url = s.url() + "/slow", .time_out = std::chrono::milliseconds(200)});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "the request to 127.0.0.1 failed");
        // The outer message names only the host, so the reason has to be found deeper in the error
        // chain.
        EXPECT_NE(error_chain_text(e).find("Timeout"), std::string::npos) << error_chain_text(e);
    }
    // The flag is already true before send is called, so the request must end in an Error instead
    // of a reply.
    std::atomic<bool> stop{true};
    EXPECT_THROW(client.send({.url = s.url() + "/slow", .stop = &stop}), Error);
    EXPECT_THROW(client.send({.url = "file:///etc/passwd"}), Error);
}

TEST(Urls, HostChecksOnDotBoundary)
{
    EXPECT_EQ(url_host("https://API.openai.com/v1/x"), "api.openai.com");
    EXPECT_EQ(url_host("ftp://example.com"), std::nullopt);
    EXPECT_EQ(url_host("not a url"), std::nullopt);
    struct Case {
        const char* host;
        const char* domain;
        bool match;
    };
    // A plain suffix test would accept evilamazon.com; the character before the domain must be a
    // dot, or the two must be equal apart from case.
    for (const Case& c : std::initializer_list<Case>{{"amazon.com", "amazon.com", true},
             {"www.amazon.com", "amazon.com", true}, {"evilamazon.com", "amazon.com", false},
             {"amazon.com.evil.io", "amazon.com", false}, {"WWW.Amazon.COM", "amazon.com", true}}) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(host_matches(c.host, c.domain), c.match);
    }
}
