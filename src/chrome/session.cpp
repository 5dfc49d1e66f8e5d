#include "chrome/session.hpp"

#include "base/error.hpp"
#include "base/url.hpp"
#include "json/json_parse.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace folvyn::chrome {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

namespace {

// What a browser may send in one message; a larger one fails the connection.
constexpr std::size_t max_message_bytes = 64u << 20;
constexpr auto load_poll = std::chrono::milliseconds(200);

std::string seconds_text(std::chrono::milliseconds limit)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + "s";
}

std::string method_error(std::string_view method, std::string_view reason)
{
    return std::string(method) + ": " + std::string(reason);
}

} // namespace

// One WebSocket with its own io_context, driven from the caller's thread:
// each wait runs the context until the operation completes or its deadline
// passes. A read that outlives its deadline stays pending and is finished by
// the next wait, so a late message is not lost and the stream stays whole.
struct CdpSession::Connection {
    asio::io_context context;
    beast::flat_buffer buffer;
    websocket::stream<beast::tcp_stream> socket{context};
    bool reading = false;
    std::optional<beast::error_code> read_result;
    std::string outgoing;
    bool ended = false;

    ~Connection()
    {
        beast::error_code ignored;
        beast::get_lowest_layer(socket).socket().close(ignored);
        // Let the cancelled operations finish while their state is alive.
        context.restart();
        context.poll();
    }

    // Runs the context until done() or the deadline; true when done.
    bool run_until(const std::function<bool()>& done, Clock::time_point deadline)
    {
        context.restart();
        while (!done()) {
            if (context.run_one_until(deadline) == 0 && (Clock::now() >= deadline || context.stopped()))
                break;
        }
        return done();
    }

    enum class Got { text, other, closed_by_browser, ended, failed, timed_out };
    struct Received {
        Got got;
        std::string text;
        beast::error_code error;
    };

    Received receive(Clock::time_point deadline)
    {
        if (ended)
            return {Got::ended, {}, {}};
        if (!reading) {
            buffer.clear();
            read_result.reset();
            reading = true;
            socket.async_read(buffer, [this](beast::error_code error, std::size_t) {
                reading = false;
                read_result = error;
            });
        }
        if (!run_until([this] { return read_result.has_value(); }, deadline))
            return {Got::timed_out, {}, {}};
        beast::error_code error = *read_result;
        read_result.reset();
        if (!error) {
            if (!socket.got_text())
                return {Got::other, {}, {}};
            return {Got::text, beast::buffers_to_string(buffer.data()), {}};
        }
        ended = true;
        if (error == websocket::error::closed)
            return {Got::closed_by_browser, {}, error};
        if (error == asio::error::eof || error == asio::error::connection_reset ||
            error == asio::error::connection_aborted || error == asio::error::broken_pipe ||
            error == asio::error::operation_aborted || error == beast::error::timeout)
            return {Got::ended, {}, error};
        return {Got::failed, {}, error};
    }

    // Writes one text message; throws the reason as text when it cannot.
    void send_text(std::string text, Clock::time_point deadline)
    {
        if (ended)
            throw Error("the connection has ended");
        // The bytes and the result outlive this call when it gives up before the write does.
        outgoing = std::move(text);
        auto result = std::make_shared<std::optional<beast::error_code>>();
        socket.text(true);
        socket.async_write(asio::buffer(outgoing), [result](beast::error_code error, std::size_t) { *result = error; });
        if (!run_until([&result] { return result->has_value(); }, deadline)) {
            // A half-written frame cannot be taken back: the stream is done.
            ended = true;
            beast::error_code ignored;
            beast::get_lowest_layer(socket).socket().close(ignored);
            throw Error("the message could not be written in time");
        }
        if (**result) {
            ended = true;
            throw Error((*result)->message());
        }
    }
};

namespace {

void open_connection(CdpSession::Connection& connection, std::string_view address, std::chrono::milliseconds limit);

} // namespace

CdpSession CdpSession::connect(std::string_view address, SessionLimits limits)
{
    auto connection = std::make_unique<Connection>();
    try {
        open_connection(*connection, address, limits.connect);
    } catch (...) {
        rethrow_with_context("cannot attach to the browser tab");
    }
    return CdpSession(std::move(connection), limits);
}

namespace {

// Runs one step of the opening; its handler may outlive a step that timed out.
template <class Operation>
beast::error_code run_step(CdpSession::Connection& connection, Clock::time_point deadline, Operation start)
{
    auto result = std::make_shared<std::optional<beast::error_code>>();
    start([result](beast::error_code error, auto&&...) { *result = error; });
    if (!connection.run_until([&result] { return result->has_value(); }, deadline))
        return beast::error::timeout;
    return **result;
}

void open_connection(CdpSession::Connection& connection, std::string_view address, std::chrono::milliseconds limit)
{
    auto parts = parse_url(address);
    if (!parts || parts->scheme != "ws" || parts->host.empty())
        throw Error("not a ws address: " + std::string(address));
    std::string port = std::to_string(parts->port.value_or(80));
    std::string target = parts->path.empty() ? "/" : parts->path;
    if (!parts->query.empty())
        target += "?" + parts->query;
    auto deadline = Clock::now() + limit;

    asio::ip::tcp::resolver resolver(connection.context);
    auto endpoints = std::make_shared<asio::ip::tcp::resolver::results_type>();
    if (auto error = run_step(connection, deadline, [&](auto handler) {
            resolver.async_resolve(parts->host, port,
                [endpoints, handler](beast::error_code error, asio::ip::tcp::resolver::results_type results) {
                    *endpoints = std::move(results);
                    handler(error);
                });
        })) {
        resolver.cancel();
        throw Error(error == beast::error::timeout ? "looking up " + parts->host + " timed out" : error.message());
    }

    auto& stream = beast::get_lowest_layer(connection.socket);
    stream.expires_at(deadline);
    if (auto error = run_step(connection, deadline + std::chrono::seconds(1),
            [&](auto handler) { stream.async_connect(*endpoints, handler); }))
        throw Error(error == beast::error::timeout ? "the connection timed out" : error.message());

    connection.socket.read_message_max(max_message_bytes);
    std::string host = (parts->host.find(':') != std::string::npos ? "[" + parts->host + "]" : parts->host) + ":" + port;
    if (auto error = run_step(connection, deadline + std::chrono::seconds(1),
            [&](auto handler) { connection.socket.async_handshake(host, target, handler); }))
        throw Error(error == beast::error::timeout ? "the browser did not answer the upgrade in time" : error.message());
    // From here on each wait has its own deadline; the socket must not expire under a pending read.
    stream.expires_never();
}

} // namespace

