#pragma once

#include "json/json_parse.hpp"

namespace folvyn::store {

// Stored books are parsed by the program's one JSON parser.
using folvyn::parse_json_value;

} // namespace folvyn::store
