#include "app/agent_turns.hpp"

#include "base/error.hpp"
#include "base/ids.hpp"

namespace folvyn::app {

std::shared_ptr<std::atomic<bool>> AgentTurns::start(const std::string& turn)
{
    std::lock_guard lock(m_mutex);
    if (turn.empty() || m_turns.contains(turn))
        throw Error("that turn is already running");
    Running& running = m_turns[turn];
    running.stop = std::make_shared<std::atomic<bool>>(false);
    return running.stop;
}

void AgentTurns::finish(const std::string& turn)
{
    {
        std::lock_guard lock(m_mutex);
        m_turns.erase(turn);
    }
    m_changed.notify_all();
}

void AgentTurns::stop(std::string_view turn)
{
    {
        // Under the lock, so that the notice comes after a waiter's check.
        std::lock_guard lock(m_mutex);
        for (auto& [id, running] : m_turns) {
            if (turn.empty() || id == turn)
                running.stop->store(true);
        }
    }
    m_changed.notify_all();
}

std::string AgentTurns::ask(const std::string& turn)
{
    std::string id;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_turns.find(turn);
        if (found == m_turns.end())
            throw Error("that turn is not running");
        id = uuid_v4();
        found->second.question = id;
        found->second.answer.reset();
    }
    m_changed.notify_all();
    return id;
}

AgentTurns::Answer AgentTurns::wait(const std::string& turn, const std::string& id, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    auto open = [&]() -> Running* {
        auto found = m_turns.find(turn);
        return found != m_turns.end() && found->second.question == id ? &found->second : nullptr;
    };
    m_changed.wait_for(lock, limit, [&] {
        Running* running = open();
        return !running || running->stop->load() || running->answer.has_value();
    });
    Running* running = open();
    if (!running) {
        auto found = m_turns.find(turn);
        return found != m_turns.end() && found->second.stop->load() ? Answer::stopped : Answer::refused;
    }
    const std::optional<bool> answer = running->answer;
    running->question.clear();
    running->answer.reset();
    if (running->stop->load())
        return Answer::stopped;
    return answer.value_or(false) ? Answer::allowed : Answer::refused;
}

bool AgentTurns::answer(std::string_view id, bool allow)
{
    {
        std::lock_guard lock(m_mutex);
        Running* asked = nullptr;
        for (auto& [turn, running] : m_turns) {
            if (!id.empty() && running.question == id)
                asked = &running;
        }
        if (!asked || asked->answer)
            return false;
        asked->answer = allow;
    }
    m_changed.notify_all();
    return true;
}

} // namespace folvyn::app
