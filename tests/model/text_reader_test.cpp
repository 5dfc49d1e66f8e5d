/*
 * Checks the reader that turns JSON text into model records, both in what it accepts and in the
 * wording and position of its errors. Helpers run a reader over a text and reduce the outcome to a
 * string, which tables of rows compare with the expected message. A second writer,
 * append_array_form, produces the positional form of any record so that the reader can be checked
 * against more than the library's own output. The last part feeds damaged and random text and
 * demands either a document that survives another round trip or one placed error.
 */
#include "model/project_text_reader.hpp"
#include "model/fields.hpp"
#include "model/write_rules.hpp"
#include "model/writers.hpp"

#include "base/files.hpp"
#include "fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>

using namespace folvyn;
using namespace folvyn::model;

namespace {

std::string data_text(const char* name)
{
    return read_file_text(std::filesystem::path(FOLVYN_TEST_DATA) / name, 1 << 20);
}

// What the document keeps of a book: the members without a key are not.
Project kept_in_text(Project book)
{
    // These two members have no key, so the text cannot carry them. Resetting them to their
    // defaults gives the book a reader can be expected to return; a further member without a key
    // would need a line here too.
    book.pdf.no_margins = PdfOptions{}.no_margins;
    book.border.side_insets_in = BorderSpec{}.side_insets_in;
    return book;
}

// Gives "ok" when the text is accepted, so a row that expects an error shows a plain mismatch.
// Only JsonTextError is caught: another exception type leaves the helper and fails the test. The
// message already ends in its line and column.
template <class Read>
std::string text_error_of(std::string_view text, Read&& read)
{
    try {
        read_json_text(text, read);
    } catch (const JsonTextError& error) {
        EXPECT_TRUE(error.placed()) << error.what();
        return error.what();
    }
    return "ok";
}

std::string document_error(std::string_view text)
{
    return text_error_of(text, [](JsonTextReader& reader) { return read_project(reader); });
}

// A row: the text, then the message; a column > 0 is checked exactly,
// otherwise only the message and that a line-1 position follows it.
struct Row {
    // A column left at 0 asks for the looser check, which works because the columns given in the
    // tables are 1 or more.
    std::string text;
    std::string message;
    std::size_t column = 0;
};

// The reader is used again for each row, so it is passed on as an lvalue and must keep no state
// between calls.
template <class Read>
void check_rows(const std::vector<Row>& rows, Read&& read)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string got = text_error_of(row.text, read);
        if (row.column > 0) {
            EXPECT_EQ(got, row.message + " at line 1 column " + std::to_string(row.column));
        } else {
            EXPECT_EQ(got.substr(0, row.message.size() + 18), row.message + " at line 1 column ") << got;
        }
    }
}

void check_document_rows(const std::vector<Row>& rows)
{
    check_rows(rows, [](JsonTextReader& reader) { return read_project(reader); });
}

// ---- Every record in its array form, every enumeration as a map ----------

void append_array_form(std::string& out, const auto& value);

// Writes the keyed members in field order with no names, which is the order the reader counts by.
// It calls append_array_form for each value and is called back for nested records, hence the
// declaration ahead of it.
template <class R>
void append_record_array(std::string& out, const R& record)
{
    out += '[';
    bool first = true;
    for_each_field<R>([&](const auto& field) {
        if (!first)
            out += ", ";
        first = false;
        append_array_form(out, record.*(field.member));
    });
    out += ']';
}

// Picks the form from the static type, so the order of the branches matters. bool has to come
// before the integral branch, which would print 1 or 0. TextSize comes before the final branch,
// which treats what is left as a record with a field table. A new kind of member needs a branch
// ahead of that one.
void append_array_form(std::string& out, const auto& value)
{
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::string>) {
        append_json_string(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, double>) {
        // double and float have separate writers: a float widened to double first would be written
        // with the digits of the double, for example 0.10000000149011612 for 0.1f.
        append_f64(out, value);
    } else if constexpr (std::is_same_v<T, float>) {
        append_f32(out, value);
    } else if constexpr (std::is_integral_v<T>) {
        // std::to_string has no overload for 8-bit types, so a byte is promoted to int and 200
        // comes out as the digits "200", not as a character.
        out += std::to_string(value);
    } else if constexpr (record_rules::is_optional<T>) {
        if (value)
            append_array_form(out, *value);
        else
            out += "null";
    } else if constexpr (record_rules::is_vector<T>) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += i ? "," : "";
            append_array_form(out, value[i]);
        }
        out += ']';
    } else if constexpr (TextEnum<T>) {
        // An enumeration may be given as a map with a single key and a null value. The extra
        // blanks inside the braces make the reader skip whitespace at those places too.
        out += "{ \"";
        out += to_text(value);
        out += "\" : null }";
    } else if constexpr (std::is_same_v<T, TextSize>) {
        // A fitted size is a list holding the mode alone, a fixed one has the points behind it: 24
        // points give ["pt",24].
        out += value.is_fit() ? "[\"fit\"]" : "[\"pt\"," + format_f64(value.pt) + "]";
    } else {
        append_record_array(out, value);
    }
}

// The 26 elements of the default document's array form.
const std::string default_elements =
    R"(["","Untitled","",null,"","","",{},{},{"width":8.5,"height":11},"white","line-art",null,100,"",{},{},{},[],{},[],[],{},{},null,null)";

