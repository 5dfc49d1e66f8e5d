/*
 * Serves files from disk to the page, whole or as one byte range. The request path is decoded,
 * checked against the rules, opened and measured, and the range is then fitted to that size. A
 * successful answer carries the open descriptor with a start and a count instead of the contents.
 * Refusals and successes leave through the same last step, which adds their shared headers.
 */
#include "shell_core/asset_protocol.hpp"

#include "base/fd.hpp"

#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <unistd.h>

namespace folvyn::shell_core {

namespace fs = std::filesystem;

namespace {

// A picture or font opened as a page (in the test host's browser, say) runs
// nothing and reaches nothing.
constexpr std::string_view asset_file_policy = "default-src 'none'; style-src 'unsafe-inline'; sandbox";

// The whole text must be digits: "+5", "5x" and a number past 64 bits all give nullopt.
std::optional<std::uint64_t> parse_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The first bytes of the file, for recognising its type; fewer on a short file.
std::vector<std::uint8_t> file_head(int fd)
{
    std::vector<std::uint8_t> head(16);
    ssize_t got;
    // pread leaves the descriptor's offset alone, so looking at the head does not move the start
    // for whoever streams the file. A read error gives an empty head, not a failed request.
    do
        got = pread(fd, head.data(), head.size(), 0);
    while (got < 0 && errno == EINTR);
    head.resize(got > 0 ? std::size_t(got) : 0);
    return head;
}

} // namespace

// Writes out only when the verdict is partial; otherwise the caller's value stays. A header that
// cannot be understood gives whole, and only a well-formed range that selects no byte is
// unsatisfiable.
RangeVerdict parse_byte_range(std::string_view header, std::uint64_t size, ByteRange& out)
{
    header = trim_blanks(header);
    if (!header.starts_with("bytes="))
        return RangeVerdict::whole; // another unit: ignore the header
    std::string_view spec = trim_blanks(header.substr(6));
    if (spec.find(',') != std::string_view::npos)
        return RangeVerdict::whole; // several ranges: the whole file is a valid answer
    auto dash = spec.find('-');
    if (dash == std::string_view::npos)
        return RangeVerdict::whole;
    std::string_view first_text = trim_blanks(spec.substr(0, dash));
    std::string_view last_text = trim_blanks(spec.substr(dash + 1));
    if (first_text.empty()) { // suffix range: the last N bytes
        auto suffix = parse_number(last_text);
        if (!suffix)
            return RangeVerdict::whole;
        if (*suffix == 0 || size == 0)
            return RangeVerdict::unsatisfiable;
        // With size 1000, "bytes=-200" gives 800 to 999, and "bytes=-5000" is cut to 0 to 999.
        out = {size - std::min(*suffix, size), size - 1};
        return RangeVerdict::partial;
    }
    auto first = parse_number(first_text);
    if (!first)
        return RangeVerdict::whole;
    // The zero case keeps size - 1 from wrapping; an empty file is then unsatisfiable for any
    // first byte.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        auto parsed = parse_number(last_text);
        // The order is tested before last is cut to the file. For size 1000, "bytes=2000-2500"
        // passes here and is found unsatisfiable below, while "bytes=9-5" is ignored as malformed.
        if (!parsed || *parsed < *first)
            return RangeVerdict::whole;
        last = std::min(*parsed, last);
    }
    if (*first >= size)
        return RangeVerdict::unsatisfiable;
    out = {*first, last};
    return RangeVerdict::partial;
}

AssetAnswer answer_asset_request(std::string_view encoded_path, std::string_view range,
    const std::vector<PathRule>& rules, std::string_view allow_origin)
{
    if (auto query = encoded_path.find_first_of("?#"); query != std::string_view::npos)
        encoded_path = encoded_path.substr(0, query);
    // Just one slash goes, so both "//home/a.png" and "/%2Fhome%2Fa.png" become the absolute
    // "/home/a.png".
    if (encoded_path.starts_with("/"))
        encoded_path.remove_prefix(1);
    fs::path requested(percent_decode(encoded_path));

    // The lambda lets each early return still reach the common headers below.
    AssetAnswer answer = [&] {
        std::optional<fs::path> path = path_in_scope(requested, rules);
        if (!path)
            return AssetAnswer{plain_answer(403, "Forbidden")};
        // The file is opened once and then only looked at through its
        // descriptor, so what was checked is what is served.
        RegularFile file = open_regular_file(*path, O_NOFOLLOW);
        if (file.error == ENOENT || file.error == ENOTDIR)
            return AssetAnswer{plain_answer(404, "Not Found")};
        if (file.error != 0)
            return AssetAnswer{plain_answer(500, "Internal Server Error")};
        if (!file)
            return AssetAnswer{plain_answer(404, "Not Found")};
        const std::uint64_t size = file.size;

        AssetAnswer found;
        // This span serves the whole-file answer, since parse_byte_range leaves it alone then.
        ByteRange span{0, size == 0 ? 0 : size - 1};
        RangeVerdict verdict = range.empty() ? RangeVerdict::whole : parse_byte_range(range, size, span);
        if (verdict == RangeVerdict::unsatisfiable) {
            found.head = plain_answer(416, "Range Not Satisfiable");
            found.head.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return found;
        }
        if (verdict == RangeVerdict::partial) {
            found.head.status = 206;
            found.head.headers.emplace_back("Content-Range",
                "bytes " + std::to_string(span.first) + "-" + std::to_string(span.last) + "/" + std::to_string(size));
        }
        found.head.headers.emplace_back("Accept-Ranges", "bytes");
        found.head.content_type = content_type_for(path->filename().string(), file_head(file.fd.get()));
        found.first = span.first;
        // Both ends are inclusive, so 800 to 999 is 200 bytes. An empty file needs its own case,
        // because its span 0 to 0 would count as one byte.
        found.count = size == 0 ? 0 : span.last - span.first + 1;
        // The descriptor moves out last, as file_head still reads through it above.
        found.file = std::move(file.fd);
        return found;
    }();
    answer.head.headers.emplace_back("X-Content-Type-Options", "nosniff");
    answer.head.headers.emplace_back("Content-Security-Policy", std::string(asset_file_policy));
    if (!allow_origin.empty())
        answer.head.headers.emplace_back("Access-Control-Allow-Origin", std::string(allow_origin));
    return answer;
}

} // namespace folvyn::shell_core
