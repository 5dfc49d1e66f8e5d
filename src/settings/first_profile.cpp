/*
 * Takes the launch for profile 0 from the same settings it returns, so that both agree.
 */
#include "settings/first_profile.hpp"

namespace folvyn::settings {

FirstProfile read_first_profile(const std::filesystem::path& app_data)
{
    FirstProfile first;
    first.settings = read_settings(app_data);
    first.launch = browser_launch_config(first.settings, app_data, 0);
    return first;
}

} // namespace folvyn::settings
