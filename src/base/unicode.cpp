/*
 * Works on UTF-8 text by character: case mapping, trimming, counting, checking, repairing and
 * cutting. ICU supplies the character properties, the case mapping and the decoding. Positions are
 * byte offsets, and next_code_point moves its position past what it has read, even if that was
 * malformed, so the loops built on it come to an end. Functions that return a view point into the
 * caller's text, which must outlive the result. Sizes are cast to 32-bit signed numbers for ICU,
 * so texts have to stay below 2 GiB.
 */
#include "base/unicode.hpp"

#include "base/cptr.hpp"
#include "base/error.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

namespace folvyn {

namespace {

using CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view text, CaseFunction function)
{
    UErrorCode status = U_ZERO_ERROR;
    CPtr<UCaseMap, ucasemap_close> map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    if (U_FAILURE(status))
        throw Error(std::string("case mapping unavailable: ") + u_errorName(status));
    // A first guess, as mapping can make text longer. If it is too small, ICU reports the length
    // needed and the call is repeated with exactly that.
    std::string out(text.size() + 16, '\0');
    status = U_ZERO_ERROR;
    int32_t n = function(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
        static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<size_t>(n), '\0');
        // ICU functions return at once when the status already holds a failure, so it is cleared
        // before the second try. That try leaves no room for a closing NUL, which ICU reports as a
        // mere warning.
        status = U_ZERO_ERROR;
        n = function(map.get(), out.data(), n, text.data(), static_cast<int32_t>(text.size()), &status);
    }
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw Error(std::string("case mapping failed: ") + u_errorName(status));
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

std::string to_lower_full(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }
std::string to_upper_full(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

char32_t next_code_point(std::string_view text, std::size_t& pos)
{
    UChar32 c;
    int32_t i = static_cast<int32_t>(pos);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    pos = static_cast<size_t>(i);
    // Malformed bytes come back as a negative value. Callers get U+FFFD for them and cannot tell
    // it from a real U+FFFD in the text.
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c)
{
    char buffer[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, static_cast<UChar32>(c), error);
    // Surrogates and values above U+10FFFF set the error flag; nothing is appended for them.
    if (!error)
        out.append(buffer, static_cast<size_t>(n));
}

std::string_view trim_white_space(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!is_white_space(next_code_point(text, next)))
            break;
        begin = next;
    }
    size_t end = text.size();
    while (end > begin) {
        int32_t i = static_cast<int32_t>(end);
        UChar32 c;
        // Going back stops at begin, so the part already trimmed is not read again. A malformed
        // sequence ends the trimming as a visible character would.
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(begin), i, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = static_cast<size_t>(i);
    }
    return text.substr(begin, end - begin);
}

std::size_t code_point_count(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9 and
        // counts once.
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool has_control_characters(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

bool is_direction_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool has_direction_controls(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_direction_control(next_code_point(text, pos)))
            return true;
    }
    return false;
}

std::string without_direction_controls(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        // The original bytes are copied, not encoded anew, so malformed ones stay as they were.
        if (!is_direction_control(next_code_point(text, pos)))
            kept.append(text, start, pos - start);
    }
    return kept;
}

bool is_valid_utf8(std::string_view text)
{
    int32_t i = 0;
    int32_t n = static_cast<int32_t>(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text)
{
    if (is_valid_utf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size())
        append_utf8(out, next_code_point(text, pos));
    return out;
}

std::string first_characters(std::string_view text, std::size_t limit)
{
    std::size_t pos = 0;
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count)
        next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return text;
    std::size_t cut = max_bytes;
    // text[cut] is the first byte left out. While it continues a character, the cut moves back to
    // where that character starts: "aé" (61 C3 A9) with 2 bytes allowed is cut to 1.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::string cut_utf8(std::string text, std::size_t max_bytes, std::string_view note)
{
    if (text.size() <= max_bytes)
        return text;
    // The note comes on top of max_bytes, so the result can be longer than that.
    text.resize(utf8_prefix(text, max_bytes).size());
    text += note;
    return text;
}

std::string clip_text(std::string_view text, std::size_t limit)
{
    std::string joined;
    std::size_t pos = 0;
    bool gap = false;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(text, pos);
        if (is_white_space(c)) {
            // A gap is only remembered here and written before the next visible character, which
            // drops white space at both ends.
            gap = !joined.empty();
            continue;
        }
        if (gap)
            joined += ' ';
        gap = false;
        joined.append(text.substr(start, pos - start));
    }
    if (code_point_count(joined) <= limit)
        return joined;
    // The ellipsis uses up one of the characters: with a limit of 5, "abcdefg" becomes "abcd…".
    return limit == 0 ? std::string() : first_characters(joined, limit - 1) + "\u2026";
}

} // namespace folvyn
