#pragma once

#include <string>

namespace folvyn::platform {

// What the interface may offer on this platform; fixed when the program is built.
struct PlatformInfo {
    const char* os = "linux";
    bool mobile = false;
    bool browser = true;
    bool local_cli = true;
    bool reveal = true;
    bool pick_to_save = false;
};

// The reply of platform_info: the six keys in their fixed order.
std::string platform_info_json(const PlatformInfo& info = {});

} // namespace folvyn::platform
