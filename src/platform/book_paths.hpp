#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace folvyn::platform {

// A book id: 1 to 64 characters, each an ASCII letter, a digit, '-' or '_'.
// Ids are compared exactly (case matters).
bool is_valid_book_id(std::string_view id);

// The book's folder inside the projects folder. Only checks the id and forms
// the path; creates nothing. Throws Error("invalid project id") (the id is
// never echoed) for an id outside the rule above.
std::filesystem::path project_dir(const std::filesystem::path& projects, std::string_view id);

// Milliseconds since 1970-01-01T00:00:00Z at which the book's "project.json"
// was last written; 0 when the id is invalid, the file cannot be examined or
// its time lies before 1970. Never fails.
std::uint64_t project_json_modified_ms(const std::filesystem::path& projects, std::string_view id);

enum class PathKind { file, directory, other };

// What the file system says about a path, following links.
struct PathMetadata {
    PathKind kind = PathKind::other;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
};

// The metadata of a path (links followed); throws Error with the system's
// message (the path is the context) when it cannot be read.
PathMetadata path_metadata(const std::filesystem::path& path);

} // namespace folvyn::platform
