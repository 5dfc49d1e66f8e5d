#pragma once

// The hand-off endpoint: the program's only listening socket, a minimal
// HTTP/1.1 server on 127.0.0.1 that lives for one publishing hand-off. It
// shows the browser tab the hand-off page and gives the browser helper the
// session and the bundle, then stops on the helper's receipt, when a newer
// hand-off asks it to, or at its deadline, and deletes the bundle file.
//
// The one-time bearer token travels on the browser's command line, which
// every local user can read, so it is not enough: each request must also be
// signed with the key the program wrote into the helper it prepared
// (helper::ensure_pairing_key), and the session and the bundle go out signed
// with that key too, so the helper takes books only from this program.
//
// It is written on plain sockets rather than an HTTP library because every
// answer must carry exactly one fixed head, in a fixed order, and nothing a
// library would add. Connections are served side by side, one request each,
// up to a bound; when the bound is reached a connection that has sent
// nothing, else one still sending part of its head, makes room, so idle
// clients cannot hold the helper out, and a request that has come whole is
// always answered.

#include "base/fd.hpp"
#include "publishing/handoff_tables.hpp"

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
// Connections served at the same time.
inline constexpr std::size_t max_connections = 16;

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
    int descriptor() const { return m_fd.get(); }
    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>", as a request's Host header must carry it.
    std::string host() const;

private:
    UniqueFd m_fd;
    std::uint16_t m_port = 0;
};

struct HandoffServer {
    Listener listener;
    std::string token; // 64 lower-case hex digits
    std::string key; // the pairing key, 64 lower-case hex digits
    std::filesystem::path bundle;
    std::string bundle_sha256; // of the bundle file as packed, hex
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
    other_pairing, // 403 saying so: the right token without this program's signature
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

// Which routes have been answered in full.
struct SpentRoutes {
    bool session = false;
    bool bundle = false;
};

// HMAC-SHA256 of the text under the pairing key, 64 lower-case hex digits.
std::string handoff_signature(std::string_view key, std::string_view text);

// What a request's signature covers: the method, the target, the endpoint's
// host (so a request made to another server cannot be replayed here) and the
// token.
std::string request_signature(
    std::string_view key, std::string_view method, std::string_view target, std::string_view host, std::string_view token);

// What an answer's signature covers: the target, the host, the token and the
// SHA-256 (hex) of the body.
std::string response_signature(std::string_view key, std::string_view target, std::string_view host,
    std::string_view token, std::string_view body_sha256);

// The answer a head gets, checking in order: UTF-8, form, Host, the page
// route, Origin, the token and the signature (both compared in constant
// time), then the route. The session and the bundle are each given once per
// hand-off: once either has been sent in full, a second request for it is
// refused as if its token were wrong. The endpoint sends each on one
// connection at a time: a request for what another connection is sending
// waits for that send and is refused when it went out whole, so a download
// cut off half-way can be asked for again.
Route route_request(std::string_view head, std::string_view host, std::string_view token, std::string_view key,
    const SpentRoutes& spent);

// The fixed answer head: status, type, length, then the five fixed headers,
// the signature and the refusal's reason when there are, and "Connection:
// close".
std::string response_head(std::string_view status, std::string_view content_type, std::uint64_t length,
    std::string_view signature = {}, std::string_view refusal = {});

// The thread body: serves connections until the receipt, the stop flag or
// the deadline, waits for the connections still open (cutting them short),
// then deletes the bundle file. Reports nothing.
void serve_handoff(HandoffServer server);

} // namespace folvyn::publishing
