#pragma once

// Work to do when the program ends normally. The program ends with _exit
// once its loop is over (threads still running are cut off, as a crash would
// cut them off), so destructors and atexit handlers never run; what must not
// outlive the process registers here instead.

#include <functional>

namespace folvyn {

// Adds a task; tasks run in the order they were added.
void add_exit_task(std::function<void()> task);

// Runs every task once; a task that throws is skipped. Called just before
// the process ends.
void run_exit_tasks() noexcept;

} // namespace folvyn
