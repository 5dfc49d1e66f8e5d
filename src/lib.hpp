#pragma once

#include "app/state.hpp"
#include "shell/shell.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace folvyn {

// The whole start of the program: assembles the desktop shell with its
// services, installs the setup hook and the command dispatcher, builds the
// configuration on a thread with an 8 MiB stack, then runs the window's
// event loop until the window closes. Reads no command-line arguments.
[[noreturn]] void run();

// The same start with another command handler: the one the tests' window
// programs put in front of the dispatcher.
[[noreturn]] void run(shell::CommandHandler handler, shell::CommandThreadChoice on_command_thread);

// Resolves the application-data folder; throws folvyn::Error when there is none.
using AppDataResolver = std::function<std::filesystem::path()>;

// Prepares what the command handlers rely on, once per run, on the main
// thread before the first command: the "projects" folder, the job database
// (with the jobs the previous run left unfinished marked "interrupted"), the
// managed states Store and Jobs, and the two job workers. Throws
// folvyn::Error on the first failure; nothing is registered then.
void setup_hook(app::App& app, const AppDataResolver& app_data_dir);

// Prints the message on standard error and ends the process at once with
// exit status 101, as a start-up failure does.
[[noreturn]] void stop_abnormally(const std::string& message);

} // namespace folvyn
