#pragma once

// Small lookups into a provider's JSON reply, shared by the reply readers.
// Each takes what may be missing and answers nullptr or none instead of
// throwing, since a reply's shape is the provider's to choose.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace folvyn::ai::reply {

using Json = nlohmann::json;

// The member `key` of an object, or nullptr.
inline const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The first element of a list member, or nullptr.
inline const Json* first_of(const Json* object, const char* key)
{
    const Json* list = object ? member(*object, key) : nullptr;
    return list && list->is_array() && !list->empty() ? &list->front() : nullptr;
}

// A text member, or none.
inline std::optional<std::string> string_at(const Json* object, const char* key)
{
    const Json* value = object ? member(*object, key) : nullptr;
    if (value && value->is_string())
        return value->get<std::string>();
    return std::nullopt;
}

} // namespace folvyn::ai::reply
