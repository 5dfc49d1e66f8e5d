/*
 * Decides whether a request may reach the host: address and origin must fit first, then the token
 * is sought in cookie, header and query, in that order.
 */
#include "testhost/access.hpp"

#include "shell_core/bridge.hpp"

namespace folvyn::testhost {

std::string_view cookie_value(std::string_view header, std::string_view name)
{
    while (!header.empty()) {
        auto end = header.find(';');
        std::string_view pair = header.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        // The size test keeps the index in range, and the '=' test stops "folvyn_token2=x" from
        // matching "folvyn_token".
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (end == std::string_view::npos)
            break;
        header.remove_prefix(end + 1);
    }
    return {};
}

Access check_access(const Presented& request, std::string_view own_host, std::string_view token)
{
    // An absent cookie reads as empty, so an empty token is refused before any comparison.
    if (token.empty() || request.host != own_host)
        return Access::refused;
    if (!request.origin.empty() && request.origin != "http://" + std::string(own_host))
        return Access::refused;
    if (shell_core::secrets_equal(cookie_value(request.cookie, token_cookie), token) ||
        shell_core::secrets_equal(request.header_token, token))
        return Access::granted;
    if (shell_core::secrets_equal(request.query_token, token))
        return Access::granted_set_cookie;
    return Access::refused;
}

} // namespace folvyn::testhost
