#pragma once

#include "base/json_text.hpp"

#include <string_view>

namespace folvyn::store {

// Parses JSON text into a value (any kind, strings checked as UTF-8). At
// most 127 arrays and objects may be open at once; a deeper value fails with
// "recursion limit exceeded at line L column C", so that nothing that later
// prints or reads the value recursively can exhaust the stack. Throws Error
// with the parser's message, without its internal tag.
Json parse_json_value(std::string_view text);

} // namespace folvyn::store
