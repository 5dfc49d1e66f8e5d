/*
 * Reads one product page in a browser tab and turns it into a report. read_product_page normalises
 * the ASIN first, because both the address and the report use that form. The tab then opens the
 * address, the page script's value is read from it, and product_report moves that value into the
 * report.
 */
#include "amazon/product.hpp"

#include "amazon/page_values.hpp"
#include "amazon/store_host.hpp"
#include "amazon/store_tab.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "base/url.hpp"
#include "platform/timestamps.hpp"

namespace folvyn::amazon {

std::string normal_asin(std::string_view asin)
{
    // Trimming and upper-casing come before the checks, so " b0abc12345 " passes as the ten
    // characters "B0ABC12345". The length is counted in bytes, and the loop refuses a byte that is
    // not an ASCII letter or digit.
    std::string normal = to_upper_full(trim_white_space(asin));
    bool valid = normal.size() >= 8 && normal.size() <= 14;
    for (char c : normal)
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (!valid)
        throw Error(normal + " does not look like an ASIN");
    return normal;
}

std::string product_page_url(std::string_view domain, std::string_view normal_asin)
{
    return "https://" + amazon_store_host(domain) + "/dp/" + percent_encode(normal_asin);
}

research::ProductReport product_report(research::RawProduct raw, std::string asin, std::string url)
{
    research::ProductReport report;
    report.asin = std::move(asin);
    report.url = std::move(url);
    report.title = std::move(raw.title);
    report.author = std::move(raw.author);
    report.binding = std::move(raw.binding);
    report.price_text = std::move(raw.price_text);
    report.price = raw.price;
    report.rating = raw.rating;
    report.reviews = raw.reviews;
    report.print_length = raw.print_length;
    report.publication_date = std::move(raw.publication_date);
    report.publisher = std::move(raw.publisher);
    report.ranks = std::move(raw.ranks);
    report.details = std::move(raw.details);
    report.description = std::move(raw.description);
    report.cover_image = std::move(raw.cover_image);
    report.images = std::move(raw.images);
    report.blocked = raw.blocked;
    // On a blocked page the fixed note replaces whatever note the script gave.
    report.note = raw.blocked ? std::string(blocked_product_note) : std::move(raw.note);
    report.fetched_at = platform::now_timestamp();
    return report;
}

research::ProductReport read_product_page(
    const settings::BrowserLaunch& launch, std::string_view domain, std::string_view asin)
{
    std::string normal = normal_asin(asin);
    std::string url = product_page_url(domain, normal);
    StoreTab store(launch, url);
    research::RawProduct raw = read_page_value<research::RawProduct>(store.session(), product_page_script);
    // The address and ASIN are moved only here, after their last use above.
    return product_report(std::move(raw), std::move(normal), std::move(url));
}

} // namespace folvyn::amazon
