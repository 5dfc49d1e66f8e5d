/*
 * Turns numbers, strings and whole Json values into text by appending to a string the caller owns,
 * without clearing it, so output can be built piece by piece. The compact printer walks a value
 * recursively and hands its scalars to the number and string writers. The pretty printer lays out
 * only arrays and objects, and passes everything else to the compact one. The functions that
 * return a string start an empty one and call the appending form.
 */
#include "json/json_text.hpp"

#include "json/float_digits.hpp"
#include "json/json_object.hpp"

#include <charconv>
#include <cmath>

namespace folvyn {

namespace {

template <class Float>
void append_float(std::string& out, Float value, int min_plain, int max_plain)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // signbit also catches negative zero, which a comparison with 0 would miss, so -0.0 is written
    // as "-0.0".
    if (std::signbit(value))
        out += '-';
    if (value == 0) {
        out += "0.0";
        return;
    }
    // Sign, zero and non-finite values are settled by now. The value keeps its own type, so a
    // float gets the digits that suffice for a float. The exponent is that of the first digit:
    // 1500 has digits "15" and exponent 3.
    const ShortestDigits d = shortest_digits(std::fabs(value));
    const int e = d.exponent;
    const std::string_view digits = d.text();
    if (e >= min_plain && e <= max_plain) {
        // No digit falls after the point: for 1500, 3 + 1 - 2 = 2 zeros are added, giving
        // "1500.0".
        if (d.count - 1 <= e) {
            out += digits;
            out.append(e + 1 - d.count, '0');
            out += ".0";
        } else if (e >= 0) {
            // The point falls inside the digits: 12.5 has digits "125" and exponent 1, so two
            // digits go before it.
            out += digits.substr(0, e + 1);
            out += '.';
            out += digits.substr(e + 1);
        } else {
            out += "0.";
            // For 0.0025, with digits "25" and exponent -3, two zeros follow the point.
            out.append(-e - 1, '0');
            out += digits;
        }
        return;
    }
    out += digits[0];
    if (d.count > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += e < 0 ? '-' : '+';
    // The sign is already written and a double's exponent has at most three digits, so eight bytes
    // suffice. to_chars adds no terminator, hence the end pointer.
    char buffer[8];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, e < 0 ? -e : e);
    out.append(buffer, r.ptr);
}

template <class Int>
void append_integer(std::string& out, Int value)
{
    // The longest 64-bit integers take 20 characters, sign included.
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

void append_pretty(std::string& out, const Json& value, int level)
{
    if (value.is_object()) {
        JsonObjectText object(out, level);
        for (auto it = value.begin(); it != value.end(); ++it) {
            object.key(it.key());
            append_pretty(out, it.value(), level + 1);
        }
        object.close();
    } else if (value.is_array()) {
        JsonArrayText array(out, level);
        for (const auto& element : value)
            append_pretty(array.next().out(), element, array.element_level());
        array.close();
    } else {
        append_json_compact(out, value);
    }
}

} // namespace

// The limits differ by type: 1e13 is plain as a double but "1e+13" as a float.
void append_f64(std::string& out, double value) { append_float(out, value, -5, 15); }
void append_f32(std::string& out, float value) { append_float(out, value, -6, 12); }

std::string format_f64(double value)
{
    std::string out;
    append_f64(out, value);
    return out;
}

std::string format_f32(float value)
{
    std::string out;
    append_f32(out, value);
    return out;
}

void append_json_string(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // `run` marks the first byte not yet copied. Plain bytes are appended in one piece when an
    // escape or the end comes: for a"b, "a" goes out at the quote and "b" after the loop.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, non-ASCII bytes could be negative and be taken for control
        // characters.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(text.substr(run));
    out += '"';
}

void append_json_compact(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        append_integer(out, value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        append_integer(out, value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        append_f64(out, value.get<double>());
        return;
    case Json::value_t::string:
        append_json_string(out, value.get_ref<const std::string&>());
        return;
    // Binary data has no JSON form, so its content is dropped and null stands in its place.
    case Json::value_t::binary:
        out += "null";
        return;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            append_json_compact(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            append_json_string(out, it.key());
            out += ':';
            append_json_compact(out, it.value());
        }
        out += '}';
        return;
    }
    }
}

std::string json_compact(const Json& value)
{
    std::string out;
    append_json_compact(out, value);
    return out;
}

std::string json_pretty(const Json& value)
{
    std::string out;
    append_pretty(out, value, 0);
    return out;
}

} // namespace folvyn
