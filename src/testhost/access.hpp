#pragma once

#include <string>
#include <string_view>

namespace folvyn::testhost {

// What a request presents to the host.
struct Presented {
    std::string_view host; // the Host header
    std::string_view origin; // the Origin header, "" when absent
    std::string_view query_token; // the "token" query parameter
    std::string_view cookie; // the Cookie header
    std::string_view header_token; // the X-Folvyn-Token header
};

enum class Access {
    refused,
    granted,
    granted_set_cookie, // the token came in the query: the answer sets the cookie
};

// The host answers only requests for its own address (so a page of another
// site that resolves a name to 127.0.0.1 gets nothing), from its own origin
// when an Origin is sent, and carrying the per-run token in the cookie, the
// header or the query.
Access check_access(const Presented& request, std::string_view own_host, std::string_view token);

inline constexpr std::string_view token_cookie = "folvyn_token";

// The value of one cookie of a Cookie header, "" when absent.
std::string_view cookie_value(std::string_view header, std::string_view name);

} // namespace folvyn::testhost
