#pragma once

// Writes described records (json/record.hpp) as JSON text, straight into a
// byte buffer: members in declaration order under the rules of
// record_rules.hpp, numbers and texts in the program's JSON forms
// (json/json_text.hpp). The compact layout has no
// white space at all; the pretty layout breaks the line before every member
// and element, indents two spaces per level, puts ": " after keys and writes
// empty objects and arrays as "{}" and "[]". Removing the white space outside
// strings from the pretty text gives the compact text.

#include "json/enum_text.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace folvyn {

enum class TextLayout : std::uint8_t { compact, pretty };

template <TextLayout Layout>
class TextWriter {
public:
    // Appends to `out`; `depth` is the nesting level of the first value
    // written (only the pretty layout uses it).
    explicit TextWriter(std::string& out, int depth = 0)
        : m_out(out)
        , m_depth(depth)
    {
    }

    // Any member type: text, boolean, integer, float, optional (null when
    // none), list, enumeration, described record or a type with a JsonCodec.
    template <class T>
    void value(const T& v);

    // An object member of a caller's object: the separator (when
    // `has_member`), the key and the value.
    template <class T>
    void member(bool& has_member, std::string_view key, const T& v)
    {
        separator(has_member);
        write_key(key);
        value(v);
    }

    void open(char bracket)
    {
        m_out += bracket;
        ++m_depth;
    }

    void close(char bracket, bool has_member)
    {
        --m_depth;
        if constexpr (Layout == TextLayout::pretty) {
            if (has_member)
                new_line();
        }
        m_out += bracket;
    }

    void separator(bool& has_member)
    {
        if (has_member)
            m_out += ',';
        has_member = true;
        if constexpr (Layout == TextLayout::pretty)
            new_line();
    }

    // Appends text that is already JSON, such as the digits of a number
    // wider than the built-in integers.
    void raw(std::string_view json) { m_out += json; }

    void write_key(std::string_view key)
    {
        append_json_string(m_out, key);
        m_out += Layout == TextLayout::pretty ? std::string_view(": ") : std::string_view(":");
    }

private:
    void new_line()
    {
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(m_depth) * 2, ' ');
    }

    template <std::integral I>
    void integer(I v)
    {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        m_out.append(buffer, result.ptr);
    }

    template <class R>
    void record(const R& rec)
    {
        open('{');
        bool has_member = false;
        for_each_field<R>([&](const auto& field) {
            const auto& v = rec.*(field.member);
            if (record_rules::left_out(field, v))
                return;
            separator(has_member);
            write_key(field.key);
            using T = std::decay_t<decltype(v)>;
            if constexpr (record_rules::is_float<T>) {
                if (field.null_when_not_finite && !std::isfinite(v))
                    m_out += "null";
                else
                    value(record_rules::finite_or_default(v, field.member));
            } else
                value(v);
        });
        close('}', has_member);
    }

    std::string& m_out;
    int m_depth;
};

template <TextLayout Layout>
template <class T>
void TextWriter<Layout>::value(const T& v)
{
    if constexpr (std::is_same_v<T, std::string>) {
        append_json_string(m_out, v);
    } else if constexpr (std::is_same_v<T, bool>) {
        m_out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, double>) {
        append_f64(m_out, v);
    } else if constexpr (std::is_same_v<T, float>) {
        append_f32(m_out, v);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        integer(static_cast<unsigned>(v));
    } else if constexpr (std::integral<T>) {
        integer(v);
    } else if constexpr (TextEnum<T>) {
        append_json_string(m_out, to_text(v));
    } else if constexpr (record_rules::is_optional<T>) {
        if (v)
            value(*v);
        else
            m_out += "null";
    } else if constexpr (record_rules::is_vector<T>) {
        open('[');
        bool has_member = false;
        for (const auto& element : v) {
            separator(has_member);
            value(element);
        }
        close(']', has_member);
    } else if constexpr (HasJsonCodec<T>) {
        JsonCodec<T>::write(*this, v);
    } else {
        static_assert(DescribedRecord<T>, "not a member type of a described record");
        record(v);
    }
}

using CompactWriter = TextWriter<TextLayout::compact>;
using PrettyWriter = TextWriter<TextLayout::pretty>;

// Appends the compact text of any member type (a record, a list of them, ...).
template <class T>
void write_json_compact(std::string& out, const T& value)
{
    CompactWriter(out).value(value);
}

// Appends the pretty text; `depth` is the nesting level the value starts at.
template <class T>
void write_json_pretty(std::string& out, const T& value, int depth = 0)
{
    PrettyWriter(out, depth).value(value);
}

// The compact text alone.
template <class T>
std::string to_json_compact(const T& value)
{
    std::string out;
    write_json_compact(out, value);
    return out;
}

} // namespace folvyn
