#pragma once

#include "app/state.hpp"
#include "shell/shell.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace folvyn::jobs {
class JobBodies;
}

namespace folvyn {

// The whole start of the program: assembles the desktop shell with its
// services, installs the setup hook and the command dispatcher, builds the
// configuration on a thread with an 8 MiB stack, then runs the window's
// event loop until the window closes. Reads no command-line arguments.
[[noreturn]] void run();

// The same start with another command handler: the one the tests' window
// programs put in front of the dispatcher, and that dispatcher's job bodies.
[[noreturn]] void run(shell::CommandHandler handler, shell::CommandThreadChoice on_command_thread,
    std::shared_ptr<const jobs::JobBodies> job_bodies);

// Resolves the application-data folder; throws folvyn::Error when there is none.
using AppDataResolver = std::function<std::filesystem::path()>;

// Prepares what the command handlers rely on, once per run, on the main
// thread before the first command: the lock on the application-data folder
// (held for the rest of the run as a managed state), the "projects" folder,
// the clean-up of temporaries left by interrupted writes, the job database
// (with the jobs the previous run left unfinished marked "interrupted"; what
// could not be recovered goes out as "jobs-error"), the managed states Store
// and Jobs, and the two job workers, which run jobs with `job_bodies` (the
// dispatcher's). Throws folvyn::Error on the first
// failure, app::AlreadyRunning when another copy of the program holds the
// folder (nothing has been touched then); nothing is registered on failure.
void setup_hook(
    app::App& app, const AppDataResolver& app_data_dir, const std::shared_ptr<const jobs::JobBodies>& job_bodies);

// For the program's exit: ends the assistant turns still running (an open
// question about money counts as refused, a request to the model in flight
// is abandoned, the turn is kept in its conversation with that said) and
// waits a moment for them to record themselves. Also an exit task of the
// setup hook.
void end_running_turns(const app::App& app);

// Prints the message on standard error and ends the process at once with
// exit status 101, as a start-up failure does.
[[noreturn]] void stop_abnormally(const std::string& message);

} // namespace folvyn
