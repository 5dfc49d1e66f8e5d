/*
 * Collects callbacks in a list guarded by a mutex and runs them on request.
 */
#include "base/exit_tasks.hpp"

#include <mutex>
#include <vector>

namespace folvyn {

namespace {

std::mutex tasks_mutex;

std::vector<std::function<void()>>& tasks()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void add_exit_task(std::function<void()> task)
{
    std::lock_guard lock(tasks_mutex);
    tasks().push_back(std::move(task));
}

void run_exit_tasks() noexcept
{
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(tasks_mutex);
        // Emptying the list under the lock and calling outside it lets a task call add_exit_task
        // without deadlock.
        now.swap(tasks());
    }
    for (const auto& task : now) {
        try {
            task();
        } catch (...) {
            // The process ends anyway.
        }
    }
}

} // namespace folvyn
