#pragma once

#include <filesystem>

namespace folvyn::jobs {

// True when page drawings that name no provider go through the relay's
// chatgpt provider: image source "cindral" and the provider text, trimmed of
// surrounding white space, exactly "chatgpt". A settings failure gives false.
bool relay_chatgpt_default(const std::filesystem::path& app_data);

} // namespace folvyn::jobs
