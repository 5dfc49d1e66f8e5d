/*
 * Splits a URL into its parts and converts text to and from percent-encoding. parse_url cuts from
 * the outside in: the scheme, then fragment and query, then the authority into userinfo, host and
 * port, each step working on what the one before has left. The parts are not percent-decoded.
 */
#include "base/url.hpp"

#include "base/unicode.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace folvyn {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    // The parameter is an unsigned char because tolower is not defined for the negative values
    // that a plain char may have.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool valid_scheme(std::string_view scheme)
{
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front())))
        return false;
    return std::all_of(scheme.begin(), scheme.end(),
        [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

} // namespace

std::optional<UrlParts> parse_url(std::string_view text)
{
    auto colon = text.find(':');
    if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon)))
        return std::nullopt;
    UrlParts parts;
    parts.scheme = lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // The fragment is cut before the query is looked for, since it may hold a '?' itself:
    // "x:a#b?c" has no query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    // Without "//" there is no authority: "mailto:a@b" gives the path "a@b" and an empty host.
    if (!rest.starts_with("//")) {
        parts.path = std::string(rest);
        return parts;
    }
    rest.remove_prefix(2);
    auto path_start = rest.find('/');
    std::string_view authority = rest.substr(0, path_start);
    parts.path = path_start == std::string_view::npos ? std::string() : std::string(rest.substr(path_start));
    // The last '@' ends the userinfo, so for "a@b@c" the host is "c".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        parts.has_userinfo = true;
        authority = authority.substr(at + 1);
    }
    if (authority.starts_with("[")) { // an IPv6 literal
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        parts.host = lower(authority.substr(0, close + 1));
        authority = authority.substr(close + 1);
    } else {
        auto port_colon = authority.find(':');
        parts.host = lower(authority.substr(0, port_colon));
        // The ':' stays in front of the port digits. The bracket branch leaves its rest the same
        // way, so one check below serves both.
        authority = port_colon == std::string_view::npos ? std::string_view() : authority.substr(port_colon);
    }
    if (!authority.empty()) {
        if (authority.front() != ':')
            return std::nullopt;
        std::string_view digits = authority.substr(1);
        // A bare ':' counts as no port. from_chars stops at the first character that is not a
        // digit, so the end is compared too, which refuses "80a".
        if (!digits.empty()) {
            unsigned port = 0;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            if (error != std::errc() || end != digits.data() + digits.size() || port > 65535)
                return std::nullopt;
            parts.port = port;
        }
    }
    if (parts.host.empty() && parts.scheme != "file")
        return std::nullopt;
    return parts;
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_digit_value(text[i + 1]);
            int low = hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, an "A". A decoded byte is not looked at again, so
                // "%2541" becomes "%41".
                out.push_back(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string percent_encode(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' || c == '_'
            || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

} // namespace folvyn
