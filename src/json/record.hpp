#pragma once

// The description of a record: its name and its members in declaration
// order, each with the key it is written under. One description per record
// drives every reader and writer of it (json/record_text_writer.hpp,
// json/record_value_writer.hpp, json/record_text_reader.hpp,
// json/record_value_reader.hpp), so the keys live in one place.
//
// A record is described by specialising RecordInfo in namespace folvyn:
//
//     template <>
//     struct RecordInfo<model::Trim> {
//         static constexpr std::string_view name = "Trim";
//         static constexpr auto fields = std::tuple {
//             field("width", &model::Trim::width),
//             field("height", &model::Trim::height),
//         };
//         // Optional traits (absent means the value in brackets):
//         // static constexpr bool has_default = false;   (true)
//         // static constexpr std::size_t required_keys = 1; (every field)
//         // static constexpr std::size_t array_elements = 1; (every field:
//         //     the shortest array form; later fields keep their default)
//         // static Trim make_default();                  (Trim {})
//         // static constexpr bool keyed_errors = true;   (false: a member's
//         //     read error from a value gets its key and ": " in front)
//     };
//
// A record with a default takes it for absent keys and missing trailing
// array elements. A record without one refuses an absent key among its
// first `required_keys` fields and an array shorter than its fields.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace folvyn {

// Whether a member is left out of the written text when it holds its empty
// value (an empty list or text, false, none).
enum class Omit : std::uint8_t { never, when_empty };

template <class R, class T>
struct Field {
    using Record = R;
    using Type = T;
    std::string_view key;
    T R::*member;
    Omit omit = Omit::never;
    // For a whole number whose messages name a kind other than its type's
    // ("usize" for a position held as a u64); empty for the type's own.
    std::string_view number_kind = {};
    // For a float: a value that is not finite is written as null, and null
    // reads back as NaN (otherwise it is written as the record's default and
    // null is refused).
    bool null_when_not_finite = false;
    // A key the object form must hold, even in a record with a default.
    bool required_key = false;

    constexpr Field counted_as(std::string_view kind) const
    {
        Field copy = *this;
        copy.number_kind = kind;
        return copy;
    }

    constexpr Field required() const
    {
        Field copy = *this;
        copy.required_key = true;
        return copy;
    }

    constexpr Field nullable_float() const
    {
        Field copy = *this;
        copy.null_when_not_finite = true;
        return copy;
    }
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*member, Omit omit = Omit::never)
{
    return {key, member, omit};
}

// Specialised for every described record: `name` (as in "struct Trim") and
// `fields`, a tuple of Field in declaration order.
template <class R>
struct RecordInfo;

template <class T>
concept DescribedRecord = requires
{
    RecordInfo<T>::fields;
};

// Calls fn(field) for each member description of R, in declaration order.
template <DescribedRecord R, class Fn>
constexpr void for_each_field(Fn&& fn)
{
    std::apply([&](const auto&... each) { (fn(each), ...); }, RecordInfo<R>::fields);
}

template <DescribedRecord R>
inline constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(RecordInfo<R>::fields)>>;

// The keys of R in declaration order.
template <DescribedRecord R>
constexpr std::array<std::string_view, field_count<R>> field_keys()
{
    return std::apply([](const auto&... each) { return std::array<std::string_view, field_count<R>>{each.key...}; },
        RecordInfo<R>::fields);
}

// The position of the member with exactly this key, or field_count<R> for
// any other key.
template <DescribedRecord R>
constexpr std::size_t field_position(std::string_view key)
{
    constexpr auto keys = field_keys<R>();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return i;
    }
    return keys.size();
}

// Whether absent members take the record's default (see above).
template <DescribedRecord R>
constexpr bool record_has_default()
{
    if constexpr (requires { RecordInfo<R>::has_default; })
        return RecordInfo<R>::has_default;
    else
        return true;
}

// How many leading fields a record without a default requires by key.
template <DescribedRecord R>
constexpr std::size_t record_required_keys()
{
    if constexpr (requires { RecordInfo<R>::required_keys; })
        return RecordInfo<R>::required_keys;
    else
        return field_count<R>;
}

// Which keys the object form must hold: the leading `required_keys` of a
// record without a default, and every field marked required().
template <DescribedRecord R>
constexpr std::array<bool, field_count<R>> required_fields()
{
    std::array<bool, field_count<R>> required{};
    std::size_t i = 0;
    for_each_field<R>([&](const auto& each) {
        required[i] = each.required_key || (!record_has_default<R>() && i < record_required_keys<R>());
        ++i;
    });
    return required;
}

template <DescribedRecord R>
constexpr bool has_required_fields()
{
    for (bool required : required_fields<R>()) {
        if (required)
            return true;
    }
    return false;
}

// The value absent members are taken from.
template <DescribedRecord R>
R record_default()
{
    if constexpr (requires {
                      {
                          RecordInfo<R>::make_default()
                          } -> std::same_as<R>;
                  })
        return RecordInfo<R>::make_default();
    else
        return R{};
}

// Whether a member's read error names its key in front ("label: invalid
// type: ...").
template <DescribedRecord R>
constexpr bool record_keyed_errors()
{
    if constexpr (requires { RecordInfo<R>::keyed_errors; })
        return RecordInfo<R>::keyed_errors;
    else
        return false;
}

// The record as read errors name it: "struct Trim".
template <DescribedRecord R>
std::string record_expectation()
{
    return "struct " + std::string(RecordInfo<R>::name);
}

// How many elements the array form of a record without a default must hold.
template <DescribedRecord R>
constexpr std::size_t record_array_elements()
{
    if constexpr (requires { RecordInfo<R>::array_elements; })
        return RecordInfo<R>::array_elements;
    else
        return field_count<R>;
}

// What a short array of a record without a default is refused with:
// "struct Trim with 2 elements".
template <DescribedRecord R>
std::string record_length_expectation()
{
    return record_expectation<R>() + " with " + std::to_string(record_array_elements<R>()) + " elements";
}

} // namespace folvyn
