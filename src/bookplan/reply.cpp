/*
 * Turns a model's free-form reply into JSON or a checked book plan. The text is first cut into
 * candidate spans, from code fences and from the outermost braces, and each is parsed as it
 * stands, then once more after mending if that failed. One entry point returns the first candidate
 * that parses, the other the first that also passes the plan's shape check. Candidates are views
 * into the caller's text, so that text must outlive them. When none succeeds, one error chosen
 * from the failed attempts is thrown.
 */
#include "bookplan/reply.hpp"

#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "json/json_scan.hpp"
#include "base/unicode.hpp"
#include "bookplan/check.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace folvyn::bookplan {

namespace {

constexpr std::string_view fence = "```";
constexpr std::string_view open_quote = "\xE2\x80\x9C"; // U+201C
constexpr std::string_view close_quote = "\xE2\x80\x9D"; // U+201D

// From the first "{" through the last "}", or none.
std::optional<std::string_view> outermost_brace_span(std::string_view text)
{
    const std::size_t first = text.find('{');
    const std::size_t last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
        return std::nullopt;
    return text.substr(first, last - first + 1);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Both quote marks are three bytes long, which the fixed steps of 3 in repair_json rely on. `at`
// must not exceed the text's size, or substr throws.
bool starts_with_typographic_quote(std::string_view text, std::size_t at)
{
    const std::string_view rest = text.substr(at);
    return rest.starts_with(open_quote) || rest.starts_with(close_quote);
}

// The next character after `from` that is not Unicode white space, or 0.
char next_significant(std::string_view text, std::size_t from)
{
    std::size_t pos = from;
    while (pos < text.size()) {
        const std::size_t at = pos;
        const char32_t c = next_code_point(text, pos);
        // Returns only the first byte of the character, which is enough for comparing with ASCII
        // brackets.
        if (!is_white_space(c))
            return text[at];
    }
    return 0;
}

// The candidate with the common faults of model-written JSON mended.
std::string repair_json(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    // Outside strings, commas, comments and quotes are mended; inside them, only quotes, control
    // characters and escapes. Mixing the two would damage text such as a "//" within a string
    // value.
    bool in_string = false;
    bool typographic = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!in_string) {
            if (c == ',') {
                const char next = next_significant(text, i + 1);
                // Drops a trailing comma: in `[1, 2, ]` the second comma is followed by `]` and
                // goes, while the first is followed by `2` and stays.
                if (next != '}' && next != ']')
                    out += c;
                ++i;
            } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                const std::size_t end = text.find('\n', i);
                // Stops at the line feed without consuming it, so the line break stays in the
                // output. A comment on the last line runs to the end of the text.
                i = end == std::string_view::npos ? text.size() : end;
            } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
                const std::size_t end = text.find("*/", i + 2);
                i = end == std::string_view::npos ? text.size() : end + 2;
            } else if (starts_with_typographic_quote(text, i)) {
                out += '"';
                in_string = true;
                // Remembers how the string was opened, because a curly quote may close only a
                // string that a curly quote began. In a string opened by a straight quote, curly
                // quotes are ordinary text and are copied.
                typographic = true;
                i += 3;
            } else if (c == '"') {
                out += c;
                in_string = true;
                typographic = false;
                ++i;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        if (c == '"') {
            out += c;
            in_string = false;
            ++i;
        } else if (starts_with_typographic_quote(text, i)) {
            if (typographic) {
                out += '"';
                in_string = false;
            } else {
                out.append(text.substr(i, 3));
            }
            i += 3;
        } else if (c == '\n') {
            // JSON forbids raw control characters in strings, so line feeds and tabs become
            // escapes and the others are dropped.
            out += "\\n";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            ++i; // carriage returns and other control characters
        } else if (c == '\\') {
            // `\'` is not a JSON escape, so the backslash goes and the apostrophe stays.
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                out += '\'';
                i += 2;
            } else if (i + 1 < text.size()) {
                // The backslash and the byte after it are copied together; otherwise the quote in
                // `\"` would be taken for the end of the string.
                out.append(text.substr(i, 2));
                i += 2;
            } else {
                out += c;
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Where and why a parse failed. The line counts from 1; column 0 means that no column is known.
struct Fault {
    std::size_t line = 1;
    std::size_t column = 0;
    std::string message;
};

// The value of the text, or the reader's fault with its place.
std::optional<Json> try_parse(std::string_view text, Fault& fault)
{
    try {
        // The reader walks the whole text first, so that a syntax error or trailing text is
        // reported with its line and column before the value is built.
        JsonTextReader reader(text);
        reader.skip_value();
        reader.expect_end();
        return parse_json_value(text);
    } catch (const JsonTextError& error) {
        fault.line = error.placed() ? error.line() : 1;
        fault.column = error.placed() ? error.column() : 0;
        fault.message = error.message();
    } catch (const std::exception& error) {
        fault.message = error.what();
    }
    return std::nullopt;
}

std::string fault_message(std::string_view candidate, const Fault& fault)
{
    std::string message = std::string(json_fault_lead) + std::to_string(fault.line) + std::string(json_fault_column) +
        std::to_string(fault.column) + ": " + std::string(trim_white_space(fault.message));
    // Line L of the candidate, split at line feeds.
    std::optional<std::string_view> line;
    std::size_t start = 0;
    for (std::size_t n = 1;; ++n) {
        const std::size_t end = candidate.find('\n', start);
        if (n == fault.line) {
            line = candidate.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            break;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (line) {
        // Columns count characters while substr needs bytes, so this table maps one to the other
        // and keeps the excerpt from splitting a UTF-8 sequence.
        std::vector<std::size_t> offsets; // byte offset of each character, then the end
        for (std::size_t pos = 0; pos < line->size();) {
            offsets.push_back(pos);
            next_code_point(*line, pos);
        }
        const std::size_t n = offsets.size();
        offsets.push_back(line->size());
        // Clamps the place to the line, then takes up to 30 characters on either side. Column 50
        // of a 100-character line gives p = 49 and the range 19 to 79; on a 10-character line p
        // becomes 10 and the range is 0 to 10.
        const std::size_t p = std::min(fault.column == 0 ? 0 : fault.column - 1, n);
        const std::size_t from = p > 30 ? p - 30 : 0;
        const std::size_t to = std::min(n, p + 30);
        const std::string_view excerpt =
            trim_white_space(line->substr(offsets[from], offsets[std::max(from, to)] - offsets[from]));
        if (!excerpt.empty())
            message += " — near: \"" + std::string(excerpt) + "\"";
    }
    // Depends on the wording of the reader's message; if that changes, the note is silently lost.
    if (fault.message.starts_with("EOF while parsing"))
        message += json_stops_early_note;
    return message;
}

// Either key is enough. The result only decides which error is reported and never rejects a
// candidate.
bool is_plan_like(const Json& value)
{
    return value.is_object() && (value.contains("pages") || value.contains("title"));
}

} // namespace

std::vector<std::string_view> plan_json_candidates(std::string_view text)
{
    std::vector<std::string_view> candidates;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find(fence, pos);
        if (open == std::string_view::npos)
            break;
        const std::size_t start = open + fence.size();
        const std::size_t close = text.find(fence, start);
        // An unclosed fence takes the rest of the text, so a reply without its final fence still
        // yields a candidate.
        std::string_view fenced =
            text.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start);
        std::string_view body;
        if (const std::size_t feed = fenced.find('\n'); feed != std::string_view::npos) {
            // Drops the opening line, where a language tag stands. A fence on a single line loses
            // only its leading letters, so `json {"a":1}` still gives the object.
            body = fenced.substr(feed + 1);
        } else {
            std::size_t letters = 0;
            while (letters < fenced.size() && is_ascii_letter(fenced[letters]))
                ++letters;
            body = fenced.substr(letters);
        }
        if (auto span = outermost_brace_span(body))
            candidates.push_back(*span);
        if (close == std::string_view::npos)
            break;
        pos = close + fence.size();
    }
    if (candidates.size() >= 2)
        std::stable_sort(candidates.begin(), candidates.end(),
            [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    if (auto whole = outermost_brace_span(text)) {
        // Compares position and length, not content, so only the very same span is left out. The
        // whole-text span goes last, whatever its size.
        const bool listed = std::any_of(candidates.begin(), candidates.end(),
            [&](std::string_view c) { return c.data() == whole->data() && c.size() == whole->size(); });
        if (!listed)
            candidates.push_back(*whole);
    }
    return candidates;
}

// Valid JSON is never altered, because mending is tried only after a plain parse fails.
Json parse_plan_json(std::string_view candidate)
{
    Fault first;
    if (std::optional<Json> value = try_parse(candidate, first))
        return std::move(*value);
    const std::string repaired = repair_json(candidate);
    if (repaired != candidate) {
        Fault ignored;
        if (std::optional<Json> value = try_parse(repaired, ignored))
            return std::move(*value);
    }
    // Reports the first fault, since its line and column refer to the candidate as received;
    // mending can shift both.
    throw Error(fault_message(candidate, first));
}

namespace {

[[noreturn]] void fail_without_candidates(std::string_view text)
{
    if (text.find('{') != std::string_view::npos && text.find('}') == std::string_view::npos)
        throw Error("the JSON object is not closed — the reply stops early; copy the whole reply, and if the chat cut "
                    "it off ask for the rest");
    throw Error("no JSON object found in the reply");
}

} // namespace

Json find_plan_json(std::string_view text)
{
    const std::vector<std::string_view> candidates = plan_json_candidates(text);
    if (candidates.empty())
        fail_without_candidates(text);
    std::optional<std::string> first_error;
    for (std::string_view candidate : candidates) {
        try {
            return parse_plan_json(candidate);
        } catch (const Error& error) {
            if (!first_error)
                first_error = error.what();
        }
    }
    // Always set here: there is at least one candidate, and each that did not return stored or
    // followed an error.
    throw Error(*first_error);
}

BookPlan parse_plan_reply(std::string_view text)
{
    const std::vector<std::string_view> candidates = plan_json_candidates(text);
    if (candidates.empty())
        fail_without_candidates(text);
    std::optional<std::string> first_error;
    std::optional<std::string> plan_like_error;
    for (std::string_view candidate : candidates) {
        Json value;
        try {
            value = parse_plan_json(candidate);
        } catch (const Error& error) {
            if (!first_error)
                first_error = error.what();
            continue;
        }
        // Must be read before the value is moved into the shape check.
        const bool plan_like = is_plan_like(value);
        try {
            return plan_shape_check(std::move(value));
        } catch (const Error& error) {
            if (plan_like && !plan_like_error)
                plan_like_error = error.what();
            if (!first_error)
                first_error = error.what();
        }
    }
    // A shape error from something that looked like a plan outranks earlier errors. If a longer
    // block fails to parse and a later one has "pages" but a wrong shape, the user is told about
    // the latter.
    throw Error(plan_like_error ? *plan_like_error : *first_error);
}

} // namespace folvyn::bookplan
