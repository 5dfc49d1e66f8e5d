#include "publishing/endpoint.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "publishing/work_files.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace folvyn::publishing {

namespace {

constexpr std::string_view extension_origin = "chrome-extension://";
constexpr std::size_t extension_origin_size = 51; // the prefix and a 32-letter extension id

[[noreturn]] void throw_system(std::string_view what)
{
    throw Error(std::string(what) + ": " + std::system_category().message(errno));
}

bool same_ascii_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The trimmed value of the first header of this name.
std::optional<std::string_view> first_header(const RequestHead& head, std::string_view name)
{
    for (const auto& [key, value] : head.headers) {
        if (same_ascii_name(key, name))
            return trim_white_space(value);
    }
    return std::nullopt;
}

// Compares in constant time, so that timing tells nothing about the secret.
// The length of what is compared is no secret.
bool same_secret(std::optional<std::string_view> sent, std::string_view expected)
{
    return sent && !expected.empty() && sent->size() == expected.size()
        && CRYPTO_memcmp(sent->data(), expected.data(), expected.size()) == 0;
}

std::chrono::milliseconds left_until(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// Waits for the socket to be ready for `events` before the deadline.
bool wait_ready(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = left_until(deadline);
        if (left.count() == 0)
            return false;
        pollfd entry{fd, events, 0};
        const int n = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        if (!wait_ready(fd, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool send_empty(int fd, std::string_view status, Clock::time_point deadline)
{
    return send_all(fd, response_head(status, "text/plain", 0), deadline);
}

bool send_bundle(int fd, const fs::path& bundle, std::string_view signature, Clock::time_point deadline)
{
    const RegularFile file = open_regular_file(bundle, O_NOFOLLOW);
    if (!file)
        return false;
    if (!send_all(fd, response_head("200 OK", "application/zip", file.size, signature), deadline))
        return false;
    std::array<char, 8192> piece{};
    for (;;) {
        const ssize_t n = ::read(file.fd.get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!send_all(fd, std::string_view(piece.data(), static_cast<std::size_t>(n)), deadline))
            return false;
    }
}

// What the endpoint's thread and its connection threads share.
struct Shared {
    explicit Shared(HandoffServer moved)
        : server(std::move(moved))
    {
    }
    HandoffServer server; // its listener stays with the endpoint's thread
    std::string host;
    std::string session_signature;
    std::string bundle_signature;
    std::mutex mutex;
    // Raised when a connection ends, when a send of the session or the
    // bundle ends, and when the endpoint closes.
    std::condition_variable changed;
    SpentRoutes given; // sent in full
    SpentRoutes sending; // being sent on a connection now
    bool closing = false;
    // Each connection's descriptor is held here until its thread is done
    // with it, so that the shutdowns below never reach a reused number.
    struct Live {
        UniqueFd fd;
        bool reading_head = true;
        std::string head; // what its thread has read of it so far
    };
    std::map<std::uint64_t, Live> live; // by order of acceptance
};

// Where a request head ends: after its first empty line, or at the size
// limit; npos while it is incomplete.
std::size_t head_end(std::string_view bytes)
{
    const std::size_t blank = bytes.find("\r\n\r\n");
    if (blank != std::string_view::npos)
        return blank + 4;
    return bytes.size() >= max_request_head ? max_request_head : std::string_view::npos;
}

enum class Pull : std::uint8_t { more, done, failed };

// Moves what has arrived of the head, and nothing past it, from the socket
// onto `head`. Done once the head is complete or 8192 bytes long, or when
// the peer has closed its side or the connection was cut (what came is
// judged then).
Pull pull_head(int fd, std::string& head)
{
    std::array<char, max_request_head> piece{};
    const ssize_t n = ::recv(fd, piece.data(), max_request_head - head.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        return Pull::done;
    if (n < 0)
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? Pull::more : Pull::failed;
    const std::string all = head + std::string(piece.data(), static_cast<std::size_t>(n));
    const std::size_t end = head_end(all);
    const std::size_t wanted = (end == std::string::npos ? all.size() : end) - head.size();
    const ssize_t got = ::recv(fd, piece.data(), wanted, MSG_DONTWAIT);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? Pull::more : Pull::failed;
    head.append(piece.data(), static_cast<std::size_t>(got));
    return got == 0 || head_end(head) != std::string::npos ? Pull::done : Pull::more;
}

// Reads the head of a connection of the table, whatever of it has arrived
// at each turn. Its bytes are read under the lock and kept in the table, so
// that making room sees every connection's head as far as it has come. None
// when the peer fails or the deadline passes before the head is complete.
std::optional<std::string> read_head(Shared& shared, std::uint64_t id, int fd, Clock::time_point deadline)
{
    for (;;) {
        if (!wait_ready(fd, POLLIN, deadline))
            return std::nullopt;
        std::lock_guard lock(shared.mutex);
        Shared::Live& live = shared.live.at(id);
        const Pull pulled = pull_head(fd, live.head);
        if (pulled == Pull::failed)
            return std::nullopt;
        if (pulled == Pull::done) {
            live.reading_head = false;
            return std::move(live.head);
        }
    }
}

// The flag of a route that is given once per hand-off, or none.
bool SpentRoutes::*given_once(Route route)
{
    if (route == Route::session)
        return &SpentRoutes::session;
    if (route == Route::bundle)
        return &SpentRoutes::bundle;
    return nullptr;
}

void serve_connection(int fd, std::uint64_t id, Shared& shared)
{
    HandoffServer& server = shared.server;
    const Clock::time_point accepted = Clock::now();
    const std::optional<std::string> head = read_head(shared, id, fd, accepted + server.times.head);
    if (!head)
        return;
    const Clock::time_point deadline = accepted + server.times.connection;
    Route route = Route::close;
    bool SpentRoutes::*once = nullptr;
    {
        std::unique_lock lock(shared.mutex);
        route = route_request(*head, shared.host, server.token, server.key, shared.given);
        once = given_once(route);
        if (once) {
            // While another connection sends the same, this request waits
            // for that send, and is refused when it went out whole.
            if (!shared.changed.wait_until(
                    lock, deadline, [&] { return !(shared.sending.*once) || shared.closing; })
                || shared.closing)
                return;
            if (shared.given.*once) {
                route = Route::forbidden;
                once = nullptr;
            } else {
                shared.sending.*once = true;
            }
        }
    }
    // Ends this connection's send of its route: a send that failed gives the
    // route back, so that a download cut short can be asked for again.
    auto sent = [&](bool whole) {
        std::lock_guard lock(shared.mutex);
        shared.sending.*once = false;
        shared.given.*once = whole;
        shared.changed.notify_all();
    };
    switch (route) {
    case Route::close:
        return;
    case Route::bad_request:
        send_empty(fd, "400 Bad Request", deadline);
        return;
    case Route::forbidden:
        send_empty(fd, "403 Forbidden", deadline);
        return;
    case Route::other_pairing:
        send_all(fd, response_head("403 Forbidden", "text/plain", 0, {}, other_pairing_refusal), deadline);
        return;
    case Route::not_found:
        send_empty(fd, "404 Not Found", deadline);
        return;
    case Route::page:
        send_all(fd, response_head("200 OK", "text/html; charset=utf-8", server.page.size()) + server.page, deadline);
        return;
    case Route::session:
        sent(send_all(fd,
            response_head("200 OK", "application/json", server.session.size(), shared.session_signature)
                + server.session,
            deadline));
        return;
    case Route::bundle:
        sent(send_bundle(fd, server.bundle, shared.bundle_signature, deadline));
        return;
    case Route::receipt:
        if (send_empty(fd, "204 No Content", deadline))
            server.stop->store(true);
        return;
    }
}

// How much of its head a connection still reading it has sent: read by its
// thread or waiting in the socket.
enum class HeadSent : std::uint8_t { nothing, part, whole };

HeadSent head_sent(const Shared::Live& live)
{
    std::array<char, max_request_head> waiting{};
    std::string head = live.head;
    const ssize_t n =
        ::recv(live.fd.get(), waiting.data(), max_request_head - head.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        head.append(waiting.data(), static_cast<std::size_t>(n));
    if (head.empty())
        return HeadSent::nothing;
    return head_end(head) == std::string::npos ? HeadSent::part : HeadSent::whole;
}

// Takes a new connection into the shared table. When it is full, room is
// made by cutting off the oldest connection that has sent nothing yet, else
// the oldest one still sending part of its head; a connection whose whole
// head has come is never cut. Answers false when there is no room (the
// connection is closed then).
bool admit(Shared& shared, std::uint64_t id, UniqueFd fd)
{
    std::lock_guard lock(shared.mutex);
    if (shared.live.size() >= max_connections) {
        Shared::Live* cut = nullptr;
        HeadSent cut_sent = HeadSent::whole;
        for (auto& [other, live] : shared.live) {
            if (!live.reading_head)
                continue;
            if (const HeadSent sent = head_sent(live); sent < cut_sent) {
                cut = &live;
                cut_sent = sent;
            }
            if (cut_sent == HeadSent::nothing)
                break;
        }
        if (!cut)
            return false;
        ::shutdown(cut->fd.get(), SHUT_RDWR);
        cut->reading_head = false;
    }
    shared.live[id] = {std::move(fd), true, {}};
    return true;
}

void finish(Shared& shared, std::uint64_t id)
{
    std::lock_guard lock(shared.mutex);
    shared.live.erase(id);
    shared.changed.notify_all();
}

} // namespace

Listener::Listener()
{
    m_fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_fd)
        throw_system("cannot open the hand-off socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_fd.get(), 128) != 0
        || ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw_system("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
}

std::string Listener::host() const { return "127.0.0.1:" + std::to_string(m_port); }

RequestHead parse_request_head(std::string_view head)
{
    RequestHead parsed;
    bool first = true;
    std::size_t start = 0;
    while (start <= head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos)
            end = head.size();
        const std::string_view line = head.substr(start, end - start);
        start = end + 2;
        if (first) {
            first = false;
            std::string word;
            for (std::size_t at = 0; at < line.size();) {
                const char32_t c = next_code_point(line, at);
                if (is_white_space(c)) {
                    if (!word.empty())
                        parsed.request_line.push_back(std::move(word));
                    word.clear();
                } else {
                    append_utf8(word, c);
                }
            }
            if (!word.empty())
                parsed.request_line.push_back(std::move(word));
            continue;
        }
        if (line.empty())
            break;
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            parsed.headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
    }
    return parsed;
}

std::string handoff_signature(std::string_view key, std::string_view text)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
            text.size(), mac.data(), &size))
        throw Error("cannot sign the hand-off");
    return hex_lower(std::span<const std::uint8_t>(mac.data(), size));
}

std::string request_signature(
    std::string_view key, std::string_view method, std::string_view target, std::string_view host, std::string_view token)
{
    return handoff_signature(key,
        std::string(request_signature_tag) + "\n" + std::string(method) + "\n" + std::string(target) + "\n"
            + std::string(host) + "\n" + std::string(token));
}

std::string response_signature(std::string_view key, std::string_view target, std::string_view host,
    std::string_view token, std::string_view body_sha256)
{
    return handoff_signature(key,
        std::string(response_signature_tag) + "\n" + std::string(target) + "\n" + std::string(host) + "\n"
            + std::string(token) + "\n" + std::string(body_sha256));
}

Route route_request(std::string_view head, std::string_view host, std::string_view token, std::string_view key,
    const SpentRoutes& spent)
{
    if (!is_valid_utf8(head))
        return Route::close;
    const RequestHead parsed = parse_request_head(head);
    if (head.size() < 4 || !head.ends_with("\r\n\r\n") || parsed.request_line.size() != 3 || parsed.headers.empty())
        return Route::bad_request;
    if (first_header(parsed, "Host") != host)
        return Route::bad_request;
    const std::string& method = parsed.request_line[0];
    const std::string& target = parsed.request_line[1];
    if (method == "GET" && target == handoff_page_path)
        return Route::page;
    if (auto origin = first_header(parsed, "Origin");
        origin && (origin->size() != extension_origin_size || !origin->starts_with(extension_origin)))
        return Route::forbidden;
    if (token.empty() || !same_secret(first_header(parsed, "Authorization"), "Bearer " + std::string(token)))
        return Route::forbidden;
    // The token alone can be read off the browser's command line; only the
    // helper this program prepared holds the key. A helper that sends the
    // token without this key's signature was prepared by another copy of the
    // program, and is told so.
    if (key.empty())
        return Route::forbidden;
    if (!same_secret(first_header(parsed, signature_header), request_signature(key, method, target, host, token)))
        return Route::other_pairing;
    if (method == "POST" && target == receipt_target)
        return Route::receipt;
    if (method == "GET" && target == session_target)
        return spent.session ? Route::forbidden : Route::session;
    if (method == "GET" && target == bundle_target)
        return spent.bundle ? Route::forbidden : Route::bundle;
    return Route::not_found;
}

std::string response_head(std::string_view status, std::string_view content_type, std::uint64_t length,
    std::string_view signature, std::string_view refusal)
{
    std::string head = "HTTP/1.1 " + std::string(status) + "\r\n";
    head += "Content-Type: " + std::string(content_type) + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Cache-Control: no-store\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'\r\n";
    if (!signature.empty())
        head += std::string(signature_header) + ": " + std::string(signature) + "\r\n";
    if (!refusal.empty())
        head += std::string(refusal_header) + ": " + std::string(refusal) + "\r\n";
    head += "Connection: close\r\n"
            "\r\n";
    return head;
}

void serve_handoff(HandoffServer server)
{
    const Clock::time_point deadline = Clock::now() + server.times.lifetime;
    // The listening socket closes when this function returns, whatever
    // connection thread still holds the shared state.
    const Listener listener(std::move(server.listener));
    auto shared = std::make_shared<Shared>(std::move(server));
    {
        const HandoffServer& s = shared->server;
        shared->host = listener.host();
        shared->session_signature =
            response_signature(s.key, session_target, shared->host, s.token, hex_lower(sha256(s.session)));
        shared->bundle_signature =
            response_signature(s.key, bundle_target, shared->host, s.token, s.bundle_sha256);
    }
    const int listening = listener.descriptor();
    std::uint64_t next_id = 0;
    while (!shared->server.stop->load() && Clock::now() < deadline) {
        pollfd entry{listening, POLLIN, 0};
        const auto wait = std::min(shared->server.times.idle_poll, left_until(deadline));
        const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        UniqueFd connection(::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        const std::uint64_t id = next_id++;
        const int fd = connection.get();
        if (!admit(*shared, id, std::move(connection)))
            continue;
        try {
            std::thread([shared, id, fd] {
                serve_connection(fd, id, *shared);
                finish(*shared, id);
            }).detach();
        } catch (const std::system_error&) {
            finish(*shared, id);
        }
    }
    // Nothing new is accepted; connections still open are cut short, and the
    // bundle goes once none of them reads it any more.
    {
        std::unique_lock lock(shared->mutex);
        shared->closing = true;
        for (const auto& [id, live] : shared->live)
            ::shutdown(live.fd.get(), SHUT_RDWR);
        shared->changed.notify_all();
        shared->changed.wait(lock, [&] { return shared->live.empty(); });
    }
    std::error_code ignored;
    fs::remove(shared->server.bundle, ignored);
    forget_work_path(shared->server.bundle);
}

} // namespace folvyn::publishing
