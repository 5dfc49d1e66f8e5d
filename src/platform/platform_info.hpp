#pragma once

#include "json/record.hpp"

#include <string>
#include <tuple>

namespace folvyn::platform {

// What the interface may offer on this platform; fixed when the program is built.
struct PlatformInfo {
    std::string os = "linux";
    bool mobile = false;
    bool browser = true; // platform_info sets it from whether a browser is found
    bool local_cli = true;
    bool reveal = true;
    bool pick_to_save = false;
};

} // namespace folvyn::platform

namespace folvyn {

// The reply of platform_info: the six keys in this order.
template <>
struct RecordInfo<platform::PlatformInfo> {
    using R = platform::PlatformInfo;
    static constexpr std::string_view name = "PlatformInfo";
    static constexpr auto fields = std::tuple{
        field("os", &R::os),
        field("mobile", &R::mobile),
        field("browser", &R::browser),
        field("localCli", &R::local_cli),
        field("reveal", &R::reveal),
        field("pickToSave", &R::pick_to_save),
    };
};

} // namespace folvyn
