/*
 * Places a font file in a book's folder, trying local sources before the network, and remembers
 * failures for a short while. fetch_font_file does the search and ends in download_font, which
 * makes two requests: one for a style sheet, one for the font address found in it. load_font_data
 * puts the failure map in front of that search. The service setting and the failure map each have
 * their own mutex, and neither is held while a request runs.
 */
#include "fonts/fonts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"

#include <chrono>
#include <map>
#include <mutex>

namespace folvyn::fonts {

namespace {

// Google Fonts chooses the file format by user agent. A modern browser's name would bring WOFF2,
// which has_font_signature rejects.
constexpr std::string_view user_agent = "Wget/1.12 (linux-gnu)";
constexpr std::chrono::seconds request_time_out{30};
constexpr std::chrono::seconds failure_memory_span{120};
constexpr std::size_t max_font_bytes = 32u << 20;
constexpr std::size_t min_font_bytes = 1001;

std::mutex service_lock;
FontService service_setting;

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The family as one query value: spaces become '+' as the service writes
// them, and every byte outside the unreserved set is percent-encoded so that
// '&', '#' or '/' in a name cannot change the query.
std::string family_query_value(std::string_view family)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: with a signed char, a byte above 0x7f would give a negative
    // index into hex. "é" is the two bytes C3 A9 and becomes "%C3%A9".
    for (unsigned char c : family) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(char(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool is_success(long status) { return status >= 200 && status < 300; }

std::string status_error_text(long status, std::string_view url)
{
    std::string kind = status >= 500 ? "server error" : status >= 400 ? "client error" : "unexpected status";
    return "HTTP status " + kind + " (" + std::to_string(status) + ") for url (" + std::string(url) + ")";
}

bool has_font_signature(std::string_view body)
{
    if (body.size() < min_font_bytes)
        return false;
    std::string_view head = body.substr(0, 4);
    // The length 4 is spelled out because the literal starts with a zero byte; without it the view
    // would be empty.
    return head == std::string_view("\x00\x01\x00\x00", 4) || head == "true" || head == "OTTO" || head == "ttcf";
}

std::span<const std::uint8_t> as_bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file is only taken from a cache when FreeType opens it: a truncated or
// foreign file is treated as missing and fetched again.
bool usable_font_at(const fs::path& path)
{
    std::error_code code;
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    return fs::exists(path, code) && is_loadable_font_file(path);
}

net::Response get(const std::string& url) { return font_http_client().send(font_request(url)); }

fs::path download_font(const fs::path& target, const std::string& family, std::uint32_t weight)
{
    // "Open Sans" at 700 asks for "?family=Open+Sans:wght@700".
    const std::string css_url =
        font_service().css_url + "?family=" + family_query_value(family) + ":wght@" + std::to_string(weight);
    net::Response css;
    try {
        css = get(css_url);
    } catch (...) {
        rethrow_with_context("cannot reach Google Fonts for " + in_quotes(family));
    }
    if (!is_success(css.status))
        throw_with_cause("Google Fonts has no " + in_quotes(family) + " at weight " + std::to_string(weight),
            status_error_text(css.status, css_url));
    if (!is_valid_utf8(css.body))
        throw_with_cause("cannot read the Google Fonts CSS", "stream did not contain valid UTF-8");
    std::optional<std::string> font_url = parse_font_css(css.body);
    if (!font_url)
        throw Error("no font file URL in the CSS for " + in_quotes(family) + " (" + std::to_string(weight) + ")");

    net::Response file;
    try {
        net::Request request = font_request(*font_url);
        request.max_body_bytes = max_font_bytes;
        file = font_http_client().send(request);
    } catch (...) {
        rethrow_with_context("cannot download " + in_quotes(family) + " (" + std::to_string(weight) + ")");
    }
    if (!is_success(file.status))
        throw Error(status_error_text(file.status, *font_url));
    // Checked before the write, so that a web page sent with status 200 does not end up in the
    // cache under a font's name.
    if (!has_font_signature(file.body))
        throw Error(
            "the download for " + in_quotes(family) + " (" + std::to_string(weight) + ") is not a usable font file");
    return write_font_cache(target, as_bytes(file.body));
}

// ---- The memory of failed downloads -----------------------------------------

struct FontKey {
    std::string family;
    std::uint32_t weight = 0;
    // Gives the map its order: by family, then by weight. Families compare byte for byte, so
    // load_font_data trims the name before it builds a key.
    auto operator<=>(const FontKey&) const = default;
};

struct FontFailure {
    std::chrono::steady_clock::time_point at;
    std::string text;
};

std::mutex memory_lock;
// Hold memory_lock for as long as the returned reference is in use.
std::map<FontKey, FontFailure>& failure_memory()
{
    static std::map<FontKey, FontFailure> memory;
    return memory;
}

void forget_failure(const FontKey& key)
{
    std::lock_guard lock(memory_lock);
    failure_memory().erase(key);
}

std::optional<std::string> recent_failure(const FontKey& key)
{
    std::lock_guard lock(memory_lock);
    auto it = failure_memory().find(key);
    if (it == failure_memory().end())
        return std::nullopt;
    // The cast drops fractions, so an age of 119.9 seconds counts as 119 and still blocks, while
    // 120 does not. An expired entry stays in the map until it is replaced, forgotten or cleared.
    auto age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - it->second.at);
    if (age >= failure_memory_span)
        return std::nullopt;
    return it->second.text;
}

void remember_failure(const FontKey& key, std::string text)
{
    std::lock_guard lock(memory_lock);
    failure_memory()[key] = {std::chrono::steady_clock::now(), std::move(text)};
}

} // namespace

FontService font_service()
{
    std::lock_guard lock(service_lock);
    return service_setting;
}

void set_font_service(FontService service)
{
    std::lock_guard lock(service_lock);
    service_setting = std::move(service);
}

// Built anew for each call, so a changed ca_file applies from the next request on.
net::HttpClient font_http_client() { return net::HttpClient({font_service().ca_file}); }

net::Request font_request(std::string url)
{
    net::Request request;
    request.url = std::move(url);
    request.headers.emplace_back("User-Agent", std::string(user_agent));
    request.time_out = request_time_out;
    return request;
}

std::optional<std::string> parse_font_css(std::string_view css)
{
    std::optional<std::string> answer;
    std::optional<std::string> last_acceptable;
    constexpr std::string_view marker = "@font-face";
    std::size_t start = 0;
    for (;;) {
        std::size_t next = css.find(marker, start);
        std::string_view piece =
            css.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        if (std::size_t url_at = piece.find("url("); url_at != std::string_view::npos) {
            std::string_view rest = piece.substr(url_at + 4);
            // Without a closing bracket, find gives npos and the whole rest of the piece is taken.
            std::string address(trim_white_space(rest.substr(0, rest.find(')'))));
            if (address.starts_with("https://")) {
                if (piece.find("/* latin */") != std::string_view::npos)
                    answer = address;
                else if (piece.find("/* latin-ext */") != std::string_view::npos && !answer)
                    answer = address;
                last_acceptable = address;
            }
        }
        if (next == std::string_view::npos)
            break;
        start = next + marker.size();
    }
    // A sheet without subset comments sets no answer, so its last https address is used.
    return answer ? answer : last_acceptable;
}

// Whichever source supplies the font, the result is the same path in the book's folder: built-in
// bytes and library files are copied there first. Later calls then stop at the first check.
fs::path fetch_font_file(const fs::path& book_folder, std::string_view family_text, std::uint32_t weight)
{
    const std::string family(trim_white_space(family_text));
    if (family.empty())
        throw Error("no font family given");
    const fs::path target = font_cache_path(book_folder, family, weight);
    if (usable_font_at(target))
        return target;
    if (auto builtin = builtin_font_data(family, weight))
        return write_font_cache(target, *builtin);
    const fs::path library = font_library_dir(book_folder, family, weight);
    if (usable_font_at(library))
        return write_font_cache(target, read_file_bytes(library));
    return download_font(target, family, weight);
}

fs::path load_font_data(const fs::path& book_folder, std::string_view family_text, std::uint32_t weight)
{
    const std::string family(trim_white_space(family_text));
    // Built-in fonts need no download, so they bypass the failure memory.
    if (builtin_font_data(family, weight))
        return fetch_font_file(book_folder, family, weight);
    const FontKey key{family, weight};
    // Must come before the memory is asked: a font file that turned up on disk after a failed
    // download is then used at once instead of being blocked for the rest of the 120 seconds.
    if (usable_font_at(font_cache_path(book_folder, family, weight)) ||
        usable_font_at(font_library_dir(book_folder, family, weight))) {
        forget_failure(key);
        return fetch_font_file(book_folder, family, weight);
    }
    if (std::optional<std::string> remembered = recent_failure(key))
        throw Error(*remembered);
    try {
        fs::path path = fetch_font_file(book_folder, family, weight);
        forget_failure(key);
        return path;
    } catch (const std::exception& e) {
        // Only the flattened text is kept, so a repeat within the span throws a plain Error with
        // that text. This first caller gets the original exception, with its type and causes,
        // through the bare throw.
        remember_failure(key, error_chain_text(e));
        throw;
    }
}

void clear_font_failure_memory()
{
    std::lock_guard lock(memory_lock);
    failure_memory().clear();
}

void age_font_failure_memory(std::chrono::seconds by)
{
    std::lock_guard lock(memory_lock);
    // Moving the time stamp back makes a failure older: one of 30 seconds aged by 90 reaches 120
    // and no longer blocks.
    for (auto& [key, failure] : failure_memory())
        failure.at -= by;
}

// 50 becomes 100 and 1000 becomes 900, but 450 stays as it is, with no rounding to hundreds.
std::uint32_t text_style_weight(std::uint32_t weight)
{
    if (weight == 0)
        return 700;
    return std::clamp<std::uint32_t>(weight, 100, 900);
}

std::vector<FontFile> text_style_font_files(std::span<const model::TextStyle> styles, const fs::path& book_folder)
{
    std::vector<FontFile> records;
    for (const model::TextStyle& style : styles) {
        const std::string family(trim_white_space(style.family));
        if (family.empty())
            continue;
        FontFile record{family, text_style_weight(style.weight), "", std::nullopt};
        // A failure is kept in the record, whose file stays empty, so one missing font does not
        // stop the remaining styles. The failure memory is not used here, so each call tries the
        // download again.
        try {
            record.file = to_valid_utf8(fetch_font_file(book_folder, family, record.weight).string());
        } catch (const std::exception& e) {
            record.error = error_chain_text(e);
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace folvyn::fonts