// The tail of the message for an unknown element, kept apart from its row because of its length.
// It must list the element kinds in the order in which the reader names them.
const std::string element_choices =
    "one of `person`, `animal`, `plant`, `furniture`, `object`, `vehicle`, `building`, `fabric`, `food`, `scenery`, "
    "`pattern`";

} // namespace

// ---- Round trips ----------------------------------------------------------

TEST(TextReaderRoundTrip, WrittenDocumentsReadBackByteIdentical)
{
    // Each stored file is read and then written in both layouts, so pretty input has to give the
    // compact bytes as well. This shows that layout leaves no trace in the book.
    for (const char* stem : {"default", "fixture"}) {
        SCOPED_TRACE(stem);
        const std::string compact = data_text((std::string(stem) + ".compact.json").c_str());
        const std::string pretty = data_text((std::string(stem) + ".pretty.json").c_str());
        for (const std::string* text : {&compact, &pretty}) {
            const Project book = project_from_json_text(*text);
            std::string again_compact;
            write_project_compact(again_compact, book);
            EXPECT_EQ(again_compact, compact);
            std::string again_pretty;
            write_project_pretty(again_pretty, book);
            EXPECT_EQ(again_pretty, pretty);
        }
    }
    // Identical bytes alone would not reveal a member dropped by reader and writer alike.
    // Comparing with the book built in memory does.
    EXPECT_EQ(project_from_json_text(data_text("fixture.compact.json")), kept_in_text(test::fixture_book()));
    EXPECT_EQ(project_from_json_text(data_text("default.pretty.json")), default_project());
}

TEST(TextReaderRoundTrip, EveryRecordInItsArrayFormAndEnumerationsAsMaps)
{
    std::string text;
    // The fixture goes through the positional writer in this file, so the reader meets nested
    // records as lists and enumerations as maps, forms that the comparison with stored files does
    // not cover.
    append_array_form(text, test::fixture_book());
    EXPECT_EQ(project_from_json_text(text), kept_in_text(test::fixture_book()));
}

// ---- The document ---------------------------------------------------------

TEST(TextReaderDocument, DefaultsPositionsAndEscapedKeys)
{
    EXPECT_EQ(project_from_json_text("{}"), default_project());
    EXPECT_EQ(project_from_json_text(" [ ]\r\n\t "), default_project());
    // default_elements leaves its list open, so the closing bracket is added here, and the refusal
    // rows can append a further element, a stray comma or nothing at all.
    EXPECT_EQ(project_from_json_text(default_elements + "]"), default_project());

    // A list may end early: two elements fill id and name, and the members behind them keep their
    // defaults.
    const Project two = project_from_json_text(R"(["a","b"])");
    EXPECT_EQ(two.id, "a");
    EXPECT_EQ(two.name, "b");
    EXPECT_EQ(two.trim, Trim{});

    EXPECT_EQ(project_from_json_text(R"({"Name":"x"})").name, "Untitled");
    EXPECT_EQ(project_from_json_text(R"({"n\u0061me":"x"})").name, "x");
    EXPECT_EQ(project_from_json_text(R"({"inkDarkness":255})").ink_darkness, 255);
    // Zero is a value of its own here: the optional ends up holding 0, which differs from the
    // empty optional that null gives below.
    EXPECT_EQ(project_from_json_text(R"({"inkDarkness":0,"pageCountOverride":0})").page_count_override, 0u);

    const Project nulls =
        project_from_json_text(R"({"authorId":null,"pageCountOverride":null,"lastInterior":null,"lastCover":null})");
    EXPECT_EQ(nulls, default_project());

    // The value of an unknown key is skipped however deep it nests, and an unknown key may occur
    // twice. The name behind it must still be read, which shows that the skipping ended at the
    // right place.
    const std::string deep = R"({"zz":)" + std::string(200, '[') + std::string(200, ']') + R"(,"zz":1,"name":"n"})";
    EXPECT_EQ(project_from_json_text(deep).name, "n");
}

TEST(TextReaderDocument, Refusals)
{
    // Columns count from 1 and usually point at the last character consumed: in
    // {"inkDarkness":256} the digits fill columns 16 to 18, so 18 is reported. A list or map where
    // a string belongs is refused before its bracket is consumed, hence 8 for {"name":[1]}. For a
    // duplicate key the column is the closing quote of the second key, and its value is not looked
    // at.
    check_document_rows({
        {"\xEF\xBB\xBF{}", "expected value", 1},
        {"5", "invalid type: integer `5`, expected struct Project", 1},
        {"null", "invalid type: null, expected struct Project", 4},
        {"{} x", "trailing characters", 4},
        {R"({"inkDarkness":256})", "invalid value: integer `256`, expected u8", 18},
        {R"({"inkDarkness":100.0})", "invalid type: floating point `100.0`, expected u8", 20},
        {R"({"inkDarkness":"100"})", "invalid type: string \"100\", expected u8", 20},
        {R"({"pageCountOverride":-1})", "invalid value: integer `-1`, expected u32", 23},
        {R"({"id":"a","id":"b"})", "duplicate field `id`", 14},
        {R"({"name":"a","name":1})", "duplicate field `name`", 18},
        {R"({"inkDarkness":300,"inkDarkness":1})", "invalid value: integer `300`, expected u8", 18},
        {R"({"name":null})", "invalid type: null, expected a string", 12},
        {R"({"name":[1]})", "invalid type: sequence, expected a string", 8},
        {R"({"subtitle":null})", "invalid type: null, expected a string", 16},
        {R"({"zz":tru})", "expected ident", 10},
        {R"({"pages":null})", "invalid type: null, expected a sequence", 13},
        {R"({"textStyles":{}})", "invalid type: map, expected a sequence", 14},
        {default_elements + ",1]", "trailing characters", default_elements.size() + 2},
        {default_elements + ",]", "trailing comma", default_elements.size() + 2},
        {default_elements, "EOF while parsing a list", default_elements.size()},
        // The text decides which of two bad members is met first.
        {R"({"cover":1,"border":2})", "invalid type: integer `1`, expected struct CoverSpec", 10},
        {R"({"border":2,"cover":1})", "invalid type: integer `2`, expected struct BorderSpec", 11},
    });
    EXPECT_EQ(document_error(""), "EOF while parsing a value at line 1 column 0");
    // The column starts again on each line. On the third line two blanks, the brace, the key, the
    // colon and a blank take 11 columns, and "art" with its quotes ends at 16.
    EXPECT_EQ(document_error("{\n\"pages\": [\n  {\"kind\": \"art\"}\n]}"),
        "unknown variant `art`, expected one of `artwork`, `blank`, `copyright` at line 3 column 16");
}

