/*
 * Runs queued tasks on a pool of threads that grows under load and shrinks when idle. A spawned
 * task goes into a shared queue, and a new or woken worker takes it from the front and runs it
 * without the lock. A worker that times out leaves its id behind, and the next spawn joins it. One
 * mutex guards the queue and the counters.
 */
#include "app/runtime.hpp"

#include <chrono>

namespace folvyn::app {

namespace {
constexpr auto idle_time_out = std::chrono::seconds(30);
}

Runtime::Runtime(std::size_t min_threads, std::size_t max_threads)
    : m_min_threads(min_threads)
    , m_max_threads(max_threads)
{
}

Runtime::~Runtime()
{
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        hooks.swap(m_stop_hooks);
    }
    // Idle workers wake to see m_stopping, but a worker leaves only once the queue is empty, so
    // tasks already queued still run.
    m_wake.notify_all();
    for (auto& hook : hooks)
        hook();
    for (auto& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void Runtime::spawn(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    reap_finished();
    m_queue.push_back(std::move(task));
    // A notified thread counts as idle until it wakes, so the idle count is compared with the
    // queue length: one idle thread and two waiting tasks give 1 < 2, and another thread starts.
    if (m_idle < m_queue.size() && m_live < m_max_threads) {
        ++m_live;
        try {
            m_threads.emplace_back([this] { worker_loop(); });
        } catch (...) {
            --m_live;
            // With no thread alive the task would never run: take it back
            // and let the caller answer. Otherwise a live thread runs it.
            if (m_live == 0) {
                m_queue.pop_back();
                throw;
            }
            m_wake.notify_one();
        }
        return;
    }
    m_wake.notify_one();
}

void Runtime::on_stop(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_stop_hooks.push_back(std::move(hook));
}

void Runtime::worker_loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.empty()) {
            if (m_stopping)
                break;
            ++m_idle;
            bool woke = m_wake.wait_for(lock, idle_time_out, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            if (!woke && m_live > m_min_threads)
                break;
            continue;
        }
        auto task = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        task();
        // Frees the task's captures while unlocked, so a captured object's destructor may call
        // spawn without deadlock.
        task = nullptr;
        lock.lock();
    }
    --m_live;
    if (!m_stopping)
        m_finished.push_back(std::this_thread::get_id());
}

void Runtime::reap_finished()
{
    for (auto id : m_finished) {
        for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
            if (it->get_id() == id) {
                it->join(); // the thread has released the lock and is returning
                m_threads.erase(it);
                break;
            }
        }
    }
    m_finished.clear();
}

} // namespace folvyn::app
