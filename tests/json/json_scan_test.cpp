/*
 * Pins down the JSON text reader by the exact wording, line and column of its errors, and by the
 * values it hands back. Nearly all checks go through outcome, which reads a text whole with a
 * given callback and turns a thrown error into its message, or gives "ok". Tables of text,
 * callback and expected result pass through run, while single calls cover generated texts and
 * decoded values. Callbacks that keep a value write it to a local of the test, so a check of that
 * value has to follow the outcome call that set it.
 */
#include "json/json_scan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace folvyn;

namespace {

using Read = std::function<void(JsonTextReader&)>;

// The error text of reading `text` whole with `read`, or "ok".
std::string outcome(std::string_view text, const Read& read)
{
    try {
        // Reading does not end when the callback returns: leftovers after the value are refused,
        // so "1 2" with skip fails at its second number although the callback took a whole value.
        read_json_text(text, [&](JsonTextReader& reader) {
            read(reader);
            // Only the presence of an error counts here, so the result is a filler that nobody
            // looks at.
            return 0;
        });
    } catch (const JsonTextError& error) {
        // An error may be thrown without a position inside the callback, but it must have one by
        // the time it leaves read_json_text. The check does not stop the test, so the message is
        // still compared.
        EXPECT_TRUE(error.placed()) << error.what();
        return error.what();
    }
    return "ok";
}

// A small record: "a" u8, "b" text, "c" list of u32.
struct Demo {
    std::uint8_t a = 0;
    std::string b;
    std::vector<std::uint32_t> c;
};

// A key's index here is the field number the callback gets, so the order must match the cases in
// read_demo. It is also the order of the array form: [7,"x",[]] sets a, b and c.
constexpr std::array<std::string_view, 3> demo_keys{"a", "b", "c"};

// Fields that the text leaves out keep the defaults of Demo, which is why an empty array reads
// without error.
Demo read_demo(JsonTextReader& reader)
{
    Demo demo;
    reader.read_record("struct Demo", demo_keys, [&](std::size_t field) {
        switch (field) {
        case 0:
            demo.a = reader.read_u8();
            break;
        case 1:
            demo.b = reader.read_string();
            break;
        // Only index 2 arrives here. Unknown keys never reach the callback, or {"z":1,"z":2} would
        // fail on reading 1 as a list.
        default:
            reader.read_list([&] { demo.c.push_back(reader.read_u32()); });
        }
    });
    return demo;
}

// These wrappers drop the result and differ in strictness: skip checks the form alone, so 1e400
// passes, while number must fit a double and refuses it.
void skip(JsonTextReader& reader) { reader.skip_value(); }
void number(JsonTextReader& reader) { reader.read_f64(); }
void text(JsonTextReader& reader) { reader.read_string(); }
void demo(JsonTextReader& reader) { read_demo(reader); }

// Calls itself once for each element, so the nesting of the text becomes nesting of read_list
// calls. An empty list has no elements and ends the recursion.
void nested_lists(JsonTextReader& reader)
{
    reader.read_list([&] { nested_lists(reader); });
}

// The text and result are views, so what they point to must outlive the run; the tables use string
// literals, which do.
struct Case {
    std::string_view text;
    Read read;
    std::string_view result;
};

void run(const std::vector<Case>& cases)
{
    // The input is traced and a mismatch does not stop the loop, so one run shows every row that
    // fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(outcome(c.text, c.read), c.result);
    }
}

} // namespace

