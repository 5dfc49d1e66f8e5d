/*
 * Reads loosely written words, colours, texts and numbers into strict values, and gives an empty
 * optional for input it cannot use, so the caller picks the default. The JSON readers first check
 * for an object and a fitting value, then hand strings to the parsers that plain text uses:
 * json_hex_color_field to normalize_hex_color, json_number_field to parse_decimal_number. The
 * sequence steps keep their place in a position the caller owns, so successive calls walk one list
 * from front to back.
 */
#include "bookplan/values.hpp"

#include "base/unicode.hpp"

#include <charconv>
#include <cmath>

namespace folvyn::bookplan {

namespace {

// Changes single bytes from A to Z only, so the bytes of multi-byte UTF-8 characters pass through
// as they are.
std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_hex(char c) { return hex_digit_value(c) >= 0; }

// Optional sign, digits with an optional point and fraction, optional
// exponent; the whole text.
std::optional<double> decimal_number_text(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The number is read without its sign, since std::from_chars takes no leading "+"; a "-" is
    // put back on the result.
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    // Digits on either side of the point will do: "5." and ".5" pass, while "", "-" and "." stop
    // here.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // At least one digit was counted, so the copy is not empty and front() is valid. ".5" is read
    // as "0.5".
    std::string plain(text.substr(start));
    if (plain.front() == '.')
        plain.insert(plain.begin(), '0');
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A number too large for a double, such as "1e999", gives none rather than infinity.
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    if (error != std::errc{} || end != plain.data() + plain.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<model::Complexity> parse_complexity(std::string_view word)
{
    const std::string key = ascii_lower(trim_white_space(word));
    for (std::string_view simple : {"low", "easy", "bold", "simple", "minimal"}) {
        if (key == simple)
            return model::Complexity::simple;
    }
    for (std::string_view medium : {"medium", "normal", "moderate", "balanced"}) {
        if (key == medium)
            return model::Complexity::medium;
    }
    for (std::string_view rich : {"rich", "high", "dense", "complex", "detailed", "intricate"}) {
        if (key == rich)
            return model::Complexity::rich;
    }
    return std::nullopt;
}

std::optional<std::string> normalize_hex_color(std::string_view text)
{
    std::string_view digits = trim_white_space(text);
    // "##1a2B3c" becomes "1a2B3c" here and "#1a2B3c" on return; three digits stay three and are
    // not widened to six.
    while (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    if (digits.size() != 3 && digits.size() != 6)
        return std::nullopt;
    for (char c : digits) {
        if (!is_hex(c))
            return std::nullopt;
    }
    return "#" + std::string(digits);
}

std::optional<std::string> json_hex_color_field(const Json& value, std::string_view key)
{
    if (!value.is_object())
        return std::nullopt;
    auto it = value.find(key);
    if (it == value.end() || !it->is_string())
        return std::nullopt;
    return normalize_hex_color(it->get_ref<const std::string&>());
}

std::optional<std::string> json_text_field(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const std::string_view trimmed = trim_white_space(it->get_ref<const std::string&>());
    if (trimmed.starts_with('<'))
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<double> json_number_field(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    std::optional<double> number;
    if (it->is_number()) {
        number = it->get<double>();
    } else if (it->is_string()) {
        std::string_view text = trim_white_space(it->get_ref<const std::string&>());
        // Units may be stacked in either order, as in "12°%". For " 80 % " the first trim leaves
        // "80 %", the loop leaves "80 ", and the second trim below gives "80". A space between two
        // units ends the loop, so "80 % %" yields no number.
        while (true) {
            if (text.ends_with('%'))
                text.remove_suffix(1);
            else if (text.ends_with("\xC2\xB0")) // °
                text.remove_suffix(2);
            else
                break;
        }
        number = parse_decimal_number(trim_white_space(text));
    }
    if (number && std::isfinite(*number))
        return number;
    return std::nullopt;
}

std::optional<double> parse_decimal_number(std::string_view text) { return decimal_number_text(text); }

std::string trimmed_or(std::string_view text, std::string_view fallback)
{
    const std::string_view trimmed = trim_white_space(text);
    return std::string(trimmed.empty() ? fallback : trimmed);
}

std::optional<std::string> first_nonblank(std::span<const std::string> texts, std::size_t& pos)
{
    // The position moves on before the blank check, so the next call starts after the text
    // returned here, and a list with only blanks left ends at its size.
    while (pos < texts.size()) {
        const std::string_view trimmed = trim_white_space(texts[pos++]);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    return std::nullopt;
}

std::string first_chars(std::string_view text, std::size_t count)
{
    std::size_t pos = 0;
    // Stepping by whole code points means the cut never falls inside a multi-byte character. A
    // text shorter than the count comes back whole.
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

std::optional<std::string> next_keyword(std::span<const std::string> texts, std::size_t& pos)
{
    while (pos < texts.size()) {
        std::string keyword = first_chars(trim_white_space(texts[pos++]), keyword_max_chars);
        if (!keyword.empty())
            return keyword;
    }
    return std::nullopt;
}

} // namespace folvyn::bookplan
