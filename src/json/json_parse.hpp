#pragma once

// The one way from JSON text to a JSON value. Every parse of outside text
// (stored books, job rows, the window's and the test host's bridge messages,
// command arguments) goes through parse_json_value, so the nesting limit,
// the UTF-8 check and the form and placement of messages are the same
// everywhere, and the same as those of the strict text readers
// (json/json_scan.hpp).

#include "json/json_text.hpp"

#include <cstddef>
#include <string_view>

namespace folvyn {

// The nesting allowance of every JSON reader of the program: fewer than this
// many arrays and objects may be open at once (at most 127). Deeper values
// are refused with "recursion limit exceeded", so that nothing that later
// prints, copies or reads a value recursively can exhaust the stack.
inline constexpr int json_nesting_limit = 128;

struct JsonParseOptions {
    // Refuse a key given twice in the outermost object ("duplicate field
    // `k`"); deeper objects keep the last of repeated keys.
    bool unique_top_keys = false;
};

// Parses one JSON value with nothing but white space after it; strings are
// checked as UTF-8. Throws Error with the parser's sentence (never its
// internal tag); a value nested too deeply fails with
// "recursion limit exceeded at line L column C", placed just after the
// bracket that went too deep.
Json parse_json_value(std::string_view text, JsonParseOptions options = {});

// How many arrays and objects are open at the deepest point of a value
// (0 for a scalar), counted without recursion and without looking deeper
// than `stop_at` levels (the answer is then `stop_at`).
std::size_t json_nesting_depth(const Json& value, std::size_t stop_at);

// Whether a value nests within the allowance when it is written `outer`
// levels deep inside another value.
bool json_nesting_fits(const Json& value, std::size_t outer = 0);

} // namespace folvyn
