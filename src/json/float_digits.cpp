/*
 * Splits the scientific form written by std::to_chars into bare digits and an exponent, separately
 * for double and float because the shortest digits depend on the type.
 */
#include "json/float_digits.hpp"

#include <charconv>

namespace folvyn {

namespace {

template <class Float>
ShortestDigits digits_of(Float value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // Form: d[.ddd]e[+-]xx
    ShortestDigits d;
    char* p = buffer;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.digits[d.count++] = *p;
    }
    // from_chars rejects a leading plus, so it is skipped; a minus stays.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, d.exponent);
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    return d;
}

} // namespace

ShortestDigits shortest_digits(double value) { return digits_of(value); }
ShortestDigits shortest_digits(float value) { return digits_of(value); }

} // namespace folvyn
