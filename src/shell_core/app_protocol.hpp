#pragma once

#include "shell_core/asset_table.hpp"
#include "shell_core/http_answer.hpp"

#include <string>
#include <string_view>

namespace folvyn::shell_core {

// The key that answers a request path of the app origin: the path with one
// trailing "/" dropped and percent-decoded, tried as it is, then with
// ".html", then with "/index.html", then "/index.html" itself. Every path
// that is not in the table answers the entry page. nullopt only when the
// table has no entry page.
std::optional<std::string> resolve_app_key(const AssetTable& table, std::string_view request_path);

// The policy sent with one page: the configured policy with a "script-src"
// directive that begins with 'self' and carries the script hashes of the
// table and the page's own inline-script hashes. Unchanged when there are no
// hashes at all.
std::string page_policy(const AssetTable& table, std::string_view page_key, std::string_view configured_policy);

// Answers one request of the window for the app origin from the table
// (decompressing on every request). HTML pages carry the
// "Content-Security-Policy" header; every file is "nosniff". 404 only when not even the entry page
// exists; 500 when a stream does not decompress.
HttpAnswer answer_app_request(
    const AssetTable& table, std::string_view request_path, std::string_view configured_policy);

} // namespace folvyn::shell_core
