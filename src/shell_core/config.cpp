/*
 * Supplies the built-in configuration and fits the first window to the screen's work area.
 */
#include "shell_core/config.hpp"

#include <algorithm>

namespace folvyn::shell_core {

std::string_view program_version() { return FOLVYN_VERSION; }

AppConfig generated_context() { return AppConfig{}; }

WindowSize first_window_size(const WindowConfig& config, int area_width, int area_height)
{
    if (area_width <= 0 || area_height <= 0)
        return {config.width, config.height, false};
    WindowSize size;
    // The minimum wins over the area: with the defaults, a 1366 x 768 area gives 1366 x 768, but
    // an area 800 wide still gives 1000.
    size.width = std::max(config.min_width, std::min(config.width, area_width));
    size.height = std::max(config.min_height, std::min(config.height, area_height));
    size.fills_area = config.width > area_width || config.height > area_height;
    return size;
}

} // namespace folvyn::shell_core
