/*
 * Pins the exact wording of the messages for JSON that does not fit what is expected: a wrong
 * type, value or length, a missing or duplicate field, an unknown variant. One group of functions
 * describes the value found, and another sets that description beside what was expected. Numbers
 * and strings have text rules of their own, which are checked first by themselves and then through
 * describe_json, which chooses the description by the kind of value.
 */
#include "json/json_messages.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace folvyn;

TEST(JsonMessages, Shapes)
{
    // Null and map are described by bare words, while an integer is named by kind with its value
    // in backticks.
    EXPECT_EQ(invalid_type_message(describe_null(), "a string"), "invalid type: null, expected a string");
    EXPECT_EQ(invalid_value_message(describe_integer(-1), "u32"), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(invalid_value_message(describe_map(), "map with a single key"),
        "invalid value: map, expected map with a single key");
    EXPECT_EQ(
        invalid_length_message(27, "fewer elements in array"), "invalid length 27, expected fewer elements in array");
    EXPECT_EQ(invalid_length_message(0, "struct Trim with 2 elements"),
        "invalid length 0, expected struct Trim with 2 elements");
    EXPECT_EQ(missing_field_message("width"), "missing field `width`");
    EXPECT_EQ(duplicate_field_message("name"), "duplicate field `name`");
}

TEST(JsonMessages, VariantLists)
{
    // The wording follows the number of names: one stands alone, two are joined by "or", three or
    // more become a list after "one of", and none has a phrase of its own.
    EXPECT_EQ(unknown_variant_message("x", {"fit"}), "unknown variant `x`, expected `fit`");
    EXPECT_EQ(unknown_variant_message("px", {"fit", "pt"}), "unknown variant `px`, expected `fit` or `pt`");
    EXPECT_EQ(unknown_variant_message("Color", {"line-art", "monochrome", "grayscale", "color"}),
        "unknown variant `Color`, expected one of `line-art`, `monochrome`, `grayscale`, `color`");
    constexpr std::array<std::string_view, 3> names{"top", "middle", "bottom"};
    EXPECT_EQ(unknown_variant_message("center", names),
        "unknown variant `center`, expected one of `top`, `middle`, `bottom`");
    EXPECT_EQ(unknown_variant_message("", {}), "unknown variant ``, expected there are no variants");
}

TEST(JsonMessages, FloatText)
{
    struct Case {
        double value;
        std::string_view text;
    };
    // Values from 1e-5 up to but not including 1e16 are written out in decimal, and a whole number
    // there gets ".0" so that it still reads as a float. Outside that range an exponent is used
    // without the ".0", so 1e16 stays "1e16". Zero is written in decimal and keeps its sign.
    for (const Case& c : std::initializer_list<Case>{
             {0.0, "0.0"},
             {-0.0, "-0.0"},
             {2.0, "2.0"},
             {100.0, "100.0"},
             {2.5, "2.5"},
             {-2.5, "-2.5"},
             {9.99, "9.99"},
             {400.5, "400.5"},
             {0.1, "0.1"},
             {1e15, "1000000000000000.0"},
             {9999999999999998.0, "9999999999999998.0"},
             {1e16, "1e16"},
             {1.5e16, "1.5e16"},
             {-1e20, "-1e20"},
             {1234567890123.25, "1234567890123.25"},
             {1e-5, "0.00001"},
             {1.234e-5, "0.00001234"},
             {0.00002, "0.00002"},
             {1e-6, "1e-6"},
             {1.5e-7, "1.5e-7"},
             {5e-324, "5e-324"},
             {1.7976931348623157e308, "1.7976931348623157e308"},
             {std::numeric_limits<double>::infinity(), "inf"},
             {-std::numeric_limits<double>::infinity(), "-inf"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(message_float_text(c.value), c.text);
    }
    EXPECT_EQ(message_float_text(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(JsonMessages, StringDescriptions)
{
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    using namespace std::string_view_literals;
    for (const Case& c : std::initializer_list<Case>{
             {"", R"(string "")"},
             {"cats", R"(string "cats")"},
             {"a\"b\\c", R"(string "a\"b\\c")"},
             {"l1\nl2\r\t", R"(string "l1\nl2\r\t")"},
             {"nul\0end"sv, R"(string "nul\0end")"},
             {"\x1b[0m\x01\x7f", R"(string "\u{1b}[0m\u{1}\u{7f}")"},
             {"\xc2\x85 \xc2\xa0 caf\xc3\xa9 \xe2\x82\xac", "string \"\\u{85} \xc2\xa0 caf\xc3\xa9 \xe2\x82\xac\""},
             {"it's", R"(string "it's")"},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(describe_string(c.in), c.out);
    }
}

TEST(JsonMessages, DescribeJsonValues)
{
    struct Case {
        Json value;
        std::string_view text;
    };
    // The kind follows how the number was parsed, not whether it is whole: "1e2" is a float and
    // reads 100.0. The largest unsigned 64-bit value is still an integer; one more no longer fits
    // and becomes a float with an exponent. Sequences and maps are named without their contents.
    const std::vector<Case> cases{
        {Json(nullptr), "null"},
        {Json(true), "boolean `true`"},
        {Json(false), "boolean `false`"},
        {Json::parse("-1"), "integer `-1`"},
        {Json::parse("256"), "integer `256`"},
        {Json(std::int64_t{5}), "integer `5`"},
        {Json::parse("18446744073709551615"), "integer `18446744073709551615`"},
        {Json::parse("-9223372036854775808"), "integer `-9223372036854775808`"},
        {Json::parse("100.0"), "floating point `100.0`"},
        {Json::parse("1e2"), "floating point `100.0`"},
        {Json::parse("18446744073709551616"), "floating point `1.8446744073709552e19`"},
        {Json::parse("\"2\""), "string \"2\""},
        {Json::array(), "sequence"},
        {Json::parse("[1,2]"), "sequence"},
        {Json::object(), "map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe_json(c.value), c.text);
    }
}
