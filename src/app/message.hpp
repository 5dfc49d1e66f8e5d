#pragma once

#include "json/json_text.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace folvyn::app {

using Bytes = std::vector<std::uint8_t>;

// The arguments of one call: a JSON value (an object of camelCase members for
// every command of the program) or raw bytes.
using Payload = std::variant<Json, Bytes>;

// One answer: the JSON text of the success value, or of the error value (a
// JSON string holding one sentence). A command that changed a book answers
// beside its value the step it made there, as the JSON text of an object
// {"before", "after"} (empty when there is none).
struct Reply {
    bool ok = false;
    std::string json;
    std::string step;
    bool operator==(const Reply&) const = default;
};

// Answers a call exactly once; later sends are ignored. Thread-safe.
class ReplyChannel {
public:
    explicit ReplyChannel(std::function<void(Reply)> deliver)
        : m_deliver(std::move(deliver))
    {
    }
    void send(Reply reply);
    bool answered() const { return m_answered.load(); }

private:
    std::function<void(Reply)> m_deliver;
    std::atomic<bool> m_answered{false};
    std::mutex m_mutex;
};

// The window (or test host) that made a call; work emits its progress events
// through it. emit may be called from any thread. The payload is JSON text.
class Window {
public:
    virtual ~Window() = default;
    virtual void emit(std::string_view event, std::string json_payload) = 0;
};

struct CommandMessage {
    std::string name;
    Payload payload;
    std::shared_ptr<ReplyChannel> reply;
    std::shared_ptr<Window> window;
};

// Sends the JSON text of a success value, and of the step it made in a book
// when there is one.
void respond_ok(const CommandMessage& message, std::string json_text, std::string step_json = {});
// Sends an error: the text as a JSON string.
void respond_error(const CommandMessage& message, std::string_view text);

} // namespace folvyn::app
