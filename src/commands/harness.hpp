#pragma once

#include "app/message.hpp"
#include "app/state.hpp"
#include "commands/dispatcher.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::commands {

// A window that keeps every event it receives, for tests and the test host.
class RecordingWindow : public app::Window {
public:
    struct Event {
        std::string name;
        std::string json;
    };
    void emit(std::string_view event, std::string json_payload) override;
    std::vector<Event> events() const;
    // Waits until an event of this name has arrived; nullopt after the time-out.
    std::optional<Event> wait_for(std::string_view name, std::chrono::milliseconds time_out) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Event> m_events;
};

// Sends commands through the real dispatcher in-process, with no window, and
// waits for their answers (task commands included).
class Harness {
public:
    explicit Harness(Dispatcher dispatcher = build_dispatcher());

    struct Answer {
        bool found = true; // false: the dispatcher did not know the name
        bool ok = false;
        std::string json; // the value's JSON text, or the error as a JSON string
        std::string step; // the step the command made in a book, as JSON text (empty: none)
        // The error sentence (the JSON string's content) of a failed call.
        std::string error() const;
    };

    Answer call(const std::string& name, const std::string& json_args = "{}",
        std::chrono::milliseconds time_out = std::chrono::seconds(120));
    Answer call_bytes(
        const std::string& name, app::Bytes bytes, std::chrono::milliseconds time_out = std::chrono::seconds(120));
    Answer call_payload(const std::string& name, app::Payload payload, std::chrono::milliseconds time_out);

    app::App& app() { return *m_app; }
    const Dispatcher& dispatcher() const { return m_dispatcher; }
    RecordingWindow& window() { return *m_window; }

private:
    Dispatcher m_dispatcher;
    std::shared_ptr<RecordingWindow> m_window;
    std::unique_ptr<app::App> m_app;
};

} // namespace folvyn::commands
