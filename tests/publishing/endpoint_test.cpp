#include "publishing/endpoint.hpp"

#include "base/files.hpp"
#include "base/ids.hpp"
#include "publishing/socket_client.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <fstream>
#include <thread>

using namespace folvyn;
using namespace folvyn::publishing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string token(64, 'a');
const std::string key(64, 'k');
const std::string extension = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";

std::string empty_answer(std::string_view status) { return response_head(status, "text/plain", 0); }

// An endpoint on its own thread with a small bundle and short clocks.
class Endpoint : public ::testing::Test {
protected:
    Endpoint()
    {
        std::ofstream(bundle, std::ios::binary) << "PK-bundle-bytes";
        times.lifetime = 20s;
        times.idle_poll = 10ms;
        times.head = 600ms;
        times.connection = 2s;
    }
    ~Endpoint() override
    {
        stop->store(true);
        if (thread.joinable())
            thread.join();
    }
    void start()
    {
        HandoffServer server{Listener(), token, key, bundle, hex_lower(sha256(read_file_text(bundle))), session,
            "<p>page</p>", stop, times};
        port = server.listener.port();
        host = server.listener.host();
        thread = std::thread(serve_handoff, std::move(server));
    }
    std::string get(const std::string& target, const std::string& extra = "")
    {
        return test::exchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n");
    }
    // The head of a request of the paired helper: the token and the signature.
    std::string signed_get(const std::string& target, const std::string& extra = "")
    {
        return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nAuthorization: Bearer " + token +
            "\r\nX-Vellora-Signature: " + request_signature(key, "GET", target, host, token) + "\r\n" + extra +
            "\r\n";
    }
    std::string with_token(const std::string& target, const std::string& extra = "")
    {
        return test::exchange(port, signed_get(target, extra));
    }
    std::string signed_answer(const std::string& type, const std::string& target, const std::string& body)
    {
        return response_head("200 OK", type, body.size(),
                   response_signature(key, target, host, token, hex_lower(sha256(body)))) +
            body;
    }

    test::TempDir dir;
    fs::path bundle = dir / ".handoff-x.zip";
    std::string session = R"({"format":"vellora-app-handoff"})";
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    EndpointTimes times;
    std::thread thread;
    std::uint16_t port = 0;
    std::string host;
};

TEST(EndpointHead, FixedHeadInItsOrder)
{
    EXPECT_EQ(response_head("200 OK", "application/json", 12),
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\nCache-Control: no-store\r\n"
        "Referrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\nContent-Security-Policy: default-src "
        "'none'; style-src 'unsafe-inline'; frame-ancestors 'none'\r\nConnection: close\r\n\r\n");
}

