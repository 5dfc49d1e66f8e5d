#pragma once

// The KDP paperback category catalogue the program carries
// ("kdp-categories-paperback.json": a hand-compiled part of the store's
// browse tree) and the category suggestions made from it.

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::categories {

// One category a book can be filed under: its names from the root, joined
// by " > ", and the store's node id when it is known.
struct Placement {
    std::string path;
    std::optional<std::string> node_id;
    bool operator==(const Placement&) const = default;
};

struct CategoryCatalog {
    std::string captured_on;
    std::vector<Placement> placements;
};

// The embedded document, byte for byte.
std::string_view category_catalog_text();

// Reads "capturedOn" and "placements" (objects with "path" and "nodeId",
// or [path, nodeId] pairs). Throws "category catalog JSON" or "category
// catalog fields" with the reader's message as cause.
CategoryCatalog load_category_catalog(std::string_view text);

// The embedded catalogue, loaded on first use (safe between threads).
const CategoryCatalog& category_catalog();

// The search words of a text: lower-cased runs of letters and digits,
// without words of one or two bytes and without the stop words, each with
// its trailing "s" removed and "colour" spelt "color".
std::set<std::string> category_search_words(std::string_view text);

inline constexpr std::size_t max_suggestions = 24;

// At most 24 paths of the placements that match the subject's search
// words, best first. The audience only decides the branches searched:
// children's books for a request for children, the teen branch only for
// a request for teens.
std::vector<std::string> suggest_categories(
    std::span<const Placement> placements, std::string_view subject, std::string_view audience);

} // namespace folvyn::categories

namespace folvyn::categories {

// A saved category text in its normal form: " / " becomes " > ", white
// space is trimmed, a leading "Books > " goes, and the three retired paths
// of the adult colouring-book category become
// "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General".
std::string normal_category_path(std::string_view saved);

// Succeeds when one to three of the paths are placements of the catalogue
// and none is left unresolved (a path naming a node already resolved counts
// once); otherwise throws "Choose current KDP categories in the listing
// before publishing: " and the unresolved paths joined by "; ".
void require_current_categories(std::span<const Placement> placements, const std::vector<std::string>& paths);

} // namespace folvyn::categories
