#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace folvyn::app {

// The asynchronous runtime: task threads that run command tasks, the job
// workers and long loops. Blocking work runs inline on the task's thread, so
// the pool grows while every thread is busy (up to max_threads) and idle
// threads beyond min_threads leave after a while. A task never waits for the
// thread that delivers messages.
class Runtime {
public:
    explicit Runtime(std::size_t min_threads = 4, std::size_t max_threads = 256);
    ~Runtime(); // runs the stop hooks, finishes queued tasks, then joins every thread
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Queues a task. The task must not throw; wrap work that may throw.
    // Throws (and keeps nothing) only when no thread can run the task.
    void spawn(std::function<void()> task);

    // Registers a hook that the destructor runs (outside the runtime's lock)
    // before it waits for the task threads, so that tasks which loop for the
    // whole run can be told to leave. A hook must not throw, nor block on the
    // runtime.
    void on_stop(std::function<void()> hook);

private:
    void worker_loop();
    void reap_finished(); // with m_mutex held

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::function<void()>> m_stop_hooks;
    std::vector<std::thread> m_threads;
    std::vector<std::thread::id> m_finished; // threads that left and wait to be joined
    std::size_t m_idle = 0;
    std::size_t m_live = 0;
    std::size_t m_min_threads;
    std::size_t m_max_threads;
    bool m_stopping = false;
};

} // namespace folvyn::app
