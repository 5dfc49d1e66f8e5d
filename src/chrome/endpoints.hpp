#pragma once

// What the program's browser of one profile offers: its version, its tabs,
// a new tab, and sessions with the browser and with a tab, all over the
// browser's own debugging channel (chrome/launch.hpp). None of these starts
// the browser: when the program's browser of the profile does not run they
// throw "the browser is not running". A session's calls throw BrowserGone
// when the browser goes while they wait.

#include "chrome/records.hpp"
#include "chrome/session.hpp"
#include "settings/browser_launch.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace folvyn::chrome {

// A session with the browser as a whole (windows, targets, closing).
CdpSession browser_session(const settings::BrowserLaunch& launch);

// Browser.getVersion's "product" ("Chrome/120.0.6099.71"), or "Chrome"
// when the browser names none.
std::string browser_version(const settings::BrowserLaunch& launch);

// The targets of type "page", in the browser's order. Their
// webSocketDebuggerUrl is empty: the program reaches tabs only through its
// own channel.
std::vector<Target> list_browser_targets(const settings::BrowserLaunch& launch);

// A new tab at the address. Throws "Chrome refused to open a tab" with the
// cause.
Target open_browser_tab(std::string_view address, const settings::BrowserLaunch& launch);

// A session with the tab (Target.attachToTarget, flat). Throws "cannot
// attach to the browser tab" with the cause.
CdpSession attach_to_tab(const settings::BrowserLaunch& launch, const Target& target);

// What the program's browser of the profile shows now: whether it runs, its
// version and tabs, the executable a launch would start, its port and
// profile folder (the store host is left to the caller). Never starts it,
// never fails. A browser the program did not start is not asked, whatever
// listens on the port.
BrowserStatus browser_status(const settings::BrowserLaunch& launch);

} // namespace folvyn::chrome
