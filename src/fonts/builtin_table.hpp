#pragma once

// The generated table of built-in cover fonts (internal to the module).

#include "fonts/fonts.hpp"

#include <vector>

namespace folvyn::fonts {

const std::vector<BuiltinFont>& builtin_font_table();

} // namespace folvyn::fonts
