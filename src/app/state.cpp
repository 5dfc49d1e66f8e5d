/*
 * Keeps the windows that receive app-wide events and words the refusal for a state nobody
 * registered. Windows are held weakly, so being listed here does not keep one alive, and a closed
 * one is passed over.
 */
#include "app/state.hpp"

#include "app/args.hpp"

namespace folvyn::app {

App::App()
    : m_runtime(std::make_unique<Runtime>())
{
}

// The runtime goes first: its tasks may still reach the states.
App::~App() { m_runtime.reset(); }

void App::add_window(std::shared_ptr<Window> window)
{
    std::lock_guard lock(m_windows_mutex);
    m_windows.push_back(window);
}

void App::emit(std::string_view event, const std::string& json_payload)
{
    std::vector<std::shared_ptr<Window>> targets;
    {
        std::lock_guard lock(m_windows_mutex);
        for (auto& weak : m_windows) {
            if (auto window = weak.lock())
                targets.push_back(std::move(window));
        }
    }
    // Sent after the mutex is released, so a slow window does not block add_window; each window
    // gets its own copy of the payload.
    for (auto& window : targets)
        window->emit(event, json_payload);
}

void refuse_state(const CommandMessage& message, std::string_view key)
{
    throw Refusal("state not managed for field `" + std::string(key) + "` on command `" + message.name +
        "`. The application has not registered it yet");
}

} // namespace folvyn::app
