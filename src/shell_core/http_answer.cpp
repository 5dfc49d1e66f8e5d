/*
 * Builds simple replies, looks up their headers and picks a content type for a file. The type is
 * decided in stages: the svg extension first, then the signature in the leading bytes, then the
 * extension table, and last a generic binary type.
 */
#include "shell_core/http_answer.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

namespace folvyn::shell_core {

std::optional<std::string_view> HttpAnswer::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        // The sizes are compared first because strncasecmp over name.size() characters alone would
        // accept a longer key that merely starts with name. The first match wins, and the returned
        // view points into headers, so it lasts only while they are unchanged.
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    }
    return std::nullopt;
}

HttpAnswer plain_answer(int status, std::string_view text)
{
    HttpAnswer answer;
    answer.status = status;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body.assign(text.begin(), text.end());
    return answer;
}

namespace {

bool starts_with_bytes(std::span<const std::uint8_t> head, std::string_view magic, std::size_t at = 0)
{
    // The size test comes first so that memcmp never reads past a short or empty head.
    return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

std::optional<std::string> sniffed_type(std::span<const std::uint8_t> head)
{
    using namespace std::string_view_literals;
    if (starts_with_bytes(head, "\x89PNG\r\n\x1a\n"sv))
        return "image/png";
    if (starts_with_bytes(head, "\xff\xd8\xff"sv))
        return "image/jpeg";
    if (starts_with_bytes(head, "GIF87a"sv) || starts_with_bytes(head, "GIF89a"sv))
        return "image/gif";
    // RIFF is a container shared with other formats; its length field fills bytes 4 to 7, so the
    // WEBP mark is tested at offset 8.
    if (starts_with_bytes(head, "RIFF"sv) && starts_with_bytes(head, "WEBP"sv, 8))
        return "image/webp";
    // The sv suffix matters here: read as a C string, this literal would end at its first zero
    // byte, and an empty signature matches everything.
    if (starts_with_bytes(head, "\x00\x01\x00\x00"sv) || starts_with_bytes(head, "true"sv))
        return "font/ttf";
    if (starts_with_bytes(head, "OTTO"sv))
        return "font/otf";
    if (starts_with_bytes(head, "wOFF"sv))
        return "font/woff";
    if (starts_with_bytes(head, "wOF2"sv))
        return "font/woff2";
    return std::nullopt;
}

std::string lower_extension(std::string_view name)
{
    // The dot is searched only after the last slash, so "v1.2/readme" has no extension, while
    // "img/Logo.PNG" gives "png".
    auto slash = name.rfind('/');
    auto base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    auto dot = base.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(base.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

} // namespace

std::string content_type_for(std::string_view name, std::span<const std::uint8_t> head)
{
    std::string ext = lower_extension(name);
    if (ext == "svg")
        return "image/svg+xml";
    // Content outranks the name: JPEG bytes called "cover.png" are served as image/jpeg.
    if (auto sniffed = sniffed_type(head))
        return *sniffed;
    // Keep the array size equal to the number of entries. A spare slot would hold an empty key,
    // which matches a name without an extension and returns an empty type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> by_extension{{
        {"html", "text/html"},
        {"htm", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"txt", "text/plain"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff2", "font/woff2"},
        {"wasm", "application/wasm"},
    }};
    for (const auto& [key, type] : by_extension) {
        if (key == ext)
            return std::string(type);
    }
    return "application/octet-stream";
}

} // namespace folvyn::shell_core
