#pragma once

#include <filesystem>
#include <string_view>

namespace folvyn::claudecode {

// The Claude Code command line to run. A configured path (trimmed) must
// exist and not be a folder; an empty one searches the usual install places under $HOME and
// then $PATH (empty and "." entries skipped). Throws Error with the sentence that tells the user what to do.
std::filesystem::path find_claude_cli(std::string_view claude_path);

} // namespace folvyn::claudecode