TEST(TextReaderDocument, ExportRecordsAndOptions)
{
    // An empty map still makes a record: last_cover is filled with defaults, where null would have
    // left it empty. The list form fills path from its first element and leaves the rest at their
    // defaults.
    const Project a = project_from_json_text(R"({"lastCover":{},"lastInterior":["p"],"export":[false]})");
    EXPECT_EQ(a.last_cover, ExportRecord{});
    EXPECT_EQ(a.last_interior, ExportRecord{.path = "p"});
    EXPECT_FALSE(a.export_options.ebook_cover_text);
    EXPECT_EQ(a.export_options.cover_jpeg_quality, 92);

    const Project b = project_from_json_text(
        R"({"lastInterior":{"widthIn":8,"zz":1},"export":{"interiorEncoding":{"jpeg":null},"jpegQuality":255,"maxDpi":150.5}})");
    // A whole number is accepted for a floating-point member, so 8 becomes 8.0. The reverse does
    // not hold: 2.5 or 100.0 for an integer member is refused elsewhere in these tables.
    EXPECT_EQ(b.last_interior->width_in, 8.0);
    EXPECT_EQ(b.export_options.interior_encoding, InteriorEncoding::jpeg);
    EXPECT_EQ(b.export_options.jpeg_quality, 255);
    EXPECT_EQ(b.export_options.max_dpi, 150.5);

    // An export record has seven elements, so the eighth is reported at column 35, where it
    // stands. Null is refused for bytes, and interiorEncoding accepts a string or a map but no
    // null. Rows without a column check the message and the line alone.
    check_document_rows({
        {R"({"lastInterior":[1,2,3,4,5,6,7,8]})", "invalid type: integer `1`, expected a string"},
        {R"({"lastInterior":["",2,"",4,5,6,"",8]})", "trailing characters", 35},
        {R"({"lastInterior":{"bytes":-1}})", "invalid value: integer `-1`, expected u64", 27},
        {R"({"lastInterior":{"bytes":null}})", "invalid type: null, expected u64", 29},
        {R"({"lastInterior":{"pageCount":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"lastInterior":{"widthIn":"8.5"}})", "invalid type: string \"8.5\", expected f64"},
        {R"({"lastInterior":{"path":"a","path":"b"}})", "duplicate field `path`"},
        {R"({"export":null})", "invalid type: null, expected struct ExportOptions", 14},
        {R"({"export":{"jpegQuality":256}})", "invalid value: integer `256`, expected u8"},
        {R"({"export":{"interiorEncoding":"png"}})", "unknown variant `png`, expected `lossless` or `jpeg`", 35},
        {R"({"export":{"interiorEncoding":"JPEG"}})", "unknown variant `JPEG`, expected `lossless` or `jpeg`"},
        {R"({"export":{"interiorEncoding":{"jpeg":1}}})", "invalid type: integer `1`, expected unit"},
        {R"({"export":{"interiorEncoding":null}})", "expected value", 31},
    });
}

