// Typed values, containers and the shared small readers of JsonTextReader.
#include "json/json_scan.hpp"

#include <cmath>
#include <limits>

namespace folvyn {

// --- Scalars ---

std::string_view JsonTextReader::read_string_view(std::string_view expected)
{
    // Skipping white space before the end test lets a text of blanks alone fail as an end of file,
    // not as a wrong type.
    const int c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    if (c != '"')
        fail_wrong_type(expected);
    advance();
    return scan_string_body();
}

// Copies the view at once, so the result outlives the next string read, which a view from
// read_string_view does not.
std::string JsonTextReader::read_string(std::string_view expected) { return std::string(read_string_view(expected)); }

bool JsonTextReader::read_bool()
{
    const int c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    if (c == 't') {
        advance();
        scan_literal("rue");
        return true;
    }
    if (c == 'f') {
        advance();
        scan_literal("alse");
        return false;
    }
    fail_wrong_type("a boolean");
}

JsonNumber JsonTextReader::read_number(std::string_view expected)
{
    const int c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    if (c != '-' && !(c >= '0' && c <= '9'))
        fail_wrong_type(expected);
    return scan_number();
}

double JsonTextReader::read_f64() { return read_number("f64").as_double(); }

float JsonTextReader::read_f32()
{
    // Integers round once, straight to the nearest float (through a double
    // they could land on a midpoint and round the wrong way); a number written
    // with a fraction or an exponent is a double first. Beyond the float range
    // the result is an infinity of the same sign.
    constexpr double float_overflow = 0x1.ffffffp127; // first double that rounds to infinity
    const JsonNumber number = read_number("f32");
    switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
        return static_cast<float>(number.unsigned_value);
    case JsonNumber::Kind::negative_integer:
        return static_cast<float>(number.negative_value);
    case JsonNumber::Kind::floating:
        break;
    }
    // This test must precede the cast, because converting a double beyond the float range is
    // undefined. For example, -1e39 reaches the threshold in magnitude and becomes negative
    // infinity through signbit.
    if (std::fabs(number.float_value) >= float_overflow)
        return std::signbit(number.float_value) ? -std::numeric_limits<float>::infinity()
                                                : std::numeric_limits<float>::infinity();
    return static_cast<float>(number.float_value);
}

// Picks the message by kind: a floating number is the wrong type, an integer the right type with
// an unusable value. For u8, 2.5 gives the invalid-type error and 300 the invalid-value error. The
// number is already consumed, so the point lies right after it.
void JsonTextReader::fail_integer(const JsonNumber& number, std::string_view name)
{
    if (number.kind == JsonNumber::Kind::floating)
        fail_here(invalid_type_message(number.describe(), name));
    fail_here(invalid_value_message(number.describe(), name));
}

std::uint64_t JsonTextReader::read_unsigned_within(std::uint64_t max, std::string_view name)
{
    const JsonNumber number = read_number(name);
    // The kind is tested first because unsigned_value means something only for that kind. With max
    // 255, 255 passes, 256 fails on the range and -1 fails on the kind.
    if (number.kind != JsonNumber::Kind::unsigned_integer || number.unsigned_value > max)
        fail_integer(number, name);
    return number.unsigned_value;
}

std::int64_t JsonTextReader::read_signed_within(std::int64_t min, std::int64_t max, std::string_view name)
{
    const JsonNumber number = read_number(name);
    // Only max is checked here and only min in the negative branch, so the range must include
    // zero. A negative max would turn into a huge unsigned limit. For i32, 2147483648 exceeds max,
    // is not of the negative kind either, and so falls through to fail_integer.
    if (number.kind == JsonNumber::Kind::unsigned_integer && number.unsigned_value <= static_cast<std::uint64_t>(max))
        return static_cast<std::int64_t>(number.unsigned_value);
    if (number.kind == JsonNumber::Kind::negative_integer && number.negative_value >= min)
        return number.negative_value;
    fail_integer(number, name);
}

std::int32_t JsonTextReader::read_i32()
{
    return static_cast<std::int32_t>(read_signed_within(INT32_MIN, INT32_MAX, "i32"));
}

bool JsonTextReader::read_null()
{
    // Any other byte, and the end of the text too, answers false with only white space consumed,
    // so the caller can go on to read the value. Once an "n" is seen the reader is committed to
    // the literal.
    if (peek_skipping_white_space() != 'n')
        return false;
    advance();
    scan_literal("ull");
    return true;
}

void JsonTextReader::read_unit()
{
    const int c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    if (c != 'n')
        fail_wrong_type("unit");
    advance();
    scan_literal("ull");
}

// --- Structure ---

void JsonTextReader::enter()
{
    // The count starts at 128 and fails on reaching 0, so 127 nested containers leave 1 and the
    // next one fails. The bracket is not yet consumed at that moment, which puts the error point
    // just after it. Each successful call needs a matching leave().
    if (--m_remaining_depth == 0)
        fail_after_next("recursion limit exceeded");
    advance();
}

void JsonTextReader::expect_colon()
{
    const int c = peek_skipping_white_space();
    if (c == ':') {
        advance();
        return;
    }
    fail_after_next(c < 0 ? "EOF while parsing an object" : "expected `:`");
}

bool JsonTextReader::next_element(bool& first)
{
    int c = peek_skipping_white_space();
    if (c == ']')
        return false;
    // A comma is taken as a separator only after the first element. In "[,1]" the walk clears
    // `first` and stops at the comma, leaving the element's own reader to reject it. In "[1 2]"
    // the missing comma fails here.
    if (c == ',' && !first) {
        advance();
        c = peek_skipping_white_space();
    } else if (c < 0) {
        fail_after_next("EOF while parsing a list");
    } else if (first) {
        first = false;
    } else {
        fail_after_next("expected `,` or `]`");
    }
    // An empty array has already returned above, so a "]" seen at this point can only follow a
    // comma, as in "[1,]".
    if (c == ']')
        fail_after_next("trailing comma");
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    return true;
}

