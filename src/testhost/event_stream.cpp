/*
 * Fans each event out to all open streams through one queue per subscriber. emit() fills the
 * queues, and each stream's serving thread empties its own with next_batch(). The hub's mutex
 * guards the list and each subscriber's mutex its queue; where both are needed, the hub's is taken
 * first.
 */
#include "testhost/event_stream.hpp"

#include "json/json_text.hpp"

namespace folvyn::testhost {

std::string EventHub::frame(std::string_view event, std::string_view json_payload)
{
    // The payload travels as a string so the page parses it as the window
    // does; SSE data lines cannot hold raw line breaks, JSON strings never do.
    std::string data = "{\"event\":";
    append_json_string(data, event);
    data += ",\"payload\":";
    append_json_string(data, json_payload);
    data += '}';
    return "data: " + data + "\n\n";
}

std::optional<std::deque<std::string>> EventHub::Subscriber::next_batch(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex);
    ready.wait_for(lock, wait, [&] { return closed || !pending.empty(); });
    // Closing wins over pending frames: those still queued are not handed out.
    if (closed)
        return std::nullopt;
    std::deque<std::string> batch;
    // The swap empties the queue in one step, so the lock is held only briefly.
    batch.swap(pending);
    return batch;
}

void EventHub::emit(std::string_view event, std::string json_payload)
{
    std::string text = frame(event, json_payload);
    std::lock_guard lock(m_mutex);
    for (auto& subscriber : m_subscribers) {
        {
            std::lock_guard inner(subscriber->mutex);
            // At 4096 waiting frames the oldest goes before the new one is added, so the queue
            // stays at 4096.
            if (subscriber->pending.size() >= max_pending)
                subscriber->pending.pop_front();
            subscriber->pending.push_back(text);
        }
        subscriber->ready.notify_all();
    }
}

std::shared_ptr<EventHub::Subscriber> EventHub::subscribe()
{
    auto subscriber = std::make_shared<Subscriber>();
    std::lock_guard lock(m_mutex);
    m_subscribers.push_back(subscriber);
    return subscriber;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscriber>& subscriber)
{
    std::lock_guard lock(m_mutex);
    m_subscribers.remove(subscriber);
}

void EventHub::close_all()
{
    std::lock_guard lock(m_mutex);
    for (auto& subscriber : m_subscribers) {
        {
            std::lock_guard inner(subscriber->mutex);
            subscriber->closed = true;
        }
        subscriber->ready.notify_all();
    }
}

} // namespace folvyn::testhost
