#pragma once

#include "json/json_text.hpp"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace folvyn {

// The messages of every strict JSON reader of the program (from text and from
// a value alike) and the descriptions of the values they met. The text reader
// adds its own " at line L column C" after these; the value readers add nothing.

// "invalid type: <found>, expected <expected>"
std::string invalid_type_message(std::string_view found, std::string_view expected);
// "invalid value: <found>, expected <expected>"
std::string invalid_value_message(std::string_view found, std::string_view expected);
// "invalid length <length>, expected <expected>"
std::string invalid_length_message(std::uint64_t length, std::string_view expected);
// "missing field `<key>`"
std::string missing_field_message(std::string_view key);
// "duplicate field `<key>`"
std::string duplicate_field_message(std::string_view key);
// "unknown variant `<name>`, expected <list>", the list as variant_list_text gives it.
std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> variants);
std::string unknown_variant_message(std::string_view name, std::initializer_list<std::string_view> variants);

// The accepted names, each in backticks: "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
// ("there are no variants" for an empty list).
std::string variant_list_text(std::span<const std::string_view> variants);

// Descriptions of a value met where another was expected.
std::string describe_null(); // null
std::string describe_bool(bool value); // boolean `true`
std::string describe_integer(std::int64_t value); // integer `-1`
std::string describe_unsigned(std::uint64_t value); // integer `18446744073709551615`
std::string describe_float(double value); // floating point `2.5`
std::string describe_string(std::string_view text); // string "a\"b"
std::string describe_sequence(); // sequence
std::string describe_map(); // map
// The description of a JSON value of any kind, by the rules above.
std::string describe_json(const Json& value);

// The shortest text that reads back as the same double, as messages show it:
// a whole number of up to 16 digits ends in ".0" (100.0, -0.0); decimal
// exponents below -5 or above 15 are written with a bare exponent (1e16,
// 1.5e-7); non-finite values are "NaN", "inf" and "-inf".
std::string message_float_text(double value);

// Text in double quotes with '"' and '\\' escaped by a backslash, tab, line
// feed, carriage return and NUL as \t \n \r \0, and every other control
// character (C0, DEL, C1) as \u{hex}.
std::string quoted_message_text(std::string_view text);

} // namespace folvyn
