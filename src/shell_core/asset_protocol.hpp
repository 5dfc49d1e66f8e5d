#pragma once

#include "shell_core/http_answer.hpp"
#include "shell_core/path_scope.hpp"

#include <string_view>
#include <vector>

namespace folvyn::shell_core {

// Answers one request of the asset protocol. encoded_path is the address's
// path: one leading "/" and then the file's absolute path, percent-encoded
// (whole or in part). range is the request's Range header ("" when none).
// 403 outside the rules (after making the path canonical, so ".." and
// symbolic links cannot leave them), 404 for a missing file or a folder, 206
// with "Content-Range" for a satisfiable single byte range, 416 for an
// unsatisfiable one, 500 for a read error. allow_origin, when not empty, is
// sent as "Access-Control-Allow-Origin".
HttpAnswer answer_asset_request(std::string_view encoded_path, std::string_view range,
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
