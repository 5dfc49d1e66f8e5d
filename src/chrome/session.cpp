/*
 * Sends DevTools commands for one tab or for the browser and turns what comes back into values or
 * thrown errors. Navigation, script evaluation and screenshots all go through call, which hands
 * the command to the transport and sorts the outcome into a result, an Error or BrowserGone.
 * Sessions may share a transport, but each holds its own session id and detaches it on closing.
 * After close or a move the transport pointer is null, and later commands end in BrowserGone. Two
 * free functions serve callers: one classifies navigation errors, the other builds script text.
 */
#include "chrome/session.hpp"

#include "chrome/transport.hpp"

#include <array>
#include <thread>

namespace folvyn::chrome {

using Clock = std::chrono::steady_clock;

namespace {

// The pause between two looks at document.readyState, so a finished load is noticed about this
// much late at worst when the page answers promptly.
constexpr auto load_poll = std::chrono::milliseconds(200);

// Whole seconds, cut off rather than rounded: 60000 ms gives "60s", 1500 ms gives "1s".
std::string seconds_text(std::chrono::milliseconds limit)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + "s";
}

std::string method_error(std::string_view method, std::string_view reason)
{
    return std::string(method) + ": " + std::string(reason);
}

// What the program was doing with the page when it went, in the user's words.
std::string activity(std::string_view method)
{
    if (method == "Page.navigate")
        return "a page was loading";
    if (method == "Runtime.evaluate")
        return "the program was working in the page";
    if (method == "Page.captureScreenshot")
        return "the page was being captured";
    if (method.starts_with("Input."))
        return "the program was typing into the page";
    // Any other command is named as it stands: Page.enable gives "waiting for Page.enable".
    return "waiting for " + std::string(method);
}

} // namespace

CdpSession::CdpSession(std::shared_ptr<Transport> transport, std::string session, SessionLimits limits)
    : m_transport(std::move(transport))
    , m_session(std::move(session))
    , m_limits(limits)
{
}

// Moving leaves the source's transport pointer null, so its destructor finds nothing to detach and
// the tab session keeps a single owner.
CdpSession::CdpSession(CdpSession&&) noexcept = default;

CdpSession& CdpSession::operator=(CdpSession&& other) noexcept
{
    // Without this check, assigning a session to itself would close it and lose the channel.
    if (this != &other) {
        // The session held until now is detached while its own transport and id are still in
        // place.
        close();
        m_transport = std::move(other.m_transport);
        m_session = std::move(other.m_session);
        m_limits = other.m_limits;
        m_stalled = other.m_stalled;
    }
    return *this;
}

CdpSession::~CdpSession() { close(); }

void CdpSession::close() noexcept
{
    // A browser-wide session has an empty id and nothing to detach; one that has already ended
    // needs no command. The detach travels on the browser's own session and names the tab's
    // session as a parameter.
    if (m_transport && !m_session.empty() && m_transport->alive(m_session)) {
        // The tab stays open; only this session goes. The reply is not needed.
        m_transport->send({}, "Target.detachFromTarget", {{"sessionId", m_session}},
            Clock::now() + std::chrono::seconds(5));
    }
    // With the pointer gone a second close does nothing, so the destructor may follow an explicit
    // close.
    m_transport.reset();
}

bool CdpSession::alive() const { return m_transport && m_transport->alive(m_session); }

void CdpSession::throw_gone(std::string_view method) const
{
    throw BrowserGone("the browser closed (or the tab was closed) while " + activity(method));
}

void CdpSession::send(std::string_view method, Json params)
{
    // The limit bounds only the write here, because no reply is awaited.
    if (!m_transport || !m_transport->send(m_session, method, std::move(params), Clock::now() + m_limits.call))
        throw_gone(method);
}

Json CdpSession::call(std::string_view method, Json params)
{
    if (!m_transport)
        throw_gone(method);
    // The deadline is fixed before the write, so writing the command and waiting for its reply
    // share one limit.
    auto answer = m_transport->call(m_session, method, std::move(params), Clock::now() + m_limits.call);
    switch (answer.outcome) {
    case Transport::Outcome::gone:
        throw_gone(method);
    case Transport::Outcome::timed_out:
        // Later successful calls do not clear this flag; it stays set until another session is
        // moved into this one.
        m_stalled = true;
        throw Error(method_error(method, "timed out after " + seconds_text(m_limits.call)));
    case Transport::Outcome::too_large:
        m_stalled = true;
        throw Error(method_error(method, "the browser's reply was too large"));
    case Transport::Outcome::reply:
        break;
    }
    Json& message = answer.message;
    // The browser reports a refused command in an ordinary reply with an "error" object, so the
    // outcome alone does not mean success. A null error counts as none.
    if (auto error = message.find("error"); error != message.end() && !error->is_null()) {
        auto text = error->is_object() ? error->find("message") : error->end();
        bool has_text = error->is_object() && text != error->end() && text->is_string();
        // A session the browser no longer knows is a tab that has gone.
        if (has_text && !m_transport->alive(m_session))
            throw_gone(method);
        throw Error(method_error(method, has_text ? text->get<std::string>() : "unknown error"));
    }
    auto result = message.find("result");
    return result == message.end() ? Json() : std::move(*result);
}

