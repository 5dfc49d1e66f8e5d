/*
 * Runs posted tasks in order on one thread. Posting appends to a queue under the mutex and wakes
 * the loop, which takes one task at a time and runs it unlocked, so a task may itself post
 * another.
 */
#include "app/serial_thread.hpp"

#include <pthread.h>

#include <string>

namespace folvyn::app {

SerialThread::SerialThread(const char* name)
    : m_thread([this] { loop(); })
{
    // Linux limits thread names to 15 bytes.
    pthread_setname_np(m_thread.native_handle(), std::string(name).substr(0, 15).c_str());
}

SerialThread::~SerialThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialThread::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialThread::loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            // The wait ends with an empty queue only when stopping, so the tasks left at shutdown
            // run first.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace folvyn::app
