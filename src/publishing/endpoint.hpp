#pragma once

// The hand-off endpoint: the program's only listening socket, a minimal
// HTTP/1.1 server on 127.0.0.1 that lives for one publishing hand-off. It
// shows the browser tab the hand-off page and gives the browser helper the
// session and the bundle against a one-time bearer token, then stops on the
// helper's receipt, when a newer hand-off asks it to, or at its deadline,
// and deletes the bundle file.
//
// It is written on plain sockets rather than an HTTP library because every
// answer must carry exactly one fixed head, in a fixed order, and nothing a
// library would add; and one connection is served at a time, one request
// each, under a total deadline, so a slow client cannot hold it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::publishing {

inline constexpr std::size_t max_request_head = 8192;

// The endpoint's clocks; tests shorten them.
struct EndpointTimes {
    std::chrono::milliseconds lifetime{900'000}; // from the thread's start
    std::chrono::milliseconds idle_poll{80}; // between looks for a connection
    // A connection's whole request head must be in within this time of its
    // acceptance, however it trickles in...
    std::chrono::milliseconds head{5'000};
    // ...and its whole answer (the bundle included) written within this one.
    std::chrono::milliseconds connection{60'000};
};

// A listening TCP socket on 127.0.0.1 with a port the system chose.
class Listener {
public:
    Listener(); // throws the system's error
    ~Listener();
    Listener(Listener&& other) noexcept;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    Listener& operator=(Listener&&) = delete;
    int descriptor() const { return m_fd; }
    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>", as a request's Host header must carry it.
    std::string host() const;

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

struct HandoffServer {
    Listener listener;
    std::string token; // 64 lower-case hex digits
    std::filesystem::path bundle;
    std::string session; // the session JSON, served as it is
    std::string page; // the hand-off page
    std::shared_ptr<std::atomic<bool>> stop;
    EndpointTimes times;
};

// What a request head asks for, once read and checked.
enum class Route : std::uint8_t {
    close, // no answer: the head is not UTF-8
    bad_request, // 400: malformed, or the wrong Host
    page, // 200: the hand-off page
    forbidden, // 403: a foreign Origin, a wrong token, or a spent route
    session, // 200: the session JSON
    bundle, // 200: the bundle
    receipt, // 204: then the endpoint stops
    not_found, // 404
};

struct RequestHead {
    std::vector<std::string> request_line; // the words of the first line
    std::vector<std::pair<std::string, std::string>> headers; // names as sent, values untrimmed
};

// Splits a head of valid UTF-8 (up to and including its empty line) into the words of the
// request line and the header lines holding ":". Never fails.
RequestHead parse_request_head(std::string_view head);

// Which routes the token has already been spent on.
struct SpentRoutes {
    bool session = false;
    bool bundle = false;
};

// The answer a head gets, checking in order: UTF-8, form, Host, the page
// route, Origin, the token (compared in constant time), then the route. The
// session and the bundle are each given once per hand-off: a second request
// for either is refused as if its token were wrong.
Route route_request(std::string_view head, std::string_view host, std::string_view token, const SpentRoutes& spent);

// The fixed answer head: status, type, length, then the five fixed headers
// and "Connection: close".
std::string response_head(std::string_view status, std::string_view content_type, std::uint64_t length);

// The thread body: serves connections one at a time until the receipt, the
// stop flag or the deadline, then deletes the bundle file. Reports nothing.
void serve_handoff(HandoffServer server);

} // namespace folvyn::publishing
