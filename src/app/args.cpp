#include "app/args.hpp"

#include "base/json_messages.hpp"

#include <limits>

namespace folvyn::app {

namespace {

const Json* payload_object(const CommandMessage& message) { return std::get_if<Json>(&message.payload); }

bool is_bytes(const CommandMessage& message) { return std::holds_alternative<Bytes>(message.payload); }

// The member when present; nullptr when the key is absent or the payload is not an object.
const Json* find_member(const CommandMessage& message, std::string_view key)
{
    const Json* payload = payload_object(message);
    if (!payload || !payload->is_object())
        return nullptr;
    auto it = payload->find(key);
    return it == payload->end() ? nullptr : &*it;
}

[[noreturn]] void refuse_type(const CommandMessage& message, std::string_view key, const Json& value, std::string_view expected)
{
    refuse_argument(message, key, invalid_type_message(describe_json(value), expected));
}

[[noreturn]] void refuse_value(const CommandMessage& message, std::string_view key, const Json& value, std::string_view expected)
{
    refuse_argument(message, key, invalid_value_message(describe_json(value), expected));
}

std::string read_string(const CommandMessage& message, std::string_view key, const Json& value)
{
    if (!value.is_string())
        refuse_type(message, key, value, "a string");
    return value.get<std::string>();
}

bool read_bool(const CommandMessage& message, std::string_view key, const Json& value)
{
    if (!value.is_boolean())
        refuse_type(message, key, value, "a boolean");
    return value.get<bool>();
}

// Whole numbers only; nlohmann keeps "2.0" and "1e2" as floats, so they are refused as floats.
std::uint64_t read_unsigned(const CommandMessage& message, std::string_view key, const Json& value,
    std::uint64_t max, std::string_view expected)
{
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n > max)
            refuse_value(message, key, value, expected);
        return n;
    }
    if (value.is_number_integer())
        refuse_value(message, key, value, expected);
    refuse_type(message, key, value, expected);
}

std::vector<std::string> read_string_list(const CommandMessage& message, std::string_view key, const Json& value)
{
    if (!value.is_array())
        refuse_type(message, key, value, "a sequence");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& element : value)
        out.push_back(read_string(message, key, element));
    return out;
}

} // namespace

void refuse_argument(const CommandMessage& message, std::string_view key, std::string_view reason)
{
    throw Refusal("invalid args `" + std::string(key) + "` for command `" + message.name + "`: " + std::string(reason));
}

const Json& required_member(const CommandMessage& message, std::string_view key)
{
    if (is_bytes(message))
        refuse_argument(message, key,
            "command " + message.name + " expected a value for key " + std::string(key)
                + " but the IPC call used a bytes payload");
    const Json* value = find_member(message, key);
    if (!value)
        refuse_argument(message, key, "command " + message.name + " missing required key " + std::string(key));
    return *value;
}

const Json* optional_member(const CommandMessage& message, std::string_view key)
{
    if (is_bytes(message))
        refuse_argument(message, key,
            "command " + message.name + " expected a value for key " + std::string(key)
                + " but the IPC call used a bytes payload");
    const Json* value = find_member(message, key);
    if (!value || value->is_null())
        return nullptr;
    return value;
}

std::string string_arg(const CommandMessage& message, std::string_view key)
{
    return read_string(message, key, required_member(message, key));
}

std::optional<std::string> optional_string_arg(const CommandMessage& message, std::string_view key)
{
    const Json* value = optional_member(message, key);
    if (!value)
        return std::nullopt;
    return read_string(message, key, *value);
}

bool bool_arg(const CommandMessage& message, std::string_view key)
{
    return read_bool(message, key, required_member(message, key));
}

std::optional<bool> optional_bool_arg(const CommandMessage& message, std::string_view key)
{
    const Json* value = optional_member(message, key);
    if (!value)
        return std::nullopt;
    return read_bool(message, key, *value);
}

std::uint32_t u32_arg(const CommandMessage& message, std::string_view key)
{
    return static_cast<std::uint32_t>(
        read_unsigned(message, key, required_member(message, key), std::numeric_limits<std::uint32_t>::max(), "u32"));
}

std::optional<std::uint32_t> optional_u32_arg(const CommandMessage& message, std::string_view key)
{
    const Json* value = optional_member(message, key);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint32_t>(
        read_unsigned(message, key, *value, std::numeric_limits<std::uint32_t>::max(), "u32"));
}

std::uint8_t u8_arg(const CommandMessage& message, std::string_view key)
{
    return static_cast<std::uint8_t>(read_unsigned(message, key, required_member(message, key), 255, "u8"));
}

std::vector<std::string> string_list_arg(const CommandMessage& message, std::string_view key)
{
    return read_string_list(message, key, required_member(message, key));
}

std::optional<std::vector<std::string>> optional_string_list_arg(const CommandMessage& message, std::string_view key)
{
    const Json* value = optional_member(message, key);
    if (!value)
        return std::nullopt;
    return read_string_list(message, key, *value);
}

const Json& value_arg(const CommandMessage& message, std::string_view key)
{
    return required_member(message, key);
}

} // namespace folvyn::app
