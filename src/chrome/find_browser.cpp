#include "chrome/find_browser.hpp"

#include "base/error.hpp"
#include "platform/program_search.hpp"

#include <array>

namespace folvyn::chrome {

std::filesystem::path find_browser_executable(std::string_view browser_path)
{
    if (auto configured = platform::configured_program(
            browser_path, "browser", "clear the path in Settings to search the usual places"))
        return *configured;
    static constexpr std::array<std::string_view, 9> names{"google-chrome", "google-chrome-stable",
        "google-chrome-beta", "microsoft-edge", "microsoft-edge-stable", "brave-browser", "brave", "chromium",
        "chromium-browser"};
    if (auto found = platform::find_in_path(names))
        return *found;
    static const std::array<std::filesystem::path, 5> places{"/opt/google/chrome/chrome",
        "/opt/google/chrome-beta/chrome", "/opt/microsoft/msedge/msedge", "/opt/brave.com/brave/brave",
        "/usr/lib/chromium/chromium"};
    if (auto found = platform::first_executable(places))
        return *found;
    throw Error("could not find Chrome, Edge or Brave — set the browser path in Settings");
}

} // namespace folvyn::chrome
