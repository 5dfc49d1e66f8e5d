#include "shell_core/asset_protocol.hpp"

#include <charconv>
#include <fstream>

namespace folvyn::shell_core {

namespace fs = std::filesystem;

namespace {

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

// Reads [first, first + count) of the file; false on any read error.
bool read_span(const fs::path& path, std::uint64_t first, std::uint64_t count, std::vector<std::uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(std::streamoff(first));
    out.resize(count);
    if (count > 0 && !in.read(reinterpret_cast<char*>(out.data()), std::streamsize(count)))
        return false;
    return true;
}

} // namespace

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
        out = {size - std::min(*suffix, size), size - 1};
        return RangeVerdict::partial;
    }
    auto first = parse_number(first_text);
    if (!first)
        return RangeVerdict::whole;
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        auto parsed = parse_number(last_text);
        if (!parsed || *parsed < *first)
            return RangeVerdict::whole;
        last = std::min(*parsed, last);
    }
    if (*first >= size)
        return RangeVerdict::unsatisfiable;
    out = {*first, last};
    return RangeVerdict::partial;
}

HttpAnswer answer_asset_request(std::string_view encoded_path, std::string_view range,
    const std::vector<PathRule>& rules, std::string_view allow_origin)
{
    if (auto query = encoded_path.find_first_of("?#"); query != std::string_view::npos)
        encoded_path = encoded_path.substr(0, query);
    if (encoded_path.starts_with("/"))
        encoded_path.remove_prefix(1);
    fs::path requested(percent_decode(encoded_path));

    HttpAnswer answer = [&] {
        std::optional<fs::path> file = path_in_scope(requested, rules);
        if (!file)
            return plain_answer(403, "Forbidden");
        std::error_code error;
        fs::file_status status = fs::status(*file, error);
        if (error || !fs::is_regular_file(status))
            return plain_answer(404, "Not Found");
        std::uint64_t size = fs::file_size(*file, error);
        if (error)
            return plain_answer(500, "Internal Server Error");

        HttpAnswer found;
        ByteRange span{0, size == 0 ? 0 : size - 1};
        RangeVerdict verdict = range.empty() ? RangeVerdict::whole : parse_byte_range(range, size, span);
        if (verdict == RangeVerdict::unsatisfiable) {
            found = plain_answer(416, "Range Not Satisfiable");
            found.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return found;
        }
        std::uint64_t count = size == 0 ? 0 : span.last - span.first + 1;
        if (!read_span(*file, span.first, count, found.body))
            return plain_answer(500, "Internal Server Error");
        if (verdict == RangeVerdict::partial) {
            found.status = 206;
            found.headers.emplace_back("Content-Range",
                "bytes " + std::to_string(span.first) + "-" + std::to_string(span.last) + "/" + std::to_string(size));
        }
        found.headers.emplace_back("Accept-Ranges", "bytes");
        std::span<const std::uint8_t> head(found.body.data(), std::min<std::size_t>(found.body.size(), 16));
        found.content_type = content_type_for(file->filename().string(), verdict == RangeVerdict::whole || span.first == 0 ? head : std::span<const std::uint8_t>{});
        return found;
    }();
    if (!allow_origin.empty())
        answer.headers.emplace_back("Access-Control-Allow-Origin", std::string(allow_origin));
    return answer;
}

} // namespace folvyn::shell_core
