/*
 * Collects search-box proposals by running a small script inside a store page. amazon_suggestions
 * gets a tab onto the right store, fetch_search_completions turns one query into one script run,
 * and merge_completions decides which queries to ask and which texts to keep. The tab must show
 * the store's page before the first query, because the request runs there.
 */
#include "amazon/completions.hpp"

#include "amazon/page_scripts.hpp"
#include "amazon/search.hpp"
#include "amazon/store_host.hpp"
#include "amazon/store_tab.hpp"
#include "base/unicode.hpp"
#include "chrome/session.hpp"
#include "net/http.hpp"

#include <algorithm>

namespace folvyn::amazon {

namespace {

// Fewer than this many texts and the query is asked again, shorter.
constexpr std::size_t enough_completions = 6;

bool ascii_iequals(std::string_view a, std::string_view b)
{
    // Only A to Z are folded; other bytes, including those of accented UTF-8 letters, must match
    // exactly.
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

std::vector<std::string> split_words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!word.empty())
                words.push_back(std::exchange(word, {}));
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

} // namespace

std::vector<std::string> merge_completions(
    std::string_view prefix, const std::function<std::vector<std::string>(const std::string& query)>& ask)
{
    const std::string_view whole = trim_white_space(prefix);
    const std::vector<std::string> words = split_words(whole);
    std::vector<std::string> result;
    // With "cute cat book" the three words are asked first; if fewer than 6 texts are held, "cute
    // cat" follows, and then the loop ends because n is 2.
    for (std::size_t n = words.size(); n > 0; --n) {
        std::string query;
        for (std::size_t i = 0; i < n; ++i)
            query += (i ? " " : "") + words[i];
        for (std::string& text : ask(query)) {
            // Compared with the full prefix, not the current query, so a shortened query may
            // itself come back as a proposal.
            if (ascii_iequals(trim_white_space(text), whole))
                continue;
            if (std::ranges::any_of(result, [&](const std::string& r) { return ascii_iequals(r, text); }))
                continue;
            result.push_back(std::move(text));
        }
        if (result.size() >= enough_completions || n < 3)
            break;
    }
    // Five texts from one query plus twelve from the next make 17; the cut keeps the earlier ones,
    // from the longer query.
    if (result.size() > max_completions)
        result.resize(max_completions);
    return result;
}

std::vector<std::string> fetch_search_completions(chrome::CdpSession& tab, std::string_view prefix, research::Scope scope)
{
    return merge_completions(prefix, [&](const std::string& query) -> std::vector<std::string> {
        // Caught per query, so one failure counts as no texts and the shorter query is still
        // tried.
        try {
            const Json value = tab.evaluate_value(wrap_amazon_page_script(completion_script(query, scope_index(scope))));
            std::vector<std::string> texts;
            if (!value.is_array())
                return {};
            for (const Json& element : value) {
                if (!element.is_string())
                    return {};
                texts.push_back(element.get<std::string>());
            }
            return texts;
        } catch (const std::exception&) {
            return {}; // a completion request that fails gives no texts
        }
    });
}

std::vector<std::string> amazon_suggestions(
    const settings::BrowserLaunch& launch, std::string_view domain, std::string_view prefix, research::Scope scope)
{
    const std::string_view trimmed = trim_white_space(prefix);
    if (trimmed.empty())
        return {};
    StoreTab store(launch, std::nullopt);
    chrome::CdpSession& tab = store.session();
    std::string shown_host;
    try {
        shown_host = tab.evaluate("location.hostname");
    } catch (const std::exception&) {
        // An unreadable page counts as one of another store.
    }
    const std::string store_host = amazon_store_host(domain);
    std::string_view store_domain = store_host;
    while (store_domain.starts_with("www."))
        store_domain.remove_prefix(4);
    // On a dot boundary: the request runs in the page, so the page must be the store's.
    if (!net::host_matches(shown_host, store_domain))
        store.open("https://" + store_host + "/");
    return fetch_search_completions(tab, trimmed, scope);
}

} // namespace folvyn::amazon
