#pragma once

// The browser's remote-debugging HTTP endpoints on 127.0.0.1 at its
// debugging port: the version record, the list of tabs and a new tab. Each
// call makes its own request (no proxy, 10 seconds for the whole exchange)
// and blocks the calling thread for at most that long.
//
// Whoever listens on the port answers these requests, so the answers are
// checked before anything connects: the version record must name a browser,
// and every debugger address must be a plain ws address on 127.0.0.1 or
// localhost at the same port. Anything else throws ForeignAnswer naming
// what answered.

#include "base/error.hpp"
#include "chrome/records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::chrome {

// The port answered, but not as this computer's browser at that port.
class ForeignAnswer : public Error {
public:
    using Error::Error;
};

// The browser's own record from "/json/version".
struct BrowserEndpoint {
    std::string browser; // "Browser": product and version, e.g. "Chrome/120.0.6099.71"
    std::string web_socket_debugger_url; // the browser-wide debugger, "" when not offered
};

// GET "/json/version". Throws the HTTP client's Error when nothing answers
// (refused, time-out) and ForeignAnswer when the body is not a JSON object
// with a "Browser" text or offers a debugger elsewhere.
BrowserEndpoint read_browser_endpoint(std::uint16_t port);

// The "Browser" text of read_browser_endpoint.
std::string browser_version(std::uint16_t port);

// GET "/json/list": the targets of type "page", in the browser's order.
// Throws the HTTP client's Error, "the browser's list of tabs could not be
// read" with the JSON problem as its cause, or ForeignAnswer.
std::vector<Target> list_browser_targets(std::uint16_t port);

// PUT "/json/new?<percent-encoded address>": the new tab. Throws the HTTP
// client's Error, "Chrome refused to open a tab" with the cause, "Chrome
// opened a tab with no debugger attached", or ForeignAnswer.
Target open_browser_tab(std::string_view address, std::uint16_t port);

// Every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%XX" (upper-case hex).
std::string percent_encode(std::string_view text);

// Throws ForeignAnswer unless the address is ws://127.0.0.1:<port>/... or
// ws://localhost:<port>/... with no user name.
void check_debugger_address(std::string_view address, std::uint16_t port);

} // namespace folvyn::chrome
