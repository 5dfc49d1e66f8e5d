#include "platform/platform_info.hpp"

#include "base/json_text.hpp"

namespace folvyn::platform {

std::string platform_info_json(const PlatformInfo& info)
{
    auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string out = "{\"os\":";
    append_json_string(out, info.os);
    out += std::string(",\"mobile\":") + flag(info.mobile);
    out += std::string(",\"browser\":") + flag(info.browser);
    out += std::string(",\"localCli\":") + flag(info.local_cli);
    out += std::string(",\"reveal\":") + flag(info.reveal);
    out += std::string(",\"pickToSave\":") + flag(info.pick_to_save);
    out += '}';
    return out;
}

} // namespace folvyn::platform
