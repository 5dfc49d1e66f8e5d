#pragma once

#include <filesystem>

namespace folvyn {

// What a path names, as far as the program cares. The one existence check
// of the code base: never fails, and a path whose metadata cannot be read
// (no such file, no permission, a file where a folder was expected) is
// `missing`.
enum class PathType { missing, file, folder, other };

enum class Links {
    follow, // a link counts as what it points at; a dangling link is missing
    own, // a link counts as itself (`other`), so a dangling link is taken
};

PathType path_type(const std::filesystem::path& path, Links links = Links::follow) noexcept;

// True when something is at the path (links followed).
inline bool path_exists(const std::filesystem::path& path) noexcept { return path_type(path) != PathType::missing; }

// True when the path is a regular file (links followed).
inline bool regular_file_exists(const std::filesystem::path& path) noexcept
{
    return path_type(path) == PathType::file;
}

// True when nothing, not even a dangling link, holds the name.
inline bool name_free(const std::filesystem::path& path) noexcept
{
    return path_type(path, Links::own) == PathType::missing;
}

} // namespace folvyn
