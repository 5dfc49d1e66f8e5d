#pragma once

#include "json/json_text.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace folvyn {

// Readers of one JSON value (a command argument, a member of a parsed
// record) by the strict rules of the program's text readers. Each throws
// folvyn::Error with the shared message (json/json_messages.hpp) and no
// position: "invalid type: integer `5`, expected a string".

std::string read_json_string(const Json& value);
bool read_json_bool(const Json& value);
// A whole number from 0 to max; `expected` names the kind ("u8", "u32", "usize").
std::uint64_t read_json_unsigned(const Json& value, std::uint64_t max, std::string_view expected);
// Any number; whole numbers are converted to the nearest double.
double read_json_f64(const Json& value);
// An enumeration without data: a string naming the variant, or an object
// with one member keyed by the name and holding null. Answers the index.
std::size_t read_json_unit_variant(const Json& value, std::span<const std::string_view> names);
// A whole number from min to max.
std::int64_t read_json_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view expected);
// Any number, converted to the nearest float; beyond float's range it
// becomes an infinity of the same sign.
float read_json_f32(const Json& value);
// A string moved out of a value the caller gives up.
std::string take_json_string(Json& value);

// "invalid type: <value>, expected <expected>"
[[noreturn]] void fail_json_type(const Json& value, std::string_view expected);
// "invalid value: <value>, expected <expected>"
[[noreturn]] void fail_json_value(const Json& value, std::string_view expected);
// Refuses a variant's member value other than null ("expected unit").
void check_json_unit_content(const Json* content);

} // namespace folvyn
