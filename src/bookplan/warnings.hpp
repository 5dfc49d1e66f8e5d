#pragma once

// The review of a plan for what KDP and the program can actually print (the
// warnings), and the answer every planning path gives: the new book with
// its warnings. A warning never stops the book.

#include "bookplan/plan.hpp"
#include "json/record.hpp"
#include "model/project.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::bookplan {

// The fewest printed pages of a KDP paperback, and its keyword slots.
inline constexpr std::size_t min_printed_pages = 24;
inline constexpr std::size_t listing_keyword_slots = 7;

// A new document with the plan's warning texts; its JSON is
// {"project": ..., "warnings": [...]} (described below).
struct ProjectWithWarnings {
    model::Project project;
    std::vector<std::string> warnings;
};

// The 36 cover faces every KDP cover already uses (the planning prompt asks
// models to avoid them; the plan warnings name them).
std::span<const std::string_view> avoided_cover_faces();

// The plan's schema warnings followed by the review's findings, in order:
// text style ids, page text styles, complexity words, sample pages and rows,
// the printed page count against KDP's 24, keyword and category counts and
// lengths, barcode, quoted-title and placeholder wording in the cover
// prompts, cover fonts, colour words in a non-colour style and element words
// the app does not know. `blank_page_between` is the idea's flag, used when
// the plan's setup does not give one.
std::vector<std::string> plan_warnings(const BookPlan& plan, bool blank_page_between);

} // namespace folvyn::bookplan

namespace folvyn {

template <>
struct RecordInfo<bookplan::ProjectWithWarnings> {
    using R = bookplan::ProjectWithWarnings;
    static constexpr std::string_view name = "ProjectWithWarnings";
    static constexpr auto fields = std::tuple{field("project", &R::project), field("warnings", &R::warnings)};
};

} // namespace folvyn
