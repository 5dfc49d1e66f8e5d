#include "app/spend_question.hpp"

#include "base/ids.hpp"

namespace folvyn::app {

std::string SpendQuestion::open()
{
    std::lock_guard lock(m_mutex);
    m_open = uuid_v4();
    m_answer.reset();
    return m_open;
}

SpendQuestion::Answer SpendQuestion::wait(
    const std::string& id, const std::atomic<bool>& stop, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, limit, [&] { return stop.load() || m_open != id || m_answer.has_value(); });
    if (m_open != id)
        return stop.load() ? Answer::stopped : Answer::refused;
    const std::optional<bool> answer = m_answer;
    m_open.clear();
    m_answer.reset();
    if (stop.load())
        return Answer::stopped;
    return answer.value_or(false) ? Answer::allowed : Answer::refused;
}

bool SpendQuestion::answer(std::string_view id, bool allow)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_open.empty() || id != m_open || m_answer)
            return false;
        m_answer = allow;
    }
    m_changed.notify_all();
    return true;
}

void SpendQuestion::wake()
{
    // Taking the lock orders the notice after the waiter's check of the flag.
    { std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
}

} // namespace folvyn::app
