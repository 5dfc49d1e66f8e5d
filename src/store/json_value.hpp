#pragma once

#include "base/json_text.hpp"

#include <string_view>

namespace folvyn::store {

// Parses JSON text into a value (any kind, strings checked as UTF-8). The
// parser keeps its own stack, so deep nesting cannot overflow ours. Throws
// Error with the parser's message, without its internal tag.
Json parse_json_value(std::string_view text);

} // namespace folvyn::store
