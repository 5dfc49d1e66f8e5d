#pragma once

#include "base/error.hpp"

#include <functional>
#include <string>

namespace folvyn::test {

// The error sentence (message and causes) that the action throws, or
// "(no error)" when it returns.
inline std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return error_chain_text(e);
    }
    return "(no error)";
}

} // namespace folvyn::test
