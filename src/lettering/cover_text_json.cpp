/*
 * Writes a cover text layer as compact JSON by walking its field list, and adds single enum
 * members to an object already under way. The first keeps track of commas with a local flag, the
 * second with has_member in the caller's ObjectOut, whose braces are left to the caller.
 */
#include "lettering/cover_text_json.hpp"

#include "json/record_text_writer.hpp"
#include "model/fields.hpp"

#include <type_traits>

namespace folvyn::lettering {

namespace {

template <class T>
void write_value(std::string& out, const T& value)
{
    if constexpr (std::is_same_v<T, double>) {
        append_f64(out, value); // null when not finite
    } else if constexpr (std::is_same_v<T, model::TextSize>) {
        // The "pt" form is left open here and closed below, once its number is written.
        out += value.is_fit() ? "{\"mode\":\"fit\"}" : "{\"mode\":\"pt\",\"pt\":";
        if (!value.is_fit()) {
            append_f64(out, value.pt);
            out += '}';
        }
    } else {
        CompactWriter(out).value(value);
    }
}

template <class E>
void enum_entry(model::ObjectOut& object, std::string_view key, E value)
{
    // The flag lives in the object, so entries written by different calls still get their commas
    // right.
    if (object.has_member)
        object.out += ',';
    object.has_member = true;
    append_json_string(object.out, key);
    object.out += ':';
    append_json_string(object.out, to_text(value));
}

} // namespace

void serialize_cover_text(std::string& out, const model::CoverText& text)
{
    out += '{';
    bool first = true;
    for_each_field<model::CoverText>([&](const auto& field) {
        if (!first)
            out += ',';
        first = false;
        append_json_string(out, field.key);
        out += ':';
        write_value(out, text.*(field.member));
    });
    out += '}';
}

std::string cover_text_json(const model::CoverText& text)
{
    std::string out;
    // Qualified because the argument's type would also bring in the model's function of the same
    // name.
    lettering::serialize_cover_text(out, text);
    return out;
}

void serialize_slot_entry(model::ObjectOut& object, model::TextSlot slot) { enum_entry(object, "slot", slot); }

void serialize_role_entry(model::ObjectOut& object, model::TextRole role) { enum_entry(object, "role", role); }

void serialize_effect_entry(model::ObjectOut& object, model::TextEffect effect)
{
    enum_entry(object, "effect", effect);
}

void serialize_shape_entry(model::ObjectOut& object, std::string_view key, model::TextShape shape)
{
    enum_entry(object, key, shape);
}

} // namespace folvyn::lettering
