#pragma once

#include <filesystem>
#include <string_view>

namespace folvyn::chrome {

// The Chrome-family browser to start. A configured path (trimmed) must
// exist; an empty one searches the usual names (Chrome, Chrome Beta, Edge,
// Brave, Chromium) on $PATH and in /opt. Throws Error with the sentence
// that tells the user what to do.
std::filesystem::path find_browser_executable(std::string_view browser_path);

} // namespace folvyn::chrome
