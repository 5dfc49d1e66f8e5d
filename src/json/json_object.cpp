/*
 * Appends JSON objects and arrays piece by piece to a string the caller owns, which must outlive
 * the writer. A constructor writes the opening bracket, then members or elements each write their
 * own separator before their value. close() must come last, since only it writes the closing
 * bracket. Both layouts run through the same calls, and a level of 0 or more adds the line breaks
 * and indents.
 */
#include "json/json_object.hpp"

namespace folvyn {

namespace {

// A line break and the indent of a nesting level (two spaces a level).
void new_line(std::string& out, int level)
{
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

} // namespace

JsonObjectText::JsonObjectText(std::string& out)
    : m_out(out)
{
    m_out += '{';
}

JsonObjectText::JsonObjectText(std::string& out, int pretty_level)
    : m_out(out)
    , m_level(pretty_level)
{
    m_out += '{';
}

JsonObjectText& JsonObjectText::key(std::string_view name)
{
    // The comma goes in front of each member but the first, so close() never has one to take back.
    if (!m_first)
        m_out += ',';
    m_first = false;
    // Members stand one level deeper than their braces: at level 1 the key is indented by 4 spaces
    // and the closing brace by 2.
    if (m_level >= 0)
        new_line(m_out, m_level + 1);
    append_json_string(m_out, name);
    m_out += m_level >= 0 ? ": " : ":";
    return *this;
}

JsonObjectText& JsonObjectText::text(std::string_view name, std::string_view value)
{
    key(name);
    append_json_string(m_out, value);
    return *this;
}

JsonObjectText& JsonObjectText::optional_text(std::string_view name, const std::optional<std::string>& value)
{
    return value ? text(name, *value) : null(name);
}

JsonObjectText& JsonObjectText::boolean(std::string_view name, bool value)
{
    key(name);
    m_out += value ? "true" : "false";
    return *this;
}

JsonObjectText& JsonObjectText::number(std::string_view name, std::uint64_t value)
{
    key(name);
    m_out += std::to_string(value);
    return *this;
}

JsonObjectText& JsonObjectText::f64(std::string_view name, double value)
{
    key(name);
    append_f64(m_out, value);
    return *this;
}

JsonObjectText& JsonObjectText::null(std::string_view name)
{
    key(name);
    m_out += "null";
    return *this;
}

JsonObjectText& JsonObjectText::raw(std::string_view name, std::string_view json)
{
    // The value is appended unchecked and unescaped, so it must already be one complete JSON
    // value.
    key(name);
    m_out += json;
    return *this;
}

void JsonObjectText::close()
{
    if (m_level >= 0 && !m_first)
        new_line(m_out, m_level);
    m_out += '}';
}

JsonArrayText::JsonArrayText(std::string& out, int pretty_level)
    : m_out(out)
    , m_level(pretty_level)
{
    m_out += '[';
}

JsonArrayText& JsonArrayText::next()
{
    if (!m_first)
        m_out += ',';
    m_first = false;
    if (m_level >= 0)
        new_line(m_out, m_level + 1);
    return *this;
}

JsonArrayText& JsonArrayText::text(std::string_view value)
{
    next();
    append_json_string(m_out, value);
    return *this;
}

void JsonArrayText::close()
{
    if (m_level >= 0 && !m_first)
        new_line(m_out, m_level);
    m_out += ']';
}

} // namespace folvyn
