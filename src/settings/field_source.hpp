#pragma once

#include "base/json_messages.hpp"
#include "base/json_scan.hpp"
#include "base/json_text.hpp"
#include "base/json_value_read.hpp"
#include "base/enum_text.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The settings files and their command arguments are read by one set of
// record readers, written once as templates over where a member's value
// comes from: JSON text (the files, with positions) or a JSON value (the
// command arguments). Both refuse the same things with the same messages.
namespace folvyn::settings {

class TextFieldSource {
public:
    explicit TextFieldSource(JsonTextReader& reader)
        : m_reader(reader)
    {
    }
    std::string text() { return m_reader.read_string(); }
    bool boolean() { return m_reader.read_bool(); }
    std::uint64_t unsigned_within(std::uint64_t max, std::string_view name) { return m_reader.read_unsigned_within(max, name); }
    double f64() { return m_reader.read_f64(); }
    bool null() { return m_reader.read_null(); }
    std::size_t variant(std::span<const std::string_view> names) { return m_reader.read_unit_variant(names); }
    JsonTextReader& reader() { return m_reader; }

private:
    JsonTextReader& m_reader;
};

class ValueFieldSource {
public:
    explicit ValueFieldSource(const Json& value)
        : m_value(value)
    {
    }
    std::string text() const { return read_json_string(m_value); }
    bool boolean() const { return read_json_bool(m_value); }
    std::uint64_t unsigned_within(std::uint64_t max, std::string_view name) const
    {
        return read_json_unsigned(m_value, max, name);
    }
    double f64() const { return read_json_f64(m_value); }
    bool null() const { return m_value.is_null(); }
    std::size_t variant(std::span<const std::string_view> names) const { return read_json_unit_variant(m_value, names); }
    const Json& value() const { return m_value; }

private:
    const Json& m_value;
};

template <TextEnum E, class Source>
E read_enum(Source& source)
{
    return static_cast<E>(source.variant(variant_names<E>()));
}

// Reads a record from a JSON value in its object form (members in key order,
// unknown keys skipped) or its array form (fields in order, at most
// keys.size() elements). read_field(i, source) reads field i.
template <class ReadField>
void read_value_record(const Json& value, std::string_view expected, std::span<const std::string_view> keys, ReadField&& read_field)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::size_t index = find_key(keys, it.key());
            if (index == keys.size())
                continue;
            ValueFieldSource source(it.value());
            read_field(index, source);
        }
        return;
    }
    if (value.is_array()) {
        if (value.size() > keys.size())
            throw Error(invalid_length_message(value.size(), "fewer elements in array"));
        for (std::size_t i = 0; i < value.size(); ++i) {
            ValueFieldSource source(value[i]);
            read_field(i, source);
        }
        return;
    }
    throw Error(invalid_type_message(describe_json(value), expected));
}

// The same from JSON text; duplicate keys are refused.
template <class ReadField>
void read_text_record(JsonTextReader& reader, std::string_view expected, std::span<const std::string_view> keys, ReadField&& read_field)
{
    reader.read_record(expected, keys, [&](std::size_t index) {
        TextFieldSource source(reader);
        read_field(index, source);
    });
}

} // namespace folvyn::settings
