#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::store {

// Creates the folder and its parents when missing; throws "cannot create
// <folder>" with the system's message as the cause.
void create_folder(const std::filesystem::path& folder);

// The names of the direct sub-folders of the projects folder (not links to
// folders) that can be book ids, in the order the listing gives them;
// names beginning with "." are passed over. Throws "cannot list <projects>"
// with the system's message as the cause.
std::vector<std::string> book_folder_names(const std::filesystem::path& projects);

// A book's "project.json" is read only when it is a regular file (links
// followed) of at most this many bytes: a pipe, a device or a link to one is
// never opened for reading, and a huge file is never loaded.
// A 500-page book's document weighs well under 1 MiB; book archives carry
// documents under 8 MiB too.
inline constexpr std::uintmax_t max_project_json_bytes = 8ull * 1024 * 1024;

// The text of a book's "project.json": "cannot read <path>" with the cause
// "not a regular file", "larger than 8 MiB", "stream did not contain valid
// UTF-8" or the system's message. Never blocks on a pipe.
std::string read_project_json(const std::filesystem::path& file);

// What a book folder is renamed to while it is deleted. The name begins with
// ".", so no listing takes it for a book.
inline constexpr std::string_view deleting_prefix = ".deleting-";

} // namespace folvyn::store
