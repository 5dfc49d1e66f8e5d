/*
 * Translates between the page's message text and typed values: incoming JSON becomes an invoke or
 * a service request, and replies and events are written out as JSON or script. Parsing only
 * extracts the presented key; the verdict on it comes from BridgeGate::admits, which a caller must
 * ask before acting on the request.
 */
#include "shell_core/bridge.hpp"

#include "base/error.hpp"
#include "base/ids.hpp"
#include "json/json_parse.hpp"
#include "base/unicode.hpp"
#include "shell_core/url_allow_list.hpp"

#include <array>

namespace folvyn::shell_core {

BridgeGate::BridgeGate()
    : m_key(random_token())
{
}

bool BridgeGate::admits(std::string_view page_url, std::string_view presented_key) const
{
    // secrets_equal finds two empty texts equal, so a gate built with an empty key must refuse
    // explicitly.
    return is_app_origin_url(page_url) && !m_key.empty() && secrets_equal(presented_key, m_key);
}

bool secrets_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Differences are collected over the full length instead of stopping at the first, so the time
    // taken does not show where the texts part. A different length does return early.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string random_token()
{
    std::array<std::uint8_t, 32> bytes{};
    random_bytes(bytes);
    return hex_lower(bytes);
}

namespace {

std::string member_text(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw Error(std::string("malformed bridge message: no text \"") + key + "\"");
    return it->get<std::string>();
}

} // namespace

BridgeMessage parse_bridge_message(std::string_view text)
{
    Json message;
    try {
        message = parse_json_value(text); // the command channel's nesting limit
    } catch (const std::exception&) {
        throw Error("malformed bridge message: not a JSON object");
    }
    if (!message.is_object())
        throw Error("malformed bridge message: not a JSON object");
    BridgeMessage out;
    out.key = member_text(message, "key");
    std::string kind = member_text(message, "kind");
    // Absent args count as an empty object, not as an error.
    Json args = message.contains("args") ? message["args"] : Json::object();
    if (kind == "invoke") {
        InvokeRequest invoke{member_text(message, "name"), std::move(args)};
        // When "bytes" is present, its decoded content replaces args as the payload.
        if (message.contains("bytes")) {
            auto bytes = base64_decode(member_text(message, "bytes"));
            if (!bytes)
                throw Error("malformed bridge message: \"bytes\" is not base64");
            invoke.payload = std::move(*bytes);
        }
        out.request = std::move(invoke);
        return out;
    }
    if (kind == "service") {
        out.request =
            ServiceRequest{member_text(message, "service"), member_text(message, "operation"), std::move(args)};
        return out;
    }
    throw Error("malformed bridge message: unknown kind " + kind);
}

app::Reply error_reply(std::string_view text)
{
    std::string json;
    // Invalid UTF-8 is repaired first, because JSON text has to be valid Unicode.
    append_json_string(json, to_valid_utf8(text));
    return {false, std::move(json)};
}

std::string reply_envelope(const app::Reply& reply)
{
    std::string out = reply.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
    out += reply.json.empty() ? "null" : reply.json;
    // The step is joined as raw JSON, like the value: value 5 and step 2 give
    // {"ok":true,"value":5,"step":2}.
    if (reply.ok && !reply.step.empty()) {
        out += ",\"step\":";
        out += reply.step;
    }
    out += '}';
    return out;
}

std::string event_delivery_script(std::string_view event, std::string_view json_payload)
{
    std::string script = "window.__folvynDeliver && window.__folvynDeliver(";
    append_json_string(script, event);
    script += ',';
    // The payload goes in as a string literal that the page parses, so its content is not
    // evaluated as script.
    append_json_string(script, json_payload);
    script += ");";
    return script;
}

} // namespace folvyn::shell_core