TEST(TextReaderDocument, CoverRecord)
{
    // Records nested in the cover may be partial as well. The empty version entry counts as one
    // version with default members, and leaving out texts gives no layers; none are derived from
    // the lettering while reading.
    const Project a = project_from_json_text(
        R"({"cover":{"extent":{"safe":null},"lettering":{"scale":2},"versions":[{}],"samples":{"rows":255}}})");
    EXPECT_EQ(a.cover.extent, CoverExtent::safe);
    EXPECT_EQ(a.cover.lettering.scale, 2.0);
    ASSERT_EQ(a.cover.versions.size(), 1u);
    EXPECT_EQ(a.cover.versions[0], CoverVersion{});
    EXPECT_EQ(a.cover.samples.rows, 255);
    EXPECT_TRUE(a.cover.texts.empty());
    EXPECT_EQ(project_from_json_text(R"({"cover":[]})").cover, default_cover_spec());
    // The list form goes by position: the null fills the second member and the file name lands in
    // front, the third. back_mode lies beyond the end and keeps its default.
    const Project b = project_from_json_text(R"({"cover":["front",null,"f.png"]})");
    EXPECT_EQ(b.cover.layout, CoverLayout::front);
    EXPECT_EQ(b.cover.front, "f.png");
    EXPECT_EQ(b.cover.back_mode, CoverBackground::image);

    std::string full_cover;
    append_array_form(full_cover, default_cover_spec());
    // Dropping the closing bracket leaves a complete list still open, so the rows can add one
    // element too many. Building it from the default cover keeps the rows in step when a member is
    // added.
    full_cover.pop_back();
    check_document_rows({
        {R"({"cover":)" + full_cover + R"(,1]})", "trailing characters"},
        {R"({"cover":)" + full_cover + R"(,]})", "trailing comma"},
        {R"({"cover":{"layout":null}})", "expected value", 20},
        {R"({"cover":{"extent":"TRIM"}})", "unknown variant `TRIM`, expected one of `bleed`, `trim`, `safe`"},
        {R"({"cover":{"backMode":"x"}})", "unknown variant `x`, expected `solid` or `image`"},
        {R"({"cover":{"samples":{"rows":256}}})", "invalid value: integer `256`, expected u8"},
        {R"({"cover":{"samples":{"rows":2.5}}})", "invalid type: floating point `2.5`, expected u8"},
        {R"({"cover":{"versions":[{"width":-1}]}})", "invalid value: integer `-1`, expected u32"},
        {R"({"cover":{"versions":["x"]}})", "invalid type: string \"x\", expected struct CoverVersion"},
        {R"({"cover":{"front":null,"front":"a"}})", "duplicate field `front`", 30},
        {R"({"cover":{"texts":null}})", "invalid type: null, expected a sequence"},
        {R"({"cover":{"lettering":null}})", "invalid type: null, expected struct CoverLettering"},
    });
}

// A size is a map or list whose mode decides what else is required. The mode may come after the
// points, so the reader cannot judge pt until it has seen the whole size, and that shows in where
// errors are placed.
TEST(TextReaderCoverText, LayersAndTheirSizes)
{
    const auto read = [](JsonTextReader& reader) { return read_cover_text(reader); };
    const auto layer = [&](std::string_view text) { return read_json_text(text, read); };
    EXPECT_EQ(layer("{}"), CoverText{});
    EXPECT_EQ(layer("[]"), CoverText{});
    EXPECT_EQ(layer(R"({"size":{"pt":14,"mode":"pt"}})").size, TextSize::points(14));
    // With mode fit the other members are dropped unread, so even a string for pt passes. With
    // mode pt the same string is refused below.
    EXPECT_EQ(layer(R"({"size":{"mode":"fit","pt":"x"}})").size, TextSize::fit());
    EXPECT_EQ(layer(R"({"size":["pt",14]})").size, TextSize::points(14));
    EXPECT_EQ(layer(R"({"weight":null,"order":-3,"stackAfter":null,"shape":{"circle":null}})").order, -3);
    EXPECT_EQ(layer(R"({"Id":"x"})").id, "");

    // The bad type of pt is noticed only after the size has been read, so the error is placed at
    // the end of the layer, not at the "14". Its column is therefore the length of the text.
    const std::string bad_pt = R"({"size":{"mode":"pt","pt":"14"}})";
    // The missing pt is also reported late, after a look at what follows the size. In
    // {"size":{"mode":"pt"}} the outer brace is consumed and the column is 22. A comma directly
    // behind the size is not, giving 21, while a blank before the comma is, giving 22 again. A
    // number out of range is refused where it stands, at 31, because it fails as JSON text before
    // its type matters.
    check_rows(
        {
            {R"({"id":"a","id":"b"})", "duplicate field `id`", 14},
            {R"({"size":{"mode":"pt"}})", "missing field `pt`", 22},
            {R"({"size":{"mode":"pt"},"x":1})", "missing field `pt`", 21},
            {R"({"size":{"mode":"pt"} , "x":1})", "missing field `pt`", 22},
            {R"(["",{"front":null},{"title":null},"","",false,null,["pt"], 50])",
                "invalid length 0, expected struct variant TextSize::Pt with 1 element", 59},
            {R"({"size":{"mode":"px"}})", "unknown variant `px`, expected `fit` or `pt`", 20},
            {R"({"size":{"mode":1}})", "invalid type: integer `1`, expected variant identifier", 17},
            {R"({"size":{"pt":14}})", "missing field `mode`", 17},
            {R"({"size":{"pt":14,"mode":"pt","mode":"pt"}})", "duplicate field `mode`", 35},
            {bad_pt, "invalid type: string \"14\", expected f64", bad_pt.size()},
            {R"({"size":{"mode":"pt","pt":null}})", "invalid type: null, expected f64"},
            {R"({"size":{"mode":"pt","pt":1,"pt":2}})", "duplicate field `pt`"},
            {R"({"size":{"mode":"pt","pt":1e999}})", "number out of range", 31},
            {R"({"size":["pt"]})", "invalid length 0, expected struct variant TextSize::Pt with 1 element", 15},
            {R"({"size":["pt",1,2]})", "invalid length 2, expected 1 element in sequence"},
            {R"({"size":["fit",1]})", "invalid length 1, expected 0 elements in sequence"},
            {R"({"size":[]})", "missing field `mode`", 10},
            {R"({"size":"fit"})", "invalid type: string \"fit\", expected internally tagged enum TextSize", 13},
            {R"({"size":14})", "invalid type: integer `14`, expected internally tagged enum TextSize", 10},
            {R"({"size":{"mode":"fit","x":[}})", "expected value", 28},
            {R"({"weight":-1})", "invalid value: integer `-1`, expected u32"},
            {R"({"order":2147483648})", "invalid value: integer `2147483648`, expected i32"},
            {R"({"order":1.5})", "invalid type: floating point `1.5`, expected i32"},
            {R"({"x":null})", "invalid type: null, expected f64"},
            {R"({"text":null})", "invalid type: null, expected a string"},
            {R"({"shape":"diamond"})", "unknown variant `diamond`, expected one of `none`, `circle`, `tag`, `ribbon`"},
            {R"({"shape":{"circle":1}})", "invalid type: integer `1`, expected unit"},
            {R"({"shape":3})", "expected value", 10},
            {R"({"shape":null})", "expected value", 10},
        },
        read);

    // As with the cover, a complete layer is left open to receive one extra element. The comma
    // takes column size + 1, so the surplus 1 stands at size + 2.
    std::string full;
    append_array_form(full, CoverText{});
    full.pop_back();
    EXPECT_EQ(
        text_error_of(full + ",1]", read), "trailing characters at line 1 column " + std::to_string(full.size() + 2));
}

