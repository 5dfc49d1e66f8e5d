#pragma once

// What a research tool's value becomes in an agent run: the one-line outcome
// of the step, the reports the run keeps, and the text handed to the model.

#include "json/json_text.hpp"
#include "research/records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace folvyn::amazon {

inline constexpr std::size_t max_tool_text_bytes = 14'000;
inline constexpr std::size_t max_tool_description_characters = 600;
inline constexpr std::size_t max_outcome_title_characters = 60;
inline constexpr std::size_t max_outcome_completions = 6;

inline constexpr std::string_view tool_text_cut_note = "\n\n[truncated: the rest of the listings were the same shape]";

// "done", the verification remark, a search's figures, a count of
// completions with the first six, or a product's title, pages and first rank.
std::string summarize_tool_value(const Json& value);

// Keeps a copy of an "amazon_search" report or an "amazon_product" /
// "amazon_listing" report that reads as one, was not blocked and is new to
// the run (a search by query, scope and sort; a product by ASIN).
void collect_tool_value(std::string_view tool, const Json& value, std::vector<research::SearchReport>& searches,
    std::vector<research::ProductReport>& products);

// The compact JSON of the value without the listing pictures and addresses,
// the picture list and the detail rows, the description cut to 600
// characters, and the whole cut to 14,000 bytes with a note.
std::string tool_value_text(Json value);

} // namespace folvyn::amazon
