#pragma once

#include <cstddef>
#include <string_view>

namespace folvyn {

// The shortest decimal digits that read back as the same value, trailing
// zeros dropped, and the decimal exponent of the first digit: 2.5 gives "25"
// and 0, 1500.0 gives "15" and 3, 0.0 gives "0" and 0. For finite values
// that are not negative.
struct ShortestDigits {
    char digits[24];
    int count = 0;
    int exponent = 0;

    std::string_view text() const noexcept { return {digits, static_cast<std::size_t>(count)}; }
};

ShortestDigits shortest_digits(double value);
ShortestDigits shortest_digits(float value);

} // namespace folvyn
