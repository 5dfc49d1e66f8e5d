#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace folvyn::store {

// Creates the folder and its parents when missing; throws "cannot create
// <folder>" with the system's message as the cause.
void create_folder(const std::filesystem::path& folder);

// Whether the path is a regular file, links followed. Never fails.
bool regular_file_exists(const std::filesystem::path& path);

// The names of the direct sub-folders of the projects folder (not links to
// folders) that can be book ids, in the order the listing gives them;
// names beginning with "." are passed over. Throws "cannot list <projects>"
// with the system's message as the cause.
std::vector<std::string> book_folder_names(const std::filesystem::path& projects);

} // namespace folvyn::store
