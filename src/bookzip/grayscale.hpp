#pragma once

#include "app/task_context.hpp"
#include "model/project.hpp"

#include <atomic>
#include <filesystem>
#include <string_view>

namespace folvyn::bookzip {

// Duplicates a book as a new book meant for a grayscale interior: a fresh
// id, grayscale interior on, colour paper turned white, no export records.
// Built in ".copy-<new id>" in the projects folder and moved into place;
// holds the context's edit lock for the whole run. Nothing of a failed or
// cancelled copy remains.
model::Project make_grayscale_copy(const app::TaskContext& context, std::string_view id);

// Copies one asset folder tree (an absent folder is skipped); links fail.
void copy_book_assets(
    const std::filesystem::path& source, const std::filesystem::path& destination, const app::TaskContext& context);

} // namespace folvyn::bookzip
