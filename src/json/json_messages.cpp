/*
 * Builds the texts that report JSON which does not fit what a reader expected. The describe
 * functions turn a found value into a phrase, and the message functions join such a phrase, a
 * length or a name with fixed wording and, where there is one, the expectation. describe_json
 * picks the phrase by the type the value is held as, so 1 and 1.0 read differently. Floats and
 * strings pass through message_float_text and quoted_message_text, which settle their spelling. No
 * state is kept between calls.
 */
#include "json/json_messages.hpp"

#include "json/float_digits.hpp"

#include <charconv>
#include <cmath>

namespace folvyn {

namespace {

template <class Int>
void append_decimal(std::string& out, Int value)
{
    // The longest 64-bit values take 20 characters, the lowest signed one with its minus included,
    // so to_chars has room and its error code needs no check.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_hex(std::string& out, unsigned value)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    out.append(buffer, result.ptr);
}

std::string two_part_message(std::string_view head, std::string_view found, std::string_view expected)
{
    std::string out;
    // The 12 covers the eleven characters of the joining text, so the appends need no second
    // allocation.
    out.reserve(head.size() + found.size() + expected.size() + 12);
    out += head;
    out += found;
    out += ", expected ";
    out += expected;
    return out;
}

std::string backticked(std::string_view head, std::string_view name)
{
    std::string out(head);
    out += '`';
    out += name;
    out += '`';
    return out;
}

} // namespace

std::string invalid_type_message(std::string_view found, std::string_view expected)
{
    return two_part_message("invalid type: ", found, expected);
}

std::string invalid_value_message(std::string_view found, std::string_view expected)
{
    return two_part_message("invalid value: ", found, expected);
}

std::string invalid_length_message(std::uint64_t length, std::string_view expected)
{
    std::string out = "invalid length ";
    append_decimal(out, length);
    out += ", expected ";
    out += expected;
    return out;
}

std::string missing_field_message(std::string_view key) { return backticked("missing field ", key); }

std::string duplicate_field_message(std::string_view key) { return backticked("duplicate field ", key); }

// Two names give "`a` or `b`", three give "one of `a`, `b`, `c`", and a single name stands alone
// in its backticks.
std::string variant_list_text(std::span<const std::string_view> variants)
{
    switch (variants.size()) {
    case 0:
        return "there are no variants";
    case 1:
        return backticked("", variants[0]);
    case 2:
        return backticked("", variants[0]) + backticked(" or ", variants[1]);
    default:
        break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < variants.size(); ++i)
        out += backticked(i == 0 ? "" : ", ", variants[i]);
    return out;
}

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> variants)
{
    std::string out = backticked("unknown variant ", name);
    out += ", expected ";
    out += variant_list_text(variants);
    return out;
}

std::string unknown_variant_message(std::string_view name, std::initializer_list<std::string_view> variants)
{
    // The list's backing array outlives this call, so the span over it stays valid while the
    // message is built.
    return unknown_variant_message(name, std::span<const std::string_view>(variants.begin(), variants.size()));
}

std::string describe_null() { return "null"; }

std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_integer(std::int64_t value)
{
    std::string out = "integer `";
    append_decimal(out, value);
    out += '`';
    return out;
}

std::string describe_unsigned(std::uint64_t value)
{
    std::string out = "integer `";
    append_decimal(out, value);
    out += '`';
    return out;
}

std::string describe_float(double value) { return "floating point `" + message_float_text(value) + "`"; }

std::string describe_string(std::string_view text) { return "string " + quoted_message_text(text); }

std::string describe_sequence() { return "sequence"; }

std::string describe_map() { return "map"; }

std::string describe_json(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    // A discarded value, which the parser yields for failed input when exceptions are off, is
    // worded like null.
    case Json::value_t::discarded:
        return describe_null();
    case Json::value_t::boolean:
        return describe_bool(value.get<bool>());
    case Json::value_t::number_integer:
        return describe_integer(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return describe_unsigned(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return describe_float(value.get<double>());
    case Json::value_t::string:
        return describe_string(value.get_ref<const std::string&>());
    case Json::value_t::array:
    case Json::value_t::binary:
        return describe_sequence();
    case Json::value_t::object:
        return describe_map();
    }
    return describe_null();
}

// Exponents from -5 to 15 give plain decimals, others scientific form. Whole numbers in the plain
// range end in ".0", which tells them from integers in a message.
std::string message_float_text(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // shortest_digits takes no negative values, so the sign is removed here and put back through
    // signbit, which also keeps it for negative zero: "-0.0".
    const ShortestDigits shortest = shortest_digits(std::fabs(value));
    const std::string_view digits = shortest.text();
    const int exponent = shortest.exponent;

    std::string out;
    if (std::signbit(value))
        out += '-';
    const int count = shortest.count;
    if (exponent >= 0 && exponent <= 15) {
        // All digits lie before the point: 1500.0 has digits "15" and exponent 3, so two zeros are
        // added, giving "1500.0".
        if (count - 1 <= exponent) {
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
            out += ".0";
        } else {
            // The point falls inside the digits: 12.5 has "125" and exponent 1, so it is split
            // after two digits.
            out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(exponent + 1));
        }
        return out;
    }
    if (exponent < 0 && exponent >= -5) {
        out += "0.";
        // For 0.00012 the digits are "12" and the exponent is -4, so three zeros follow the point.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // The exponent gets neither a plus sign nor padding: "1e16", "1.5e-7".
    out += digits[0];
    if (count > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    append_decimal(out, static_cast<std::int64_t>(exponent));
    return out;
}

std::string quoted_message_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up compare as 128 to 255 even where char is signed.
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '"':
            out += "\\\"";
            // Within the switch, continue moves on to the next byte of the loop, past the checks
            // and the plain copy below.
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\0':
            out += "\\0";
            continue;
        default:
            break;
        }
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\u{";
            append_hex(out, byte);
            out += '}';
            continue;
        }
        // C1 controls U+0080..U+009F arrive as C2 80..C2 9F.
        if (byte == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) {
                out += "\\u{";
                append_hex(out, next);
                out += '}';
                ++i;
                continue;
            }
        }
        // Other bytes, those of multi-byte UTF-8 characters included, go through unchanged.
        out += static_cast<char>(byte);
    }
    out += '"';
    return out;
}

} // namespace folvyn
