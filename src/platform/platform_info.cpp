/*
 * Writes a PlatformInfo as one JSON object, with the keys and order of its RecordInfo field list,
 * so a change to one needs the other.
 */
#include "platform/platform_info.hpp"

#include "json/json_object.hpp"

namespace folvyn::platform {

std::string platform_info_json(const PlatformInfo& info)
{
    std::string out;
    JsonObjectText(out)
        .text("os", info.os)
        .boolean("mobile", info.mobile)
        .boolean("browser", info.browser)
        .boolean("localCli", info.local_cli)
        .boolean("reveal", info.reveal)
        .boolean("pickToSave", info.pick_to_save)
        .close();
    return out;
}

} // namespace folvyn::platform
