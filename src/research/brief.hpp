#pragma once

// The research brief: a plain-text picture of one Amazon search (who sells
// what, at which price and review level, how the selling books describe
// themselves, what shoppers type), ending with fixed guidance to make
// something different. It seeds the brief of a new book.

#include "research/records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace folvyn::research {

// The brief of a search with the product pages read for it (may be empty).
// Never fails: every section has a form for empty input.
std::string research_brief_text(const SearchReport& search, const std::vector<ProductReport>& products);

// The brief of the search of an agent run that best fits `query` (compared
// trimmed and lower-cased: an equal query first, then one that contains it
// or is contained in it, else the first search), with all of the run's
// product pages; the empty text for a run without searches.
std::string idea_brief_text(const IdeaReport& report, std::string_view query);

} // namespace folvyn::research