// Columns count bytes from 1, and running out of text reports the last byte read, hence column 0
// for the empty text. Bad UTF-8 is reported at the closing quote, not at the bad byte: in "\xff"
// the quotes are bytes 1 and 3, and the error is at 3.
TEST(JsonScan, ScannerMessagesAndPositions)
{
    using namespace std::string_view_literals;
    run({
        {"", skip, "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", skip, "expected value at line 1 column 1"},
        {"\f1", skip, "expected value at line 1 column 1"},
        {" \t\r\n 1 \n", skip, "ok"},
        {"nul", skip, "EOF while parsing a value at line 1 column 3"},
        {"nulx", skip, "expected ident at line 1 column 4"},
        {"trUe", skip, "expected ident at line 1 column 3"},
        {"01", skip, "invalid number at line 1 column 2"},
        {"-", skip, "invalid number at line 1 column 1"},
        {"-", number, "EOF while parsing a value at line 1 column 1"},
        {"-a", number, "invalid number at line 1 column 2"},
        {"1.", skip, "invalid number at line 1 column 2"},
        {"1.", number, "EOF while parsing a value at line 1 column 2"},
        {"1.e5", number, "invalid number at line 1 column 3"},
        {"1e", number, "EOF while parsing a value at line 1 column 2"},
        {"1e+x", number, "invalid number at line 1 column 4"},
        {"1e400", number, "number out of range at line 1 column 5"},
        {"-1e400", number, "number out of range at line 1 column 6"},
        {"1e400", skip, "ok"},
        {"1e-400", number, "ok"},
        {"\"a\\qb\"", text, "invalid escape at line 1 column 4"},
        {"\"\\u12x4\"", text, "invalid escape at line 1 column 6"},
        {"\"\\u00", text, "EOF while parsing a string at line 1 column 5"},
        {"\"\\uDC00\"", text, "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800x\"", text, "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\u0041\"", text, "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\uDC00\"", skip, "ok"}, // a passed-over escape is checked for form only
        {"\"a\x01\"", text, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\x01\"", skip, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"ab", text, "EOF while parsing a string at line 1 column 3"},
        {"\"\xff\"", text, "invalid unicode code point at line 1 column 3"},
        {"[\"ok\", \"\xc3\x28\"]", skip, "invalid unicode code point at line 1 column 11"},
        {"\"\xed\xa0\x80\"", text, "invalid unicode code point at line 1 column 5"},
        {"\"caf\xc3\xa9\"", text, "ok"},
        {"[1,]", skip, "expected value at line 1 column 4"},
        {"[1 2]", skip, "expected `,` or `]` at line 1 column 4"},
        {"{\"a\" 1}", skip, "expected `:` at line 1 column 6"},
        {"{1:2}", skip, "key must be a string at line 1 column 2"},
        {"{\"a\":1", skip, "EOF while parsing an object at line 1 column 6"},
        {"[[1]", skip, "EOF while parsing a list at line 1 column 4"},
        {"1 2", skip, "trailing characters at line 1 column 3"},
        {"\r\r\n\n  x", skip, "expected value at line 3 column 3"},
    });
}

TEST(JsonScan, SkippedValuesNestWithoutLimit)
{
    // Deep enough that a skip using one stack frame for each level would risk running out of
    // stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(outcome(deep, skip), "ok");
    EXPECT_EQ(outcome(std::string(100000, '['), skip), "EOF while parsing a list at line 1 column 100000");
    // The key z is unknown to the record, so its value is passed over, and 200 levels are fine
    // there although a list that is really read may not nest that deep.
    EXPECT_EQ(outcome("{\"z\":" + std::string(200, '[') + std::string(200, ']') + "}", demo), "ok");
}

TEST(JsonScan, NestingAllowance)
{
    // The allowance ends between these two calls: 127 open lists are read, and the 128th is
    // refused at its own opening bracket, which is column 128.
    EXPECT_EQ(outcome(std::string(127, '[') + std::string(127, ']'), nested_lists), "ok");
    EXPECT_EQ(outcome(std::string(128, '[') + std::string(128, ']'), nested_lists),
        "recursion limit exceeded at line 1 column 128");
}

