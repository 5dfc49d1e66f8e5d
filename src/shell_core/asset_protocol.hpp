#pragma once

#include "base/fd.hpp"
#include "shell_core/http_answer.hpp"
#include "shell_core/path_scope.hpp"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::shell_core {

// The answer to one asset request: the head (status, content type, headers)
// and its body, which is either the head's own short text (refusals) or
// count bytes of the open file from first. The file is never read here, so
// the transport streams it in pieces.
struct AssetAnswer {
    HttpAnswer head;
    UniqueFd file; // open: the body is the file's span
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// Answers one request of the asset protocol. encoded_path is the address's
// path: one leading "/" and then the file's absolute path, percent-encoded
// (whole or in part). range is the request's Range header ("" when none).
// 403 outside the rules (after making the path canonical, so ".." and
// symbolic links cannot leave them), 404 for a missing file or a folder, 206
// with "Content-Range" for a satisfiable single byte range, 416 for an
// unsatisfiable one, 500 when the file cannot be opened. Every answer is
// "nosniff" and, opened as a page, a sandbox that runs nothing.
// allow_origin, when not empty, is sent as "Access-Control-Allow-Origin".
AssetAnswer answer_asset_request(std::string_view encoded_path, std::string_view range,
    const std::vector<PathRule>& rules, std::string_view allow_origin);

// A single byte range of a resource of the given size (RFC 9110 section
// 14.1.2): the first and last byte, inclusive.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool operator==(const ByteRange&) const = default;
};
enum class RangeVerdict { whole, partial, unsatisfiable };
RangeVerdict parse_byte_range(std::string_view header, std::uint64_t size, ByteRange& out);

} // namespace folvyn::shell_core
