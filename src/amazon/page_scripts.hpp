#pragma once

// The JavaScript the program runs inside the store's pages: the whole contract
// with the store's markup. When the store changes its pages, only these texts
// change.

#include <string>
#include <string_view>

namespace folvyn::amazon {

// The search-completion service that the store's own search box asks; the
// request is sent by a store page, with the browser's cookies.
inline constexpr std::string_view completion_service_origin = "https://completion.amazon.com";

// "(async () => {", the shared prelude, the script and "})()": one expression
// whose value is a promise of the script's top-level return value.
std::string wrap_amazon_page_script(std::string_view script);

// Reads one page of search results: {blocked, note, hits: [Hit...]}.
extern const std::string_view search_page_script;

// Reads one product page: {blocked, note, title, author, ..., images, image}.
extern const std::string_view product_page_script;

// The script body (for wrap_amazon_page_script) of the completion request
// for one query in one index ("aps", "stripbooks", "digital-text"); it
// answers a list of texts. The values enter as arguments written as JSON
// (chrome::script_call), so no query text can change what the script does.
std::string completion_script(std::string_view query, std::string_view alias);

} // namespace folvyn::amazon
