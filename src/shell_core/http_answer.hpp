#pragma once

#include "base/url.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::shell_core {

// One answer of the shell's request handlers, independent of the transport
// (the web view's scheme handler or the test host's HTTP server).
struct HttpAnswer {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;

    std::optional<std::string_view> header(std::string_view name) const;
};

HttpAnswer plain_answer(int status, std::string_view text);

using folvyn::percent_decode;

// The content type of a file: from the content where it carries a known
// signature (pictures, font files), otherwise from the name's extension.
// SVG is never sniffed.
std::string content_type_for(std::string_view name, std::span<const std::uint8_t> head);

} // namespace folvyn::shell_core
