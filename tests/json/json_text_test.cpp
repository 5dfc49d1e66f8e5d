/*
 * Checks how numbers, strings and whole JSON values are written out, byte for byte.
 */
#include "json/json_text.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace folvyn;

TEST(FormatNumbers, F64Table)
{
    struct Case {
        double in;
        const char* out;
    };
    // Plain notation ends between 1e-5 and 1e-6 below and between 1e15 and 1e16 above. Values JSON
    // cannot hold become null.
    for (const Case& c : std::initializer_list<Case>{
             {0.0, "0.0"},
             {-0.0, "-0.0"},
             {300, "300.0"},
             {12.5, "12.5"},
             {1.0 / 3.0, "0.3333333333333333"},
             {0.00125, "0.00125"},
             {1e-5, "0.00001"},
             {1e-6, "1e-6"},
             {1.5e-7, "1.5e-7"},
             {1e15, "1000000000000000.0"},
             {1e16, "1e+16"},
             {-2.5e20, "-2.5e+20"},
             {0.1, "0.1"},
             {std::numeric_limits<double>::quiet_NaN(), "null"},
             {-std::numeric_limits<double>::infinity(), "null"},
             {5e-324, "5e-324"},
             {1.7976931348623157e308, "1.7976931348623157e+308"},
         }) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(format_f64(c.in), c.out);
    }
}

TEST(FormatNumbers, F32UsesItsOwnShortestDigitsAndRange)
{
    EXPECT_EQ(format_f32(0.1f), "0.1");
    // Widening first brings out the digits of the float's true value, so floats need their own
    // function.
    EXPECT_EQ(format_f64(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(format_f32(1e12f), "1000000000000.0");
    EXPECT_EQ(format_f32(1e13f), "1e+13");
    EXPECT_EQ(format_f32(1e-6f), "0.000001");
    EXPECT_EQ(format_f32(1e-7f), "1e-7");
}

TEST(JsonText, StringEscapes)
{
    std::string out;
    // The slash ends the \x7f escape. Only bytes below 0x20 are escaped; 0x7f and UTF-8 pass
    // unchanged.
    append_json_string(out, "q\"b\\n\nt\t\x01\x7f/\xc3\xa9\b\f\r");
    EXPECT_EQ(out, "\"q\\\"b\\\\n\\nt\\t\\u0001\x7f/\xc3\xa9\\b\\f\\r\"");
}

TEST(JsonText, CompactAndPrettyForms)
{
    // Keys come out sorted whatever their order here, 2.0 keeps its fraction, and empty containers
    // stay on one line.
    Json value = Json::parse(R"({"b":[1,-2,{"x":[]}],"a":{},"c":2.0,"d":"é"})");
    EXPECT_EQ(json_compact(value), R"({"a":{},"b":[1,-2,{"x":[]}],"c":2.0,"d":"é"})");
    EXPECT_EQ(json_pretty(value),
        "{\n  \"a\": {},\n  \"b\": [\n    1,\n    -2,\n    {\n      \"x\": []\n    }\n  ],\n  \"c\": 2.0,\n  \"d\": "
        "\"é\"\n}");
}