TEST(TextReaderCoverText, TextStyles)
{
    const auto read = [](JsonTextReader& reader) { return read_text_style(reader); };
    EXPECT_TRUE(read_json_text("[]", read).empty());
    // Members that are left out take the defaults of the record, here a size of 0, and not those
    // of some named style.
    const auto styles = read_json_text(R"([{"align":"right","weight":700}])", read);
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].align, TextAlign::right);
    EXPECT_EQ(styles[0].weight, 700u);
    EXPECT_EQ(styles[0].size_pt, 0.0);
    // The thirteenth element is one more than a style has and is refused at its own column, 47.
    // The null at the ninth place is accepted, while a null weight is not: only optional members
    // take null.
    check_rows(
        {
            {"[null]", "invalid type: null, expected struct TextStyle", 5},
            {"null", "invalid type: null, expected a sequence", 4},
            {R"([["","","",0,0,"","left",0,null,false,0,false,1]])", "trailing characters", 47},
            {R"([{"weight":null}])", "invalid type: null, expected u32"},
        },
        read);
}

TEST(TextReaderPages, PagesTrashMetricsAndMono)
{
    // An empty map and an empty list each give a page with default members, so both entries count
    // as pages.
    EXPECT_EQ(project_from_json_text(R"({"pages":[{},[]]})").pages, (std::vector<Page>{Page{}, Page{}}));
    // The three pages use different forms on purpose of coverage: a short list, a keyed page with
    // nulls, and metrics given as a list. The line breaks inside the raw string are part of the
    // text and are read as whitespace.
    const Project a = project_from_json_text(R"({"pages":[[true,"blank"],
        {"complexity":null,"mono":null,"elements":["person",{"animal":null}],"texts":[["Body","Hello"]],
         "history":[{"file":"f"}],"metrics":{"width":10,"height":20,"ink":{"x":0,"y":0,"width":1,"height":1}}},
        {"metrics":[10,20,[0,0,1,1],null]}],
        "mono":[200], "trash":[[{},3,"t"]]})");
    ASSERT_EQ(a.pages.size(), 3u);
    EXPECT_EQ(a.pages[0].ebook_excluded, true);
    EXPECT_EQ(a.pages[0].kind, PageKind::blank);
    const Page& second = a.pages[1];
    EXPECT_EQ(second.elements, (std::vector<ElementKind>{ElementKind::person, ElementKind::animal}));
    EXPECT_EQ(second.texts, (std::vector<PageText>{{"Body", "Hello", 0, 0, 0}}));
    EXPECT_EQ(second.history, (std::vector<PageVersion>{{"f", "", "", 0, 0}}));
    // Keyed metrics may leave out the second ink box, which then stays empty. In the list form its
    // place must be filled, with null if need be; three elements are refused below.
    EXPECT_EQ(second.metrics, (PageMetrics{10, 20, {0, 0, 1, 1}, std::nullopt}));
    EXPECT_EQ(a.pages[2].metrics, (PageMetrics{10, 20, {0, 0, 1, 1}, std::nullopt}));
    // The list [200] sets the first member, the threshold, and leaves the other options at their
    // defaults.
    MonoOptions mono;
    mono.threshold = 200;
    EXPECT_EQ(a.mono, mono);
    ASSERT_EQ(a.trash.size(), 1u);
    EXPECT_EQ(a.trash[0].index, 3u);
    EXPECT_EQ(a.trash[0].page, Page{});

    std::string full_page;
    append_array_form(full_page, Page{});
    full_page.pop_back();
    // Page accepts missing members, but TrashedPage, PageMetrics and InkBox do not: in map form an
    // absent member is named, in list form the length is. The error comes once the record ends, so
    // for the trashed page without its page the column is 37, the closing brace. One element too
    // many is reported as trailing characters instead.
    check_document_rows({
        {R"({"pages":[)" + full_page + R"(,1]]})", "trailing characters"},
        {R"({"pages":[{"kind":null}]})", "expected value", 19},
        {R"({"pages":[{"elements":[{"animal":1}]}]})", "invalid type: integer `1`, expected unit"},
        {R"({"pages":[{"elements":["Person"]}]})", "unknown variant `Person`, expected " + element_choices},
        {R"({"pages":[{"status":"pending"}]})",
            "unknown variant `pending`, expected one of `unreviewed`, `done`, `needs-refinement`"},
        {R"({"mono":{"pattern":"Dots"}})", "unknown variant `Dots`, expected `solid` or `dots`"},
        {R"({"mono":null})", "invalid type: null, expected struct MonoOptions", 12},
        {R"({"mono":{"threshold":256}})", "invalid value: integer `256`, expected u8"},
        {R"({"mono":{"threshold":-1}})", "invalid value: integer `-1`, expected u8"},
        {R"({"mono":{"threshold":12.0}})", "invalid type: floating point `12.0`, expected u8"},
        {R"({"trash":[{"index":3,"removedAt":"t"}]})", "missing field `page`", 37},
        {R"({"trash":[{"page":{},"index":3}]})", "missing field `removedAt`", 31},
        {R"({"trash":[{"page":{},"index":-1,"removedAt":""}]})", "invalid value: integer `-1`, expected usize"},
        {R"({"trash":[[{},3]]})", "invalid length 2, expected struct TrashedPage with 3 elements", 16},
        {R"({"trash":[[{},3,"t",4]]})", "trailing characters", 21},
        {R"({"trash":[null]})", "invalid type: null, expected struct TrashedPage"},
        {R"({"pages":[{"metrics":[10,20,[0,0,1,1]]}]})",
            "invalid length 3, expected struct PageMetrics with 4 elements", 38},
        {R"({"pages":[{"metrics":{"width":1,"height":1}}]})", "missing field `ink`"},
        {R"({"pages":[{"metrics":{"width":1,"height":1,"ink":[0]}}]})",
            "invalid length 1, expected struct InkBox with 4 elements"},
        {R"({"pages":[{"metrics":{"width":1,"height":1,"ink":{"x":0,"y":0,"width":1}}}]})", "missing field `height`"},
        {R"({"pages":[{"metrics":{"width":1.5}}]})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"pages":[{"id":"a","id":"b"}]})", "duplicate field `id`"},
        {R"({"pages":[{"borderColor":null,"borderColor":"#000"}]})", "duplicate field `borderColor`"},
        {R"({"pages":[{"ID":tru}]})", "expected ident"},
        {R"({"pages":[null]})", "invalid type: null, expected struct Page", 14},
    });
}

