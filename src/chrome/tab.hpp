#pragma once

// The entry points to a tab of one profile's browser. Each call makes sure
// the program's browser runs (launch_browser: started when it does not),
// lists the tabs afresh and attaches a new session that belongs to the
// caller; nothing is shared between calls.

#include "chrome/session.hpp"
#include "settings/browser_launch.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace folvyn::chrome {

// A tab for general work: the first tab whose address (trimmed) is empty,
// "about:blank", the browser's new-tab page, its error page or an Amazon
// store page, else a new blank tab. The Page domain is enabled; with an
// address the tab is navigated to it and loaded. Errors of every step pass
// through unchanged.
CdpSession connect_browser_tab(const settings::BrowserLaunch& launch, std::optional<std::string_view> address);

// The tab of a chat web app: the first tab whose address
// contains "://<host>" or "://www.<host>", else a new tab at `address`. The
// Page domain is enabled and the tab brought to the front; an existing tab
// is waited for until it has loaded, a new one is given back at once.
CdpSession activate_tab(const settings::BrowserLaunch& launch, std::string_view host, std::string_view address);

// The ChatGPT project id in an address: the hexadecimal run (at least 16
// digits) right after the first "/g/g-p-", or nullopt.
std::optional<std::string> chatgpt_project_id(std::string_view address);

} // namespace folvyn::chrome
