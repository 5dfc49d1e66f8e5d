#include "publishing/endpoint.hpp"

#include "publishing/socket_client.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace folvyn;
using namespace folvyn::publishing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string token(64, 'a');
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
        HandoffServer server{Listener(), token, bundle, R"({"format":"vellora-app-handoff"})", "<p>page</p>", stop,
            times};
        port = server.listener.port();
        host = server.listener.host();
        thread = std::thread(serve_handoff, std::move(server));
    }
    std::string get(const std::string& target, const std::string& extra = "")
    {
        return test::exchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n");
    }
    std::string with_token(const std::string& target, const std::string& extra = "")
    {
        return get(target, "Authorization: Bearer " + token + "\r\n" + extra);
    }

    test::TempDir dir;
    fs::path bundle = dir / ".handoff-x.zip";
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    EndpointTimes times;
    std::thread thread;
    std::uint16_t port = 0;
    std::string host;
};

} // namespace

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
        {head("POST /vellora-helper/ HTTP/1.1", "Host: " + host + "\r\n" + bearer), Route::not_found},
        {head("GET /vellora-helper/session HTTP/1.1", "Host: " + host + "\r\n" + bearer), Route::session},
        {head("GET /vellora-helper/session HTTP/1.1", "Host: " + host + "\r\nOrigin: " + extension + "\r\n" + bearer),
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
        {head("GET /vellora-helper/session?x=1 HTTP/1.1", "Host: " + host + "\r\n" + bearer), Route::not_found},
        {head("GET /vellora-helper/bundle HTTP/1.1", "Host: " + host + "\r\n" + bearer), Route::bundle},
        {head("POST /vellora-helper/received HTTP/1.1", "Host: " + host + "\r\n" + bearer), Route::receipt},
        {head("get /vellora-helper/received HTTP/1.1", "Host: " + host + "\r\n" + bearer), Route::not_found},
    };
    for (const Case& c : cases)
        EXPECT_EQ(route_request(c.head, host, token, {}), c.route) << c.head;

    // Each of the session and the bundle is given once per hand-off.
    const SpentRoutes spent{true, true};
    EXPECT_EQ(route_request(cases[13].head, host, token, spent), Route::forbidden);
    EXPECT_EQ(route_request(cases[21].head, host, token, spent), Route::forbidden);
    EXPECT_EQ(route_request(cases[22].head, host, token, spent), Route::receipt);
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
    EXPECT_EQ(with_token("/vellora-helper/session"),
        response_head("200 OK", "application/json", 32) + R"({"format":"vellora-app-handoff"})");
    EXPECT_EQ(with_token("/vellora-helper/session"), empty_answer("403 Forbidden"));
    EXPECT_EQ(with_token("/vellora-helper/bundle", "Origin: " + extension + "\r\n"),
        response_head("200 OK", "application/zip", 15) + "PK-bundle-bytes");
    EXPECT_EQ(with_token("/vellora-helper/bundle"), empty_answer("403 Forbidden"));

    EXPECT_EQ(test::exchange(port, "POST /vellora-helper/received HTTP/1.1\r\nHost: " + host +
                                       "\r\nAuthorization: Bearer " + token + "\r\nContent-Length: 0\r\n\r\n"),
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
