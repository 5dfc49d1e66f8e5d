#pragma once

// Search completions: what the store's search box proposes for a prefix,
// asked from inside a store page with the browser's own cookies. A best-effort
// extra: a failed request only gives fewer phrases.

#include "research/records.hpp"
#include "settings/browser_launch.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::chrome {
class CdpSession;
}

namespace folvyn::amazon {

inline constexpr std::size_t max_completions = 12;

// Asks for the whole prefix, then, while at most 5 texts were gathered and
// the query has 3 or more words, again without its last word. Leaves out
// texts equal to the prefix and repeats (ASCII case ignored); at most 12.
std::vector<std::string> merge_completions(
    std::string_view prefix, const std::function<std::vector<std::string>(const std::string& query)>& ask);

// merge_completions with each request run in the tab, which shows a store page.
// Never fails.
std::vector<std::string> fetch_search_completions(chrome::CdpSession& tab, std::string_view prefix, research::Scope scope);

// The completions of a prefix in a tab of the profile's browser, first moved
// to the store's home page unless it shows a page of the store's domain. A
// blank prefix gives none without touching the browser. Throws the errors of
// reaching the tab and of the navigation.
std::vector<std::string> amazon_suggestions(
    const settings::BrowserLaunch& launch, std::string_view domain, std::string_view prefix, research::Scope scope);

} // namespace folvyn::amazon
