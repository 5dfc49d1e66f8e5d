/*
 * Derives the folder and port of one browser profile from its index: with browser_port 9000, index
 * 2 gives "browser-profile-3" and port 9002.
 */
#include "settings/browser_launch.hpp"

#include <algorithm>

namespace folvyn::settings {

BrowserLaunch browser_launch_config(
    const AppSettings& settings, const std::filesystem::path& app_data, std::uint8_t index)
{
    unsigned k = std::min<unsigned>(index, 7);
    BrowserLaunch launch;
    launch.browser_path = settings.browser_path;
    launch.folder = index == 0 ? app_data / "browser-profile" : app_data / ("browser-profile-" + std::to_string(k + 1));
    // The cap applies to the wider sum, before the narrowing: 65533 plus 7 gives 65535 instead of
    // wrapping to 4.
    launch.port = static_cast<std::uint16_t>(std::min<unsigned>(settings.browser_port + k, 65535));
    launch.window = settings.browser_window;
    return launch;
}

} // namespace folvyn::settings
