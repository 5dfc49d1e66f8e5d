#pragma once

#include "app/message.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace folvyn::testhost {

// The host as the window that receives events: every open event stream gets
// each event; a slow reader's queue is bounded and drops its oldest events.
class EventHub : public app::Window {
public:
    struct Subscriber {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::string> pending; // SSE frames
        bool closed = false;

        // Waits up to `wait` for frames and takes all that are pending (an
        // empty batch when none came); nullopt once the stream is closed.
        // The frames are written to the socket after the lock is released,
        // so a reader that does not read never holds up emit().
        std::optional<std::deque<std::string>> next_batch(std::chrono::milliseconds wait);
    };

    void emit(std::string_view event, std::string json_payload) override;
    std::shared_ptr<Subscriber> subscribe();
    void unsubscribe(const std::shared_ptr<Subscriber>& subscriber);
    void close_all();

    // One SSE frame: "data: {\"event\":…,\"payload\":<payload text>}\n\n".
    static std::string frame(std::string_view event, std::string_view json_payload);

private:
    static constexpr std::size_t max_pending = 4096;
    std::mutex m_mutex;
    std::list<std::shared_ptr<Subscriber>> m_subscribers;
};

} // namespace folvyn::testhost
