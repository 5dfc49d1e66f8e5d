/*
 * Reads typed arguments out of a command's payload. The typed functions hand a small reader to
 * record_arg or optional_record_arg, which fetch the member through required_member or
 * optional_member and turn the reader's Error into a Refusal. Readers therefore throw a plain
 * Error and need not know the key or the command.
 */
#include "app/args.hpp"

#include "json/json_messages.hpp"
#include "json/json_value_read.hpp"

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

// Kept apart from the missing-key refusal because find_member returns nullptr for a bytes payload
// too, which would then be reported as an absent key.
[[noreturn]] void refuse_bytes(const CommandMessage& message, std::string_view key)
{
    refuse_argument(message, key,
        "command " + message.name + " expected a value for key " + std::string(key) +
            " but the IPC call used a bytes payload");
}

std::uint32_t read_u32(const Json& value)
{
    return static_cast<std::uint32_t>(read_json_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32"));
}

// The narrowing cast relies on read_json_unsigned refusing whatever exceeds the limit passed to
// it, such as 256 here.
std::uint8_t read_u8(const Json& value)
{
    return static_cast<std::uint8_t>(read_json_unsigned(value, std::numeric_limits<std::uint8_t>::max(), "u8"));
}

std::vector<std::string> read_string_list(const Json& value)
{
    if (!value.is_array())
        throw Error(invalid_type_message(describe_json(value), "a sequence"));
    std::vector<std::string> out;
    out.reserve(value.size());
    // An element that is refused ends the whole reading; no partial list is returned.
    for (const auto& element : value)
        out.push_back(read_json_string(element));
    return out;
}

} // namespace

// Throws the derived Refusal, which record_arg passes on untouched, so the prefix is not added
// twice.
void refuse_argument(const CommandMessage& message, std::string_view key, std::string_view reason)
{
    throw Refusal("invalid args `" + std::string(key) + "` for command `" + message.name + "`: " + std::string(reason));
}

// The reference points into the message's payload and must not outlive it. A null value counts as
// present and goes on to the reader, while a payload that is not an object is reported as a
// missing key.
const Json& required_member(const CommandMessage& message, std::string_view key)
{
    if (is_bytes(message))
        refuse_bytes(message, key);
    const Json* value = find_member(message, key);
    if (!value)
        refuse_argument(message, key, "command " + message.name + " missing required key " + std::string(key));
    return *value;
}

// Being optional does not excuse a bytes payload, which is still refused. An explicit null reads
// the same as an absent key.
const Json* optional_member(const CommandMessage& message, std::string_view key)
{
    if (is_bytes(message))
        refuse_bytes(message, key);
    const Json* value = find_member(message, key);
    if (!value || value->is_null())
        return nullptr;
    return value;
}

std::string string_arg(const CommandMessage& message, std::string_view key)
{
    return record_arg(message, key, read_json_string);
}

std::optional<std::string> optional_string_arg(const CommandMessage& message, std::string_view key)
{
    return optional_record_arg(message, key, read_json_string);
}

bool bool_arg(const CommandMessage& message, std::string_view key) { return record_arg(message, key, read_json_bool); }

std::optional<bool> optional_bool_arg(const CommandMessage& message, std::string_view key)
{
    return optional_record_arg(message, key, read_json_bool);
}

std::uint32_t u32_arg(const CommandMessage& message, std::string_view key)
{
    return record_arg(message, key, read_u32);
}

std::optional<std::uint32_t> optional_u32_arg(const CommandMessage& message, std::string_view key)
{
    return optional_record_arg(message, key, read_u32);
}

std::uint8_t u8_arg(const CommandMessage& message, std::string_view key) { return record_arg(message, key, read_u8); }

std::vector<std::string> string_list_arg(const CommandMessage& message, std::string_view key)
{
    return record_arg(message, key, read_string_list);
}

// An empty array gives a list with no elements, which callers can tell apart from an unset
// argument.
std::optional<std::vector<std::string>> optional_string_list_arg(const CommandMessage& message, std::string_view key)
{
    return optional_record_arg(message, key, read_string_list);
}

// Runs no reader, so the caller has to check the type itself.
const Json& value_arg(const CommandMessage& message, std::string_view key) { return required_member(message, key); }

} // namespace folvyn::app
