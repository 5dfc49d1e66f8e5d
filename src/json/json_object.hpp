#pragma once

#include "json/json_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn {

// Writes one JSON object member by member in the caller's order. Records
// that the program answers or stores keep their documented key order, which a
// Json value (sorted keys) would lose. Compact by default; with a nesting
// level it writes the pretty layout of the program's files: one member per
// line, two spaces per level, ": " after each key, "{}" when empty. A
// level of -1 is the compact form.
class JsonObjectText {
public:
    explicit JsonObjectText(std::string& out);
    JsonObjectText(std::string& out, int pretty_level);

    JsonObjectText& key(std::string_view name); // then append the value to out() yourself
    JsonObjectText& text(std::string_view name, std::string_view value);
    JsonObjectText& optional_text(std::string_view name, const std::optional<std::string>& value);
    JsonObjectText& boolean(std::string_view name, bool value);
    JsonObjectText& number(std::string_view name, std::uint64_t value);
    JsonObjectText& f64(std::string_view name, double value);
    JsonObjectText& null(std::string_view name);
    JsonObjectText& raw(std::string_view name, std::string_view json);
    void close();

    std::string& out() { return m_out; }

private:
    std::string& m_out;
    int m_level = -1; // -1: compact
    bool m_first = true;
};

// Writes one JSON array element by element, in the same two layouts: compact,
// or pretty at a nesting level (one element per line, "[]" when empty).
class JsonArrayText {
public:
    explicit JsonArrayText(std::string& out, int pretty_level = -1);

    // Starts the next element; append its text to out() yourself, at
    // element_level() when it is an object or array of its own.
    JsonArrayText& next();
    JsonArrayText& text(std::string_view value);
    int element_level() const noexcept { return m_level >= 0 ? m_level + 1 : -1; }
    void close();

    std::string& out() { return m_out; }

private:
    std::string& m_out;
    int m_level = -1; // -1: compact
    bool m_first = true;
};

} // namespace folvyn
