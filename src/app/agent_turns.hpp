#pragma once

// The assistant turns that are running now, each with its own stop flag and
// its own question to the window: may it spend money on the paid call it is
// about to make. A turn registers itself under its id while it runs; the
// window stops a turn and answers its question by their ids, so two turns
// (on two books) never answer or stop each other. An answer for an id that
// is not open (an earlier question, or one already answered) is refused, so
// a late click never approves a new cost.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::app {

class AgentTurns {
public:
    enum class Answer : std::uint8_t { allowed, refused, stopped };

    // Registers a running turn and answers its stop flag: cleared, or set
    // when the turn was stopped before it started. Throws "that turn is
    // already running" for an id in use, and "the program is closing" once
    // close() was called.
    std::shared_ptr<std::atomic<bool>> start(const std::string& turn);
    // Forgets the turn and any question it left open.
    void finish(const std::string& turn);

    // Sets the stop flag of the turn, or of every running turn when `turn`
    // is empty, and wakes a turn waiting for an answer. A named turn that is
    // not running yet (Stop pressed right after Send) starts stopped; the
    // last few such names are kept.
    void stop(std::string_view turn);

    // For the program's exit: stops every running turn, wakes the ones
    // waiting for an answer (nothing is spent unasked) and raises closing(),
    // which ends their requests in flight; no turn starts after it.
    void close();
    // Set by close(); a turn's requests watch it.
    const std::atomic<bool>& closing() const { return m_closing; }
    // Waits until no turn runs, for at most `limit`; true when none does.
    bool wait_until_none(std::chrono::milliseconds limit);

    // Opens a new question of the turn (closing its earlier one) and answers
    // its id.
    std::string ask(const std::string& turn);

    // Waits for the answer to question `id` of the turn, until its stop flag
    // is set, or for at most `limit`. A question nobody answers in time, or
    // that the turn's newer one replaced, counts as refused: nothing is
    // spent unasked.
    Answer wait(const std::string& turn, const std::string& id, std::chrono::milliseconds limit);

    // The window's answer; false when `id` is not an open question.
    bool answer(std::string_view id, bool allow);

private:
    struct Running {
        std::shared_ptr<std::atomic<bool>> stop;
        std::string question; // the open question's id, empty when none
        std::optional<bool> answer;
    };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Running, std::less<>> m_turns;
    std::deque<std::string> m_stopped_early; // stopped before they started, oldest first
    std::atomic<bool> m_closing{false};
};

} // namespace folvyn::app
