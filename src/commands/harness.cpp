/*
 * Calls commands through a dispatcher in the same process and turns their replies into plain
 * return values. Each call sends a message whose reply channel fulfils a promise, then waits on
 * the future until the time-out. The recording window goes along with the message and keeps the
 * events it receives under a mutex, to be copied or waited for by name.
 */
#include "commands/harness.hpp"

#include "base/error.hpp"

#include <future>

namespace folvyn::commands {

void RecordingWindow::emit(std::string_view event, std::string json_payload)
{
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({std::string(event), std::move(json_payload)});
    }
    // Wakes all waiters, since each may be waiting for a different name; the lock is already
    // released, so they can take it.
    m_arrived.notify_all();
}

std::vector<RecordingWindow::Event> RecordingWindow::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::optional<RecordingWindow::Event> RecordingWindow::wait_for(
    std::string_view name, std::chrono::milliseconds time_out) const
{
    std::unique_lock lock(m_mutex);
    std::optional<Event> found;
    // The test also runs before any waiting, so an event that came earlier is found at once. The
    // oldest one of that name is returned.
    m_arrived.wait_for(lock, time_out, [&] {
        for (const auto& event : m_events) {
            if (event.name == name) {
                found = event;
                return true;
            }
        }
        return false;
    });
    return found;
}

Harness::Harness(Dispatcher dispatcher)
    : m_dispatcher(std::move(dispatcher))
    , m_window(std::make_shared<RecordingWindow>())
    , m_app(std::make_unique<app::App>())
{
    m_app->add_window(m_window);
}

std::string Harness::Answer::error() const
{
    if (ok)
        return {};
    // Parsing without exceptions gives a non-string value for broken text, which is then returned
    // as it stands.
    Json value = Json::parse(json, nullptr, false);
    return value.is_string() ? value.get<std::string>() : json;
}

Harness::Answer Harness::call(const std::string& name, const std::string& json_args, std::chrono::milliseconds time_out)
{
    return call_payload(name, Json::parse(json_args), time_out);
}

Harness::Answer Harness::call_bytes(const std::string& name, app::Bytes bytes, std::chrono::milliseconds time_out)
{
    return call_payload(name, std::move(bytes), time_out);
}

Harness::Answer Harness::call_payload(const std::string& name, app::Payload payload, std::chrono::milliseconds time_out)
{
    // The reply channel shares the promise, so a reply that comes after the time-out still has
    // somewhere to go.
    auto promise = std::make_shared<std::promise<app::Reply>>();
    auto future = promise->get_future();
    app::CommandMessage message{name, std::move(payload),
        std::make_shared<app::ReplyChannel>([promise](app::Reply reply) { promise->set_value(std::move(reply)); }),
        m_window};
    bool found = m_dispatcher.invoke(*m_app, std::move(message));
    if (future.wait_for(time_out) != std::future_status::ready)
        throw Error("command " + name + " did not answer in time");
    app::Reply reply = future.get();
    return {found, reply.ok, std::move(reply.json), std::move(reply.step)};
}

} // namespace folvyn::commands