TEST(TextReaderSettings, BookSettingsRecords)
{
    const Project a = project_from_json_text(R"({"border":[true],"style":[null,"p"],"listing":{"keywords":[]},
        "pdf":{"marginIn":null,"blankReplacement":{"page":{"id":"x"}}},"trim":{"width":6,"height":9,"unit":"in"},
        "paper":{"cream":null},"artMode":"color","publishing":{"amazonComPrice":"9.99"}})");
    EXPECT_TRUE(a.border.enabled);
    EXPECT_EQ(a.border.number_style, "corner");
    EXPECT_EQ(a.style, (StyleSpec{std::nullopt, "p", "", "", ""}));
    // Giving a replacement page replaces it whole: the page holds the id x and plain page
    // defaults, not the name or skip flags of the default replacement. Only when the page key is
    // absent, as in the second text below, does the default replacement page stay.
    EXPECT_EQ(a.pdf.blank_replacement.page, (Page{.id = "x"}));
    // The unknown unit key is skipped; the numbers are taken as they stand, with no conversion.
    EXPECT_EQ(a.trim, (Trim{6, 9}));
    EXPECT_EQ(a.paper, Paper::cream);
    EXPECT_EQ(a.art_mode, ArtMode::color);
    EXPECT_EQ(a.publishing.amazon_com_price, "9.99");
    const Project b = project_from_json_text(R"({"pdf":{"blankReplacement":{"enabled":true}},"trim":[6,9]})");
    EXPECT_EQ(b.pdf.blank_replacement.page, default_blank_replacement_page());
    EXPECT_EQ(b.trim, (Trim{6, 9}));

    // Trim needs both its members, unlike the border or listing, where a part is enough. With two
    // bad members the first in the text is reported, as the pair with color and zoom shows. The
    // record behind publishing appears in messages as Settings, so those words differ from the
    // key.
    check_document_rows({
        {R"({"border":[false,false,"",0,0,false,1,null,0,0,0,0,0,"",1]})", "trailing characters", 57},
        {R"({"border":{"enabled":true,"enabled":true}})", "duplicate field `enabled`", 35},
        {R"({"border":{"color":1,"zoom":"big"}})", "invalid type: integer `1`, expected a string"},
        {R"({"border":{"zoom":"big","color":1}})", "invalid type: string \"big\", expected f64"},
        {R"({"border":{"numberStartPage":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"border":{"numberEndPage":2.0}})", "invalid type: floating point `2.0`, expected u32"},
        {R"({"border":{"numberStyle":null}})", "invalid type: null, expected a string"},
        {R"({"pdf":{"blankReplacement":null}})", "invalid type: null, expected struct BlankReplacement"},
        {R"({"pdf":{"blankReplacement":{"page":null}}})", "invalid type: null, expected struct Page"},
        {R"({"publishing":{"amazonComPrice":9.99}})", "invalid type: floating point `9.99`, expected a string"},
        {R"({"style":{"prompt":null}})", "invalid type: null, expected a string"},
        {R"({"listing":{"keywords":["cats",null]}})", "invalid type: null, expected a string", 35},
        {R"({"trim":{"height":9}})", "missing field `width`", 20},
        {R"({"trim":{"width":6}})", "missing field `height`", 19},
        {R"({"trim":[6]})", "invalid length 1, expected struct Trim with 2 elements", 11},
        {R"({"trim":[ ]})", "invalid length 0, expected struct Trim with 2 elements", 11},
        {R"({"trim":[6,9,1]})", "trailing characters", 14},
        {R"({"trim":null})", "invalid type: null, expected struct Trim", 12},
        {R"({"paper":"Cream"})",
            "unknown variant `Cream`, expected one of `white`, `cream`, `standard-color`, `premium-color`", 16},
        {R"({"paper":{"cream":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"paper":{}})", "expected value", 11},
        {R"({"paper":2})", "expected value", 10},
        {R"({"artMode":"colour"})",
            "unknown variant `colour`, expected one of `line-art`, `monochrome`, `grayscale`, `color`"},
        {R"({"border":null})", "invalid type: null, expected struct BorderSpec", 14},
        {R"({"style":null})", "invalid type: null, expected struct StyleSpec"},
        {R"({"listing":null})", "invalid type: null, expected struct Listing"},
        {R"({"publishing":null})", "invalid type: null, expected struct Settings"},
        {R"({"pdf":null})", "invalid type: null, expected struct PdfOptions"},
    });
}

