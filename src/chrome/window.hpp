#pragma once

#include "settings/browser_launch.hpp"

namespace folvyn::chrome {

// Puts every browser window that holds a page into the mode, through the
// browser-wide session: "normal" maximised and its tab brought forward,
// "offscreen" at -32000,-32000 sized 1280x900, "minimized" minimised. Never
// starts the browser. Throws "the browser is not running" when the program's
// browser of the profile does not run, and BrowserGone when it goes
// meanwhile; the window calls' own failures are ignored (a tab whose window
// cannot be found is skipped).
void set_browser_window_state(const settings::BrowserLaunch& launch, settings::BrowserWindowMode mode);

} // namespace folvyn::chrome
