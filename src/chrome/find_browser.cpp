/*
 * Picks the browser executable in three stages: the configured path, then known command names on
 * the search path, then fixed install places. The first hit wins, and a configured path that fails
 * ends the call instead of falling through to the search.
 */
#include "chrome/find_browser.hpp"

#include "base/error.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "platform/program_search.hpp"

#include <array>
#include <string>

namespace folvyn::chrome {

std::filesystem::path find_browser_executable(std::string_view browser_path)
{
    // A configured path is the user's choice: no search, and a folder is not a browser.
    const std::string configured(trim_white_space(browser_path));
    // The path was trimmed first, so a setting of only spaces counts as empty and starts the
    // search.
    if (!configured.empty()) {
        if (regular_file_exists(configured))
            return configured;
        throw Error("no browser at " + configured + " — clear the path in Settings to search the usual places");
    }
    // The order is the preference: with both Chrome and Chromium on the search path, Chrome is
    // taken.
    static constexpr std::array<std::string_view, 9> names{"google-chrome", "google-chrome-stable",
        "google-chrome-beta", "microsoft-edge", "microsoft-edge-stable", "brave-browser", "brave", "chromium",
        "chromium-browser"};
    if (auto found = platform::find_in_path(names))
        return *found;
    // Reached only when no name was found, for browsers installed without a command on the search
    // path.
    static const std::array<std::filesystem::path, 5> places{"/opt/google/chrome/chrome",
        "/opt/google/chrome-beta/chrome", "/opt/microsoft/msedge/msedge", "/opt/brave.com/brave/brave",
        "/usr/lib/chromium/chromium"};
    if (auto found = platform::first_executable(places))
        return *found;
    throw Error("could not find Chrome, Edge or Brave — set the browser path in Settings");
}

} // namespace folvyn::chrome
