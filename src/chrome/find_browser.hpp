#pragma once

#include <filesystem>
#include <string_view>

namespace folvyn::chrome {

// The Chrome-family browser to start. A configured path (trimmed) must name
// an existing file (links followed; a folder does not count) and no search
// takes place; an empty one searches $PATH for, in this order,
// google-chrome, google-chrome-stable, google-chrome-beta, microsoft-edge,
// microsoft-edge-stable, brave-browser, brave, chromium, chromium-browser,
// then the install folders of Chrome, Chrome Beta, Edge, Brave and Debian's
// Chromium. Throws Error with the sentence that tells the user what to do.
std::filesystem::path find_browser_executable(std::string_view browser_path);

} // namespace folvyn::chrome
