#pragma once

#include "base/unicode.hpp"

#include <string>
#include <string_view>

namespace folvyn {

// A name as a note the window shows says it: between FIRST STRONG ISOLATE and
// POP DIRECTIONAL ISOLATE, without a direction control of its own, so that an
// Arabic name among English words, or a Latin one among Arabic words, keeps
// its place and moves no figure that follows it.
inline std::string isolated_text(std::string_view text)
{
    return "\u2068" + without_direction_controls(text) + "\u2069";
}

} // namespace folvyn