TEST(TextReaderPages, InkBoxNumbersRoundOnceToTheNearestFloat)
{
    // 2^60 + 2^36 + 1 lies just above the midpoint of two floats; going
    // through a double first would land on the midpoint and round down.
    const auto ink_of = [](std::string_view numbers) {
        const std::string text = R"({"pages":[{"metrics":{"width":1,"height":1,"ink":)" + std::string(numbers) + "}}]}";
        return project_from_json_text(text).pages.at(0).metrics->ink;
    };
    // Floats near 2^60 lie 2^37 apart, so the value is just past halfway and must round up to 2^60
    // + 2^37, written 0x1.000002p60f. Numbers beyond the float range become infinities here and
    // are not refused, although 1e999 is refused for a double.
    const InkBox box = ink_of("[1152921573326323713, -1152921573326323713, 1e39, -3.5e38]");
    EXPECT_EQ(box.x, 0x1.000002p60f);
    EXPECT_EQ(box.y, -0x1.000002p60f);
    EXPECT_EQ(box.width, std::numeric_limits<float>::infinity());
    EXPECT_EQ(box.height, -std::numeric_limits<float>::infinity());
    // The first number is the largest finite float and must not turn into an infinity. 16777217 is
    // 2^24 + 1, halfway between two floats, and goes to the one with the even mantissa, 16777216.
    EXPECT_EQ(ink_of("[3.4028235e38, 16777217, 0.1, 0]"), (InkBox{3.4028235e38f, 16777216.0f, 0.1f, 0.0f}));
}

TEST(TextReaderShared, ArtModeAndPageReaders)
{
    std::vector<ArtMode> modes;
    // Shows the calling order for a list: open it, ask for elements until an empty optional marks
    // the end, then close it. The same first variable must be passed each time, because it tells
    // the reader whether a comma is due.
    const auto read_modes = [&](JsonTextReader& reader) {
        reader.begin_list("a sequence");
        bool first = true;
        while (std::optional<ArtMode> mode = read_opt_art_mode(reader, first))
            modes.push_back(*mode);
        reader.end_array();
        // The modes leave through the captured vector, so the result is not used.
        return 0;
    };
    read_json_text(R"(["color", {"grayscale": null}])", read_modes);
    EXPECT_EQ(modes, (std::vector<ArtMode>{ArtMode::color, ArtMode::grayscale}));

    // The map counterpart: next_key gives an empty optional at the closing brace, and each key
    // must be followed by reading exactly one value before the next key is asked for. Keys other
    // than artMode are read as a page, which suffices for the text below.
    const auto read_keyed = [](JsonTextReader& reader) {
        reader.begin_record("struct Entry");
        bool first = true;
        std::pair<ArtMode, Page> out;
        while (std::optional<std::string_view> key = reader.next_key(first)) {
            if (*key == "artMode")
                out.first = read_art_mode_value(reader);
            else
                out.second = read_page_value(reader);
        }
        reader.end_object();
        return out;
    };
    const auto [mode, page] = read_json_text(R"({"artMode" : "monochrome", "page": {"id": "p"}})", read_keyed);
    EXPECT_EQ(mode, ArtMode::monochrome);
    EXPECT_EQ(page.id, "p");
}

// ---- Robustness -------------------------------------------------------------

namespace {

// A text without a newline has one line, and so has an empty one. A position after a final newline
// counts as being on the next line, hence the 1 added.
std::size_t line_count(std::string_view text)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Counts both outcomes so that the end of the test can tell whether the inputs reached accepting
// and refusing paths in useful numbers.
struct Tally {
    int accepted = 0;
    int refused = 0;
};

// The book as its written text holds it: an ink box value read beyond the
// float range is an infinity, written as the member's default.
Project as_written(Project book)
{
    const auto fix_box = [](InkBox& box) {
        // Goes through the four sides by pointer to member and replaces only those that are not
        // finite, as JSON has no notation for infinity. The finite sides keep their values.
        for (auto member : {&InkBox::x, &InkBox::y, &InkBox::width, &InkBox::height}) {
            if (!std::isfinite(box.*member))
                box.*member = InkBox{}.*member;
        }
    };
    const auto fix_page = [&](Page& page) {
        if (page.metrics) {
            fix_box(page.metrics->ink);
            if (page.metrics->mono_ink)
                fix_box(*page.metrics->mono_ink);
        }
    };
    // Pages live in three places, the list, the trash and the replacement page, and each may carry
    // metrics. Leaving one out would make the comparison fail for an input whose infinity sits
    // there.
    for (Page& page : book.pages)
        fix_page(page);
    for (TrashedPage& trashed : book.trash)
        fix_page(trashed.page);
    fix_page(book.pdf.blank_replacement.page);
    return book;
}

// Any input either gives a document that writes and reads back equal, or one
// placed error whose position lies inside the text.
void check_any_input(const std::string& text, Tally& tally)
{
    Project book;
    try {
        book = project_from_json_text(text);
    } catch (const JsonTextError& error) {
        ++tally.refused;
        // ASSERT leaves only this helper, not the test that called it, so the loops below look at
        // HasFatalFailure themselves.
        ASSERT_TRUE(error.placed()) << error.what();
        ASSERT_GE(error.line(), 1u);
        ASSERT_LE(error.line(), line_count(text));
        // A loose upper bound: no line is longer than the whole text, so a larger column would
        // point outside it.
        ASSERT_LE(error.column(), text.size());
        return;
    }
    ++tally.accepted;
    std::string written;
    write_project_compact(written, book);
    // Reading the written form again must give the book with its infinities replaced. Comparing
    // with the unchanged book would fail for an ink box value such as 1e39.
    ASSERT_EQ(project_from_json_text(written), as_written(book)) << text;
}

} // namespace