// Walks members as next_element walks elements, but also consumes the key and stops before its
// colon. That lets read_record report a repeated key before touching the colon or value. In "{,",
// the leading comma is not a separator and ends as "key must be a string".
std::optional<std::string_view> JsonTextReader::next_key(bool& first)
{
    int c = peek_skipping_white_space();
    if (c == '}')
        return std::nullopt;
    if (c == ',' && !first) {
        advance();
        c = peek_skipping_white_space();
    } else if (c < 0) {
        fail_after_next("EOF while parsing an object");
    } else if (first) {
        first = false;
    } else {
        fail_after_next("expected `,` or `}`");
    }
    if (c == '"') {
        advance();
        return scan_string_body();
    }
    if (c == '}')
        fail_after_next("trailing comma");
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    fail_after_next("key must be a string");
}

// Consumes the opening bracket and takes one nesting level, which end_object() or end_array()
// gives back. The answer tells the caller which of the two must follow.
JsonTextReader::Container JsonTextReader::begin_record(std::string_view expected)
{
    const int c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    if (c == '{') {
        enter();
        return Container::object;
    }
    if (c == '[') {
        enter();
        return Container::array;
    }
    fail_wrong_type(expected);
}

void JsonTextReader::begin_list(std::string_view expected)
{
    const int c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    if (c != '[')
        fail_wrong_type(expected);
    enter();
}

void JsonTextReader::end_object()
{
    // The level is returned before the bracket is checked, so the allowance is restored even when
    // the check throws.
    leave();
    if (peek_skipping_white_space() != '}')
        fail_after_next("expected `,` or `}`");
    advance();
}

void JsonTextReader::end_array()
{
    leave();
    const int c = peek_skipping_white_space();
    if (c == ']') {
        advance();
        return;
    }
    // Reached when read_record has filled all its keys and stops without asking for another
    // element. With two keys, "[1,2,]" gives "trailing comma" and "[1,2,3]" gives "trailing
    // characters". The argument is evaluated before the call, so the point follows the byte after
    // the comma and white space.
    if (c == ',') {
        advance();
        fail_after_next(peek_skipping_white_space() == ']' ? "trailing comma" : "trailing characters");
    }
    fail_after_next(c < 0 ? "EOF while parsing a list" : "trailing characters");
}

JsonTextError JsonTextReader::close_and_place(Container container, const JsonTextError& error)
{
    // Moves the position only as far as the error's point requires; an unexpected byte is left
    // unread. For {"a":1,"a":2} the repeated key throws before its colon, so nothing closes here
    // and the error is placed after ten bytes, at that colon.
    const int c = peek_skipping_white_space();
    if (container == Container::object) {
        if (c == '}')
            advance();
    } else if (c == ']') {
        advance();
    } else if (c == ',') {
        advance();
        peek_skipping_white_space();
    }
    return placed(error);
}

void JsonTextReader::expect_end()
{
    if (peek_skipping_white_space() >= 0)
        fail_after_next("trailing characters");
}

std::size_t JsonTextReader::read_unit_variant(std::span<const std::string_view> names)
{
    // Fails right after the name's closing quote, so an unknown name wins over any error in what
    // follows. It also turns the view into an index before another string read could invalidate
    // it.
    auto lookup = [&](std::string_view name) {
        const std::size_t index = find_key(names, name);
        if (index == names.size())
            fail_here(unknown_variant_message(name, names));
        return index;
    };
    int c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing a value");
    if (c == '"') {
        advance();
        return lookup(scan_string_body());
    }
    if (c != '{')
        fail_after_next("expected value");
    enter();
    c = peek_skipping_white_space();
    if (c < 0)
        fail_after_next("EOF while parsing an object");
    if (c == '}')
        fail_after_next("expected value");
    if (c != '"')
        fail_after_next("key must be a string");
    advance();
    const std::size_t index = lookup(scan_string_body());
    expect_colon();
    read_unit();
    leave();
    // Exactly one member is allowed: after the null, even a comma fails with "expected value", so
    // {"a":null,"b":null} is refused at the comma.
    c = peek_skipping_white_space();
    if (c == '}') {
        advance();
        return index;
    }
    fail_after_next(c < 0 ? "EOF while parsing an object" : "expected value");
}

// Compares bytes exactly, in table order, so the first of two equal keys wins. The size of the
// table is the miss answer, which callers must test before using the index.
std::size_t find_key(std::span<const std::string_view> keys, std::string_view key) noexcept
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return i;
    }
    return keys.size();
}

// --- Shared small readers ---

std::uint64_t read_integer(JsonTextReader& reader) { return reader.read_u64(); }

std::optional<std::uint64_t> read_opt_unsigned(JsonTextReader& reader, bool& first)
{
    // On none the "]" is still unread, so the caller must finish with end_array().
    if (!reader.next_element(first))
        return std::nullopt;
    return reader.read_u64("usize");
}

std::uint64_t json_number_to_unsigned(const JsonNumber& number)
{
    // Goes by how the number was written, not by its value: 5 is accepted, -5 is an invalid value,
    // and 5.0 is an invalid type because its fraction makes it floating.
    switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
        return number.unsigned_value;
    case JsonNumber::Kind::negative_integer:
        throw JsonTextError(invalid_value_message(number.describe(), "usize"));
    case JsonNumber::Kind::floating:
        break;
    }
    throw JsonTextError(invalid_type_message(number.describe(), "usize"));
}

} // namespace folvyn
