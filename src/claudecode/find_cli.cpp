#include "claudecode/find_cli.hpp"

#include "base/error.hpp"
#include "platform/program_search.hpp"

#include <array>
#include <vector>

namespace folvyn::claudecode {

std::filesystem::path find_claude_cli(std::string_view claude_path)
{
    if (auto configured = platform::configured_program(claude_path, "Claude Code CLI",
            "clear the path in Settings to search for it"))
        return *configured;
    std::vector<std::filesystem::path> places;
    if (auto home = platform::home_folder()) {
        places.push_back(*home / ".claude/local/claude");
        places.push_back(*home / ".local/bin/claude");
        places.push_back(*home / ".npm-global/bin/claude");
    }
    places.push_back("/usr/local/bin/claude");
    if (auto found = platform::first_executable(places))
        return *found;
    static constexpr std::array<std::string_view, 1> names {"claude"};
    if (auto found = platform::find_in_path(names))
        return *found;
    throw Error("could not find the Claude Code CLI. Install it, or set the path in Settings — `claude` must be runnable "
                "from a terminal.");
}

} // namespace folvyn::claudecode
