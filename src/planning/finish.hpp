#pragma once

// The step every planning path ends in: reply text to a saved new book.
// The plan is read and checked (planning/reply.hpp), reviewed for what KDP
// and the program can actually print (the warnings), its art style settled
// against the user's style library, converted (planning/convert.hpp) and
// saved in the catalog. A warning never stops the book.

#include "base/record.hpp"
#include "model/project.hpp"
#include "planning/idea.hpp"
#include "planning/plan.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::planning {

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

// Reads the plan out of the reply, settles its style, converts and saves it
// as a new book (fresh id, createdAt now, the plan's author, else the idea's
// author id, else none) and returns it with the warnings. When `edit_lock` is
// given it is held for the save alone. Throws the reader's or the save's
// error, or the print trim check's for a trim no page can be printed at;
// nothing is saved then, and no folder of the new book is left.
ProjectWithWarnings finish_book_plan(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    const IdeaSpec& idea, std::string_view reply, std::optional<std::string> style_id, std::mutex* edit_lock = nullptr);

// Saves a new document (its id fresh, no folder yet) with save_book; when the
// save fails the book's folder is removed again before the error goes on.
void save_new_book(const std::filesystem::path& projects, model::Project& project,
    const std::optional<store::AuthorChoice>& author, std::mutex* edit_lock = nullptr);

} // namespace folvyn::planning

namespace folvyn {

template <>
struct RecordInfo<planning::ProjectWithWarnings> {
    using R = planning::ProjectWithWarnings;
    static constexpr std::string_view name = "ProjectWithWarnings";
    static constexpr auto fields = std::tuple{field("project", &R::project), field("warnings", &R::warnings)};
};

} // namespace folvyn