CdpSession::CdpSession(std::unique_ptr<Connection> connection, SessionLimits limits)
    : m_connection(std::move(connection))
    , m_limits(limits)
{
}

CdpSession::CdpSession(CdpSession&&) noexcept = default;
CdpSession& CdpSession::operator=(CdpSession&&) noexcept = default;
CdpSession::~CdpSession() = default;

void CdpSession::close() noexcept { m_connection.reset(); }

std::uint64_t CdpSession::send_command(std::string_view method, Json params)
{
    std::uint64_t id = m_next_id++;
    Json message = {{"id", id}, {"method", std::string(method)}, {"params", std::move(params)}};
    try {
        if (!m_connection)
            throw Error("the connection was closed");
        m_connection->send_text(message.dump(-1, ' ', false, Json::error_handler_t::replace), Clock::now() + m_limits.call);
    } catch (const Error&) {
        rethrow_with_context(method_error(method, "the browser connection dropped"));
    }
    return id;
}

void CdpSession::send(std::string_view method, Json params) { send_command(method, std::move(params)); }

namespace {

// The id of a reply, when the message is one: an object whose "id" is a
// non-negative whole number (1.0 and "1" are not ids).
std::optional<std::uint64_t> reply_id(const Json& message)
{
    if (!message.is_object())
        return std::nullopt;
    auto id = message.find("id");
    if (id == message.end() || !id->is_number_unsigned())
        return std::nullopt;
    return id->get<std::uint64_t>();
}

} // namespace

Json CdpSession::call(std::string_view method, Json params)
{
    std::uint64_t id = send_command(method, std::move(params));
    auto deadline = Clock::now() + m_limits.call;
    using Got = Connection::Got;
    for (;;) {
        auto received = m_connection->receive(deadline);
        switch (received.got) {
        case Got::timed_out:
            throw Error(method_error(method, "timed out after " + seconds_text(m_limits.call)));
        case Got::closed_by_browser:
            throw Error("the browser closed the connection");
        case Got::ended:
            throw Error(method_error(method, "the browser stopped responding"));
        case Got::failed:
            throw_with_cause("the browser connection failed", received.error.message());
        case Got::other:
            continue;
        case Got::text:
            break;
        }
        Json message;
        try {
            message = parse_json_value(received.text);
        } catch (const Error&) {
            continue;
        }
        if (reply_id(message) != id)
            continue;
        if (auto error = message.find("error"); error != message.end() && !error->is_null()) {
            auto text = error->is_object() ? error->find("message") : error->end();
            bool has_text = error->is_object() && text != error->end() && text->is_string();
            throw Error(method_error(method, has_text ? text->get<std::string>() : "unknown error"));
        }
        auto result = message.find("result");
        return result == message.end() ? Json() : std::move(*result);
    }
}

namespace {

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
    if (auto details = reply.find("exceptionDetails"); details != reply.end() && !details->is_null())
        throw Error("the page script failed: " + (details->is_object() ? exception_reason(*details) : "script failed"));
    auto result = reply.find("result");
    if (result == reply.end() || !result->is_object())
        return Json();
    auto value = result->find("value");
    return value == result->end() ? Json() : std::move(*value);
}

std::string CdpSession::evaluate(std::string_view expression)
{
    Json value = evaluate_value(expression);
    if (!value.is_string())
        throw_with_cause("the page returned something unexpected",
            std::string("expected a text, got ") + (value.is_null() ? "nothing" : value.type_name()));
    return value.get<std::string>();
}

void CdpSession::navigate(std::string_view address)
{
    Json reply = call("Page.navigate", {{"url", std::string(address)}});
    if (reply.is_object()) {
        auto error = reply.find("errorText");
        if (error != reply.end() && error->is_string() && !error->get_ref<const std::string&>().empty())
            throw Error("cannot open " + std::string(address) + ": " + error->get<std::string>());
    }
    wait_for_load();
}

void CdpSession::wait_for_load()
{
    auto deadline = Clock::now() + m_limits.page_load;
    for (;;) {
        std::string state;
        try {
            state = evaluate("document.readyState");
        } catch (const Error&) {
            state = "loading";
        }
        if (state == "complete" || state == "interactive")
            return;
        if (Clock::now() >= deadline)
            throw Error("the page never finished loading");
        std::this_thread::sleep_for(load_poll);
    }
}

std::string CdpSession::screenshot_base64(bool full_page)
{
    Json reply = call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", full_page}});
    auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || data == reply.end() || !data->is_string())
        throw Error("Page.captureScreenshot: the browser sent no picture");
    return data->get<std::string>();
}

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
