/*
 * Loads the category catalogue, ranks its placements against a book's subject and checks the
 * category paths saved with a book. Ranking reduces subject and path to word sets with
 * category_search_words(), so both sides must go through the same reduction to match. Checking
 * works on exact paths instead, after normal_category_path() has brought older spellings to the
 * catalogue's form. Both treat placements that share a node id as one category, and a placement
 * without an id as its own.
 */
#include "categories/categories.hpp"

#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "json/record_value_reader.hpp"
#include "base/unicode.hpp"
#include "categories/fields.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace folvyn::categories {

namespace {

// Compared before the trailing "s" is removed, which is why "book" and "books" both stand here.
constexpr std::array<std::string_view, 12> stop_words{
    "the", "and", "for", "book", "with", "kids", "books", "adult", "child", "adults", "general", "children"};

constexpr std::string_view level_separator = " > ";
// The roots end in ">" so that they match only paths with a level below them, not a longer name
// that begins alike.
constexpr std::string_view children_root = "Children's Books >";
constexpr std::string_view teen_root = "Teen & Young Adult >";

bool letter_or_digit(char32_t c)
{
    if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))
        return true;
    // Adds the numbers that are not alphabetic, such as "7" or "½".
    const std::int8_t type = u_charType(UChar32(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The length and stop word tests come first and see the word as written. They also drop the empty
// word, so category_search_words() can call this at every separator.
void add_word(std::set<std::string>& words, std::string word)
{
    if (word.size() <= 2 || std::ranges::find(stop_words, word) != stop_words.end())
        return;
    // Removes each trailing "s", so "dress" becomes "dre"; query and path are cut alike and still
    // match.
    while (word.ends_with('s'))
        word.pop_back();
    // The replacement is five bytes long, so the search goes on right behind it.
    for (std::size_t at = word.find("colour"); at != std::string::npos; at = word.find("colour", at + 5))
        word.replace(at, 6, "color");
    words.insert(std::move(word));
}

std::string_view last_level(std::string_view path)
{
    const std::size_t at = path.rfind(level_separator);
    return at == std::string_view::npos ? path : path.substr(at + level_separator.size());
}

std::size_t level_count(std::string_view path)
{
    // Counts separators from one: "A > B > C" has 3 levels, a path without a separator 1.
    std::size_t count = 1;
    for (std::size_t at = path.find(level_separator); at != std::string_view::npos;
         at = path.find(level_separator, at + level_separator.size()))
        ++count;
    return count;
}

std::size_t shared_words(const std::set<std::string>& query, const std::set<std::string>& words)
{
    // Both are sets, so a word repeated in the subject or the path still counts once.
    return std::ranges::count_if(query, [&](const std::string& word) { return words.contains(word); });
}

} // namespace

CategoryCatalog load_category_catalog(std::string_view text)
{
    Json document;
    try {
        document = parse_json_value(text);
    } catch (const std::exception&) {
        rethrow_with_context("category catalog JSON");
    }
    try {
        if (!document.is_object())
            throw Error("the catalogue is not a JSON object");
        // A missing key is read as null, which leaves the decision about it to the reader of that
        // type.
        auto member = [&](const char* key) { return document.contains(key) ? document[key] : Json(); };
        CategoryCatalog catalog;
        catalog.captured_on = from_json_value<std::string>(member("capturedOn"));
        catalog.placements = from_json_value<std::vector<Placement>>(member("placements"));
        return catalog;
    } catch (const std::exception&) {
        rethrow_with_context("category catalog fields");
    }
}

const CategoryCatalog& category_catalog()
{
    // Initialised once even when threads race; if loading throws, the next call tries again.
    static const CategoryCatalog catalog = load_category_catalog(category_catalog_text());
    return catalog;
}

std::set<std::string> category_search_words(std::string_view text)
{
    const std::string lower = to_lower_full(text);
    std::set<std::string> words;
    std::string word;
    for (std::size_t pos = 0; pos < lower.size();) {
        const std::size_t start = pos;
        // Moves pos past the whole character, so start to pos covers all its bytes.
        const char32_t c = next_code_point(lower, pos);
        if (letter_or_digit(c)) {
            word.append(lower, start, pos - start);
            continue;
        }
        add_word(words, std::move(word));
        // A moved-from string has no specified content, so it is cleared before the next word.
        word.clear();
    }
    // The last word has no separator behind it to add it.
    add_word(words, std::move(word));
    return words;
}

std::vector<std::string> suggest_categories(
    std::span<const Placement> placements, std::string_view subject, std::string_view audience)
{
    const std::set<std::string> query = category_search_words(subject);
    // Searched by substring, so "kid" also finds "kids" and "teen" finds "teenagers".
    const std::string request = to_lower_full(std::string(subject) + " " + std::string(audience));
    auto mentions = [&](std::string_view word) { return request.find(word) != std::string::npos; };
    const bool for_children = mentions("child") || mentions("kid") || mentions("preschool");
    const bool for_teens = mentions("teen") || mentions("young adult");

    struct Scored {
        const Placement* placement;
        std::size_t score;
        std::size_t levels;
    };
    std::vector<Scored> kept;
    if (!query.empty()) {
        for (const Placement& placement : placements) {
            const std::string_view path = placement.path;
            // A request for children keeps only the children's branch, even if it mentions teens
            // too. Otherwise that branch is left out, and the teen branch as well unless teens are
            // mentioned.
            if (for_children ? !path.starts_with(children_root)
                             : path.starts_with(children_root) || (!for_teens && path.starts_with(teen_root)))
                continue;
            // Words of the last level count three times, as they are also part of the path. "Cat
            // coloring" against "Crafts, Hobbies & Home > Coloring Books for Grown-Ups" shares
            // "coloring": 1 + 2 * 1 = 3. Shared only by a higher level, it would score 1.
            const std::size_t score = shared_words(query, category_search_words(path)) +
                2 * shared_words(query, category_search_words(last_level(path)));
            if (score > 0)
                kept.push_back({&placement, score, level_count(path)});
        }
    }
    // On equal scores the path with fewer levels wins, then alphabetical order, so the result does
    // not depend on the catalogue's order.
    std::ranges::stable_sort(kept, [](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.levels != b.levels)
            return a.levels < b.levels;
        return a.placement->path < b.placement->path;
    });
    std::vector<std::string> paths;
    std::set<std::string_view> seen;
    for (const Scored& entry : kept) {
        const Placement& placement = *entry.placement;
        // Runs after the sort, so of several paths to one node the best ranked is kept. The views
        // point into the placements, which outlive the set.
        const std::string_view key = placement.node_id ? std::string_view(*placement.node_id) : placement.path;
        if (!seen.insert(key).second)
            continue;
        paths.push_back(placement.path);
        if (paths.size() == max_suggestions)
            break;
    }
    return paths;
}

} // namespace folvyn::categories

