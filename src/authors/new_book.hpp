#pragma once

#include "model/project.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::authors {

// Makes and saves a new empty book: a random UUID id, the trimmed name
// ("Untitled" when blank), createdAt now, and the given existing author (or
// none). Nothing is written when the author id is unknown or the name is over
// 500 characters or holds control characters (check_book_name). The caller
// holds the store's edit lock. Returns the document as saved.
model::Project create_new_book(
    const std::filesystem::path& projects, std::string_view name, const std::optional<std::string>& author_id);

} // namespace folvyn::authors
