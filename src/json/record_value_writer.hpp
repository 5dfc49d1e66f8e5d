#pragma once

// Described records (json/record.hpp) as JSON values. The members are those
// the text writers write (same keys, same members left out, same texts);
// objects keep them sorted by key, and 32-bit floats are held as their exact
// 64-bit widening. A float that is not finite becomes null. Conversion
// cannot fail.

#include "json/enum_text.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

namespace folvyn {

inline Json json_float_value(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

template <class T>
Json to_json_value(const T& v);

template <DescribedRecord R>
Json record_to_json_value(const R& rec)
{
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    for_each_field<R>([&](const auto& field) {
        const auto& v = rec.*(field.member);
        if (record_rules::left_out(field, v))
            return;
        using T = std::decay_t<decltype(v)>;
        if constexpr (record_rules::is_float<T>)
            members.insert_or_assign(std::string(field.key),
                field.null_when_not_finite ? json_float_value(v)
                                           : to_json_value(record_rules::finite_or_default(v, field.member)));
        else
            members.insert_or_assign(std::string(field.key), to_json_value(v));
    });
    return object;
}

// Any member type: text, boolean, integer, float, optional (null when none),
// list, enumeration, described record or a type with a JsonCodec.
template <class T>
Json to_json_value(const T& v)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, double>) {
        return json_float_value(v);
    } else if constexpr (std::is_same_v<T, float>) {
        // The exact widening, not the float's shortest decimal digits.
        return json_float_value(static_cast<double>(v));
    } else if constexpr (std::is_signed_v<T> && std::integral<T>) {
        return v < 0 ? Json(static_cast<std::int64_t>(v)) : Json(static_cast<std::uint64_t>(v));
    } else if constexpr (std::is_unsigned_v<T> && std::integral<T>) {
        return Json(static_cast<std::uint64_t>(v));
    } else if constexpr (TextEnum<T>) {
        return Json(std::string(to_text(v)));
    } else if constexpr (record_rules::is_optional<T>) {
        return v ? to_json_value(*v) : Json(nullptr);
    } else if constexpr (record_rules::is_vector<T>) {
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        elements.reserve(v.size());
        for (const auto& element : v)
            elements.push_back(to_json_value(element));
        return array;
    } else if constexpr (HasJsonCodec<T>) {
        return JsonCodec<T>::to_value(v);
    } else {
        static_assert(DescribedRecord<T>, "not a member type of a described record");
        return record_to_json_value(v);
    }
}

} // namespace folvyn
