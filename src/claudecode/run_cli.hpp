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
// text`, started with fork and exec (no shell) below a keeper process of
// ours, in a process group of its own, the prompt written to its standard
// input, which is then closed. Standard output and standard error are read
// while it runs, so a long answer cannot hold it up; more than 16 MiB of
// output ends the run with a sentence that says so. Returns the answer
// (invalid UTF-8 replaced, trimmed).
//
// Blocks the calling thread for the whole run; call it from a task thread.
// The keeper is a child subreaper: whatever happens, the program and
// everything it started (also what left its group or session) are killed
// and reaped before the call returns: on the time-out, on `stop` turning
// true ("stopped", within one poll), on a failed write, on too much output
// and after a normal exit. When the calling thread ends first (the
// program exits), the keeper is told by a parent-death signal and ends
// them all the same. Throws Error with the sentence for the user.
std::string run_claude_cli(const std::filesystem::path& program, std::string_view prompt,
    const std::atomic<bool>* stop = nullptr, RunLimits limits = {});

} // namespace folvyn::claudecode