TEST(JsonScan, RecordMessages)
{
    // The column of a duplicate is the byte before its colon, spaces included: 10 in {"a":1,"a":2}
    // but 12 once a space stands before each colon. A scalar of the wrong type is reported at its
    // last byte, while a list or map is reported just before its bracket, since it is not entered.
    // Numbers written as -0 or 1e2 count as floating point and are refused for u8 even where the
    // value would fit.
    run({
        {"{\"a\":7,\"b\":\"x\\u0041\",\"c\":[1,2],\"zz\":{\"q\":[null,true,-1.5e3]}}", demo, "ok"},
        {"[7,\"x\",[]]", demo, "ok"},
        {"[]", demo, "ok"},
        {"{\"a\":1,\"a\":2}", demo, "duplicate field `a` at line 1 column 10"},
        {"{\"a\" :1,\"a\" :2}", demo, "duplicate field `a` at line 1 column 12"},
        {"{\"a\":1,\"a\":x}", demo, "duplicate field `a` at line 1 column 10"},
        {"{\"a\":300,\"a\":1}", demo, "invalid value: integer `300`, expected u8 at line 1 column 8"},
        {"{\"\\u0061\":1,\"a\":2}", demo, "duplicate field `a` at line 1 column 15"},
        {"{\"z\":1,\"z\":2}", demo, "ok"},
        {"{\"a\":256}", demo, "invalid value: integer `256`, expected u8 at line 1 column 8"},
        {"{\"a\":-1}", demo, "invalid value: integer `-1`, expected u8 at line 1 column 7"},
        {"{\"a\":1.5}", demo, "invalid type: floating point `1.5`, expected u8 at line 1 column 8"},
        {"{\"a\":-0}", demo, "invalid type: floating point `-0.0`, expected u8 at line 1 column 7"},
        {"{\"a\":1e2}", demo, "invalid type: floating point `100.0`, expected u8 at line 1 column 8"},
        {"{\"a\":\"1\"}", demo, "invalid type: string \"1\", expected u8 at line 1 column 8"},
        {"{\"a\":true}", demo, "invalid type: boolean `true`, expected u8 at line 1 column 9"},
        {"{\"b\":null}", demo, "invalid type: null, expected a string at line 1 column 9"},
        {"{\"b\":[1]}", demo, "invalid type: sequence, expected a string at line 1 column 5"},
        {"{\"b\":{}}", demo, "invalid type: map, expected a string at line 1 column 5"},
        {"{\"c\":null}", demo, "invalid type: null, expected a sequence at line 1 column 9"},
        {"{\"c\":[1,]}", demo, "trailing comma at line 1 column 9"},
        {"{\"c\":[4294967296]}", demo, "invalid value: integer `4294967296`, expected u32 at line 1 column 16"},
        {"{\"a\":1,}", demo, "trailing comma at line 1 column 8"},
        {"{\"a\":1 \"b\"", demo, "expected `,` or `}` at line 1 column 8"},
        {"{,}", demo, "key must be a string at line 1 column 2"},
        {"{1:2}", demo, "key must be a string at line 1 column 2"},
        {"{\"a\" 1}", demo, "expected `:` at line 1 column 6"},
        {"{\"a\"", demo, "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":1", demo, "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,", demo, "EOF while parsing a value at line 1 column 7"},
        {"{\"a\":", demo, "EOF while parsing a value at line 1 column 5"},
        {"[1,\"x\",[],4]", demo, "trailing characters at line 1 column 11"},
        {"[1,\"x\",[],]", demo, "trailing comma at line 1 column 11"},
        {"[1,\"x\",[]", demo, "EOF while parsing a list at line 1 column 9"},
        {"[1 2]", demo, "expected `,` or `]` at line 1 column 4"},
        {"[1,", demo, "EOF while parsing a value at line 1 column 3"},
        {"\"x\"", demo, "invalid type: string \"x\", expected struct Demo at line 1 column 3"},
        {"5", demo, "invalid type: integer `5`, expected struct Demo at line 1 column 1"},
        {"null", demo, "invalid type: null, expected struct Demo at line 1 column 4"},
        {"x", demo, "expected value at line 1 column 1"},
        {"{} x", demo, "trailing characters at line 1 column 4"},
        {"{} \n\r\n ", demo, "ok"},
        {"{\n  \"a\": 1,\n  \"a\": 2\n}", demo, "duplicate field `a` at line 3 column 5"},
    });
}

TEST(JsonScan, UnplacedErrorsTakeTheClosingPoint)
{
    // A field whose reader finds fault only after reading its whole value.
    const Read late = [](JsonTextReader& reader) {
        reader.read_record("struct Late", demo_keys, [&](std::size_t field) {
            // The value is consumed before the index is looked at, so the reader already stands
            // behind it when the error is thrown.
            reader.read_u8();
            if (field == 1)
                throw JsonTextError("late");
        });
    };
    // The position is where reading would have gone on after the value and its spaces. In {"b":1 }
    // that is the closing brace, byte 8; with a comma next it is the byte before the comma, 7. In
    // the array form the comma is passed too, so [0, 1 , 2] gives 8, just before the 2.
    run({
        {"{\"b\":1 }", late, "late at line 1 column 8"},
        {"{\"b\":1 ,\"a\":2}", late, "late at line 1 column 7"},
        {"[0, 1 , 2]", late, "late at line 1 column 8"},
        {"[0, 1 ]", late, "late at line 1 column 7"},
        {"[0,\n1\n]", late, "late at line 3 column 1"},
    });
}

TEST(JsonScan, UnitVariants)
{
    constexpr std::array<std::string_view, 2> names{"fit", "pt"};
    // Not an index into names, so it cannot be mistaken for a result. Failed reads throw before
    // the assignment and leave it alone.
    std::size_t found = 99;
    const Read variant = [&](JsonTextReader& reader) { found = reader.read_unit_variant(names); };
    // A variant is either a bare string or a map of one key with null. The name is judged before
    // the value, so {"px":null} fails at the key's closing quote, and a comma after the first
    // entry is refused because a second one is not allowed.
    run({
        {"\"px\"", variant, "unknown variant `px`, expected `fit` or `pt` at line 1 column 4"},
        {"\"PT\"", variant, "unknown variant `PT`, expected `fit` or `pt` at line 1 column 4"},
        {"{\"pt\":1}", variant, "invalid type: integer `1`, expected unit at line 1 column 7"},
        {"{\"px\":null}", variant, "unknown variant `px`, expected `fit` or `pt` at line 1 column 5"},
        {"{}", variant, "expected value at line 1 column 2"},
        {"{1:null}", variant, "key must be a string at line 1 column 2"},
        {"{\"pt\":null,", variant, "expected value at line 1 column 11"},
        {"{\"pt\":null", variant, "EOF while parsing an object at line 1 column 10"},
        {"{", variant, "EOF while parsing an object at line 1 column 1"},
        {"null", variant, "expected value at line 1 column 1"},
        {"3", variant, "expected value at line 1 column 1"},
        {"[\"pt\"]", variant, "expected value at line 1 column 1"},
        {"", variant, "EOF while parsing a value at line 1 column 0"},
    });
    EXPECT_EQ(outcome(" { \"pt\" : null } ", variant), "ok");
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(outcome("\"fit\"", variant), "ok");
    EXPECT_EQ(found, 0u);
}

TEST(JsonScan, SharedSmallReaders)
{
    std::optional<std::uint64_t> value;
    const Read opt_unsigned = [&](JsonTextReader& reader) {
        reader.begin_list("a sequence");
        bool first = true;
        value = read_opt_unsigned(reader, first);
        reader.end_array();
    };
    EXPECT_EQ(outcome("[]", opt_unsigned), "ok");
    // An absent element gives no value instead of zero, yet a null written out is refused:
    // optional here means the list may end early.
    EXPECT_EQ(value, std::nullopt);
    EXPECT_EQ(outcome("[null]", opt_unsigned), "invalid type: null, expected usize at line 1 column 5");
    EXPECT_EQ(outcome("[7]", opt_unsigned), "ok");
    EXPECT_EQ(value, 7u);

    const Read integer = [&](JsonTextReader& reader) { value = read_integer(reader); };
    EXPECT_EQ(outcome("18446744073709551615", integer), "ok");
    EXPECT_EQ(value, UINT64_MAX);
    // One above the largest u64 no longer fits an integer and is taken as floating point, so the
    // message speaks of a wrong type and not of a wrong value.
    EXPECT_EQ(outcome("18446744073709551616", integer),
        "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20");
    // The smallest signed 64-bit number is still an integer, though of no use as u64; one less
    // turns into floating point as well.
    EXPECT_EQ(outcome("-9223372036854775808", integer),
        "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 20");
    EXPECT_EQ(outcome("-9223372036854775809", integer),
        "invalid type: floating point `-9.223372036854776e18`, expected u64 at line 1 column 20");

    // Built by hand, with kind saying which member counts. No text is involved, so the error has
    // no position and its message ends without one.
    JsonNumber negative;
    negative.kind = JsonNumber::Kind::negative_integer;
    negative.negative_value = -3;
    try {
        json_number_to_unsigned(negative);
        // Without this line a conversion that throws nothing would pass the test unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const JsonTextError& error) {
        EXPECT_FALSE(error.placed());
        EXPECT_STREQ(error.what(), "invalid value: integer `-3`, expected usize");
    }
    JsonNumber floating;
    floating.kind = JsonNumber::Kind::floating;
    floating.float_value = 2.5;
    // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
    // exception and fails if there was none.
    EXPECT_THROW(
        {
            try {
                json_number_to_unsigned(floating);
            } catch (const JsonTextError& error) {
                EXPECT_STREQ(error.what(), "invalid type: floating point `2.5`, expected usize");
                throw;
            }
        },
        JsonTextError);
}

TEST(JsonScan, DecodedValues)
{
    std::string decoded;
    const Read read_text = [&](JsonTextReader& reader) { decoded = reader.read_string(); };
    // The raw literal keeps the backslashes for the reader to decode. The pair D83D DE00 must join
    // into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is four bytes of UTF-8,
    // not two three-byte halves.
    EXPECT_EQ(outcome(R"("a\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00z")", read_text), "ok");
    EXPECT_EQ(decoded, "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80z");

    double number_value = 0;
    const Read read_number = [&](JsonTextReader& reader) { number_value = reader.read_f64(); };
    // Too small and too large are treated differently: 1e-400 quietly becomes 0, while 1e400 is an
    // error in the table above. The last entry is the largest finite double and must still pass.
    for (const auto& [literal, expected] : std::initializer_list<std::pair<std::string_view, double>>{{"0", 0.0},
             {"-0.5", -0.5}, {"1E2", 100.0}, {"2.5e-3", 0.0025}, {"123456789012345678901234", 1.2345678901234568e23},
             {"1e-400", 0.0}, {"1.7976931348623157e308", 1.7976931348623157e308}}) {
        SCOPED_TRACE(literal);
        EXPECT_EQ(outcome(literal, read_number), "ok");
        // Compared exactly, not within a tolerance, so each literal has to give the nearest
        // double.
        EXPECT_EQ(number_value, expected);
    }
}
