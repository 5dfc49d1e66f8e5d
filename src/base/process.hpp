#pragma once

#include <filesystem>
#include <optional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace folvyn {

// How a started program is set apart from ours.
enum class Detach {
    // A process group of its own: a terminal's signals to us do not reach
    // it, and kill(-pid, ...) reaches it with everything it started.
    process_group,
    // A session of its own: it also outlives us and has no controlling terminal.
    session,
};

struct SpawnSetup {
    // Descriptors of ours the program gets, as {ours, its number}. Standard
    // input, output and error that are not given here read from or write to
    // /dev/null; no other descriptor of ours goes along. Each of ours must be
    // numbered above every number given, so that one duplication cannot
    // overwrite a descriptor the next still reads.
    std::vector<std::pair<int, int>> descriptors;
    Detach detach = Detach::session;
    // The program's umask; none keeps ours. A program the user works in as
    // their own (their browser) gets users_umask(), not the data folder's.
    std::optional<mode_t> umask;
};

// Starts the program (a path, not looked up on PATH) with the arguments
// after its own name, our environment, the default signal dispositions and
// no blocked signals. Answers its process id; the caller reaps it
// (waitpid) or hands that to reap_in_background. Throws Error with the
// system's message when it cannot be started.
pid_t spawn_detached(
    const std::filesystem::path& program, const std::vector<std::string>& arguments, const SpawnSetup& setup);

// The errno a started child wrote to its report pipe (close-on-exec, so it
// closes unread at a successful exec) when its exec failed; none when the
// exec went ahead. Reads the pipe's end `report` until it closes.
std::optional<int> read_exec_failure(int report);

// Reaps the process whenever it ends, without making anyone wait for it.
void reap_in_background(pid_t pid);

} // namespace folvyn
