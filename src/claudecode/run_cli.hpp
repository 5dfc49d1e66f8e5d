#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace folvyn::claudecode {

// How long a run may take and how often it is looked at. The program always
// uses the defaults; tests shorten them.
struct RunLimits {
    std::chrono::milliseconds time_out{std::chrono::seconds(300)};
    std::chrono::milliseconds poll{100};
};

// Runs the Claude Code command line once: `<program> --print --output-format
// text`, started with posix_spawn (no shell) in a process group of its own,
// the prompt written to its standard input, which is then closed. Standard
// output and standard error are read while it runs, so a long answer cannot
// hold it up. Returns the answer (invalid UTF-8 replaced, trimmed).
//
// Blocks the calling thread for the whole run; call it from a task thread.
// Whatever happens, the program and anything left in its process group are
// killed and reaped before the call returns: on the time-out, on `stop`
// turning true ("stopped"), on a failed write, and after a normal exit.
// Throws Error with the sentence for the user.
std::string run_claude_cli(const std::filesystem::path& program, std::string_view prompt,
    const std::atomic<bool>* stop = nullptr, RunLimits limits = {});

} // namespace folvyn::claudecode
