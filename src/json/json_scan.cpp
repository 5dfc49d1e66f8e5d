/*
 * Reads JSON straight from text by moving one index forward, either decoding numbers and strings
 * or passing over whole values without keeping them. Each scan leaves the index just after what it
 * read, and an error takes its line and column from that index. Decoded strings with escapes are
 * built in a scratch buffer shared by all string reads, while skipped values keep their open
 * brackets in a second buffer. Decoding and skipping share the number and string walkers but
 * differ in how much they check.
 */
#include "json/json_scan.hpp"

#include "base/unicode.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace folvyn {

namespace {

// Takes an int so that the -1 standing for the end of the text can be passed in and is simply no
// digit.
bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

std::string with_position(const std::string& message, std::size_t line, std::size_t column)
{
    std::string text = message;
    text += " at line ";
    text += std::to_string(line);
    text += " column ";
    text += std::to_string(column);
    return text;
}

// Decimal exponent of the first significant digit of a number literal whose
// conversion left the double range; only its sign matters (overflow or
// underflow), so the exponent saturates.
long long leading_digit_exponent(std::string_view literal)
{
    // The literal has already passed scan_number_syntax, so a digit is sure to follow the sign,
    // the point and the exponent mark. For "123.4e400" the first significant digit has exponent 2
    // and the result is 402; for "0.001e-400" it is -3 and the result is -403.
    const std::size_t i = literal.front() == '-' ? 1 : 0;
    std::size_t integer_end = literal.find_first_not_of("0123456789", i);
    if (integer_end == std::string_view::npos)
        integer_end = literal.size();
    long long integer_digits = static_cast<long long>(integer_end - i);
    long long first = std::numeric_limits<long long>::min();
    for (std::size_t k = i; k < integer_end; ++k) {
        if (literal[k] != '0') {
            first = integer_digits - 1 - static_cast<long long>(k - i);
            break;
        }
    }
    std::size_t p = integer_end;
    if (p < literal.size() && literal[p] == '.') {
        ++p;
        for (std::size_t k = p; k < literal.size() && is_digit(literal[k]); ++k) {
            if (first == std::numeric_limits<long long>::min() && literal[k] != '0')
                first = -1 - static_cast<long long>(k - p);
        }
        while (p < literal.size() && is_digit(literal[p]))
            ++p;
    }
    long long exponent = 0;
    if (p < literal.size() && (literal[p] == 'e' || literal[p] == 'E')) {
        ++p;
        bool negative = false;
        if (literal[p] == '+' || literal[p] == '-')
            negative = literal[p++] == '-';
        for (; p < literal.size(); ++p) {
            // Further digits are dropped once the value reaches a thousand million, so an exponent
            // of any length cannot overflow the sum.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (literal[p] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    return first + exponent;
}

// An integer literal that fits 64 bits; "-0" and integers beyond the 64-bit
// range read as floating point.
std::optional<JsonNumber> integer_number(std::string_view literal, bool negative)
{
    const std::string_view digits = literal.substr(negative ? 1 : 0);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A value above 64 bits ends here with an error code, and the caller then reads the same
    // literal as a double.
    if (ec != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    JsonNumber number;
    if (!negative) {
        number.kind = JsonNumber::Kind::unsigned_integer;
        number.unsigned_value = value;
        return number;
    }
    constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
    // Minus zero has no integer form, so it goes on as the double -0.0. The limit is 2^63, one
    // more than the largest positive std::int64_t: -9223372036854775808 still fits and
    // -9223372036854775809 does not.
    if (value == 0 || value > most_negative)
        return std::nullopt;
    number.kind = JsonNumber::Kind::negative_integer;
    // The lowest value is picked by name because 2^63 cannot be negated as a signed 64-bit number.
    number.negative_value =
        value == most_negative ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
    return number;
}

} // namespace

// --- JsonTextError ---

JsonTextError::JsonTextError(std::string message)
    : Error(message)
    , m_message(std::move(message))
{
}

// Keeps the bare message beside the positioned one, so that placed() can give the error another
// position without repeating the first. The base is built before m_message, so the text is still
// there when with_position reads it.
JsonTextError::JsonTextError(std::string message, std::size_t line, std::size_t column)
    : Error(with_position(message, line, column))
    , m_message(std::move(message))
    , m_line(line)
    , m_column(column)
{
}

// --- JsonNumber ---

double JsonNumber::as_double() const
{
    // The kind says which of the three value fields counts. Integers beyond 2^53 may be rounded:
    // 9007199254740993 becomes 9007199254740992.
    switch (kind) {
    case Kind::unsigned_integer:
        return static_cast<double>(unsigned_value);
    case Kind::negative_integer:
        return static_cast<double>(negative_value);
    case Kind::floating:
        break;
    }
    return float_value;
}

std::string JsonNumber::describe() const
{
    switch (kind) {
    case Kind::unsigned_integer:
        return describe_unsigned(unsigned_value);
    case Kind::negative_integer:
        return describe_integer(negative_value);
    case Kind::floating:
        break;
    }
    return describe_float(float_value);
}

// --- Reader: positions and errors ---

JsonTextReader::JsonTextReader(std::string_view text)
    : m_text(text)
{
}

// Stops on the first byte that is not JSON white space without consuming it. The cast keeps a byte
// such as 0xFF apart from the -1 that marks the end.
int JsonTextReader::peek_skipping_white_space()
{
    while (m_index < m_text.size()) {
        const char c = m_text[m_index];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
            return static_cast<unsigned char>(c);
        ++m_index;
    }
    return -1;
}

JsonTextError JsonTextReader::error_at(std::string message, std::size_t point) const
{
    const std::string_view before = m_text.substr(0, point);
    const std::size_t last_line_feed = before.rfind('\n');
    const std::size_t line_start = last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1;
    std::size_t line = 1;
    for (std::size_t i = 0; i < line_start; ++i)
        line += before[i] == '\n';
    return JsonTextError(std::move(message), line, point - line_start);
}

void JsonTextReader::fail_here(std::string message) const { throw error_at(std::move(message), m_index); }

// For a byte that was only peeked at: it is counted as read, so the position matches that of an
// error raised after consuming it. At the end of the text the point stays at the end.
void JsonTextReader::fail_after_next(std::string message) const
{
    throw error_at(std::move(message), std::min(m_index + 1, m_text.size()));
}

JsonTextError JsonTextReader::placed(const JsonTextError& error) const { return error_at(error.message(), m_index); }

// Reads a scalar to its end before complaining, so the message can show its value and the position
// falls after it. A malformed scalar throws its own syntax error from the scan instead. Arrays and
// objects are not entered, and their error stands before the bracket.
void JsonTextReader::fail_wrong_type(std::string_view expected)
{
    std::string found;
    const int c = peek();
    if (c == 'n') {
        advance();
        scan_literal("ull");
        found = describe_null();
    } else if (c == 't') {
        advance();
        scan_literal("rue");
        found = describe_bool(true);
    } else if (c == 'f') {
        advance();
        scan_literal("alse");
        found = describe_bool(false);
    } else if (c == '-' || is_digit(c)) {
        found = scan_number().describe();
    } else if (c == '"') {
        advance();
        found = describe_string(scan_string_body());
    } else if (c == '[') {
        found = describe_sequence();
    } else if (c == '{') {
        found = describe_map();
    } else {
        fail_after_next("expected value");
    }
    fail_here(invalid_type_message(found, expected));
}

// --- Literals and numbers ---

void JsonTextReader::scan_literal(std::string_view rest)
{
    for (char expected : rest) {
        if (m_index == m_text.size())
            fail_here("EOF while parsing a value");
        // The byte is consumed before it is compared, so the error stands just after the wrong
        // one: "nuxl" fails at column 3. What follows a complete literal is left to the caller.
        const char c = m_text[m_index++];
        if (c != expected)
            fail_here("expected ident");
    }
}

// Passes over a number literal. `missing_digit_at_end` is the message when
// the text ends where a digit must stand.
JsonTextReader::NumberSyntax JsonTextReader::scan_number_syntax(const char* missing_digit_at_end)
{
    NumberSyntax syntax{m_index, peek() == '-', false};
    if (syntax.negative)
        advance();
    const int lead = peek();
    if (lead < 0)
        fail_here(missing_digit_at_end);
    // Consumed before it is judged, so that fail_here below counts a wrong byte as read.
    advance();
    if (lead == '0') {
        // JSON allows no leading zeros: "0" and "0.5" pass, "01" fails at column 2.
        if (is_digit(peek()))
            fail_after_next("invalid number");
    } else if (is_digit(lead)) {
        while (is_digit(peek()))
            advance();
    } else {
        fail_here("invalid number");
    }
    if (peek() == '.') {
        syntax.floating = true;
        advance();
        if (!is_digit(peek()))
            fail_after_next(peek() < 0 ? missing_digit_at_end : "invalid number");
        while (is_digit(peek()))
            advance();
    }
    if (peek() == 'e' || peek() == 'E') {
        syntax.floating = true;
        advance();
        if (peek() == '+' || peek() == '-')
            advance();
        const int digit = peek();
        if (digit < 0)
            fail_here(missing_digit_at_end);
        advance();
        if (!is_digit(digit))
            fail_here("invalid number");
        while (is_digit(peek()))
            advance();
    }
    return syntax;
}

JsonNumber JsonTextReader::scan_number()
{
    const NumberSyntax syntax = scan_number_syntax("EOF while parsing a value");
    const std::string_view literal = m_text.substr(syntax.start, m_index - syntax.start);
    // A fraction or an exponent makes a number floating even when its value is whole, so "1.0" and
    // "1e2" never become integers.
    if (!syntax.floating) {
        if (std::optional<JsonNumber> integer = integer_number(literal, syntax.negative))
            return *integer;
    }
    JsonNumber number;
    number.kind = JsonNumber::Kind::floating;
    const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), number.float_value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves its target unchanged when out of range and does not tell in which
        // direction, so the literal's exponent decides. "1e400" is refused, while "-1e-400"
        // becomes -0.0 and keeps its sign.
        if (leading_digit_exponent(literal) >= 0)
            fail_here("number out of range");
        number.float_value = syntax.negative ? -0.0 : 0.0;
    }
    return number;
}

// A number passed over: the same syntax, no range check, and a missing digit
// at the end of the text is a malformed number.
void JsonTextReader::skip_number() { scan_number_syntax("invalid number"); }

// --- Strings ---

std::uint16_t JsonTextReader::scan_hex4()
{
    // Fewer than four bytes left counts as a cut-off string, whatever those bytes are, and the
    // error is placed at the end of the text.
    if (m_text.size() - m_index < 4) {
        m_index = m_text.size();
        fail_here("EOF while parsing a string");
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_digit_value(static_cast<unsigned char>(m_text[m_index++]));
        if (digit < 0)
            fail_here("invalid escape");
        // Each digit shifts the earlier ones up by four bits, so "00e9" gives 0xE9. Four digits
        // fill at most 16 bits and the narrowing below loses nothing.
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

// Runs with the backslash already consumed and appends what the escape stands for to the scratch
// buffer.
void JsonTextReader::scan_escape()
{
    if (m_index == m_text.size())
        fail_here("EOF while parsing a string");
    const char c = m_text[m_index++];
    switch (c) {
    case '"':
    case '\\':
    case '/':
        m_scratch += c;
        return;
    case 'b':
        m_scratch += '\b';
        return;
    case 'f':
        m_scratch += '\f';
        return;
    case 'n':
        m_scratch += '\n';
        return;
    case 'r':
        m_scratch += '\r';
        return;
    case 't':
        m_scratch += '\t';
        return;
    case 'u':
        break;
    default:
        fail_here("invalid escape");
    }
    const std::uint16_t first = scan_hex4();
    // This range is only the second half of a surrogate pair and cannot come first. Refusing
    // unpaired halves matters for the result, because check_utf8 sees the raw bytes and not what
    // the escapes decode to.
    if (first >= 0xDC00 && first <= 0xDFFF)
        fail_here("lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) {
        append_utf8(m_scratch, first);
        return;
    }
    for (char expected : {'\\', 'u'}) {
        if (m_index == m_text.size())
            fail_here("EOF while parsing a string");
        if (m_text[m_index++] != expected)
            fail_here("unexpected end of hex escape");
    }
    const std::uint16_t second = scan_hex4();
    if (second < 0xDC00 || second > 0xDFFF)
        fail_here("lone leading surrogate in hex escape");
    append_utf8(m_scratch, 0x10000 + ((char32_t{first} - 0xD800) << 10 | (char32_t{second} - 0xDC00)));
}

// A passed-over string only has its escapes checked for form: what a \u
// escape encodes is never looked at.
void JsonTextReader::skip_escape()
{
    if (m_index == m_text.size())
        fail_here("EOF while parsing a string");
    switch (m_text[m_index++]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return;
    case 'u':
        scan_hex4();
        return;
    default:
        fail_here("invalid escape");
    }
}

// The text the caller hands over may hold any bytes; a string's raw bytes must
// be UTF-8 (escapes are ASCII, so checking the raw span is enough). The error
// stands just after the closing quote, where the string was complete.
void JsonTextReader::check_utf8(std::size_t begin, std::size_t end)
{
    if (!is_valid_utf8(m_text.substr(begin, end - begin)))
        fail_here("invalid unicode code point");
}

// The body of a string after its opening quote. Decoding, it answers the
// text: a view of the input when it holds no escape, else of the scratch
// buffer. Passing over, only the escapes' form is checked.
template <bool Decode>
std::string_view JsonTextReader::string_body()
{
    // Clearing the buffer here ends the life of a view returned for an earlier escaped string, so
    // a caller must copy such text before it decodes the next one.
    if constexpr (Decode)
        m_scratch.clear();
    // body_start stays put for the UTF-8 check of the whole body, while segment_start moves to the
    // start of the raw run not yet copied to the buffer.
    const std::size_t body_start = m_index;
    std::size_t segment_start = m_index;
    bool escaped = false;
    bool non_ascii = false;
    for (;;) {
        while (m_index < m_text.size()) {
            // Without the unsigned cast, bytes from 0x80 up could compare as negative and be taken
            // for control characters.
            const auto b = static_cast<unsigned char>(m_text[m_index]);
            if (b == '"' || b == '\\' || b < 0x20)
                break;
            non_ascii |= b >= 0x80;
            ++m_index;
        }
        if (m_index == m_text.size())
            fail_here("EOF while parsing a string");
        const char b = m_text[m_index];
        if (b == '"') {
            // The index passes the closing quote before the check, which puts a UTF-8 error after
            // the quote.
            const std::size_t body_end = m_index++;
            if (non_ascii)
                check_utf8(body_start, body_end);
            // When passing over, escaped is never set, so this also ends a skipped string and the
            // buffer stays untouched.
            if (!escaped)
                return m_text.substr(segment_start, body_end - segment_start);
            m_scratch.append(m_text.substr(segment_start, body_end - segment_start));
            return m_scratch;
        }
        if (b == '\\') {
            ++m_index;
            if constexpr (Decode) {
                // Copies the raw run before the backslash, then the escape adds its own text. For
                // a\nb the buffer receives "a", a line feed, and "b" at the closing quote.
                m_scratch.append(m_text.substr(segment_start, m_index - 1 - segment_start));
                escaped = true;
                scan_escape();
                segment_start = m_index;
            } else {
                skip_escape();
            }
            continue;
        }
        ++m_index;
        fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

std::string_view JsonTextReader::scan_string_body() { return string_body<true>(); }

void JsonTextReader::skip_string_body() { string_body<false>(); }

// --- Passing over a value ---

// Iterative: the open arrays and objects are kept as a stack of bracket
// bytes, so a deeply nested value costs one byte per level and no recursion.
void JsonTextReader::skip_value() { skip_value_bounded(false); }

// Counts the skipped brackets against the depth the reader has left. With m_remaining_depth at 3,
// two nested containers pass and a third one is refused.
void JsonTextReader::skip_value_within_allowance() { skip_value_bounded(true); }

// Each round passes over one scalar or one opening bracket, then closes what ends there. In
// [1,{"a":2}] the rounds take "[", "1", "{" and "2"; after the last one both containers close, the
// stack is empty and the value is complete.
void JsonTextReader::skip_value_bounded(bool within_allowance)
{
    m_skip_stack.clear();
    for (;;) {
        const bool opened = skip_scalar_or_open(within_allowance);
        if (close_skipped_containers(!opened))
            return;
        // The stack cannot be empty here, as that would have ended the loop. Inside an object the
        // next value is reached only after its key and colon.
        if (m_skip_stack.back() == '{')
            skip_member_key();
    }
}

// Passes over a scalar, or enters an array or object; answers whether it
// entered one.
bool JsonTextReader::skip_scalar_or_open(bool within_allowance)
{
    const int c = peek_skipping_white_space();
    switch (c) {
    case -1:
        fail_after_next("EOF while parsing a value");
    case 'n':
        advance();
        scan_literal("ull");
        return false;
    case 't':
        advance();
        scan_literal("rue");
        return false;
    case 'f':
        advance();
        scan_literal("alse");
        return false;
    case '"':
        advance();
        skip_string_body();
        return false;
    case '[':
    case '{':
        // The containers being read hold 128 - m_remaining_depth levels.
        if (within_allowance && static_cast<int>(m_skip_stack.size()) + 1 >= m_remaining_depth)
            fail_after_next("recursion limit exceeded");
        advance();
        m_skip_stack += static_cast<char>(c);
        return true;
    default:
        break;
    }
    if (c != '-' && !is_digit(c))
        fail_after_next("expected value");
    skip_number();
    return false;
}

// Closes every container that ends here. Answers true when the outermost
// value is complete, false when the reader stands at the next element (after
// its ",", or at the first element of a container just opened).
bool JsonTextReader::close_skipped_containers(bool accept_comma)
{
    // accept_comma is true only after a complete value, so "[,1]" does not get past its comma:
    // this returns false and the next round fails with "expected value". The same happens to the
    // bracket in "[1,]", because a comma returns at once without looking for an end.
    while (!m_skip_stack.empty()) {
        const char frame = m_skip_stack.back();
        const int next = peek_skipping_white_space();
        if (next == ',' && accept_comma) {
            advance();
            return false;
        }
        if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
            advance();
            m_skip_stack.pop_back();
            // The container just closed is itself a complete value in the one around it, so a
            // comma may follow.
            accept_comma = true;
            continue;
        }
        if (next < 0)
            fail_after_next(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
        if (accept_comma)
            fail_after_next(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        return false;
    }
    return true;
}

// Expects to stand after an opening brace or a comma, so a trailing comma as in {"a":1,} fails
// with "key must be a string". Keys are not compared, and a repeated one passes.
void JsonTextReader::skip_member_key()
{
    const int quote = peek_skipping_white_space();
    if (quote < 0)
        fail_after_next("EOF while parsing an object");
    if (quote != '"')
        fail_after_next("key must be a string");
    advance();
    skip_string_body();
    const int colon = peek_skipping_white_space();
    if (colon < 0)
        fail_after_next("EOF while parsing an object");
    if (colon != ':')
        fail_after_next("expected `:`");
    advance();
}

} // namespace folvyn
