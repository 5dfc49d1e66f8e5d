#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folvyn {

// Full (not simple) case mapping, locale-independent: "ß" upper-cases to "SS",
// "İ" lower-cases to "i̇". Input must be valid UTF-8.
std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);

// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view trim_white_space(std::string_view text);
// The text without its surrounding white space, as a string of its own.
inline std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }
// Whether the text is empty or white space only.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

bool is_white_space(char32_t c);

// Number of Unicode scalar values in valid UTF-8.
std::size_t code_point_count(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Whether the text holds a C0 control (U+0000 to U+001F), DEL or a C1 control
// (U+0080 to U+009F, which UTF-8 writes as C2 80 to C2 9F). Such characters
// never belong in a name: they are invisible, and some reorder or hide the
// text shown around them.
bool has_control_characters(std::string_view text);

// The explicit direction controls: the embeddings and overrides (U+202A to
// U+202E) and the isolates (U+2066 to U+2069). Each takes effect until its
// closing control, or the end of the paragraph, so one inside a name reorders
// or mirrors whatever is shown after it. The marks U+200E, U+200F and U+061C
// only take part in the text around them and are not among them.
bool is_direction_control(char32_t c);
bool has_direction_controls(std::string_view text);
// The text without its direction controls, every other character as it was.
std::string without_direction_controls(std::string_view text);

// Invalid sequences replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The value of an ASCII hexadecimal digit (either case), or -1.
constexpr int hex_digit_value(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes one scalar value at text[pos] (valid UTF-8 assumed) and advances pos.
char32_t next_code_point(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

// The first `limit` scalar values of valid UTF-8 (all of it when shorter).
std::string first_characters(std::string_view text, std::size_t limit);
// The longest start of UTF-8 text that is at most max_bytes long and does not
// split a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);
// Text over max_bytes cut to its utf8_prefix with `note` after it; shorter
// text as it is.
std::string cut_utf8(std::string text, std::size_t max_bytes, std::string_view note);
// The whole text with white space runs collapsed to one space, cut to at
// most `limit` characters (the last one "…" when cut).
std::string clip_text(std::string_view text, std::size_t limit);

} // namespace folvyn
