#pragma once

#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <filesystem>

namespace folvyn::settings {

// The saved settings with the launch of the first profile, the browser the
// research screen, the browser screen and the research tools drive.
struct FirstProfile {
    AppSettings settings;
    BrowserLaunch launch;
};

// Reads the settings afresh; throws what read_settings throws.
FirstProfile read_first_profile(const std::filesystem::path& app_data);

} // namespace folvyn::settings
