/*
 * Reads single members from a JSON value already held in memory, checking its kind before taking
 * it, so that a mismatch gives an Error with the shared message texts.
 */
#include "settings/field_source.hpp"

#include "base/error.hpp"

namespace folvyn::settings {

std::string ValueFieldSource::text() const
{
    if (!m_value.is_string())
        throw Error(invalid_type_message(describe_json(m_value), "a string"));
    return m_value.get<std::string>();
}

bool ValueFieldSource::boolean() const
{
    if (!m_value.is_boolean())
        throw Error(invalid_type_message(describe_json(m_value), "a boolean"));
    return m_value.get<bool>();
}

std::uint64_t ValueFieldSource::unsigned_within(std::uint64_t max, std::string_view name) const
{
    if (m_value.is_number_unsigned()) {
        auto n = m_value.get<std::uint64_t>();
        if (n > max)
            throw Error(invalid_value_message(describe_json(m_value), name));
        return n;
    }
    // Values held as unsigned are dealt with above, so this is one held as signed, such as -1:
    // right type, wrong value. A fraction such as 2.5 falls through to the type error.
    if (m_value.is_number_integer())
        throw Error(invalid_value_message(describe_json(m_value), name));
    throw Error(invalid_type_message(describe_json(m_value), name));
}

// Integers pass as well, so 2 reads as 2.0.
double ValueFieldSource::f64() const
{
    if (!m_value.is_number())
        throw Error(invalid_type_message(describe_json(m_value), "f64"));
    return m_value.get<double>();
}

// Takes "gemini" and {"gemini": null} alike and returns the position in names.
std::size_t ValueFieldSource::variant(std::span<const std::string_view> names) const
{
    std::string_view name;
    const Json* content = nullptr;
    if (m_value.is_string()) {
        name = m_value.get_ref<const std::string&>();
    } else if (m_value.is_object()) {
        if (m_value.size() != 1)
            throw Error(invalid_value_message(describe_json(m_value), "map with a single key"));
        name = m_value.begin().key();
        content = &m_value.begin().value();
    } else {
        throw Error(invalid_type_message(describe_json(m_value), "string or map"));
    }
    std::size_t index = find_key(names, name);
    if (index == names.size())
        throw Error(unknown_variant_message(name, names));
    // Checked after the name, so an unknown name that also has content is reported as unknown.
    if (content && !content->is_null())
        throw Error(invalid_type_message(describe_json(*content), "unit"));
    return index;
}

} // namespace folvyn::settings
