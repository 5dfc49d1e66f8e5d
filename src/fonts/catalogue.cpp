#include "fonts/fonts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_parse.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <charconv>

namespace folvyn::fonts {

namespace {

constexpr auto catalogue_max_age = std::chrono::seconds(86'400);
constexpr std::size_t max_results = 20;
constexpr std::uint32_t unreadable_weight_order = 400;

bool is_fresh(const fs::path& file)
{
    std::error_code code;
    if (!fs::is_regular_file(file, code))
        return false;
    auto modified = fs::last_write_time(file, code);
    if (code)
        return false;
    auto now = fs::file_time_type::clock::now();
    return modified <= now && now - modified < catalogue_max_age;
}

std::string download_catalogue()
{
    const std::string url = font_service().metadata_url;
    net::Response response;
    try {
        response = font_http_client().send(font_request(url));
    } catch (...) {
        rethrow_with_context("cannot reach the Google Fonts catalogue");
    }
    if (response.status < 200 || response.status >= 300)
        throw_with_cause("the Google Fonts catalogue refused the request",
            "HTTP status " + std::to_string(response.status) + " for url (" + url + ")");
    if (!is_valid_utf8(response.body))
        throw_with_cause("cannot read the Google Fonts catalogue", "stream did not contain valid UTF-8");
    return std::move(response.body);
}

// The service prefixes its JSON with a guard line; the object starts at the first '{'.
Json parse_catalogue(std::string_view text)
{
    std::size_t brace = text.find('{');
    std::string_view json = brace == std::string_view::npos ? text : text.substr(brace);
    try {
        return parse_json_value(json);
    } catch (...) {
        rethrow_with_context("the font catalogue is not JSON");
    }
}

std::uint32_t weight_order(const std::string& key)
{
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (key.empty() || ec != std::errc() || end != key.data() + key.size())
        return unreadable_weight_order;
    return value;
}

std::vector<std::string> offered_weights(const Json& fonts)
{
    std::vector<std::string> weights;
    if (!fonts.is_object())
        return weights;
    for (const auto& item : fonts.items()) {
        const std::string& key = item.key();
        if (std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            weights.push_back(key);
    }
    std::stable_sort(weights.begin(), weights.end(),
        [](const std::string& a, const std::string& b) { return weight_order(a) < weight_order(b); });
    return weights;
}

} // namespace

std::optional<WebFontEntry> parse_catalogue_entry(std::string_view query, const Json& element)
{
    if (!element.is_object())
        return std::nullopt;
    auto family = element.find("family");
    if (family == element.end() || !family->is_string())
        return std::nullopt;
    std::string name = family->get<std::string>();
    if (!query.empty() && to_lower_full(to_valid_utf8(name)).find(query) == std::string::npos)
        return std::nullopt;
    WebFontEntry entry{std::move(name), "", {}};
    if (auto fonts = element.find("fonts"); fonts != element.end())
        entry.weights = offered_weights(*fonts);
    if (auto category = element.find("category"); category != element.end() && category->is_string())
        entry.category = category->get<std::string>();
    return entry;
}

std::vector<WebFontEntry> load_web_font_catalogue(const fs::path& book_folder, std::string_view query)
{
    const fs::path folder = book_folder / "fonts";
    const fs::path file = folder / "catalog.json";
    std::string text;
    Json catalogue;
    if (is_fresh(file)) {
        try {
            text = read_file_text(file);
        } catch (...) {
            rethrow_with_context("cannot read the cached font catalogue");
        }
        catalogue = parse_catalogue(text);
    } else {
        text = download_catalogue();
        // Parsed before it is stored: a reply that is not JSON is not kept
        // for a day, and the next search asks the service again.
        catalogue = parse_catalogue(text);
        fs::create_directories(folder);
        write_file_atomic(file, text);
    }
    const std::string normalised = to_lower_full(trim_white_space(to_valid_utf8(query)));
    if (!catalogue.is_object() || !catalogue.contains("familyMetadataList") ||
        !catalogue["familyMetadataList"].is_array())
        throw Error("the font catalogue has no family list");
    std::vector<WebFontEntry> entries;
    for (const Json& element : catalogue["familyMetadataList"]) {
        if (auto entry = parse_catalogue_entry(normalised, element))
            entries.push_back(std::move(*entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const WebFontEntry& a, const WebFontEntry& b) { return a.family.size() < b.family.size(); });
    if (entries.size() > max_results)
        entries.resize(max_results);
    return entries;
}

} // namespace folvyn::fonts
