#pragma once

#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace folvyn::settings {

// How to start or reach the browser of one profile.
struct BrowserLaunch {
    std::string browser_path;
    std::filesystem::path folder; // "browser-profile", or "browser-profile-2" .. "-8"
    std::uint16_t port = 0;
    BrowserWindowMode window = BrowserWindowMode::normal;
    bool operator==(const BrowserLaunch&) const = default;
};

// Profile indexes above 7 share the last profile; the port never passes 65535.
BrowserLaunch browser_launch_config(
    const AppSettings& settings, const std::filesystem::path& app_data, std::uint8_t index);

} // namespace folvyn::settings