// Runs 3000 damaged documents, 2000 short random texts and a few fixed extremes through
// check_any_input. An input may be accepted or refused; what fails is a different exception, a
// position outside the text or a book that does not survive writing.
TEST(TextReaderRobustness, MutatedDocumentsAndRandomBytesGiveADocumentOrAPlacedError)
{
    std::vector<std::string> seeds{data_text("fixture.compact.json"), data_text("fixture.pretty.json"),
        data_text("default.compact.json"), default_elements + "]",
        R"({"cover":{"texts":[{"size":{"mode":"pt","pt":3}},["x",{"back":null},"author","t","f",true,7,["pt",9]]]}})"};
    // The last seed is the fixture in list form, appended straight into the new empty string.
    seeds.emplace_back();
    append_array_form(seeds.back(), test::fixture_book());

    constexpr std::array<std::string_view, 28> tokens{"{", "}", "[", "]", ",", ":", "\"", "\\", "null", "true", "-",
        "0", "1e999", "-0", "\\u", "\\uD800", "\xff", "\xc3", "\n", " ", "\"mode\"", "\"pt\"", "18446744073709551616",
        "[[[[[[[[", "{\"a\":", "\"id\":\"x\",", "\x01", "1.5"};
    // The fixed seed lets a failing round be met again by running the same program.
    std::mt19937 random(20261214);
    // Gives a number from 0 to n - 1, and 0 for n = 0, where the remainder would be undefined.
    const auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    Tally tally;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[below(seeds.size())];
        const std::size_t mutations = 1 + below(4);
        for (std::size_t m = 0; m < mutations; ++m) {
            // The position may equal the length, so insertions can also happen at the very end.
            // Only overwriting a character needs the check against the size.
            const std::size_t at = below(text.size() + 1);
            switch (below(5)) {
            case 0:
                if (at < text.size())
                    text[at] = static_cast<char>(random());
                break;
            case 1:
                // Removes up to 15 characters; erase stops at the end of the string, so no length
                // check is needed.
                text.erase(at, below(16));
                break;
            case 2:
                text.insert(at, tokens[below(tokens.size())]);
                break;
            case 3:
                // at is never beyond the length, so this only cuts the text off, at 0 down to
                // nothing.
                text.resize(at);
                break;
            default:
                // Copies up to 39 characters from elsewhere in the text, which is how repeated
                // keys and doubled structures arise. substr returns a separate string, so
                // inserting into text does not disturb its source.
                text.insert(at, text.substr(below(text.size() + 1), below(40)));
            }
        }
        SCOPED_TRACE(round);
        check_any_input(text, tally);
        // Stops at the first failing round, which SCOPED_TRACE names, instead of repeating the
        // failure for the rest.
        if (HasFatalFailure())
            return;
    }
    // The \\n here is a backslash followed by the letter n; the real newline stands near the end.
    // Together the letters allow null, true, false and escapes, and about one character in eight
    // is replaced by an arbitrary byte.
    constexpr std::string_view alphabet = "{}[],:\"\\nultrfase0123456789-.eE \t\r\nu";
    for (int round = 0; round < 2000; ++round) {
        std::string text(below(48), ' ');
        for (char& c : text)
            c = below(8) == 0 ? static_cast<char>(random()) : alphabet[below(alphabet.size())];
        SCOPED_TRACE(text);
        check_any_input(text, tally);
        if (HasFatalFailure())
            return;
    }
    // 100000 nested lists would exhaust the stack of a reader that recursed without limit for each
    // level. Either outcome is accepted, as long as it is a document or a placed error.
    check_any_input(R"({"zz":)" + std::string(100000, '[') + std::string(100000, ']') + "}", tally);
    check_any_input(std::string(100000, '['), tally);
    // An ink box value beyond the float range reads as an infinity, which is
    // written as the member's default.
    check_any_input(R"({"pages":[{"metrics":{"width":1,"height":1,"ink":[1e39,0,1,1]}}]})", tally);
    // The same depth under a known key, where the reader expects pages and does not merely skip
    // the value.
    check_any_input(R"({"pages":)" + std::string(100000, '['), tally);
    // Without these floors the test could pass while nearly all inputs fell on one side, for
    // instance if the mutations refused everything and the round-trip check hardly ran.
    EXPECT_GT(tally.accepted, 100);
    EXPECT_GT(tally.refused, 1000);
}
