/*
 * Converts values of an already parsed Json tree to C++ types, checking the kind first and then,
 * for integers, the range. A mismatch throws a plain Error with no line or column, since the tree
 * holds no text positions. The wording comes from the same message functions the text reader uses,
 * and the variant lookup shares its find_key.
 */
#include "json/json_value_read.hpp"

#include "base/error.hpp"
#include "json/json_messages.hpp"
#include "json/json_scan.hpp"

#include <cmath>
#include <limits>

namespace folvyn {

namespace {

// The first double that rounds to infinity as a float: halfway between
// FLT_MAX and the next power of two (ties go to the even infinity).
constexpr double float_overflow = 0x1.ffffffp127;

} // namespace

// For a value of the wrong kind; fail_json_value is for the right kind with unacceptable content.
// Read as an unsigned integer up to 255, 2.5 fails here and 300 fails there.
void fail_json_type(const Json& value, std::string_view expected)
{
    throw Error(invalid_type_message(describe_json(value), expected));
}

void fail_json_value(const Json& value, std::string_view expected)
{
    throw Error(invalid_value_message(describe_json(value), expected));
}

std::string read_json_string(const Json& value)
{
    if (!value.is_string())
        fail_json_type(value, "a string");
    return value.get_ref<const std::string&>();
}

bool read_json_bool(const Json& value)
{
    if (!value.is_boolean())
        fail_json_type(value, "a boolean");
    return value.get<bool>();
}

std::uint64_t read_json_unsigned(const Json& value, std::uint64_t max, std::string_view expected)
{
    // Must come before the is_number_integer test, which is true for unsigned numbers as well.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max)
            fail_json_value(value, expected);
        return number;
    }
    if (value.is_number_integer()) {
        // A value built in code may hold a non-negative number as signed.
        const auto number = value.get<std::int64_t>();
        // The sign is tested before the cast, because -1 would become the largest 64-bit value and
        // pass when max is that large.
        if (number < 0 || static_cast<std::uint64_t>(number) > max)
            fail_json_value(value, expected);
        return static_cast<std::uint64_t>(number);
    }
    fail_json_type(value, expected);
}

double read_json_f64(const Json& value)
{
    // Integers are accepted too; those beyond 2^53 may be rounded to the nearest double.
    if (!value.is_number())
        fail_json_type(value, "f64");
    return value.get<double>();
}

std::size_t read_json_unit_variant(const Json& value, std::span<const std::string_view> names)
{
    std::string_view name;
    const Json* content = nullptr;
    if (value.is_string()) {
        name = value.get_ref<const std::string&>();
    } else if (value.is_object()) {
        // An empty object fails here as well, which keeps begin() below valid.
        if (value.size() != 1)
            fail_json_value(value, "map with a single key");
        name = value.begin().key();
        content = &value.begin().value();
    } else {
        fail_json_type(value, "string or map");
    }
    // The name is looked up before the content is checked, so an unknown variant wins over content
    // that is not null.
    const std::size_t index = find_key(names, name);
    if (index == names.size())
        throw Error(unknown_variant_message(name, names));
    check_json_unit_content(content);
    return index;
}

void check_json_unit_content(const Json* content)
{
    // A null pointer means the variant was a bare string and has no content to check.
    if (content && !content->is_null())
        fail_json_type(*content, "unit");
}

std::int64_t read_json_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view expected)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Only max is compared here, so `min` must not be above zero, and `max` must not be
        // negative or the cast would make it huge.
        if (number > static_cast<std::uint64_t>(max))
            fail_json_value(value, expected);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < min || number > max)
            fail_json_value(value, expected);
        return number;
    }
    fail_json_type(value, expected);
}

float read_json_f32(const Json& value)
{
    // Integers are converted in one rounding step, not through a double.
    if (value.is_number_unsigned())
        return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return static_cast<float>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Tested before the cast, which is undefined beyond the float range. A NaN fails the
        // comparison and stays NaN.
        if (std::fabs(number) >= float_overflow)
            return std::signbit(number) ? -std::numeric_limits<float>::infinity()
                                        : std::numeric_limits<float>::infinity();
        return static_cast<float>(number);
    }
    fail_json_type(value, "f32");
}

std::string take_json_string(Json& value)
{
    if (!value.is_string())
        fail_json_type(value, "a string");
    // Moves the text out instead of copying it as read_json_string does. The value remains a
    // string with unspecified content, so the caller must not rely on it afterwards.
    return std::move(value.get_ref<std::string&>());
}

} // namespace folvyn
