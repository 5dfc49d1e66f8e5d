#pragma once

// Described records (json/record.hpp) read from a JSON value: every member
// by its C++ type, records by their key tables. Each reader returns a new
// value that owns everything it holds (copied from a borrowed value, moved
// out of one given up), or throws folvyn::Error whose message is one of the
// shared JSON messages (json/json_messages.hpp), without position.
//
// Both forms of a record are accepted: an object read by key (keys matched
// byte for byte, keys that name no field skipped unread, absent keys taking
// the record's default) and an array read by position in declaration order
// (missing trailing elements taking the default, too many refused with
// "invalid length N, expected fewer elements in array"). Records without a
// default refuse absent keys and short arrays. Objects are visited in the
// value's member order, which for Json is the ascending byte order of the
// keys, so of two bad members the one whose key sorts first is reported.
// Enumerations are a string naming the variant, or an object with that name
// as its only key and null as its value. Nesting follows the record types
// only; unknown members are never entered.

#include "json/enum_text.hpp"
#include "base/error.hpp"
#include "json/json_messages.hpp"
#include "json/json_value_read.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace folvyn {

namespace record_value {

// Where a reader takes its value from: `const Json` (a borrowed value; texts
// are copied out) or `Json` (a value the caller gives up; texts are moved out
// of it, and it is left holding empty strings).
template <class Source>
concept ValueSource = std::is_same_v<std::remove_const_t<Source>, Json>;

// The variant named `name` (exactly), with its member value checked once
// the name is known.
template <TextEnum E>
E enum_from_name(std::string_view name, const Json* content)
{
    const std::optional<E> variant = from_text<E>(name);
    if (!variant)
        throw Error(unknown_variant_message(name, variant_names<E>()));
    check_json_unit_content(content);
    return *variant;
}

template <class T, ValueSource Source = const Json>
T read_value(Source& value);

template <class T, ValueSource Source>
std::vector<T> read_list(Source& value)
{
    if (!value.is_array())
        fail_json_type(value, "a sequence");
    std::vector<T> list;
    for (Source& element : value)
        list.push_back(read_value<T>(element));
    return list;
}

// A whole number from a value; its messages name `kind`.
template <class T>
T read_integer(const Json& value, std::string_view kind)
{
    if constexpr (std::is_unsigned_v<T>)
        return static_cast<T>(read_json_unsigned(value, std::numeric_limits<T>::max(), kind));
    else
        return static_cast<T>(
            read_json_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), kind));
}

template <class R, class Source>
using FieldReader = void (*)(Source&, R&);

template <class R, ValueSource Source, std::size_t I>
void read_field(Source& value, R& record)
{
    constexpr auto field = std::get<I>(RecordInfo<R>::fields);
    using T = typename std::decay_t<decltype(field)>::Type;
    if constexpr (std::integral<T> && !std::is_same_v<T, bool> && !field.number_kind.empty())
        record.*(field.member) = read_integer<T>(value, field.number_kind);
    else if constexpr (record_rules::is_float<T> && field.null_when_not_finite)
        record.*(field.member) = value.is_null() ? std::numeric_limits<T>::quiet_NaN() : read_value<T>(value);
    else
        record.*(field.member) = read_value<T>(value);
}

template <class R, ValueSource Source, std::size_t... I>
constexpr std::array<FieldReader<R, Source>, sizeof...(I)> make_field_readers(std::index_sequence<I...>)
{
    return {&read_field<R, Source, I>...};
}

// One reader per field of R, by position.
template <class R, ValueSource Source>
inline constexpr auto field_readers = make_field_readers<R, Source>(std::make_index_sequence<field_count<R>>{});

template <DescribedRecord R, ValueSource Source>
void read_field_at(std::size_t position, Source& member, R& record)
{
    if constexpr (record_keyed_errors<R>()) {
        try {
            field_readers<R, Source>[position](member, record);
        } catch (const Error& error) {
            throw Error(std::string(field_keys<R>()[position]) + ": " + error.what());
        }
    } else {
        field_readers<R, Source>[position](member, record);
    }
}

template <DescribedRecord R, ValueSource Source>
R read_record_object(Source& value)
{
    constexpr std::size_t count = field_count<R>;
    R record = record_has_default<R>() ? record_default<R>() : R{};
    if constexpr (!has_required_fields<R>()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::size_t position = field_position<R>(it.key());
            if (position < count)
                read_field_at<R>(position, it.value(), record);
        }
        return record;
    } else {
        static_assert(count <= 64);
        std::uint64_t seen = 0;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::size_t position = field_position<R>(it.key());
            if (position < count) {
                read_field_at<R>(position, it.value(), record);
                seen |= std::uint64_t{1} << position;
            }
        }
        constexpr auto keys = field_keys<R>();
        constexpr auto required = required_fields<R>();
        for (std::size_t i = 0; i < count; ++i) {
            if (required[i] && !(seen & (std::uint64_t{1} << i)))
                throw Error(missing_field_message(keys[i]));
        }
        return record;
    }
}

template <DescribedRecord R, ValueSource Source>
R read_record_array(Source& value)
{
    constexpr std::size_t count = field_count<R>;
    const std::size_t length = value.size();
    R record = record_default<R>();
    std::size_t position = 0;
    for (auto it = value.begin(); it != value.end() && position < count; ++it, ++position)
        field_readers<R, Source>[position](*it, record);
    if constexpr (!record_has_default<R>()) {
        if (length < record_array_elements<R>())
            throw Error(invalid_length_message(length, record_length_expectation<R>()));
    }
    if (length > count)
        throw Error(invalid_length_message(length, "fewer elements in array"));
    return record;
}

template <DescribedRecord R, ValueSource Source>
R read_record(Source& value)
{
    if (value.is_object())
        return read_record_object<R>(value);
    if (value.is_array())
        return read_record_array<R>(value);
    fail_json_type(value, record_expectation<R>());
}

template <class T, ValueSource Source>
T read_value(Source& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if constexpr (std::is_const_v<Source>)
            return read_json_string(value);
        else
            return take_json_string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return read_json_bool(value);
    } else if constexpr (std::integral<T>) {
        return read_integer<T>(value, integer_kind<T>());
    } else if constexpr (std::is_same_v<T, double>) {
        return read_json_f64(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return read_json_f32(value);
    } else if constexpr (record_rules::is_optional<T>) {
        if (value.is_null())
            return std::nullopt;
        return read_value<typename T::value_type>(value);
    } else if constexpr (record_rules::is_vector<T>) {
        return read_list<typename T::value_type>(value);
    } else if constexpr (TextEnum<T>) {
        return static_cast<T>(read_json_unit_variant(value, variant_names<T>()));
    } else if constexpr (HasJsonCodec<T>) {
        return JsonCodec<T>::read_value(value);
    } else {
        static_assert(DescribedRecord<T>, "not a member type of a described record");
        return read_record<T>(value);
    }
}

} // namespace record_value

// A value of type T from a JSON value that stays the caller's.
template <class T>
T from_json_value(const Json& value)
{
    return record_value::read_value<T>(value);
}

// The same from a value the caller gives up: texts are moved out of it.
template <class T>
T from_json_value(Json&& value)
{
    Json owned = std::move(value);
    return record_value::read_value<T, Json>(owned);
}

} // namespace folvyn
