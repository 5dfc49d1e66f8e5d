#pragma once

// Described records (json/record.hpp) read straight from JSON text, in one
// forward pass and without an intermediate value tree. Every record is
// accepted as an object (keys in any order, unknown keys skipped, a repeated
// known key refused) and as an array in declaration order; absent members
// take the record's default, and a record without one refuses what it lacks.
// Every error is a folvyn::JsonTextError whose text ends
// " at line L column C" once the whole text's reader has placed it.
//
// read_json<T> takes a JsonTextReader positioned before a value, reads
// exactly that value and leaves the reader just after it; from_json_text<T>
// reads a whole text. No state; any thread, each over its own reader.

#include "json/enum_text.hpp"
#include "json/json_messages.hpp"
#include "json/json_scan.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace folvyn {

template <class T>
void read_json_into(JsonTextReader& reader, T& out);

namespace record_text {

// A whole number of type T; its messages name `kind` ("u8", "usize").
template <class T>
T read_integer(JsonTextReader& reader, std::string_view kind)
{
    if constexpr (std::is_unsigned_v<T>)
        return static_cast<T>(reader.read_unsigned_within(std::numeric_limits<T>::max(), kind));
    else
        return static_cast<T>(
            reader.read_signed_within(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), kind));
}

template <DescribedRecord R, std::size_t I>
void read_member(JsonTextReader& reader, R& record)
{
    constexpr auto field = std::get<I>(RecordInfo<R>::fields);
    using T = typename std::decay_t<decltype(field)>::Type;
    if constexpr (std::integral<T> && !std::is_same_v<T, bool>) {
        if constexpr (!field.number_kind.empty()) {
            record.*(field.member) = read_integer<T>(reader, field.number_kind);
            return;
        }
    }
    if constexpr (record_rules::is_float<T>) {
        if (field.null_when_not_finite && reader.read_null()) {
            record.*(field.member) = std::numeric_limits<T>::quiet_NaN();
            return;
        }
    }
    read_json_into(reader, record.*(field.member));
}

template <DescribedRecord R, std::size_t... I>
void read_member_at(JsonTextReader& reader, R& record, std::size_t index, std::index_sequence<I...>)
{
    (void)((index == I ? (read_member<R, I>(reader, record), true) : false) || ...);
}

template <DescribedRecord R>
void check_complete(JsonTextReader& reader, const JsonTextReader::RecordRead& read)
{
    if (read.array_form) {
        if (read.elements < record_array_elements<R>())
            reader.fail_here(invalid_length_message(read.elements, record_length_expectation<R>()));
        return;
    }
    constexpr auto keys = field_keys<R>();
    constexpr auto required = required_fields<R>();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (required[i] && !read.has(i))
            reader.fail_here(missing_field_message(keys[i]));
    }
}

// Reads one record into `record`, which holds the record's default (or, for
// the records without one, a value every member of which gets overwritten).
template <DescribedRecord R>
void read_record_into(JsonTextReader& reader, R& record)
{
    static constexpr auto keys = field_keys<R>();
    static const std::string expected = record_expectation<R>();
    const JsonTextReader::RecordRead read = reader.read_record(expected, keys,
        [&](std::size_t index) { read_member_at(reader, record, index, std::make_index_sequence<field_count<R>>{}); });
    if constexpr (!record_has_default<R>()) {
        check_complete<R>(reader, read);
    } else if constexpr (has_required_fields<R>()) {
        if (!read.array_form)
            check_complete<R>(reader, read);
    }
}

} // namespace record_text

// Any member type: text, boolean, integer, float, optional (null gives
// none), list, enumeration, described record or a type with a JsonCodec.
template <class T>
void read_json_into(JsonTextReader& reader, T& out)
{
    if constexpr (std::is_same_v<T, std::string>) {
        out = reader.read_string_view();
    } else if constexpr (std::is_same_v<T, bool>) {
        out = reader.read_bool();
    } else if constexpr (std::is_same_v<T, double>) {
        out = reader.read_f64();
    } else if constexpr (std::is_same_v<T, float>) {
        out = reader.read_f32();
    } else if constexpr (std::integral<T>) {
        out = record_text::read_integer<T>(reader, integer_kind<T>());
    } else if constexpr (HasJsonCodec<T>) {
        out = JsonCodec<T>::read_text(reader);
    } else if constexpr (record_rules::is_optional<T>) {
        if (reader.read_null()) {
            out.reset();
        } else {
            out.emplace();
            read_json_into(reader, *out);
        }
    } else if constexpr (record_rules::is_vector<T>) {
        out.clear();
        reader.read_list([&] { read_json_into(reader, out.emplace_back()); });
    } else if constexpr (TextEnum<T>) {
        out = static_cast<T>(reader.read_unit_variant(variant_names<T>()));
    } else {
        static_assert(DescribedRecord<T>, "not a member type of a described record");
        // A nested record given in the text starts from its own default, not
        // from what the enclosing default holds.
        T value = record_default<T>();
        record_text::read_record_into(reader, value);
        out = std::move(value);
    }
}

// One value of type T at the reader's position.
template <class T>
T read_json(JsonTextReader& reader)
{
    T value{};
    read_json_into(reader, value);
    return value;
}

// A whole text holding one value of type T; only white space may follow.
template <class T>
T from_json_text(std::string_view text)
{
    return read_json_text(text, [](JsonTextReader& reader) { return read_json<T>(reader); });
}

} // namespace folvyn
