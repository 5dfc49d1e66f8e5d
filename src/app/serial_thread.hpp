#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace folvyn::app {

// One thread that runs posted tasks one at a time, in the order posted: the
// thread that delivers command messages, so that synchronous commands never
// overlap and never run on the thread that draws the window. A task must not
// throw. The destructor runs the tasks already posted, then joins.
class SerialThread {
public:
    explicit SerialThread(const char* name);
    ~SerialThread();
    SerialThread(const SerialThread&) = delete;
    SerialThread& operator=(const SerialThread&) = delete;

    void post(std::function<void()> task);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace folvyn::app
