#pragma once

#include <string>
#include <string_view>

namespace folvyn::amazon {

// The United States storefront's host.
inline constexpr std::string_view default_store_host = "www.amazon.com";

// "www." and a valid Amazon storefront domain made from the text (trimmed,
// leading "www." removed, lower case, 7 to 40 characters of a-z, 0-9, '-'
// and '.', first label "amazon"), or the United States host. Never fails.
std::string amazon_store_host(std::string_view text);

} // namespace folvyn::amazon
