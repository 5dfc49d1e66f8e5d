#include "fonts/fonts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "json/json_scan.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>

namespace folvyn::fonts {

namespace {

constexpr auto catalogue_max_age = std::chrono::seconds(86'400);
constexpr std::size_t max_results = 20;
constexpr std::uint32_t unreadable_weight_order = 400;
// Parsed catalogues kept in memory, one per book folder searched.
constexpr std::size_t max_kept_catalogues = 8;

// One family of the catalogue with the lower-case name a search compares.
struct Family {
    WebFontEntry entry;
    std::string key;
};
using Families = std::vector<Family>;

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
        net::Request request = font_request(url);
        request.max_body_bytes = max_catalogue_bytes;
        response = font_http_client().send(request);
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

std::uint32_t weight_order(const std::string& key)
{
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (key.empty() || ec != std::errc() || end != key.data() + key.size())
        return unreadable_weight_order;
    return value;
}

bool at(JsonTextReader& reader, char c) { return reader.peek_skipping_white_space() == c; }

// Calls member(key) for each member of the object at the reader, with the
// reader at the member's value.
template <class Member>
void walk_object(JsonTextReader& reader, Member&& member)
{
    reader.enter();
    bool first = true;
    while (std::optional<std::string_view> key = reader.next_key(first)) {
        const std::string name(*key);
        reader.expect_colon();
        member(name);
    }
    reader.end_object();
}

std::optional<std::string> text_or_skip(JsonTextReader& reader)
{
    if (at(reader, '"'))
        return reader.read_string();
    reader.skip_value();
    return std::nullopt;
}

// The keys of "fonts" that are all digits, ascending by value.
std::vector<std::string> offered_weights(JsonTextReader& reader)
{
    std::vector<std::string> weights;
    if (!at(reader, '{')) {
        reader.skip_value();
        return weights;
    }
    walk_object(reader, [&](const std::string& key) {
        if (std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            weights.push_back(key);
        reader.skip_value();
    });
    std::stable_sort(weights.begin(), weights.end(),
        [](const std::string& a, const std::string& b) { return weight_order(a) < weight_order(b); });
    return weights;
}

// One element of the family list: none unless it is an object with a text
// "family". Members given twice count with their last value.
std::optional<Family> read_family(JsonTextReader& reader)
{
    if (!at(reader, '{')) {
        reader.skip_value();
        return std::nullopt;
    }
    std::optional<std::string> family;
    std::string category;
    std::vector<std::string> weights;
    walk_object(reader, [&](const std::string& key) {
        if (key == "family")
            family = text_or_skip(reader);
        else if (key == "category")
            category = text_or_skip(reader).value_or("");
        else if (key == "fonts")
            weights = offered_weights(reader);
        else
            reader.skip_value();
    });
    if (!family)
        return std::nullopt;
    std::string key = to_lower_full(*family);
    return Family{WebFontEntry{std::move(*family), std::move(category), std::move(weights)}, std::move(key)};
}

std::optional<Families> read_family_list(JsonTextReader& reader)
{
    if (!at(reader, '[')) {
        reader.skip_value();
        return std::nullopt;
    }
    Families families;
    reader.enter();
    bool first = true;
    while (reader.next_element(first)) {
        if (std::optional<Family> family = read_family(reader))
            families.push_back(std::move(*family));
    }
    reader.end_array();
    return families;
}

// The families of a catalogue text in one pass, without building the whole
// JSON tree (a catalogue weighs tens of times its text as a tree); none when
// it has no family list. The
// service prefixes its JSON with a guard line; the object starts at the
// first '{'.
std::optional<Families> parse_catalogue(std::string_view text)
{
    std::size_t brace = text.find('{');
    std::string_view json = brace == std::string_view::npos ? text : text.substr(brace);
    std::optional<Families> families;
    try {
        read_json_text(json, [&](JsonTextReader& reader) {
            if (!at(reader, '{')) {
                reader.skip_value();
                return 0;
            }
            walk_object(reader, [&](const std::string& key) {
                if (key == "familyMetadataList")
                    families = read_family_list(reader);
                else
                    reader.skip_value();
            });
            return 0;
        });
    } catch (...) {
        rethrow_with_context("the font catalogue is not JSON");
    }
    return families;
}

std::shared_ptr<const Families> with_family_list(std::optional<Families> families)
{
    if (!families)
        throw Error("the font catalogue has no family list");
    return std::make_shared<const Families>(std::move(*families));
}

// What a parsed catalogue was read from: a file that changes is parsed again.
struct Stamp {
    fs::file_time_type modified;
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stamp_of(const fs::path& file)
{
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(file, error);
    if (error)
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return std::nullopt;
    return Stamp{modified, size};
}

struct Parsed {
    Stamp stamp;
    std::shared_ptr<const Families> families;
};

// Held while a catalogue is read, fetched or parsed, so that searches at the
// same time wait for one parse and share it instead of each holding a copy.
std::mutex catalogues_mutex;
std::map<std::string, Parsed> catalogues; // by catalogue file

void remember(const fs::path& file, const std::optional<Stamp>& stamp, std::shared_ptr<const Families> families)
{
    if (!stamp)
        return;
    if (catalogues.size() >= max_kept_catalogues && !catalogues.contains(file.string()))
        catalogues.erase(catalogues.begin());
    catalogues[file.string()] = Parsed{*stamp, std::move(families)};
}

std::shared_ptr<const Families> cached_catalogue(const fs::path& file)
{
    const std::optional<Stamp> stamp = stamp_of(file);
    auto found = catalogues.find(file.string());
    if (stamp && found != catalogues.end() && found->second.stamp == *stamp)
        return found->second.families;
    std::string text;
    try {
        if (stamp && stamp->size > max_catalogue_bytes)
            throw Error("larger than " + std::to_string(max_catalogue_bytes >> 20) + " MiB");
        text = read_file_text(file, max_catalogue_bytes);
    } catch (...) {
        rethrow_with_context("cannot read the cached font catalogue");
    }
    std::shared_ptr<const Families> families = with_family_list(parse_catalogue(text));
    remember(file, stamp, families);
    return families;
}

std::shared_ptr<const Families> fetched_catalogue(const fs::path& folder, const fs::path& file)
{
    const std::string text = download_catalogue();
    // Parsed before it is stored: a reply that is not JSON is not kept
    // for a day, and the next search asks the service again.
    std::optional<Families> parsed = parse_catalogue(text);
    fs::create_directories(folder);
    write_file_atomic(file, text);
    std::shared_ptr<const Families> families = with_family_list(std::move(parsed));
    remember(file, stamp_of(file), families);
    return families;
}

} // namespace

std::vector<WebFontEntry> load_web_font_catalogue(const fs::path& book_folder, std::string_view query)
{
    const fs::path folder = book_folder / "fonts";
    const fs::path file = folder / "catalog.json";
    std::shared_ptr<const Families> families;
    {
        std::lock_guard lock(catalogues_mutex);
        families = is_fresh(file) ? cached_catalogue(file) : fetched_catalogue(folder, file);
    }
    const std::string normalised = to_lower_full(trim_white_space(to_valid_utf8(query)));
    std::vector<WebFontEntry> entries;
    for (const Family& family : *families) {
        if (family.key.find(normalised) != std::string::npos)
            entries.push_back(family.entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const WebFontEntry& a, const WebFontEntry& b) { return a.family.size() < b.family.size(); });
    if (entries.size() > max_results)
        entries.resize(max_results);
    return entries;
}

} // namespace folvyn::fonts