namespace folvyn::categories {

namespace {

// Written with " > " and without "Books > ", because they are compared only after those steps of
// normal_category_path().
constexpr std::array<std::string_view, 3> retired_paths{
    "Crafts, Hobbies & Home > Coloring Books for Grown-Ups",
    "Arts & Photography > Drawing > Coloring Books for Grown-Ups",
    "Crafts, Hobbies & Home > Crafts & Hobbies > Coloring Books for Grown-Ups",
};
constexpr std::string_view current_adult_coloring = "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General";

} // namespace

std::string normal_category_path(std::string_view saved)
{
    std::string text(saved);
    for (std::size_t at = text.find(" / "); at != std::string::npos; at = text.find(" / ", at + 3))
        text.replace(at, 3, " > ");
    // Trimmed before the prefix test, which a leading blank would defeat. " Books / Arts &
    // Photography / Drawing" ends as "Arts & Photography > Drawing".
    text = std::string(trim_white_space(text));
    constexpr std::string_view books = "Books > ";
    if (text.size() > 7 && text.starts_with(books))
        text.erase(0, books.size());
    if (std::ranges::find(retired_paths, text) != retired_paths.end())
        text = current_adult_coloring;
    return text;
}

void require_current_categories(std::span<const Placement> placements, const std::vector<std::string>& paths)
{
    std::vector<std::string> unresolved;
    std::set<std::string> resolved_keys;
    std::size_t resolved = 0;
    for (const std::string& saved : paths) {
        const std::string path = normal_category_path(saved);
        auto found = std::ranges::find_if(placements, [&](const Placement& p) { return p.path == path; });
        // The catalogue is hand-compiled and knows few node ids; a placement
        // without one stands for its own path.
        if (found == placements.end() || path.find(level_separator) == std::string::npos) {
            // Keeps the text as saved, so that the message shows what the listing holds.
            unresolved.push_back(saved);
            continue;
        }
        // A second path to the same node is neither an error nor counted towards the limit of
        // three.
        if (!resolved_keys.insert(found->node_id.value_or(found->path)).second)
            continue;
        ++resolved;
    }
    if (unresolved.empty() && resolved >= 1 && resolved <= 3)
        return;
    std::string list;
    for (std::size_t i = 0; i < unresolved.size(); ++i)
        list += (i > 0 ? "; " : "") + unresolved[i];
    throw Error("Choose current KDP categories in the listing before publishing: " + list);
}

} // namespace folvyn::categories
