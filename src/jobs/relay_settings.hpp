#pragma once

#include <filesystem>

namespace folvyn::jobs {

// How page drawings that name no relay provider are drawn, by the settings.
struct PageRouteDefaults {
    // Through the relay's chatgpt provider: image source "cindral" and the
    // provider text, trimmed of surrounding white space, exactly "chatgpt".
    bool relay_chatgpt = false;
    // Through the image provider's HTTP API: image source "provider".
    bool provider_api = false;
};

// A settings failure gives neither.
PageRouteDefaults page_route_defaults(const std::filesystem::path& app_data);

} // namespace folvyn::jobs
