/*
 * Decides which Claude Code program to run. A configured path is either accepted or refused with
 * an error, and never falls back to the search, so a mistyped path cannot silently start another
 * copy. Without one, fixed install places are tried first and the PATH after them.
 */
#include "claudecode/find_cli.hpp"

#include "base/error.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "platform/program_search.hpp"

#include <array>
#include <string>
#include <vector>

namespace folvyn::claudecode {

std::filesystem::path find_claude_cli(std::string_view claude_path)
{
    const std::string configured(trim_white_space(claude_path));
    if (!configured.empty()) {
        // A folder is not a program, even though something is there.
        const PathType type = path_type(configured);
        if (type == PathType::file || type == PathType::other)
            return configured;
        throw Error("no Claude Code CLI at " + configured + " — clear the path in Settings to search for it");
    }
    std::vector<std::filesystem::path> places;
    // Without a home folder only the system-wide place and the PATH are searched.
    if (auto home = platform::home_folder()) {
        places.push_back(*home / ".claude/local/claude");
        places.push_back(*home / ".local/bin/claude");
        places.push_back(*home / ".npm-global/bin/claude");
    }
    places.push_back("/usr/local/bin/claude");
    // The order of the list is the order of preference, and a hit here wins over a different copy
    // in the PATH.
    if (auto found = platform::first_executable(places))
        return *found;
    static constexpr std::array<std::string_view, 1> names{"claude"};
    if (auto found = platform::find_in_path(names))
        return *found;
    throw Error(
        "could not find the Claude Code CLI. Install it, or set the path in Settings — `claude` must be runnable "
        "from a terminal.");
}

} // namespace folvyn::claudecode
