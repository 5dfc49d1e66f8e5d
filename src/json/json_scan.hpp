#pragma once

#include "base/error.hpp"
#include "json/json_messages.hpp"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace folvyn {

// The error of a strict JSON text reader. Once placed it knows the line (from
// 1) and the byte column of its point, and what() reads
// "<message> at line L column C". An error that a record raises about itself
// (a repeated key, a missing key, a short array) starts unplaced and is placed
// by the enclosing record or list, after it has passed over the white space
// and the closing bracket that follow the last token read.
class JsonTextError : public Error {
public:
    explicit JsonTextError(std::string message);
    JsonTextError(std::string message, std::size_t line, std::size_t column);

    const std::string& message() const noexcept { return m_message; }
    bool placed() const noexcept { return m_line != 0; }
    std::size_t line() const noexcept { return m_line; }
    std::size_t column() const noexcept { return m_column; }

private:
    std::string m_message;
    std::size_t m_line = 0;
    std::size_t m_column = 0;
};

// A number as the scanner read it: a non-negative integer that fits 64 bits,
// a negative integer that fits 64 bits, or anything else as a double (a
// fraction, an exponent, "-0", an integer too long for 64 bits).
struct JsonNumber {
    enum class Kind { unsigned_integer, negative_integer, floating };
    Kind kind = Kind::unsigned_integer;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    double float_value = 0;

    double as_double() const;
    std::string describe() const; // "integer `5`", "floating point `2.5`"
};

// A single forward pass over JSON text held by the caller, with the rules
// every strict document reader of the program shares: only space, tab, line
// feed and carriage return are white space; every string is valid UTF-8;
// at most 127 arrays and objects that are being read can be open at once;
// the messages and their points are those of the reader kit throughout.
//
// The reader borrows the text; string views it returns stay valid until the
// next string is read. Errors are thrown as JsonTextError. Use it through
// read_json_text(), which also places errors that escape every record.
class JsonTextReader {
public:
    explicit JsonTextReader(std::string_view text);

    std::string_view text() const noexcept { return m_text; }
    std::size_t offset() const noexcept { return m_index; }

    // --- Bytes and white space ---
    // Skips white space and answers the next byte, or -1 at the end.
    int peek_skipping_white_space();
    int peek() const noexcept { return m_index < m_text.size() ? static_cast<unsigned char>(m_text[m_index]) : -1; }
    void advance() noexcept { ++m_index; }

    // --- Errors ---
    // Point just before the next byte (the bytes read so far).
    [[noreturn]] void fail_here(std::string message) const;
    // Point just after the next byte (the end of the text at most).
    [[noreturn]] void fail_after_next(std::string message) const;
    // The invalid-type error for what stands at the position (white space
    // already skipped): null, booleans, numbers and strings are read whole
    // first (their own syntax errors win); arrays and objects are not read.
    [[noreturn]] void fail_wrong_type(std::string_view expected);
    // The error placed at the current position.
    JsonTextError placed(const JsonTextError& error) const;
    JsonTextError error_at(std::string message, std::size_t point) const;

    // --- Scalar values (each skips leading white space) ---
    std::string read_string(std::string_view expected = "a string");
    // As read_string, without copying when the string holds no escape.
    std::string_view read_string_view(std::string_view expected = "a string");
    bool read_bool();
    double read_f64();
    float read_f32();
    std::uint8_t read_u8() { return static_cast<std::uint8_t>(read_unsigned_within(UINT8_MAX, "u8")); }
    std::uint32_t read_u32() { return static_cast<std::uint32_t>(read_unsigned_within(UINT32_MAX, "u32")); }
    std::uint64_t read_u64(std::string_view name = "u64") { return read_unsigned_within(UINT64_MAX, name); }
    std::int32_t read_i32();
    // A non-negative integer up to `max`; the messages name the kind `name`.
    std::uint64_t read_unsigned_within(std::uint64_t max, std::string_view name);
    std::int64_t read_signed_within(std::int64_t min, std::int64_t max, std::string_view name);
    // Any number, or the invalid-type error with `expected`.
    JsonNumber read_number(std::string_view expected);
    // Skips white space; when `null` stands there, reads it and answers true.
    bool read_null();
    // `null`, or the invalid-type error with the expectation "unit".
    void read_unit();

    // --- Structure ---
    // Reads ":" after a key.
    void expect_colon();
    // Array walking: answers false at "]" (not consumed); otherwise reads the
    // separator before every element but the first and stops at the element.
    bool next_element(bool& first);
    // Object walking: answers none at "}" (not consumed); otherwise reads the
    // separator and the key. The key view lives until the next string read.
    std::optional<std::string_view> next_key(bool& first);
    // Passes over one well-formed value without building it and without the
    // nesting allowance, however deep it nests.
    void skip_value();
    // The same, but the value's arrays and objects count against the nesting
    // allowance like those that are read: too deep a value fails with
    // "recursion limit exceeded".
    void skip_value_within_allowance();
    // Fails with "trailing characters" unless only white space is left.
    void expect_end();

