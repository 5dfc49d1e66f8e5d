#pragma once

// The browser's tab records and the answers of the browser commands,
// described once for the record layer (json/record.hpp). Readers skip keys
// they do not know and refuse a key given twice or a value that is not text.

#include "json/record.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::chrome {

// One tab of the browser. The program reaches tabs only through its own
// channel, so web_socket_debugger_url is always empty; the key stays in the
// records the window receives.
struct Target {
    std::string id;
    std::string title;
    std::string url;
    std::string type; // "page" for an ordinary tab
    std::string web_socket_debugger_url;
    bool operator==(const Target&) const = default;
};

// What the browser commands answer about the first profile's browser.
struct BrowserStatus {
    bool running = false;
    std::string version; // "" when the program's browser of the profile does not run
    std::string binary; // the executable a launch would start, "" when none is found
    std::uint16_t port = 0;
    std::string profile;
    std::vector<Target> tabs;
    std::string domain; // the Amazon store host research uses
};

// What chrome_peek reads from the working tab; "" for what could not be read.
struct TabPeek {
    std::string url;
    std::string title;
    std::string image; // "data:image/png;base64,..." of the whole page
    std::string text; // the first 4000 characters of the body's visible text
};

} // namespace folvyn::chrome

namespace folvyn {

template <>
struct RecordInfo<chrome::Target> {
    using R = chrome::Target;
    static constexpr std::string_view name = "Target";
    static constexpr auto fields = std::tuple{
        field("id", &R::id).required(),
        field("title", &R::title),
        field("url", &R::url),
        field("type", &R::type),
        field("webSocketDebuggerUrl", &R::web_socket_debugger_url),
    };
};

template <>
struct RecordInfo<chrome::BrowserStatus> {
    using R = chrome::BrowserStatus;
    static constexpr std::string_view name = "BrowserStatus";
    static constexpr auto fields = std::tuple{
        field("running", &R::running),
        field("version", &R::version),
        field("binary", &R::binary),
        field("port", &R::port),
        field("profile", &R::profile),
        field("tabs", &R::tabs),
        field("domain", &R::domain),
    };
};

template <>
struct RecordInfo<chrome::TabPeek> {
    using R = chrome::TabPeek;
    static constexpr std::string_view name = "TabPeek";
    static constexpr auto fields = std::tuple{
        field("url", &R::url),
        field("title", &R::title),
        field("image", &R::image),
        field("text", &R::text),
    };
};

} // namespace folvyn
