#pragma once

// A checked plan turned into a new book document. Lenient and pure: nothing
// in a plan makes it fail; what cannot be used is repaired or dropped. Reads
// no file, setting or clock; only the page ids (fresh UUIDs) differ between
// two runs.

#include "model/project.hpp"
#include "bookplan/idea.hpp"
#include "bookplan/plan.hpp"

#include <optional>
#include <string>

namespace folvyn::bookplan {

// Limits the conversion applies (lengths in characters).
inline constexpr std::size_t max_description_chars = 4000;
inline constexpr std::size_t max_listing_keywords = 7;
inline constexpr std::size_t max_listing_categories = 3;
inline constexpr std::size_t max_sample_cards = 6;

// The document for the plan: `default_project` with the plan's title,
// listing, setup, style, text styles, pages and cover; what the plan leaves
// open comes from the idea. `preset` becomes the style's preset. The id,
// time stamps and author stay empty for the caller (finish_book_plan).
model::Project project_from_plan(const IdeaSpec& idea, BookPlan plan, std::optional<std::string> preset);

} // namespace folvyn::bookplan
