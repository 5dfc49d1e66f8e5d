/*
 * Reads one parsed JSON value as a C++ value, checking its kind first; a mismatch throws Error
 * with a description of the value and of what was expected. fail_type reports a wrong kind,
 * fail_value a right kind whose content is not acceptable.
 */
#include "base/json_value_read.hpp"

#include "base/error.hpp"
#include "base/json_messages.hpp"
#include "base/json_scan.hpp"

namespace folvyn {

namespace {

[[noreturn]] void fail_type(const Json& value, std::string_view expected)
{
    throw Error(invalid_type_message(describe_json(value), expected));
}

[[noreturn]] void fail_value(const Json& value, std::string_view expected)
{
    throw Error(invalid_value_message(describe_json(value), expected));
}

} // namespace

std::string read_json_string(const Json& value)
{
    if (!value.is_string())
        fail_type(value, "a string");
    return value.get_ref<const std::string&>();
}

bool read_json_bool(const Json& value)
{
    if (!value.is_boolean())
        fail_type(value, "a boolean");
    return value.get<bool>();
}

std::uint64_t read_json_unsigned(const Json& value, std::uint64_t max, std::string_view expected)
{
    // is_number_integer is true for unsigned values too, so this test comes first; otherwise
    // numbers above the int64_t range would be read as signed.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max)
            fail_value(value, expected);
        return number;
    }
    if (value.is_number_integer()) {
        // A value built in code may hold a non-negative number as signed.
        const auto number = value.get<std::int64_t>();
        // The sign is tested before the cast, which would turn -1 into 2^64 - 1.
        if (number < 0 || static_cast<std::uint64_t>(number) > max)
            fail_value(value, expected);
        return static_cast<std::uint64_t>(number);
    }
    // Floating-point numbers end here as well, even 3.0.
    fail_type(value, expected);
}

double read_json_f64(const Json& value)
{
    // Integers are accepted too; beyond 2^53 the conversion may round them.
    if (!value.is_number())
        fail_type(value, "f64");
    return value.get<double>();
}

std::size_t read_json_unit_variant(const Json& value, std::span<const std::string_view> names)
{
    std::string_view name;
    const Json* content = nullptr;
    if (value.is_string()) {
        name = value.get_ref<const std::string&>();
    } else if (value.is_object()) {
        if (value.size() != 1)
            fail_value(value, "map with a single key");
        name = value.begin().key();
        content = &value.begin().value();
    } else {
        fail_type(value, "string or map");
    }
    const std::size_t index = find_key(names, name);
    if (index == names.size())
        throw Error(unknown_variant_message(name, names));
    // Both "a" and {"a": null} name variant a, while {"a": 1} fails here. The name is looked up
    // first, so an unknown one is reported before its content.
    if (content && !content->is_null())
        fail_type(*content, "unit");
    return index;
}

} // namespace folvyn
