#pragma once

// Starting the browser of one profile. Whether a browser runs is decided
// afresh each time by asking its debugging port; a started browser outlives
// the call and the program (it ends when the user closes it or through
// "Browser.close").

#include "settings/browser_launch.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace folvyn::chrome {

// The command line after the executable: debugging port, profile folder,
// the fixed switches, the window placement of the mode, "about:blank".
std::vector<std::string> browser_arguments(const settings::BrowserLaunch& launch);

// Makes sure a browser answers on the launch's port and returns its version
// text. When one already answers, nothing is started or created, whatever
// its executable or profile. Otherwise the executable is found, the profile
// folder created and the browser started (posix_spawn with an argument
// vector, its own process group, output discarded, no descriptor of ours
// inherited, reaped by a thread of its own) and its port asked every 250 ms
// until `port_wait` has passed. Blocks the calling thread for at most
// `port_wait` plus one 10-second request. Throws Error: the lookup's
// sentence, "cannot create <folder>", "cannot start <executable>" (with the
// cause), "<executable> started but never opened a debugging port on <port>.
// If a window appeared, close it and try again.", or ForeignAnswer when the
// port is held by something that is not a browser (nothing is started then).
std::string launch_browser(
    const settings::BrowserLaunch& launch, std::chrono::milliseconds port_wait = std::chrono::seconds(25));

} // namespace folvyn::chrome
