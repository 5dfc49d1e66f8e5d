#pragma once

// The member rules that every reader and writer of described records share:
// which member types there are, which members are left out, and what is
// written for a number that is not finite. A member type that is neither a
// scalar, an enumeration with texts, an optional, a list nor a described
// record gets its forms from a JsonCodec specialisation.

#include "json/record.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace folvyn {

// Specialised for a member type with forms of its own (a tagged union):
//     static void write(Writer& writer, const T& value);   // either text layout
//     static Json to_value(const T& value);
//     static T read_text(JsonTextReader& reader);
//     static T read_value(const Json& value);
template <class T>
struct JsonCodec;

template <class T>
concept HasJsonCodec = requires
{
    sizeof(JsonCodec<T>);
};

// The kind a whole number's messages name by default ("u8", "i32").
template <class T>
constexpr std::string_view integer_kind()
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return "u8";
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return "u16";
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return "u64";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "i32";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return "i64";
    else
        static_assert(sizeof(T) == 0, "no kind name for this integer type");
}

namespace record_rules {

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class T>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;

template <class T>
inline constexpr bool is_float = std::is_same_v<T, double> || std::is_same_v<T, float>;

// Member types that may be left out when they hold their "empty" value:
// an empty list or text, false, none.
template <class T>
concept Omissible = std::is_same_v<T, bool> || is_optional<T> || is_vector<T> || std::is_same_v<T, std::string>;

template <Omissible T>
bool is_empty(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return !value;
    else if constexpr (is_optional<T>)
        return !value.has_value();
    else
        return value.empty();
}

template <class R, class T>
bool left_out(const Field<R, T>& field, const T& value)
{
    if constexpr (Omissible<T>)
        return field.omit == Omit::when_empty && is_empty(value);
    else
        return false;
}

// A plain (non-optional) float member that is not finite would be written
// as null, which no reader accepts, and the whole record would become
// unreadable. Such a member is written with its record's default value
// instead. (Optional floats are written as null, which reads back as none.)
template <class R, class T>
T finite_or_default(const T& value, T R::*member)
{
    static_assert(is_float<T>);
    if (std::isfinite(value))
        return value;
    return R{}.*member;
}

} // namespace record_rules

} // namespace folvyn
