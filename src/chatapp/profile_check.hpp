#pragma once

#include "chatapp/records.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <string_view>

namespace folvyn::chatapp {

// Whether the chat app at the address is signed in in one browser profile:
// its tab there (chrome::activate_tab) is probed for the signed-in page
// every 750 ms for up to twelve seconds. Never throws: what stopped the
// check is the answer's problem.
ChatProfile check_chat_profile(
    const settings::BrowserLaunch& launch, std::uint8_t index, settings::ChatApp app, std::string_view address);

} // namespace folvyn::chatapp
