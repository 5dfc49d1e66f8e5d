#pragma once

// One product page read in the user's browser.

#include "research/records.hpp"
#include "settings/browser_launch.hpp"

#include <string>
#include <string_view>

namespace folvyn::amazon {

inline constexpr std::string_view blocked_product_note =
    "Amazon asked the browser to verify itself. Clear the check in the browser window, then try again.";

// The ASIN trimmed and upper-cased; throws "<that form> does not look like an
// ASIN" unless it is 8 to 14 ASCII letters or digits.
std::string normal_asin(std::string_view asin);

// "https://<store host>/dp/<ASIN>".
std::string product_page_url(std::string_view domain, std::string_view normal_asin);

// The report of a page's reading; fetchedAt is taken now.
research::ProductReport product_report(research::RawProduct raw, std::string asin, std::string url);

// Opens the ASIN's product page in a tab of the profile's browser and reads
// it. A verification page and a page without a product title give a report
// with their note; the browser's and the page script's errors pass through.
research::ProductReport read_product_page(
    const settings::BrowserLaunch& launch, std::string_view domain, std::string_view asin);

} // namespace folvyn::amazon
