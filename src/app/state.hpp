#pragma once

#include "app/message.hpp"
#include "app/runtime.hpp"
#include "app/agent_turns.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>

namespace folvyn::ai {
struct TextAndImages;
}
namespace folvyn::chatapp {
struct ChatRequest;
}

namespace folvyn::app {

// How work asks the chat web app: one question in, the answer out. The same
// type as chatapp::ChatAppDriver, named here from declarations alone so that
// the state holds the driver by its own type.
using ChatAppDriver = std::function<ai::TextAndImages(const chatapp::ChatRequest& request)>;

// Managed state for the whole run, built by the setup hook; commands take it as "store".
struct Store {
    std::filesystem::path app_data;
    std::filesystem::path projects;
    // Serialises each read-change-write of a book document or of the author table.
    std::shared_ptr<std::mutex> edit_lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::atomic<bool>> research_stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<std::uint64_t>> profile_rotation = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<bool>> agent_stop = std::make_shared<std::atomic<bool>>(false);
    // The running assistant turns: each one's stop flag and spending question.
    std::shared_ptr<AgentTurns> agent_turns = std::make_shared<AgentTurns>();
    // The driver of the chat web app, handed by whoever builds the state (the
    // setup hook hands the browser driver) and passed on in every
    // TaskContext; empty when none was handed.
    ChatAppDriver chat_app_driver;
};

// The application handle: the managed states, the runtime and the windows
// that receive events. Shared by the shell, the dispatcher and long work.
class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Registers a state once; a second registration of the same type is refused (returns false).
    template <class T>
    bool manage(std::shared_ptr<T> state)
    {
        std::unique_lock lock(m_states_mutex);
        return m_states.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state))).second;
    }

    template <class T>
    std::shared_ptr<T> try_state() const
    {
        std::shared_lock lock(m_states_mutex);
        auto it = m_states.find(std::type_index(typeid(T)));
        return it == m_states.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

    Runtime& runtime() { return *m_runtime; }

    // Windows that receive app-wide events ("job-finished", "jobs-error").
    void add_window(std::shared_ptr<Window> window);
    void emit(std::string_view event, const std::string& json_payload);

private:
    mutable std::shared_mutex m_states_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
    std::mutex m_windows_mutex;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::unique_ptr<Runtime> m_runtime;
};

// The managed state a handler takes by parameter key ("store", "queue"), or
// the state refusal naming the key and the command.
[[noreturn]] void refuse_state(const CommandMessage& message, std::string_view key);

template <class T>
std::shared_ptr<T> take_state(const App& app, const CommandMessage& message, std::string_view key)
{
    auto state = app.try_state<T>();
    if (!state)
        refuse_state(message, key);
    return state;
}

inline std::shared_ptr<Store> store_state(const App& app, const CommandMessage& message)
{
    return take_state<Store>(app, message, "store");
}

} // namespace folvyn::app
