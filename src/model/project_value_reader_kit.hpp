#pragma once

// The reading machinery of the document's value readers: every member of a
// record is read from a JSON value by its C++ type, records by the key table
// of fields.hpp. Each reader either returns a new value that owns everything
// it holds (copied from a borrowed value, moved out of one given up), or throws folvyn::Error whose message is one
// of the shared JSON messages (base/json_messages.hpp), without position.
//
// Objects are visited in the value's member order, which for Json is the
// ascending byte order of the keys, so of two bad members the one whose key
// sorts first is reported. Keys that name no field are skipped unread.
// Nesting follows the record types only; unknown members are never entered.

#include "base/error.hpp"
#include "base/json_messages.hpp"
#include "base/json_value_read.hpp"
#include "model/fields.hpp"
#include "model/write_rules.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace folvyn::model::value_reader {

[[noreturn]] void fail(std::string message);
// "invalid type: <value>, expected <expected>"
[[noreturn]] void fail_type(const Json& value, std::string_view expected);
// "invalid value: <value>, expected <expected>"
[[noreturn]] void fail_value(const Json& value, std::string_view expected);

// Where a reader takes its value from: `const Json` (a borrowed value; texts
// are copied out) or `Json` (a value the caller gives up; texts are moved out
// of it, and it is left holding empty strings).
template <class Source>
concept ValueSource = std::is_same_v<std::remove_const_t<Source>, Json>;

// The value kinds beside the shared ones of base/json_value_read.hpp
// (string, bool, unsigned, f64).
std::string take_text(Json& value);
// A whole number from min to max.
std::int64_t read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view expected);
// Any number, converted to the nearest float; beyond float's range it
// becomes an infinity of the same sign.
float read_f32(const Json& value);
// The cover text size, tagged by its member "mode".
TextSize read_text_size(const Json& value);

// Refuses a member value other than null ("expected unit").
void check_unit_content(const Json* content);

// The variant named `name` (exactly), with its member value checked once
// the name is known.
template <DocumentEnum E>
E enum_from_name(std::string_view name, const Json* content)
{
    const std::optional<E> variant = from_text<E>(name);
    if (!variant)
        fail(unknown_variant_message(name, variant_names<E>()));
    check_unit_content(content);
    return *variant;
}

template <DocumentEnum E>
E read_enum(const Json& value)
{
    return static_cast<E>(read_json_unit_variant(value, variant_names<E>()));
}

template <class R>
R record_default()
{
    if constexpr (std::is_same_v<R, Project>)
        return default_project();
    else if constexpr (std::is_same_v<R, CoverSpec>)
        return default_cover_spec();
    else
        return R {};
}

template <class T, ValueSource Source = const Json>
T read_value(Source& value);

template <class T, ValueSource Source>
std::vector<T> read_list(Source& value)
{
    if (!value.is_array())
        fail_type(value, "a sequence");
    std::vector<T> list;
    for (Source& element : value)
        list.push_back(read_value<T>(element));
    return list;
}

// A member of record R whose C++ type is T. The one member whose kind is
// not told by its type: a trashed page's former position is a "usize".
template <class R, class T, ValueSource Source>
T read_member(Source& value)
{
    if constexpr (std::is_same_v<R, TrashedPage> && std::is_same_v<T, std::uint64_t>)
        return read_json_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "usize");
    else
        return read_value<T>(value);
}

template <class R, class Source>
using FieldReader = void (*)(Source&, R&);

template <class R, ValueSource Source, std::size_t I>
void read_field(Source& value, R& record)
{
    const auto& field = std::get<I>(RecordInfo<R>::fields);
    using T = typename std::decay_t<decltype(field)>::Type;
    record.*(field.member) = read_member<R, T>(value);
}

template <class R, ValueSource Source, std::size_t... I>
constexpr std::array<FieldReader<R, Source>, sizeof...(I)> make_field_readers(std::index_sequence<I...>)
{
    return { &read_field<R, Source, I>... };
}

// One reader per field of R, by position.
template <class R, ValueSource Source>
inline constexpr auto field_readers
    = make_field_readers<R, Source>(std::make_index_sequence<field_count<R>> {});

template <DocumentRecord R, ValueSource Source>
R read_record_object(Source& value)
{
    constexpr std::size_t count = field_count<R>;
    if constexpr (has_record_default<R>) {
        R record = record_default<R>();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::size_t position = field_position<R>(it.key());
            if (position < count)
                field_readers<R, Source>[position](it.value(), record);
        }
        return record;
    } else {
        static_assert(count <= 32);
        R record {};
        std::uint32_t seen = 0;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::size_t position = field_position<R>(it.key());
            if (position < count) {
                field_readers<R, Source>[position](it.value(), record);
                seen |= std::uint32_t { 1 } << position;
            }
        }
        constexpr auto keys = field_keys<R>();
        for (std::size_t i = 0; i < required_keys<R>; ++i) {
            if (!(seen & (std::uint32_t { 1 } << i)))
                fail(missing_field_message(keys[i]));
        }
        return record;
    }
}

template <DocumentRecord R, ValueSource Source>
R read_record_array(Source& value)
{
    constexpr std::size_t count = field_count<R>;
    const std::size_t length = value.size();
    R record = record_default<R>();
    std::size_t position = 0;
    for (auto it = value.begin(); it != value.end() && position < count; ++it, ++position)
        field_readers<R, Source>[position](*it, record);
    if constexpr (!has_record_default<R>) {
        if (length < count)
            fail(invalid_length_message(length, record_length_expectation<R>()));
    }
    if (length > count)
        fail(invalid_length_message(length, "fewer elements in array"));
    return record;
}

template <DocumentRecord R, ValueSource Source>
R read_record(Source& value)
{
    if (value.is_object())
        return read_record_object<R>(value);
    if (value.is_array())
        return read_record_array<R>(value);
    fail_type(value, record_expectation<R>());
}

template <class T, ValueSource Source>
T read_value(Source& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if constexpr (std::is_const_v<Source>)
            return read_json_string(value);
        else
            return take_text(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return read_json_bool(value);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return static_cast<std::uint8_t>(read_json_unsigned(value, 255, "u8"));
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return static_cast<std::uint32_t>(read_json_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32"));
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return read_json_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64");
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return static_cast<std::int32_t>(read_signed(value, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), "i32"));
    } else if constexpr (std::is_same_v<T, double>) {
        return read_json_f64(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return read_f32(value);
    } else if constexpr (write_rules::is_optional<T>) {
        if (value.is_null())
            return std::nullopt;
        return read_value<typename T::value_type>(value);
    } else if constexpr (write_rules::is_vector<T>) {
        return read_list<typename T::value_type>(value);
    } else if constexpr (DocumentEnum<T>) {
        return read_enum<T>(value);
    } else if constexpr (std::is_same_v<T, TextSize>) {
        return read_text_size(value);
    } else {
        static_assert(DocumentRecord<T>, "not a member type of the document");
        return read_record<T>(value);
    }
}

} // namespace folvyn::model::value_reader
