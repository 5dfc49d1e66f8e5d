#pragma once

// The one question a running assistant turn may put to the window: may it
// spend money on the paid call it is about to make. The turn opens the
// question and waits; the window answers it by id, and the stop command
// wakes the wait. An answer for any other id (an earlier turn's, or one
// already answered) is refused, so a late click never approves a new cost.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::app {

class SpendQuestion {
public:
    enum class Answer : std::uint8_t { allowed, refused, stopped };

    // Opens a new question (closing any earlier one) and answers its id.
    std::string open();

    // Waits for the answer to question `id`, until `stop` is set and wake()
    // called, or for at most `limit`. A question nobody answers in time, or
    // that a newer one replaced, counts as refused: nothing is spent unasked.
    Answer wait(const std::string& id, const std::atomic<bool>& stop, std::chrono::milliseconds limit);

    // The window's answer; false when `id` is not the open question.
    bool answer(std::string_view id, bool allow);

    // Wakes a waiting turn after its stop flag was set.
    void wake();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_open;
    std::optional<bool> m_answer;
};

} // namespace folvyn::app