    // Reads one record in its object or array form. `keys` lists the fields
    // in declaration order (at most 64); `read_field(i)` reads the value of
    // field i at the reader's position (after ":", or at the element).
    // Unknown keys are skipped; a known key met twice fails before its value
    // is read; an array longer than the keys fails with "trailing
    // characters". Anything but an object or array fails with the
    // invalid-type error with `expected` ("struct Name").
    struct RecordRead {
        bool array_form = false;
        std::size_t elements = 0; // array form: the elements read
        std::uint64_t fields_read = 0; // bit i: field i was read
        bool has(std::size_t i) const noexcept { return (fields_read >> i) & 1; }
    };
    template <class ReadField>
    RecordRead read_record(std::string_view expected, std::span<const std::string_view> keys, ReadField&& read_field);

    // Reads one JSON array, calling `read_element()` at each element;
    // anything else fails with the invalid-type error with "a sequence".
    template <class ReadElement>
    void read_list(ReadElement&& read_element);

    // An enumeration without data: a string naming the variant, or an object
    // with one member keyed by the name and holding null. Answers the index.
    std::size_t read_unit_variant(std::span<const std::string_view> names);

    // Lower-level steps of read_record and read_list, for readers whose
    // shape is special (tagged unions).
    enum class Container { object, array };
    Container begin_record(std::string_view expected);
    void begin_list(std::string_view expected);
    void end_object();
    void end_array();
    // After an unplaced error inside the container: pass over white space and
    // the closing bracket (and, in an array, a "," with the white space after
    // it), then answer the error placed there.
    JsonTextError close_and_place(Container container, const JsonTextError& error);
    // Takes one from the nesting allowance and consumes the bracket.
    void enter();
    void leave() noexcept { ++m_remaining_depth; }

private:
    struct NumberSyntax {
        std::size_t start = 0;
        bool negative = false;
        bool floating = false;
    };
    NumberSyntax scan_number_syntax(const char* missing_digit_at_end);
    template <bool Decode>
    std::string_view string_body();
    std::string_view scan_string_body(); // after the opening quote
    void skip_string_body();
    void skip_value_bounded(bool within_allowance);
    bool skip_scalar_or_open(bool within_allowance);
    bool close_skipped_containers(bool accept_comma);
    void skip_member_key();
    JsonNumber scan_number();
    void skip_number();
    void scan_literal(std::string_view rest);
    void scan_escape();
    void skip_escape();
    std::uint16_t scan_hex4();
    void check_utf8(std::size_t begin, std::size_t end);
    [[noreturn]] void fail_integer(const JsonNumber& number, std::string_view name);

    std::string_view m_text;
    std::size_t m_index = 0;
    int m_remaining_depth = 128;
    std::string m_scratch;
    std::string m_skip_stack;
};

// Looks a decoded key up in a record's key table: its index, or keys.size().
std::size_t find_key(std::span<const std::string_view> keys, std::string_view key) noexcept;

// Reads a whole text with `read` (which takes the JsonTextReader&), then
// insists that only white space follows. Every error leaves placed.
template <class Read>
auto read_json_text(std::string_view text, Read&& read) -> decltype(read(std::declval<JsonTextReader&>()))
{
    JsonTextReader reader(text);
    try {
        auto value = read(reader);
        reader.expect_end();
        return value;
    } catch (const JsonTextError& error) {
        if (error.placed())
            throw;
        throw reader.placed(error);
    }
}

// The shared small readers of the document readers. "Next element" answers
// none at the end of the array (`first` is the array walk's state, see
// next_element). A size is a u64 whose messages name it "usize".
std::optional<std::uint64_t> read_opt_unsigned(JsonTextReader& reader, bool& first);
std::uint64_t read_integer(JsonTextReader& reader);
// A scanned number as a size; the error is unplaced (the caller places it).
std::uint64_t json_number_to_unsigned(const JsonNumber& number);

// ---------------------------------------------------------------------------

template <class ReadField>
JsonTextReader::RecordRead JsonTextReader::read_record(
    std::string_view expected, std::span<const std::string_view> keys, ReadField&& read_field)
{
    assert(keys.size() <= 64);
    const Container form = begin_record(expected);
    RecordRead result;
    result.array_form = form == Container::array;
    try {
        bool first = true;
        if (form == Container::object) {
            while (std::optional<std::string_view> key = next_key(first)) {
                const std::size_t index = find_key(keys, *key);
                if (index == keys.size()) {
                    expect_colon();
                    skip_value();
                    continue;
                }
                if (result.has(index))
                    throw JsonTextError(duplicate_field_message(keys[index]));
                expect_colon();
                read_field(index);
                result.fields_read |= std::uint64_t{1} << index;
            }
            end_object();
        } else {
            while (result.elements < keys.size() && next_element(first)) {
                read_field(result.elements);
                result.fields_read |= std::uint64_t{1} << result.elements;
                ++result.elements;
            }
            end_array();
        }
    } catch (const JsonTextError& error) {
        if (error.placed())
            throw;
        throw close_and_place(form, error);
    }
    return result;
}

template <class ReadElement>
void JsonTextReader::read_list(ReadElement&& read_element)
{
    begin_list("a sequence");
    try {
        bool first = true;
        while (next_element(first))
            read_element();
        end_array();
    } catch (const JsonTextError& error) {
        if (error.placed())
            throw;
        throw close_and_place(Container::array, error);
    }
}

} // namespace folvyn
