#pragma once

#include "app/message.hpp"
#include "json/json_text.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace folvyn::shell_core {

// Admits a bridge message only from the app origin's main frame: the page
// the web view shows must be on the app origin, and the message must carry
// the per-run key that only the script injected into the top frame holds.
class BridgeGate {
public:
    BridgeGate(); // a fresh random key
    explicit BridgeGate(std::string key)
        : m_key(std::move(key))
    {
    }
    const std::string& key() const { return m_key; }
    bool admits(std::string_view page_url, std::string_view presented_key) const;

private:
    std::string m_key;
};

// Constant-time comparison of two secrets.
bool secrets_equal(std::string_view a, std::string_view b);

// An unguessable token: 32 random bytes as 64 lower-case hex digits.
std::string random_token();

struct InvokeRequest {
    std::string name;
    app::Payload payload;
};
struct ServiceRequest {
    std::string service;
    std::string operation;
    Json args;
};
struct BridgeMessage {
    std::string key;
    std::variant<InvokeRequest, ServiceRequest> request;
};

// Reads the JSON text that the window's bridge script posts:
// {"key", "kind": "invoke", "name", "args" | "bytes" (base64)} or
// {"key", "kind": "service", "service", "operation", "args"}.
// Throws folvyn::Error("malformed bridge message: …").
BridgeMessage parse_bridge_message(std::string_view text);

// The largest call the page may send, arguments included: a command's largest
// argument is a pasted picture as base64 text or a whole book document.
inline constexpr std::size_t max_call_bytes = 64u << 20;
inline constexpr std::string_view oversized_call_text = "the call is larger than the 64 MiB a call may carry";

// An error reply: the sentence as a JSON string.
app::Reply error_reply(std::string_view text);

// The answer to a message the bridge cannot read.
inline constexpr std::string_view malformed_message_text = "the bridge refused a malformed message";

// The JSON text the bridge script resolves or rejects with:
// {"ok":true,"value":<value>} or {"ok":false,"error":<error string>}. The
// value's text is copied as it is, so its key order survives.
std::string reply_envelope(const app::Reply& reply);

// The page script that defines window.folvyn. The window variant talks to
// the web view's script-message handler "folvyn" and carries the per-run
// key; the test-host variant talks to the host's HTTP routes.
std::string window_bridge_script(std::string_view key);
std::string testhost_bridge_script();

// Script that delivers one event to the page's listeners (window variant).
std::string event_delivery_script(std::string_view event, std::string_view json_payload);

} // namespace folvyn::shell_core
