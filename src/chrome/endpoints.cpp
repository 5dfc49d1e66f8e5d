#include "chrome/endpoints.hpp"

#include "base/unicode.hpp"
#include "base/url.hpp"
#include "json/json_parse.hpp"
#include "json/record_text_reader.hpp"
#include "net/http.hpp"

#include <chrono>

namespace folvyn::chrome {

namespace {

constexpr auto request_limit = std::chrono::seconds(10);
// Enough for thousands of tabs; a peer that sends more is not a browser we drive.
constexpr std::size_t max_reply_bytes = 8u << 20;

std::string endpoint_url(std::uint16_t port, std::string_view path)
{
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

// Only the body decides; the status code of a browser's reply is not looked at.
std::string fetch(std::string method, std::uint16_t port, std::string_view path)
{
    net::Request request;
    request.method = std::move(method);
    request.url = endpoint_url(port, path);
    request.time_out = request_limit;
    request.connect_time_out = request_limit;
    request.use_proxy = false;
    request.max_body_bytes = max_reply_bytes;
    return net::HttpClient().send(request).body;
}

// A short, printable piece of what a stranger answered, for the sentence.
std::string excerpt(std::string_view body)
{
    std::string text = clip_text(to_valid_utf8(body.substr(0, 400)), 80);
    return text.empty() ? "nothing" : "\"" + text + "\"";
}

[[noreturn]] void not_a_browser(std::uint16_t port, std::string_view body)
{
    throw ForeignAnswer("the program on port " + std::to_string(port) + " is not a browser's debugging port (it answered " +
        excerpt(body) + ") — choose another port in Settings");
}

void check_targets(const std::vector<Target>& targets, std::uint16_t port)
{
    for (const Target& target : targets) {
        if (!target.web_socket_debugger_url.empty())
            check_debugger_address(target.web_socket_debugger_url, port);
    }
}

} // namespace

void check_debugger_address(std::string_view address, std::uint16_t port)
{
    auto parts = parse_url(address);
    bool local = parts && parts->scheme == "ws" && !parts->has_userinfo &&
        (parts->host == "127.0.0.1" || parts->host == "localhost") && parts->port == port;
    if (!local)
        throw ForeignAnswer("the program on port " + std::to_string(port) + " offers a debugger at " +
            excerpt(address) + ", not on this computer at port " + std::to_string(port) + "; it was not used");
}

BrowserEndpoint read_browser_endpoint(std::uint16_t port)
{
    std::string body = fetch("GET", port, "/json/version");
    Json value;
    try {
        value = parse_json_value(body);
    } catch (const Error&) {
        not_a_browser(port, body);
    }
    auto browser = value.is_object() ? value.find("Browser") : value.end();
    if (!value.is_object() || browser == value.end() || !browser->is_string() || browser->get_ref<const std::string&>().empty())
        not_a_browser(port, body);
    BrowserEndpoint endpoint;
    endpoint.browser = browser->get<std::string>();
    if (auto url = value.find("webSocketDebuggerUrl"); url != value.end() && url->is_string()) {
        endpoint.web_socket_debugger_url = url->get<std::string>();
        check_debugger_address(endpoint.web_socket_debugger_url, port);
    }
    return endpoint;
}

std::string browser_version(std::uint16_t port) { return read_browser_endpoint(port).browser; }

std::vector<Target> list_browser_targets(std::uint16_t port)
{
    std::string body = fetch("GET", port, "/json/list");
    std::vector<Target> targets;
    try {
        targets = from_json_text<std::vector<Target>>(body);
    } catch (const Error&) {
        rethrow_with_context("the browser's list of tabs could not be read");
    }
    check_targets(targets, port);
    std::erase_if(targets, [](const Target& target) { return target.type != "page"; });
    return targets;
}

Target open_browser_tab(std::string_view address, std::uint16_t port)
{
    std::string body = fetch("PUT", port, "/json/new?" + percent_encode(address));
    Target target;
    try {
        target = from_json_text<Target>(body);
    } catch (const Error&) {
        rethrow_with_context("Chrome refused to open a tab");
    }
    if (target.web_socket_debugger_url.empty())
        throw Error("Chrome opened a tab with no debugger attached");
    check_debugger_address(target.web_socket_debugger_url, port);
    return target;
}

std::string percent_encode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

} // namespace folvyn::chrome
