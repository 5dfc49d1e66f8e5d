/*
 * Raises the readers' errors and reads the values that need more than a type test: signed
 * integers, floats, given-up strings and the tagged text size. A text size arrives as an object or
 * an array, and both routes settle the mode before they judge the size. Errors raised here go
 * through fail, whose throw ends the read, so the code after a check can rely on it having passed.
 */
#include "model/project_value_reader_kit.hpp"

#include <cmath>

namespace folvyn::model::value_reader {

namespace {

constexpr std::string_view size_expectation = "internally tagged enum TextSize";

// The first double that rounds to infinity as a float: halfway between
// FLT_MAX and the next power of two (ties go to the even infinity).
constexpr double float_overflow = 0x1.ffffffp127;

TextSizeMode read_size_tag(const Json& tag)
{
    if (!tag.is_string())
        fail_type(tag, "variant identifier");
    const std::string& name = tag.get_ref<const std::string&>();
    const std::optional<TextSizeMode> mode = from_text<TextSizeMode>(name);
    if (!mode)
        fail(unknown_variant_message(name, variant_names<TextSizeMode>()));
    return *mode;
}

TextSize read_text_size_object(const Json& value)
{
    // The size is only remembered while the members are visited and is read once the mode is
    // known. With mode fit, a "pt" of the wrong type is therefore ignored, not refused.
    std::optional<TextSizeMode> mode;
    const Json* points = nullptr;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "mode")
            mode = read_size_tag(it.value());
        else if (it.key() == "pt")
            points = &it.value();
    }
    if (!mode)
        fail(missing_field_message("mode"));
    if (*mode == TextSizeMode::fit)
        return TextSize::fit();
    if (!points)
        fail(missing_field_message("pt"));
    return TextSize::points(read_json_f64(*points));
}

TextSize read_text_size_array(const Json& value)
{
    if (value.empty())
        fail(missing_field_message("mode"));
    const TextSizeMode mode = read_size_tag(value.front());
    // Counts the elements after the tag, and the messages report that count: a points array of
    // three elements is refused with length 2.
    const std::size_t rest = value.size() - 1;
    if (mode == TextSizeMode::fit) {
        if (rest != 0)
            fail(invalid_length_message(rest, "0 elements in sequence"));
        return TextSize::fit();
    }
    if (rest == 0)
        fail(invalid_length_message(0, "struct variant TextSize::Pt with 1 element"));
    // Read before the surplus check, so a bad size is reported ahead of too many elements.
    const double points = read_json_f64(value[1]);
    if (rest > 1)
        fail(invalid_length_message(rest, "1 element in sequence"));
    return TextSize::points(points);
}

} // namespace

void fail(std::string message)
{
    throw Error(message);
}

void fail_type(const Json& value, std::string_view expected)
{
    fail(invalid_type_message(describe_json(value), expected));
}

void fail_value(const Json& value, std::string_view expected)
{
    fail(invalid_value_message(describe_json(value), expected));
}

std::string take_text(Json& value)
{
    if (!value.is_string())
        fail_type(value, "a string");
    return std::move(value.get_ref<std::string&>());
}

std::int64_t read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view expected)
{
    // Must come before the signed test, which holds for unsigned numbers too: a value above the
    // int64 maximum would turn negative there and could pass the range check. The cast of max
    // needs max to be zero or more.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max))
            fail_value(value, expected);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < min || number > max)
            fail_value(value, expected);
        return number;
    }
    fail_type(value, expected);
}

float read_f32(const Json& value)
{
    // Integers are converted in one rounding step, not through a double.
    if (value.is_number_unsigned())
        return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return static_cast<float>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        // Tested before the cast because converting a double outside float's range is undefined.
        // 1e39 gives infinity and -1e39 negative infinity, while a value just above FLT_MAX but
        // below the halfway point still goes through the cast.
        const double number = value.get<double>();
        if (std::fabs(number) >= float_overflow)
            return std::signbit(number) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return static_cast<float>(number);
    }
    fail_type(value, "f32");
}

TextSize read_text_size(const Json& value)
{
    if (value.is_object())
        return read_text_size_object(value);
    if (value.is_array())
        return read_text_size_array(value);
    fail_type(value, size_expectation);
}

void check_unit_content(const Json* content)
{
    // A null pointer means the variant came as a plain string; a JSON null is the object form's
    // empty content. Both pass.
    if (content && !content->is_null())
        fail_type(*content, "unit");
}

} // namespace folvyn::model::value_reader
