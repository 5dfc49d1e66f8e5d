#pragma once

#include <string_view>

namespace folvyn::shell_core {

// The main window as the shell creates it at start-up.
struct WindowConfig {
    std::string_view label = "main";
    std::string_view title = "Folvyn";
    int width = 1440;
    int height = 940;
    int min_width = 1000;
    int min_height = 680;
    bool dark_theme = true;
    // The interface's own page colour, shown from the window's first frame
    // until the page paints.
    std::string_view background = "#09090b";
};

// The size a first window opens at on a screen whose work area (the screen
// less its panels) is `area_width` x `area_height`: the configured size where
// it fits, else the work area, so that no part of the window (the Jobs
// button at its top end) starts off the screen. Never below the minimum
// size, which the window cannot be made smaller than anyway; an unknown
// area (0 or less) leaves the configured size.
struct WindowSize {
    int width = 0;
    int height = 0;
    bool fills_area = false; // the configured size did not fit: the window is best maximised
};
WindowSize first_window_size(const WindowConfig& config, int area_width, int area_height);

// The version set by project() in the top CMakeLists.txt.
std::string_view program_version();

// The application's configuration: constant data fixed when the program is
// built. The asset table and the capability scopes live beside it
// (asset_table.hpp, url_allow_list.hpp, path_scope.hpp).
struct AppConfig {
    std::string_view product_name = "Folvyn";
    std::string_view version = program_version();
    std::string_view identifier = "com.tarnel.quelb";
    std::string_view description = "Folvyn \u2014 design, illustrate and publish books for Amazon KDP";
    std::string_view package_name = "quelb";
    WindowConfig window;
    // Sent with every HTML page of the interface; the shell adds "script-src"
    // with the script hashes when it serves a page.
    std::string_view content_security_policy = "default-src 'self'; "
                                               "img-src 'self' data: asset: http://asset.localhost "
                                               "https://*.media-amazon.com https://*.ssl-images-amazon.com; "
                                               "font-src 'self' asset: http://asset.localhost https://asset.localhost; "
                                               "style-src 'self' 'unsafe-inline'";
};

// Builds the configuration. Constant data; kept a function so start-up builds
// it on its own thread like any other configuration source.
AppConfig generated_context();

// The origin the window's pages are served on, and the origin of the asset
// protocol in the window.
inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://localhost";
inline constexpr std::string_view asset_scheme = "asset";
inline constexpr std::string_view asset_origin = "asset://localhost";

} // namespace folvyn::shell_core
