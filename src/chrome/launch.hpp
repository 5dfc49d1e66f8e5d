#pragma once

// Starting and holding the browser of one profile. The program drives only
// browsers it started itself, over a channel that only it holds
// (chrome/transport.hpp); a browser listening on a port, whoever started it,
// is never asked anything. A started browser lives as long as the program:
// when the program ends, however it ends, the channel closes and the browser
// closes itself; the sign-ins stay in the profile folder.

#include "settings/browser_launch.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace folvyn::chrome {

class Transport;

// The command line after the executable: the debugging channel, the profile
// folder, the fixed switches, the window placement of the mode, "about:blank".
std::vector<std::string> browser_arguments(const settings::BrowserLaunch& launch);

// Makes sure the profile's browser runs and returns its version text
// ("Chrome/120.0.6099.71"). When the program's browser of that profile
// already runs, nothing is started or created. Otherwise the executable is
// found, the profile folder created and the browser started (its own
// process group, standard output discarded, standard error kept for the
// reason it gives when it stops, no descriptor of ours inherited but the
// channel) and asked for its version until `answer_wait` has passed.
// Launches run one at a time. Throws Error: the lookup's sentence, "cannot
// create <folder>", "cannot start <executable>" (with the cause),
// "<executable> exited as soon as it started (<how>)" with the reason it
// printed as the cause, or "<executable> started but never answered on its
// debugging channel. If a window appeared, close it and try again." (the
// browser is then ended).
std::string launch_browser(
    const settings::BrowserLaunch& launch, std::chrono::milliseconds answer_wait = std::chrono::seconds(25));

// The channel of the profile's browser when the program started it and it
// still runs; null otherwise. Never starts anything.
std::shared_ptr<Transport> running_browser(const settings::BrowserLaunch& launch);

// Whether the program's browser of that profile runs.
bool browser_running(const settings::BrowserLaunch& launch);

} // namespace folvyn::chrome
