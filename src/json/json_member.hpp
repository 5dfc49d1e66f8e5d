#pragma once

// A record member that holds any JSON value as it is (a schema, a document
// the record carries unread). Its text is the value's compact JSON in both
// layouts, its objects' keys in byte order; reading takes any value.

#include "json/json_text.hpp"
#include "json/record_rules.hpp"

namespace folvyn {

template <>
struct JsonCodec<Json> {
    template <class Writer>
    static void write(Writer& writer, const Json& value)
    {
        writer.raw(json_compact(value));
    }
    static Json to_value(const Json& value) { return value; }
    static Json read_value(const Json& value) { return value; }
};

} // namespace folvyn
