#pragma once

// The step every planning path ends in: reply text to a saved new book.
// The plan is read and checked (bookplan/reply.hpp), reviewed for what KDP
// and the program can actually print (bookplan/warnings.hpp), its art style
// settled against the user's style library, converted (bookplan/convert.hpp)
// and saved in the catalog. A warning never stops the book.

#include "bookplan/idea.hpp"
#include "bookplan/warnings.hpp"
#include "model/project.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::planning {

// Reads the plan out of the reply, settles its style, converts and saves it
// as a new book (fresh id, createdAt now, the plan's author, else the idea's
// author id, else none) and returns it with the warnings. When `edit_lock` is
// given it is held for the save alone. Throws the reader's or the save's
// error, or the print trim check's for a trim no page can be printed at;
// nothing is saved then, and no folder of the new book is left.
bookplan::ProjectWithWarnings finish_book_plan(const std::filesystem::path& projects,
    const std::filesystem::path& app_data, const bookplan::IdeaSpec& idea, std::string_view reply,
    std::optional<std::string> style_id, std::mutex* edit_lock = nullptr);

// Saves a new document (its id fresh, no folder yet) with save_book; when the
// save fails the book's folder is removed again before the error goes on.
void save_new_book(const std::filesystem::path& projects, model::Project& project,
    const std::optional<store::AuthorChoice>& author, std::mutex* edit_lock = nullptr);

} // namespace folvyn::planning
