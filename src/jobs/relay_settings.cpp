/*
 * Reads the settings anew on each call and reduces the image source to two flags, of which at most
 * one is true.
 */
#include "jobs/relay_settings.hpp"

#include "base/unicode.hpp"
#include "settings/settings.hpp"

namespace folvyn::jobs {

PageRouteDefaults page_route_defaults(const std::filesystem::path& app_data)
{
    try {
        settings::AppSettings read = settings::read_settings(app_data);
        return {read.image_source == settings::ImageSource::cindral &&
                trim_white_space(read.cindral_provider) == "chatgpt",
            read.image_source == settings::ImageSource::provider};
    } catch (const std::exception&) {
        // Value-initialised, so both flags are false.
        return {};
    }
}

} // namespace folvyn::jobs