namespace {

// Prefers the exception's description, which for an Error object carries its message, over the
// general text, which is often just "Uncaught".
std::string exception_reason(const Json& details)
{
    if (auto exception = details.find("exception"); exception != details.end() && exception->is_object()) {
        if (auto description = exception->find("description"); description != exception->end() && description->is_string())
            return description->get<std::string>();
    }
    if (auto text = details.find("text"); text != details.end() && text->is_string())
        return text->get<std::string>();
    return "script failed";
}

} // namespace

Json CdpSession::evaluate_value(std::string_view expression)
{
    Json reply = call("Runtime.evaluate",
        {{"expression", std::string(expression)}, {"returnByValue", true}, {"awaitPromise", true},
            {"userGesture", false}});
    if (!reply.is_object())
        return Json();
    // A script that throws still gives a successful protocol reply, so call lets it through and
    // the failure has to be looked for here.
    if (auto details = reply.find("exceptionDetails"); details != reply.end() && !details->is_null())
        throw Error("the page script failed: " + (details->is_object() ? exception_reason(*details) : "script failed"));
    auto result = reply.find("result");
    if (result == reply.end() || !result->is_object())
        return Json();
    // For undefined the browser sends a result without a value, which becomes null.
    auto value = result->find("value");
    return value == result->end() ? Json() : std::move(*value);
}

std::string CdpSession::evaluate(std::string_view expression)
{
    Json value = evaluate_value(expression);
    // Null is reported as "nothing", other kinds by their JSON type: a script giving 5 leads to
    // "expected a text, got number".
    if (!value.is_string())
        throw_with_cause("the page returned something unexpected",
            std::string("expected a text, got ") + (value.is_null() ? "nothing" : value.type_name()));
    return value.get<std::string>();
}

void CdpSession::navigate(std::string_view address)
{
    Json reply = call("Page.navigate", {{"url", std::string(address)}});
    if (reply.is_object()) {
        // An address that cannot be opened also comes back as a successful reply, with the reason
        // in errorText. That reason is kept in the thrown text, where site_unreachable can find
        // it.
        auto error = reply.find("errorText");
        if (error != reply.end() && error->is_string() && !error->get_ref<const std::string&>().empty())
            throw Error("cannot open " + std::string(address) + ": " + error->get<std::string>());
    }
    wait_for_load();
}

void CdpSession::wait_for_load()
{
    // The limit is checked after each look, so the page is looked at least once. A look is itself
    // bounded by the call limit, not by this deadline.
    auto deadline = Clock::now() + m_limits.page_load;
    for (;;) {
        std::string state;
        try {
            state = evaluate("document.readyState");
        } catch (const BrowserGone&) {
            // This handler must stand before the one for Error, its base class, or a closed
            // browser would pass for a page still loading. It throws anew so that the text speaks
            // of loading instead of a running script.
            throw BrowserGone("the browser closed (or the tab was closed) while a page was loading");
        } catch (const Error&) {
            // A page between documents has no context to evaluate in yet.
            state = "loading";
        }
        // At "interactive" the document is parsed, though images and other resources may still be
        // arriving.
        if (state == "complete" || state == "interactive")
            return;
        if (Clock::now() >= deadline)
            throw Error("the page never finished loading");
        std::this_thread::sleep_for(load_poll);
    }
}

std::string CdpSession::screenshot_base64(bool full_page)
{
    // With full_page false the picture is limited to the visible part of the page.
    Json reply = call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", full_page}});
    auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || data == reply.end() || !data->is_string())
        throw Error("Page.captureScreenshot: the browser sent no picture");
    return data->get<std::string>();
}

bool site_unreachable(std::string_view error_text)
{
    static constexpr std::array<std::string_view, 13> codes{"net::ERR_NAME_NOT_RESOLVED",
        "net::ERR_NAME_RESOLUTION_FAILED", "net::ERR_INTERNET_DISCONNECTED", "net::ERR_ADDRESS_UNREACHABLE",
        "net::ERR_NETWORK_CHANGED", "net::ERR_NETWORK_ACCESS_DENIED", "net::ERR_CONNECTION_REFUSED",
        "net::ERR_CONNECTION_RESET", "net::ERR_CONNECTION_CLOSED", "net::ERR_CONNECTION_FAILED",
        "net::ERR_CONNECTION_TIMED_OUT", "net::ERR_PROXY_CONNECTION_FAILED", "net::ERR_TUNNEL_CONNECTION_FAILED"};
    for (std::string_view code : codes) {
        // The code may stand anywhere in the text, so a whole "cannot open ..." message can be
        // passed. Errors outside the list, such as net::ERR_ABORTED, give false.
        if (error_text.find(code) != std::string_view::npos)
            return true;
    }
    return false;
}

// Builds the text of one call: source "f" with the values "a" and 2 gives (f)("a", 2), and no
// values give (f)(). The function source is inserted as it is; only the arguments are written as
// JSON. Bytes that are not valid UTF-8 are replaced instead of making dump throw.
std::string script_call(std::string_view function_source, std::initializer_list<Json> arguments)
{
    std::string script = "(" + std::string(function_source) + ")(";
    bool first = true;
    for (const Json& argument : arguments) {
        if (!first)
            script += ", ";
        first = false;
        // ASCII-only JSON is a JavaScript literal in every engine: no raw
        // line separators, no quote or backslash left unescaped.
        script += argument.dump(-1, ' ', true, Json::error_handler_t::replace);
    }
    return script + ")";
}

} // namespace folvyn::chrome
