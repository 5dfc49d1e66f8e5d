#pragma once

// A DevTools-protocol connection to one tab, or to the browser as a whole,
// over the target's WebSocket (RFC 6455, Boost.Beast over plain TCP).
//
// One task uses a session at a time: each operation sends one command and
// reads until its reply, so commands never overlap. Every wait is bounded
// on the calling thread: the connection 10 s, a command 60 s from the end of
// its send, a page load 45 s past its first check. A received message may be
// at most 64 MiB. The session stays usable after an error reply, a script
// error or a time-out (a late reply is recognised by its id and skipped);
// after the connection failed or the browser closed it, every later call
// fails. Destroying the session closes the TCP connection; the program never
// sends a close message of its own.

#include "json/json_text.hpp"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace folvyn::chrome {

struct SessionLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    std::chrono::milliseconds call{std::chrono::seconds(60)};
    std::chrono::milliseconds page_load{std::chrono::seconds(45)};
};

class CdpSession {
public:
    // Opens the WebSocket at a debugger address as the browser gave it
    // (ws://host:port/path). Throws Error "cannot attach to the browser tab"
    // with the cause (address, lookup, connection, handshake or time-out).
    static CdpSession connect(std::string_view address, SessionLimits limits = {});

    CdpSession(CdpSession&&) noexcept;
    CdpSession& operator=(CdpSession&&) noexcept;
    ~CdpSession();

    // Sends {"id", "method", "params"} and waits for the reply with that id,
    // skipping events, other ids and messages that are not JSON text. Gives
    // the reply's "result" (null when it has none). Throws Error: "<method>:
    // <error.message>" (or "unknown error"), "<method>: timed out after 60s",
    // "<method>: the browser connection dropped" (the send failed, with the
    // cause), "the browser closed the connection", "<method>: the browser
    // stopped responding", "the browser connection failed" (with the cause).
    Json call(std::string_view method, Json params = Json::object());

    // Sends one command without waiting for its reply (for "Browser.close",
    // after which the browser may never answer).
    void send(std::string_view method, Json params = Json::object());

    // Runtime.evaluate with returnByValue and awaitPromise: the value of the
    // expression, null for undefined. Throws "the page script failed: <why>"
    // when it threw or its promise was rejected.
    Json evaluate_value(std::string_view expression);
    // The same, for an expression whose value must be a text; anything else
    // throws "the page returned something unexpected" with the cause.
    std::string evaluate(std::string_view expression);

    // Page.navigate, then wait_for_load. Throws "cannot open <address>:
    // <errorText>" when the browser refuses the address.
    void navigate(std::string_view address);
    // Until document.readyState is "interactive" or "complete"; throws "the
    // page never finished loading" after the page-load limit.
    void wait_for_load();

    // Page.captureScreenshot as PNG, the whole page beyond the viewport when
    // asked: the picture's base64 text as the browser sent it. Throws
    // "Page.captureScreenshot: the browser sent no picture" without one.
    std::string screenshot_base64(bool full_page);

    // Closes the connection now (also done by the destructor).
    void close() noexcept;

    // The id the next command will carry: 1 on a new session, one more after
    // every call, failed or not.
    std::uint64_t next_id() const { return m_next_id; }

    struct Connection; // the socket and its event loop, opaque to callers

private:
    CdpSession(std::unique_ptr<Connection> connection, SessionLimits limits);
    std::uint64_t send_command(std::string_view method, Json params);

    std::unique_ptr<Connection> m_connection;
    SessionLimits m_limits;
    std::uint64_t m_next_id = 1;
};

// "(<function>)(<argument>, ...)": a page script that calls a function with
// values written as JSON (ASCII only), so no value placed into a script can
// change what the script does. Pass the result to evaluate or evaluate_value.
std::string script_call(std::string_view function_source, std::initializer_list<Json> arguments);

} // namespace folvyn::chrome
