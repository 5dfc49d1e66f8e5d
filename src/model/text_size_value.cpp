/*
 * Reads a cover text size from JSON in either of two shapes, an object with named members or an
 * array with the mode first. The codec picks the reader by JSON type, and both readers take the
 * mode through the same tag check before they build a size. Bad input ends in an error, not a
 * default size.
 */
#include "base/error.hpp"
#include "json/json_messages.hpp"
#include "json/json_value_read.hpp"
#include "model/fields.hpp"

namespace folvyn {

using model::TextSize;
using model::TextSizeMode;

namespace {

constexpr std::string_view size_expectation = "internally tagged enum TextSize";

TextSizeMode read_size_tag(const Json& tag)
{
    if (!tag.is_string())
        fail_json_type(tag, "variant identifier");
    const std::string& name = tag.get_ref<const std::string&>();
    const std::optional<TextSizeMode> mode = from_text<TextSizeMode>(name);
    if (!mode)
        throw Error(unknown_variant_message(name, variant_names<TextSizeMode>()));
    return *mode;
}

TextSize read_text_size_object(const Json& value)
{
    std::optional<TextSizeMode> mode;
    const Json* points = nullptr;
    // Members may come in either order, so the points are only remembered here and converted once
    // the mode is known. Other keys are ignored.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "mode")
            mode = read_size_tag(it.value());
        else if (it.key() == "pt")
            points = &it.value();
    }
    if (!mode)
        throw Error(missing_field_message("mode"));
    // A fitted size returns before the points are looked at, so a "pt" member beside it is ignored
    // whatever its type.
    if (*mode == TextSizeMode::fit)
        return TextSize::fit();
    if (!points)
        throw Error(missing_field_message("pt"));
    return TextSize::points(read_json_f64(*points));
}

TextSize read_text_size_array(const Json& value)
{
    if (value.empty())
        throw Error(missing_field_message("mode"));
    const TextSizeMode mode = read_size_tag(value.front());
    // Counts the elements after the tag; the length errors below report this number, not the
    // array's size.
    const std::size_t rest = value.size() - 1;
    if (mode == TextSizeMode::fit) {
        if (rest != 0)
            throw Error(invalid_length_message(rest, "0 elements in sequence"));
        return TextSize::fit();
    }
    if (rest == 0)
        throw Error(invalid_length_message(0, "struct variant TextSize::Pt with 1 element"));
    // Converted before the surplus check, so an error from the number comes first. With 12 and 13
    // after the tag, rest is 2: 12 is read, then the length error reports 2.
    const double points = read_json_f64(value[1]);
    if (rest > 1)
        throw Error(invalid_length_message(rest, "1 element in sequence"));
    return TextSize::points(points);
}

} // namespace

TextSize JsonCodec<TextSize>::read_value(const Json& value)
{
    if (value.is_object())
        return read_text_size_object(value);
    if (value.is_array())
        return read_text_size_array(value);
    fail_json_type(value, size_expectation);
}

} // namespace folvyn
