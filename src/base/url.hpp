#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folvyn {

// The parts of an absolute URL that the program's checks look at (RFC 3986
// section 3). Scheme and host are lower case. The one URL parser of the code
// base: host checks compare what it returns, never the raw text.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::optional<unsigned> port;
    bool has_userinfo = false;
    std::string path; // "" or beginning with "/"
    std::string query; // without the "?"
    bool operator==(const UrlParts&) const = default;
};

// nullopt when the text is not an absolute URL with an authority (or, for
// "mailto:" and "tel:" style addresses, when it has no scheme).
std::optional<UrlParts> parse_url(std::string_view text);

// Every byte outside RFC 3986's unreserved set (ASCII letters, digits, "-",
// ".", "_", "~") as "%" and two upper-case hexadecimal digits: a text made
// safe for one path segment or query value.
std::string percent_encode(std::string_view text);

// RFC 3986 percent-decoding; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

} // namespace folvyn
