#include "shell_core/url_allow_list.hpp"

#include "shell_core/config.hpp"

#include <algorithm>
#include <array>

namespace folvyn::shell_core {

namespace {

// An allowed address: https on a host (every subdomain of it when
// any_subdomain) with any path, or exactly the given path and query.
struct UrlRule {
    std::string_view host;
    bool any_subdomain = false;
    std::string_view exact_path = {}; // empty: any path and query
    std::string_view exact_query = {};
};

constexpr std::array<UrlRule, 20> url_rules{{
    {"amazon.com", true},
    {"amazon.co.uk", true},
    {"amazon.de", true},
    {"amazon.fr", true},
    {"amazon.es", true},
    {"amazon.it", true},
    {"amazon.nl", true},
    {"amazon.pl", true},
    {"amazon.se", true},
    {"amazon.co.jp", true},
    {"amazon.ca", true},
    {"amazon.com.au", true},
    {"chatgpt.com", false},
    {"chatgpt.com", true},
    {"chat.openai.com", false},
    {"gemini.google.com", false},
    {"fonts.google.com", false},
    {"play.google.com", false, "/store/apps/details", "id=com.microsoft.emmx.canary"},
    {"media-amazon.com", true},
    {"ssl-images-amazon.com", true},
}};

bool host_matches(std::string_view host, const UrlRule& rule)
{
    if (!rule.any_subdomain)
        return host == rule.host;
    // "*.example.com": at least one label before the dot boundary.
    return host.size() > rule.host.size() + 1 && host.ends_with(rule.host) &&
        host[host.size() - rule.host.size() - 1] == '.' && host[0] != '.';
}

// A host name as the list writes them: letters, digits, '-' and '.'. Anything
// else (a backslash, a blank, a percent sign) is read differently by the
// browser that receives the address, so it never passes.
bool plain_host_name(std::string_view host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// Blanks, control characters and NUL are never part of an address the
// system is handed: a browser or handler may cut the text there or read it
// as more than one argument.
bool has_unsafe_character(std::string_view url)
{
    return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool rule_admits(const UrlParts& url, const UrlRule& rule)
{
    if (!host_matches(url.host, rule))
        return false;
    if (rule.exact_path.empty())
        return true;
    return url.path == rule.exact_path && url.query == rule.exact_query;
}

} // namespace

bool url_allowed(std::string_view url)
{
    if (has_unsafe_character(url))
        return false;
    std::optional<UrlParts> parts = parse_url(url);
    if (!parts || parts->scheme != "https" || parts->has_userinfo)
        return false;
    if (parts->port && *parts->port != 443)
        return false;
    if (!plain_host_name(parts->host) || parts->host.ends_with("."))
        return false;
    return std::any_of(
        url_rules.begin(), url_rules.end(), [&](const UrlRule& rule) { return rule_admits(*parts, rule); });
}

bool is_app_origin_url(std::string_view url)
{
    std::optional<UrlParts> parts = parse_url(url);
    return parts && parts->scheme == app_scheme && parts->host == "localhost" && !parts->port && !parts->has_userinfo;
}

LinkAction decide_navigation(const NavigationRequest& request)
{
    if (is_app_origin_url(request.url))
        return request.new_window ? LinkAction::ignore : LinkAction::load;
    if (!request.new_window && (request.url == "about:blank" || request.url == "about:srcdoc"))
        return LinkAction::load;
    std::optional<UrlParts> parts = parse_url(request.url);
    if (!parts || request.alt)
        return LinkAction::ignore;
    bool asks_for_system = request.new_window || request.ctrl_or_shift || request.user_click;
    if (!asks_for_system)
        return LinkAction::ignore;
    if ((parts->scheme == "mailto" || parts->scheme == "tel") && !has_unsafe_character(request.url))
        return LinkAction::open_external;
    if ((parts->scheme == "http" || parts->scheme == "https") && url_allowed(request.url))
        return LinkAction::open_external;
    return LinkAction::ignore;
}

} // namespace folvyn::shell_core
