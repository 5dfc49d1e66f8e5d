#pragma once

#include "app/message.hpp"
#include "base/error.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"
#include "json/record_value_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::app {

// A call refused before its work runs (a missing state or a malformed
// argument). Its message is the whole answer; it has no causes.
class Refusal : public Error {
public:
    using Error::Error;
};

// Argument readers. Each reads one member of the payload by its exact key and
// throws Refusal with the invalid-arguments text:
//   "invalid args `KEY` for command `NAME`: REASON"
// where REASON is "command NAME missing required key KEY", "command NAME
// expected a value for key KEY but the IPC call used a bytes payload", or the
// value reader's message ("invalid type: integer `5`, expected a string").
// Optional readers take an absent key, null, or a payload that is not an
// object as unset.
std::string string_arg(const CommandMessage& message, std::string_view key);
std::optional<std::string> optional_string_arg(const CommandMessage& message, std::string_view key);
bool bool_arg(const CommandMessage& message, std::string_view key);
std::optional<bool> optional_bool_arg(const CommandMessage& message, std::string_view key);
std::uint32_t u32_arg(const CommandMessage& message, std::string_view key);
std::optional<std::uint32_t> optional_u32_arg(const CommandMessage& message, std::string_view key);
std::uint8_t u8_arg(const CommandMessage& message, std::string_view key);
std::vector<std::string> string_list_arg(const CommandMessage& message, std::string_view key);
std::optional<std::vector<std::string>> optional_string_list_arg(const CommandMessage& message, std::string_view key);

// Any JSON value, null included; the key itself must be present.
const Json& value_arg(const CommandMessage& message, std::string_view key);

// The member's value for a record or enumeration reader, or nullptr when an
// optional argument is unset. Required: refuses a missing key or bytes.
const Json& required_member(const CommandMessage& message, std::string_view key);
const Json* optional_member(const CommandMessage& message, std::string_view key);

// Reads a record with reader(const Json&) -> T; an Error from the reader
// becomes the refusal with the reader's message as its reason.
template <class Reader>
auto record_arg(const CommandMessage& message, std::string_view key, Reader&& reader)
    -> decltype(reader(std::declval<const Json&>()));

template <class Reader>
auto optional_record_arg(const CommandMessage& message, std::string_view key, Reader&& reader)
    -> std::optional<decltype(reader(std::declval<const Json&>()))>;

[[noreturn]] void refuse_argument(const CommandMessage& message, std::string_view key, std::string_view reason);

// Reads a call's arguments into a described record (json/record.hpp): one
// member per field, in declaration order, by the field's key and with the
// field's value reader. A std::optional member is optional (an absent key or
// null is none); every other member is required. The refusals are those of
// the readers above, and the first one ends the reading.
template <DescribedRecord Args>
Args args_record(const CommandMessage& message);

template <class Reader>
auto record_arg(const CommandMessage& message, std::string_view key, Reader&& reader)
    -> decltype(reader(std::declval<const Json&>()))
{
    const Json& value = required_member(message, key);
    try {
        return reader(value);
    } catch (const Refusal&) {
        throw;
    } catch (const Error& e) {
        refuse_argument(message, key, e.what());
    }
}

template <class Reader>
auto optional_record_arg(const CommandMessage& message, std::string_view key, Reader&& reader)
    -> std::optional<decltype(reader(std::declval<const Json&>()))>
{
    const Json* value = optional_member(message, key);
    if (!value)
        return std::nullopt;
    try {
        return reader(*value);
    } catch (const Refusal&) {
        throw;
    } catch (const Error& e) {
        refuse_argument(message, key, e.what());
    }
}

template <DescribedRecord Args>
Args args_record(const CommandMessage& message)
{
    Args args{};
    std::size_t position = 0;
    for_each_field<Args>([&](const auto& field) {
        using T = typename std::decay_t<decltype(field)>::Type;
        const Json* value =
            record_rules::is_optional<T> ? optional_member(message, field.key) : &required_member(message, field.key);
        if (value) {
            try {
                record_value::field_readers<Args, const Json>[position](*value, args);
            } catch (const Error& e) {
                refuse_argument(message, field.key, e.what());
            }
        }
        ++position;
    });
    return args;
}

} // namespace folvyn::app