TEST(EndpointHead, RoutesOfHeads)
{
    const std::string host = "127.0.0.1:4242";
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    // The token and the signature the paired helper sends with this line.
    auto paired = [&](std::string method, std::string target) {
        return bearer + "X-Vellora-Signature: " + request_signature(key, method, target, host, token) + "\r\n";
    };
    auto head = [&](const std::string& line, const std::string& headers) { return line + "\r\n" + headers + "\r\n"; };
    struct Case {
        std::string head;
        Route route;
    };
    const std::vector<Case> cases{
        {head("GET /vellora-helper/ HTTP/1.1", "Host: " + host + "\r\n"), Route::page},
        {head("GET /vellora-helper/ HTTP/1.1", "host:  " + host + " \r\n"), Route::page},
        {head("GET /vellora-helper/ HTTP/1.1", "Host :" + host + "\r\n"), Route::bad_request},
        {head("GET /vellora-helper/ HTTP/1.1", "Host: localhost:4242\r\n"), Route::bad_request},
        {head("GET /vellora-helper/ HTTP/1.1", "Host: 127.0.0.1:4243\r\n"), Route::bad_request},
        {head("GET /vellora-helper/ HTTP/1.1", "Host: 127.0.0.1:4243\r\nHost: " + host + "\r\n"), Route::bad_request},
        {head("GET\u3000/vellora-helper/ HTTP/1.1", "Host: " + host + "\r\n"), Route::page}, // Unicode space
        {head("GET /vellora-helper/", "Host: " + host + "\r\n"), Route::bad_request},
        {head("GET /vellora-helper/ HTTP/1.1", ""), Route::bad_request},
        {"GET /vellora-helper/ HTTP/1.1\r\nHost: " + host + "\r\n", Route::bad_request}, // no empty line
        {head("GET /vellora-helper/ HTTP/1.1", "Host: " + host + "\r\n") + "\xff", Route::close},
        {head("POST /vellora-helper/ HTTP/1.1", "Host: " + host + "\r\n"), Route::forbidden},
        {head("POST /vellora-helper/ HTTP/1.1", "Host: " + host + "\r\n" + paired("POST", "/vellora-helper/")), Route::not_found},
        {head("GET /vellora-helper/session HTTP/1.1", "Host: " + host + "\r\n" + paired("GET", "/vellora-helper/session")),
            Route::session},
        {head("GET /vellora-helper/session HTTP/1.1",
             "Host: " + host + "\r\nOrigin: " + extension + "\r\n" + paired("GET", "/vellora-helper/session")),
            Route::session},
        {head("GET /vellora-helper/session HTTP/1.1", "Host: " + host + "\r\nOrigin: http://" + host + "\r\n" + bearer),
            Route::forbidden},
        {head("GET /vellora-helper/session HTTP/1.1",
             "Host: " + host + "\r\nOrigin: " + extension + "x\r\n" + bearer),
            Route::forbidden},
        {head("GET /vellora-helper/session HTTP/1.1", "Host: " + host + "\r\nAuthorization: bearer " + token + "\r\n"),
            Route::forbidden},
        {head("GET /vellora-helper/session HTTP/1.1",
             "Host: " + host + "\r\nAuthorization: Bearer " + std::string(64, 'A') + "\r\n"),
            Route::forbidden},
        {head("GET /vellora-helper/session HTTP/1.1", "Host: " + host + "\r\nAuthorization: " + token + "\r\n"),
            Route::forbidden},
        {head("GET /vellora-helper/session?x=1 HTTP/1.1", "Host: " + host + "\r\n" + paired("GET", "/vellora-helper/session?x=1")),
            Route::not_found},
        {head("GET /vellora-helper/bundle HTTP/1.1", "Host: " + host + "\r\n" + paired("GET", "/vellora-helper/bundle")), Route::bundle},
        {head("POST /vellora-helper/received HTTP/1.1", "Host: " + host + "\r\n" + paired("POST", "/vellora-helper/received")),
            Route::receipt},
        {head("get /vellora-helper/received HTTP/1.1", "Host: " + host + "\r\n" + paired("get", "/vellora-helper/received")),
            Route::not_found},
        // The token alone, as read off the browser's command line, or signed
        // without the pairing key (a helper another copy of the program
        // prepared), for another endpoint, or for another route: refused,
        // saying that the key is another.
        {head("GET /vellora-helper/session HTTP/1.1", "Host: " + host + "\r\n" + bearer), Route::other_pairing},
        {head("GET /vellora-helper/session HTTP/1.1",
             "Host: " + host + "\r\n" + bearer + "X-Vellora-Signature: " +
                 request_signature(std::string(64, 'x'), "GET", "/vellora-helper/session", host, token) + "\r\n"),
            Route::other_pairing},
        {head("GET /vellora-helper/session HTTP/1.1",
             "Host: " + host + "\r\n" + bearer + "X-Vellora-Signature: " +
                 request_signature(key, "GET", "/vellora-helper/session", "127.0.0.1:4243", token) + "\r\n"),
            Route::other_pairing},
        {head("GET /vellora-helper/bundle HTTP/1.1", "Host: " + host + "\r\n" + paired("GET", "/vellora-helper/session")),
            Route::other_pairing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(route_request(c.head, host, token, key, {}), c.route) << c.head;
    EXPECT_EQ(route_request(cases[13].head, host, token, "", {}), Route::forbidden) << "no key, no answer";

    // Each of the session and the bundle is given once per hand-off.
    const SpentRoutes spent{true, true};
    EXPECT_EQ(route_request(cases[13].head, host, token, key, spent), Route::forbidden);
    EXPECT_EQ(route_request(cases[21].head, host, token, key, spent), Route::forbidden);
    EXPECT_EQ(route_request(cases[22].head, host, token, key, spent), Route::receipt);
}

TEST_F(Endpoint, ServesPageSessionBundleOnceThenStopsOnTheReceipt)
{
    start();
    EXPECT_EQ(get("/vellora-helper/"), response_head("200 OK", "text/html; charset=utf-8", 11) + "<p>page</p>");
    EXPECT_EQ(get("/vellora-helper/", "Host: other\r\n"), response_head("200 OK", "text/html; charset=utf-8", 11) +
            "<p>page</p>"); // later Host headers are not looked at
    EXPECT_EQ(get("/vellora-helper/", "").substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(with_token("/vellora-helper/session", "Origin: http://" + host + "\r\n"), empty_answer("403 Forbidden"));
    EXPECT_EQ(with_token("/vellora-helper/session?x=1"), empty_answer("404 Not Found"));
    // The token without this program's signature: a helper another copy of the program prepared.
    const std::string other = test::exchange(port, "GET /vellora-helper/session HTTP/1.1\r\nHost: " + host + "\r\nAuthorization: Bearer " +
                                           token + "\r\n\r\n");
    EXPECT_EQ(other, response_head("403 Forbidden", "text/plain", 0, {}, "other-pairing"));
    EXPECT_NE(other.find("\r\nX-Vellora-Refusal: other-pairing\r\n"), std::string::npos);
    EXPECT_EQ(with_token("/vellora-helper/session"),
        signed_answer("application/json", "/vellora-helper/session", R"({"format":"vellora-app-handoff"})"));
    EXPECT_EQ(with_token("/vellora-helper/session"), empty_answer("403 Forbidden"));
    EXPECT_EQ(with_token("/vellora-helper/bundle", "Origin: " + extension + "\r\n"),
        signed_answer("application/zip", "/vellora-helper/bundle", "PK-bundle-bytes"));
    EXPECT_EQ(with_token("/vellora-helper/bundle"), empty_answer("403 Forbidden"));

    EXPECT_EQ(test::exchange(port, "POST /vellora-helper/received HTTP/1.1\r\nHost: " + host +
                                       "\r\nAuthorization: Bearer " + token + "\r\nX-Vellora-Signature: " +
                                       request_signature(key, "POST", "/vellora-helper/received", host, token) +
                                       "\r\nContent-Length: 0\r\n\r\n"),
        empty_answer("204 No Content"));
    thread.join();
    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_FALSE(test::can_connect(port));
}

TEST_F(Endpoint, MissingBundleClosesWithoutAnswerAndSessionStillWorks)
{
    start();
    fs::remove(bundle);
    EXPECT_EQ(with_token("/vellora-helper/bundle"), "");
    EXPECT_EQ(with_token("/vellora-helper/session").substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(Endpoint, OversizedSilentAndTricklingClientsDoNotHoldIt)
{
    start();
    // 8192 bytes without an empty line: the head is judged as it stands.
    const std::string big = "GET /vellora-helper/ HTTP/1.1\r\nHost: " + host + "\r\nX: ";
    EXPECT_EQ(test::exchange(port, big + std::string(max_request_head - big.size(), 'x')),
        empty_answer("400 Bad Request"));
    EXPECT_EQ(test::exchange(port, "GET /vellora-helper/ HTTP/1.1\r\nHost: \xff" + host + "\r\n\r\n"), "");

    // Silent: closed at the head deadline, with no answer.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(test::exchange(port, ""), "");
    const auto silent = std::chrono::steady_clock::now() - before;
    EXPECT_GE(silent, times.head - 50ms);
    EXPECT_LT(silent, times.head + 1s);

    // Trickling one byte at a time, each well inside any per-read limit: the
    // whole head still has to arrive within the deadline.
    const auto start_trickle = std::chrono::steady_clock::now();
    EXPECT_EQ(test::trickle(port, "GET /vellora-helper/ HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 100ms), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start_trickle, times.head + 1s);

    // The endpoint serves the next client as before.
    EXPECT_EQ(get("/vellora-helper/").substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(Endpoint, IdleConnectionsDoNotStarveTheHelperAndACutDownloadCanBeRetried)
{
    // A head deadline longer than the client's 10 s patience: served one at a
    // time, the helper would get nothing behind these silent connections.
    times.head = 60s;
    times.connection = 60s;
    // More than the socket buffers on both sides hold, so a dropped reader
    // makes the send fail.
    const std::string big(32u << 20, 'z');
    std::ofstream(bundle, std::ios::binary) << big;
    start();
    std::vector<int> idle;
    for (std::size_t i = 0; i < max_connections + 4; ++i)
        idle.push_back(test::connect_loopback(port));
    const std::string expected_session =
        signed_answer("application/json", "/vellora-helper/session", R"({"format":"vellora-app-handoff"})");
    EXPECT_EQ(with_token("/vellora-helper/session"), expected_session);

    // A download read a little and dropped is not spent; the whole one is.
    const int cut = test::connect_loopback(port);
    const std::string request = signed_get("/vellora-helper/bundle");
    ::send(cut, request.data(), request.size(), MSG_NOSIGNAL);
    char some[4096];
    EXPECT_GT(::recv(cut, some, sizeof some, 0), 0);
    ::close(cut);
    EXPECT_EQ(with_token("/vellora-helper/bundle"), signed_answer("application/zip", "/vellora-helper/bundle", big));
    EXPECT_EQ(with_token("/vellora-helper/bundle"), empty_answer("403 Forbidden"));
    for (int fd : idle)
        ::close(fd);
}

TEST_F(Endpoint, SameRequestsSentSideBySideGetTheSessionAndTheBundleOnce)
{
    // Which request gets the answer and which are refused does not depend on
    // how the requests interleave, so no clock of the endpoint's may cut one
    // short however slowly a busy machine runs them: the test stops it.
    times.lifetime = times.head = times.connection = 1h;
    // Bodies larger than the socket buffers hold, so that each send lasts
    // until its client reads.
    const std::string big(32u << 20, 'z');
    session = R"({"format":"vellora-app-handoff","x":")" + big + R"("})";
    // Connections opened beforehand send the same request at one moment and
    // read their answers once every one of them has sent. A refused one hears
    // nothing until the whole body has gone to the one served.
    auto side_by_side = [&](const std::string& target, std::ptrdiff_t n) {
        std::vector<int> fds;
        for (std::ptrdiff_t i = 0; i < n; ++i)
            fds.push_back(test::connect_loopback(port, 120s));
        const std::string request = signed_get(target);
        std::barrier go(n);
        std::barrier all_sent(n);
        std::vector<std::string> answers(static_cast<std::size_t>(n));
        std::vector<std::thread> clients;
        for (std::size_t i = 0; i < fds.size(); ++i)
            clients.emplace_back([&, i] {
                go.arrive_and_wait();
                ::send(fds[i], request.data(), request.size(), MSG_NOSIGNAL);
                all_sent.arrive_and_wait();
                answers[i] = test::read_to_close(fds[i]);
            });
        for (std::thread& client : clients)
            client.join();
        return answers;
    };
    for (std::ptrdiff_t n : {2, 8}) {
        std::ofstream(bundle, std::ios::binary) << big;
        start();
        const auto sessions = side_by_side("/vellora-helper/session", n);
        EXPECT_EQ(std::ranges::count(sessions, signed_answer("application/json", "/vellora-helper/session", session)), 1)
            << n;
        EXPECT_EQ(std::ranges::count(sessions, empty_answer("403 Forbidden")), n - 1) << n;
        const auto bundles = side_by_side("/vellora-helper/bundle", n);
        EXPECT_EQ(std::ranges::count(bundles, signed_answer("application/zip", "/vellora-helper/bundle", big)), 1) << n;
        EXPECT_EQ(std::ranges::count(bundles, empty_answer("403 Forbidden")), n - 1) << n;
        stop->store(true);
        thread.join();
        stop->store(false);
    }
}

TEST_F(Endpoint, AHeadThatCameWholeIsAnsweredWhileIdleConnectionsTakeItsPlace)
{
    times.head = 60s;
    times.connection = 60s;
    start();
    std::vector<int> idle;
    for (std::size_t i = 0; i < max_connections; ++i)
        idle.push_back(test::connect_loopback(port));
    // The helper's head, close to the size limit, written in one piece into
    // the full table...
    const int helper = test::connect_loopback(port);
    const std::string request = signed_get("/vellora-helper/session", "X-Padding: " + std::string(7800, 'p') + "\r\n");
    ASSERT_LT(request.size(), max_request_head);
    ::send(helper, request.data(), request.size(), MSG_NOSIGNAL);
    // ...then many times as many new connections as the table holds, each
    // making room.
    for (std::size_t i = 0; i < 6 * max_connections; ++i)
        idle.push_back(test::connect_loopback(port));
    EXPECT_EQ(test::read_to_close(helper),
        signed_answer("application/json", "/vellora-helper/session", R"({"format":"vellora-app-handoff"})"));
    for (int fd : idle)
        ::close(fd);
}

TEST_F(Endpoint, StopsAtItsDeadlineOrWhenANewerHandOffAsks)
{
    times.lifetime = 300ms;
    start();
    thread.join();
    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_FALSE(test::can_connect(port));

    std::ofstream(bundle, std::ios::binary) << "again";
    times.lifetime = 20s;
    start();
    EXPECT_EQ(get("/vellora-helper/").substr(0, 15), "HTTP/1.1 200 OK");
    stop->store(true);
    thread.join();
    EXPECT_FALSE(fs::exists(bundle));
}

} // namespace
