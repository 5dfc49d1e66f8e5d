/*
 * Answers page requests from the embedded table: a request path becomes a table key, the key's
 * stream is decompressed, and headers are put around the bytes. The key that was found, not the
 * path requested, decides the content type and which inline-script hashes enter the policy, so a
 * fallback to the entry page carries the entry page's own policy. Nothing is kept between
 * requests.
 */
#include "shell_core/app_protocol.hpp"

#include <vector>

namespace folvyn::shell_core {

namespace {

// Empty pieces are dropped, so "a; ;b;" gives "a" and "b".
std::vector<std::string> split_directives(std::string_view policy)
{
    std::vector<std::string> directives;
    std::size_t start = 0;
    while (start <= policy.size()) {
        std::size_t end = policy.find(';', start);
        if (end == std::string_view::npos)
            end = policy.size();
        std::string_view part = policy.substr(start, end - start);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty())
            directives.emplace_back(part);
        start = end + 1;
    }
    return directives;
}

// "script-src 'self' …": makes sure the directive's first source is 'self'.
std::string script_directive_with_self(std::string_view existing)
{
    // The caller has already matched the name "script-src", so cutting its length off leaves the
    // sources.
    std::string_view sources = existing.substr(std::string_view("script-src").size());
    while (!sources.empty() && sources.front() == ' ')
        sources.remove_prefix(1);
    if (sources.starts_with("'self'"))
        return std::string(existing);
    std::string out = "script-src 'self'";
    if (!sources.empty())
        out += " " + std::string(sources);
    return out;
}

} // namespace

std::optional<std::string> resolve_app_key(const AssetTable& table, std::string_view request_path)
{
    std::string_view raw = request_path;
    // The query and the trailing slash go before decoding, so an encoded "%3F" or "%2F" stays part
    // of the name.
    if (auto query = raw.find_first_of("?#"); query != std::string_view::npos)
        raw = raw.substr(0, query);
    if (!raw.empty() && raw.back() == '/')
        raw.remove_suffix(1);
    std::string path = percent_decode(raw);
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    if (path.empty())
        path = "index.html";
    // For "/docs/" the tries are "/docs", "/docs.html" and "/docs/index.html", in that order.
    for (std::string candidate : {"/" + path, "/" + path + ".html", "/" + path + "/index.html"}) {
        if (table.contains(candidate))
            return candidate;
    }
    if (table.contains("/index.html"))
        return std::string("/index.html");
    return std::nullopt;
}

std::string page_policy(const AssetTable& table, std::string_view page_key, std::string_view configured_policy)
{
    std::vector<std::string_view> hashes(table.script_hashes.begin(), table.script_hashes.end());
    for (const PageScriptHash& entry : table.page_hashes) {
        if (entry.page == page_key)
            hashes.push_back(entry.hash);
    }
    if (hashes.empty())
        return std::string(configured_policy);

    std::vector<std::string> directives = split_directives(configured_policy);
    // This points into the vector, which grows only when no directive was found; the pointer is
    // then taken from emplace_back itself.
    std::string* script = nullptr;
    for (std::string& directive : directives) {
        if (directive == "script-src" || directive.starts_with("script-src ")) {
            directive = script_directive_with_self(directive);
            script = &directive;
            break;
        }
    }
    // Once a script-src exists, scripts no longer fall back to default-src, so 'self' has to be
    // named here.
    if (!script)
        script = &directives.emplace_back("script-src 'self'");
    // A configured "script-src https:" ends up as "script-src 'self' https:" followed by the
    // hashes.
    for (std::string_view hash : hashes)
        *script += " " + std::string(hash);

    std::string policy;
    for (const std::string& directive : directives) {
        if (!policy.empty())
            policy += "; ";
        policy += directive;
    }
    return policy;
}

HttpAnswer answer_app_request(
    const AssetTable& table, std::string_view request_path, std::string_view configured_policy)
{
    std::optional<std::string> key = resolve_app_key(table, request_path);
    if (!key)
        return plain_answer(404, "not found");
    std::optional<std::vector<std::uint8_t>> bytes = table.read(*key);
    if (!bytes)
        return plain_answer(500, "the embedded file " + *key + " is damaged");

    HttpAnswer answer;
    answer.content_type = content_type_for(*key, *bytes);
    if (key->ends_with(".html")) {
        answer.content_type = "text/html";
        answer.headers.emplace_back("Content-Security-Policy", page_policy(table, *key, configured_policy));
    }
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // The bytes are moved last because the content type is worked out from them above.
    answer.body = std::move(*bytes);
    return answer;
}

} // namespace folvyn::shell_core
