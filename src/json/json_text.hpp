#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace folvyn {

using Json = nlohmann::json; // objects keep their keys in byte order

// Numbers as every JSON text of the program writes them: the shortest digits
// that read back to the same value; whole values end in ".0"; the plain form
// for decimal exponents -5..15 (f64) or -6..12 (f32), otherwise "1e+16",
// "1.5e-7". NaN and infinities are written as "null".
void append_f64(std::string& out, double value);
void append_f32(std::string& out, float value);
std::string format_f64(double value);
std::string format_f32(float value);

// A JSON string: only '"', '\\' and bytes below 0x20 are escaped; every other
// byte (non-ASCII UTF-8 included) is copied as it stands.
void append_json_string(std::string& out, std::string_view text);

// Printers of a JSON value in the two text forms: compact (no white space)
// and pretty (two-space indent, ": " after keys, "[]"/"{}" when empty, no
// final line break). Object members come out in the value's (sorted) order.
std::string json_compact(const Json& value);
std::string json_pretty(const Json& value);
void append_json_compact(std::string& out, const Json& value);

} // namespace folvyn
