#pragma once

// A DevTools-protocol session with one tab, or with the browser as a whole,
// on the debugging channel of a browser the program started
// (chrome/transport.hpp).
//
// One task uses a session at a time: each operation sends one command and
// waits for its reply, so its commands never overlap; other sessions on the
// same channel run alongside. Every wait is bounded on the calling thread: a
// command 60 s from the end of its send, a page load 45 s past its first
// check. The session stays usable after an error reply, a script error or a
// time-out (a late reply is recognised by its id and dropped). When the
// browser is gone or the tab was closed, the waiting call and every later
// one end at once with BrowserGone. Destroying a tab's session detaches
// from the tab; the tab stays open.

#include "base/error.hpp"
#include "json/json_text.hpp"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace folvyn::chrome {

class Transport;

// The browser exited or was closed, or the tab was closed, while a call
// needed it: "the browser closed (or the tab was closed) while <what>".
// Waiting loops that treat a failed look at the page as "nothing yet" let
// this one through, so the whole operation ends at once.
class BrowserGone : public Error {
public:
    using Error::Error;
};

struct SessionLimits {
    std::chrono::milliseconds call{std::chrono::seconds(60)};
    std::chrono::milliseconds page_load{std::chrono::seconds(45)};
};

class CdpSession {
public:
    // A session on a channel: `session` is the tab's session id, or "" for
    // the browser itself.
    CdpSession(std::shared_ptr<Transport> transport, std::string session, SessionLimits limits = {});

    CdpSession(CdpSession&&) noexcept;
    CdpSession& operator=(CdpSession&&) noexcept;
    ~CdpSession();

    // Sends {"id", "method", "params"} and waits for the reply with that id.
    // Gives the reply's "result" (null when it has none). Throws Error:
    // "<method>: <error.message>" (or "unknown error"), "<method>: timed out
    // after 60s", "<method>: the browser's reply was too large", or
    // BrowserGone.
    Json call(std::string_view method, Json params = Json::object());

    // Sends one command without waiting for its reply (for "Browser.close",
    // after which the browser may never answer). Throws BrowserGone when it
    // cannot be sent.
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
    // page never finished loading" after the page-load limit, and
    // BrowserGone at once when the tab or the browser goes meanwhile.
    void wait_for_load();

    // Page.captureScreenshot as PNG, the whole page beyond the viewport when
    // asked: the picture's base64 text as the browser sent it. Throws
    // "Page.captureScreenshot: the browser sent no picture" without one.
    std::string screenshot_base64(bool full_page);

    // Whether the browser and (for a tab) the tab are still there.
    bool alive() const;

    // Whether a call of this session timed out or was answered beyond the
    // channel's bound: the tab may still be busy with it.
    bool stalled() const { return m_stalled; }

    // Detaches now (also done by the destructor).
    void close() noexcept;

private:
    [[noreturn]] void throw_gone(std::string_view method) const;

    std::shared_ptr<Transport> m_transport;
    std::string m_session;
    SessionLimits m_limits;
    bool m_stalled = false;
};

// Whether the error text of a failed navigation names one of the browser's
// network errors that mean the site was never reached: no network, a name
// that does not resolve, a connection refused, reset or timed out.
bool site_unreachable(std::string_view error_text);

// "(<function>)(<argument>, ...)": a page script that calls a function with
// values written as JSON (ASCII only), so no value placed into a script can
// change what the script does. Pass the result to evaluate or evaluate_value.
std::string script_call(std::string_view function_source, std::initializer_list<Json> arguments);

} // namespace folvyn::chrome
