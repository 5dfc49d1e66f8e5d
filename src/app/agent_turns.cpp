/*
 * Keeps the running turns in one map under one mutex, with one condition variable for all who
 * wait. A turn calls start(), then ask() and wait() for each question, and finish() at its end,
 * while other threads call answer(), stop() or close(). Every wake-up reaches all waiters, so each
 * one checks its own condition again.
 */
#include "app/agent_turns.hpp"

#include "base/error.hpp"
#include "base/ids.hpp"

#include <algorithm>

namespace folvyn::app {

namespace {

// How many names of turns stopped before they started are kept: a Stop that
// names a turn which never starts is forgotten in time.
constexpr std::size_t early_stops_kept = 16;

} // namespace

std::shared_ptr<std::atomic<bool>> AgentTurns::start(const std::string& turn)
{
    std::lock_guard lock(m_mutex);
    if (m_closing.load())
        throw Error("the program is closing");
    if (turn.empty() || m_turns.contains(turn))
        throw Error("that turn is already running");
    const auto early = std::find(m_stopped_early.begin(), m_stopped_early.end(), turn);
    const bool stopped = early != m_stopped_early.end();
    // The early stop is used up here, so a later turn with the same id starts with a cleared flag.
    if (stopped)
        m_stopped_early.erase(early);
    Running& running = m_turns[turn];
    running.stop = std::make_shared<std::atomic<bool>>(stopped);
    // The flag is shared, so the caller's copy stays valid after finish() erases the entry.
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
        const bool early = !turn.empty() && !m_turns.contains(turn) &&
            std::find(m_stopped_early.begin(), m_stopped_early.end(), turn) == m_stopped_early.end();
        if (early) {
            m_stopped_early.emplace_back(turn);
            // With 16 names held, a 17th pushes out the oldest.
            if (m_stopped_early.size() > early_stops_kept)
                m_stopped_early.pop_front();
        }
    }
    m_changed.notify_all();
}

void AgentTurns::close()
{
    {
        std::lock_guard lock(m_mutex);
        // Raised under the same lock that start() takes: a turn is either already in the map and
        // stopped below, or is refused.
        m_closing.store(true);
        for (auto& [id, running] : m_turns)
            running.stop->store(true);
    }
    m_changed.notify_all();
}

bool AgentTurns::wait_until_none(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_turns.empty(); });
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
        // Without this, an answer given to the earlier question would count for the new one.
        found->second.answer.reset();
    }
    m_changed.notify_all();
    return id;
}

AgentTurns::Answer AgentTurns::wait(const std::string& turn, const std::string& id, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // Looks the turn up afresh each time, because the lock is released during the wait and
    // finish() may erase the entry, which would leave a kept pointer dangling.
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
    // Closes the question on a timeout as well, so that a later answer() finds no match and
    // returns false.
    running->question.clear();
    running->answer.reset();
    // Stop wins even when the user had already allowed the call.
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
            // Turns without an open question hold an empty id, so an empty argument would match
            // them.
            if (!id.empty() && running.question == id)
                asked = &running;
        }
        // A second answer is turned away even before wait() has picked up the first.
        if (!asked || asked->answer)
            return false;
        asked->answer = allow;
    }
    m_changed.notify_all();
    return true;
}

} // namespace folvyn::app
