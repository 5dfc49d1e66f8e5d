/*
 * Pins the exact error text that the model's JSON readers give when they refuse a value. Each test
 * builds a table of inputs and expected messages and hands it to one shared loop, which runs the
 * reader on the input through error_of and compares the whole text. Small lambdas wrap some
 * readers so that they fit the same table column as the ready-made ones. Many inputs carry two
 * faults at once, so the tables also fix which fault is reported first. The last test ends with
 * two inputs that must be accepted, to mark where refusal stops.
 */
#include "value_reader_support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace folvyn;
using namespace folvyn::model;
using namespace folvyn::model::value_reader_test;

namespace {

// The tables fill this struct by position inside braces, so the member order is part of every row.
// The first and last members are both strings, so swapping them would still compile and would
// compare the wrong text.
struct RefusalCase {
    // Appears only in the failure trace and is never compared, so it can be reworded freely.
    std::string label;
    // The void signature gives one column type for both the named readers and the local lambdas.
    // Whatever a reader builds is of no interest here, only the error it ends with.
    std::function<void(const Json&)> read;
    // Rows may give a C++ value directly: nullptr becomes JSON null, true a JSON boolean, and "x"
    // a JSON string holding x. Text meant as JSON has to go through parse: parse("[]") is an empty
    // array, while a bare "[]" would be a string of two characters.
    Json input;
    // The complete expected text, compared for equality and not as a substring. Changing a
    // backtick, a comma or the order of the names in a reader's message therefore fails the row.
    std::string message;
};

void expect_refusals(const std::vector<RefusalCase>& cases)
{
    for (const RefusalCase& c : cases) {
        // Adds the label and the input to any failure reported in this round of the loop. The
        // trace ends with the loop body, so a failure names its own row and not earlier ones.
        // Without it, rows that share a message, such as the many "expected a string" ones, could
        // not be told apart.
        SCOPED_TRACE(c.label + ": " + c.input.dump());
        // A non-fatal check, so the loop goes on after a mismatch and one run lists all the rows
        // that differ. ASSERT_EQ would stop at the first.
        EXPECT_EQ(error_of(c.read, c.input), c.message);
    }
}

} // namespace

// Covers the top-level project together with its export records and export options. An explicit
// null is not treated as an absent key: {"trim": null}, {"listing": null} and {"subtitle": null}
// are each refused with the type that was wanted. Names of choices are case-sensitive, so "Cream"
// is refused although `cream` is in the list. The list is worded "`a` or `b`" for two names and
// "one of" for more.
TEST(ValueReaderRefusals, DocumentAndExportRecords)
{
    // Starts an array with two faults: a number where the first element must be a string, and too
    // many elements. The expected message is about the 5, which shows that elements are read in
    // order before the total length is judged.
    Json bad_first = Json::array({5});
    // The single 5 plus 26 nulls makes 27 elements, the same length that the "27 valid elements"
    // row refuses. A shorter array would not be overlong, and the row would then say nothing about
    // which fault wins.
    for (int i = 0; i < 26; ++i)
        bad_first.push_back(nullptr);
    // Bound to single export records, in object or array form. The 8-element row needs its first
    // seven elements to be readable, since a bad one would be reported before the length. If the
    // record gains a field, that row needs another element and a new number in its message.
    const auto record = [](const Json& v) { deserialize_export_record_ref(v); };
    // Reads the options on their own, so the input has no enclosing "export" key. In array form
    // the values go by position: [1] fails because the first position wants a boolean, and 1 is
    // not converted to true.
    const auto options = [](const Json& v) { deserialize_export_options_ref(v); };
    // Integers outside the range are an "invalid value", while a number written as a float is an
    // "invalid type" even when whole: 256 and -1 are the first kind for u8, 100.0 and 1e2 the
    // second. 18446744073709551616 is 2^64, one past the largest u64, so it reaches the reader as
    // a float and gets the type message. For trim, [6] is too short and [6, 9, 1] too long, but
    // [true] is reported for its element first. Likewise {"width": "6"} is refused for its string
    // before the absent height is noticed.
    expect_refusals({
        {"null document", project_reader, nullptr, "invalid type: null, expected struct Project"},
        {"string document", project_reader, "x", "invalid type: string \"x\", expected struct Project"},
        {"27 valid elements", project_reader, overlong(default_project()),
            "invalid length 27, expected fewer elements in array"},
        {"bad element before length", project_reader, bad_first, "invalid type: integer `5`, expected a string"},
        {"u8 too big", project_reader, parse(R"({"inkDarkness": 256})"), "invalid value: integer `256`, expected u8"},
        {"u8 negative", project_reader, parse(R"({"inkDarkness": -1})"), "invalid value: integer `-1`, expected u8"},
        {"u8 float", project_reader, parse(R"({"inkDarkness": 100.0})"),
            "invalid type: floating point `100.0`, expected u8"},
        {"u8 exponent", project_reader, parse(R"({"inkDarkness": 1e2})"),
            "invalid type: floating point `100.0`, expected u8"},
        {"u8 string", project_reader, parse(R"({"inkDarkness": "100"})"), "invalid type: string \"100\", expected u8"},
        {"u32 negative", project_reader, parse(R"({"pageCountOverride": -1})"),
            "invalid value: integer `-1`, expected u32"},
        {"plain text null", project_reader, parse(R"({"subtitle": null})"), "invalid type: null, expected a string"},
        {"art mode unit", project_reader, parse(R"({"artMode": {"color": 1}})"),
            "invalid type: integer `1`, expected unit"},
        {"art mode empty map", project_reader, parse(R"({"artMode": {}})"),
            "invalid value: map, expected map with a single key"},
        {"art mode two members", project_reader, parse(R"({"artMode": {"color": null, "grayscale": null}})"),
            "invalid value: map, expected map with a single key"},
        {"art mode null", project_reader, parse(R"({"artMode": null})"), "invalid type: null, expected string or map"},
        {"art mode case", project_reader, parse(R"({"artMode": "Color"})"),
            "unknown variant `Color`, expected one of `line-art`, `monochrome`, `grayscale`, `color`"},
        {"paper", project_reader, parse(R"({"paper": "Cream"})"),
            "unknown variant `Cream`, expected one of `white`, `cream`, `standard-color`, `premium-color`"},
        {"trim null", project_reader, parse(R"({"trim": null})"), "invalid type: null, expected struct Trim"},
        {"trim empty", project_reader, parse(R"({"trim": []})"),
            "invalid length 0, expected struct Trim with 2 elements"},
        {"trim one", project_reader, parse(R"({"trim": [6]})"),
            "invalid length 1, expected struct Trim with 2 elements"},
        {"trim bad before short", project_reader, parse(R"({"trim": [true]})"),
            "invalid type: boolean `true`, expected f64"},
        {"trim three", project_reader, parse(R"({"trim": [6, 9, 1]})"),
            "invalid length 3, expected fewer elements in array"},
        {"trim no width", project_reader, parse(R"({"trim": {"height": 9}})"), "missing field `width`"},
        {"trim no height", project_reader, parse(R"({"trim": {"width": 6, "Height": 9}})"), "missing field `height`"},
        {"trim bad before absent", project_reader, parse(R"({"trim": {"width": "6"}})"),
            "invalid type: string \"6\", expected f64"},
        {"listing null", project_reader, parse(R"({"listing": null})"), "invalid type: null, expected struct Listing"},
        {"publishing null", project_reader, parse(R"({"publishing": null})"),
            "invalid type: null, expected struct Settings"},
        {"style null", project_reader, parse(R"({"style": null})"), "invalid type: null, expected struct StyleSpec"},
        {"border null", project_reader, parse(R"({"border": null})"), "invalid type: null, expected struct BorderSpec"},
        {"pdf null", project_reader, parse(R"({"pdf": null})"), "invalid type: null, expected struct PdfOptions"},
        {"mono null", project_reader, parse(R"({"mono": null})"), "invalid type: null, expected struct MonoOptions"},
        {"cover null", project_reader, parse(R"({"cover": null})"), "invalid type: null, expected struct CoverSpec"},
        {"export null", project_reader, parse(R"({"export": null})"),
            "invalid type: null, expected struct ExportOptions"},
        {"lists null", project_reader, parse(R"({"textStyles": null})"), "invalid type: null, expected a sequence"},
        {"pages map", project_reader, parse(R"({"pages": {}})"), "invalid type: map, expected a sequence"},
        {"trash null", project_reader, parse(R"({"trash": null})"), "invalid type: null, expected a sequence"},
        {"record of 8", record, parse(R"(["p", 1024, "t", 0, 0, 0, "", 1])"),
            "invalid length 8, expected fewer elements in array"},
        {"bytes negative", record, parse(R"({"bytes": -1})"), "invalid value: integer `-1`, expected u64"},
        {"bytes float", record, parse(R"({"bytes": 1.0})"), "invalid type: floating point `1.0`, expected u64"},
        {"bytes too big", record, parse(R"({"bytes": 18446744073709551616})"),
            "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {"page count", record, parse(R"({"pageCount": 4294967296})"),
            "invalid value: integer `4294967296`, expected u32"},
        {"bytes before path", record, parse(R"({"path": 5, "bytes": -1})"),
            "invalid value: integer `-1`, expected u64"},
        {"record string", record, "x", "invalid type: string \"x\", expected struct ExportRecord"},
        {"record bool", record, true, "invalid type: boolean `true`, expected struct ExportRecord"},
        {"options bool first", options, parse("[1]"), "invalid type: integer `1`, expected a boolean"},
        {"options six", options, overlong(ExportOptions{}), "invalid length 6, expected fewer elements in array"},
        {"jpeg quality", options, parse(R"({"jpegQuality": 256})"), "invalid value: integer `256`, expected u8"},
        {"encoding caps", options, parse(R"({"interiorEncoding": "JPEG"})"),
            "unknown variant `JPEG`, expected `lossless` or `jpeg`"},
        {"encoding png", options, parse(R"({"interiorEncoding": "png"})"),
            "unknown variant `png`, expected `lossless` or `jpeg`"},
        {"encoding null", options, parse(R"({"interiorEncoding": null})"),
            "invalid type: null, expected string or map"},
        {"dpi string", options, parse(R"({"maxDpi": "300"})"), "invalid type: string \"300\", expected f64"},
    });
}

// Covers the cover record and what is nested in it: lettering, versions, the sample grid and text
// layers. Messages carry no path or index, so the error from the second entry of "texts" reads the
// same as it would from a lone size, and the label has to say where it came from.
TEST(ValueReaderRefusals, CoverLetteringVersionsAndGrid)
{
    // A choice may be a plain string or a map with one key whose content is null. {"solid": 1}
    // fails on its content, and both {} and a map with two keys fail on the key count. {"flat": 1}
    // has a bad name and bad content, and the name is reported. When two members are bad, the key
    // that sorts first alphabetically is reported, not the one written first: {"title": 1,
    // "author": 2} complains about the 2.
    expect_refusals({
        {"24 elements", cover_reader, overlong(default_cover_spec()),
            "invalid length 24, expected fewer elements in array"},
        {"layout null", cover_reader, parse(R"({"layout": null})"), "invalid type: null, expected string or map"},
        {"back mode case", cover_reader, parse(R"({"backMode": "Solid"})"),
            "unknown variant `Solid`, expected `solid` or `image`"},
        {"back mode empty", cover_reader, parse(R"({"backMode": {}})"),
            "invalid value: map, expected map with a single key"},
        {"back mode two", cover_reader, parse(R"({"backMode": {"solid": null, "image": null}})"),
            "invalid value: map, expected map with a single key"},
        {"back mode content", cover_reader, parse(R"({"backMode": {"solid": 1}})"),
            "invalid type: integer `1`, expected unit"},
        {"name before content", cover_reader, parse(R"({"backMode": {"flat": 1}})"),
            "unknown variant `flat`, expected `solid` or `image`"},
        {"extent", cover_reader, parse(R"({"extent": "full"})"),
            "unknown variant `full`, expected one of `bleed`, `trim`, `safe`"},
        {"position", cover_reader, parse(R"({"lettering": {"position": "center"}})"),
            "unknown variant `center`, expected one of `top`, `middle`, `bottom`"},
        {"lettering effect", cover_reader, parse(R"({"lettering": {"effect": "glow"}})"),
            "unknown variant `glow`, expected one of `none`, `outline`, `shadow`"},
        {"lettering mode", cover_reader, parse(R"({"lettering": ["typed"]})"),
            "unknown variant `typed`, expected `drawn` or `typeset`"},
        {"rows 256", cover_reader, parse(R"({"samples": {"rows": 256}})"), "invalid value: integer `256`, expected u8"},
        {"rows float", cover_reader, parse(R"({"samples": {"rows": 2.0}})"),
            "invalid type: floating point `2.0`, expected u8"},
        {"grid 10", cover_reader, parse(R"({"samples": [false, [], 2, 0.2, 0.05, false, null, null, null, 1]})"),
            "invalid length 10, expected fewer elements in array"},
        {"lettering null", cover_reader, parse(R"({"lettering": null})"),
            "invalid type: null, expected struct CoverLettering"},
        {"lettering 9", cover_reader, parse(R"({"lettering": ["drawn", "", "", "top", "none", null, 1, false, 0]})"),
            "invalid length 9, expected fewer elements in array"},
        {"scale null", cover_reader, parse(R"({"lettering": {"scale": null}})"), "invalid type: null, expected f64"},
        {"title null", cover_reader, parse(R"({"title": null})"), "invalid type: null, expected a string"},
        {"versions null", cover_reader, parse(R"({"versions": null})"), "invalid type: null, expected a sequence"},
        {"version width", cover_reader, parse(R"({"versions": [{"width": -1}]})"),
            "invalid value: integer `-1`, expected u32"},
        {"version number", cover_reader, parse(R"({"versions": [5]})"),
            "invalid type: integer `5`, expected struct CoverVersion"},
        {"version 7", cover_reader, parse(R"({"versions": [[null, "", "", "", 0, 0, 0]]})"),
            "invalid length 7, expected fewer elements in array"},
        {"author before title", cover_reader, parse(R"({"title": 1, "author": 2})"),
            "invalid type: integer `2`, expected a string"},
        {"cover string", cover_reader, "x", "invalid type: string \"x\", expected struct CoverSpec"},
        {"texts deep", cover_reader, parse(R"({"texts": [{}, {"size": null}]})"),
            "invalid type: null, expected internally tagged enum TextSize"},
    });
}

// Covers a single cover text layer, lists of layers, the text size, and lists of text styles. The
// order rows sit just outside the i32 range of -2147483648 to 2147483647, one step beyond each
// end, so they would catch a limit that is off by one.
TEST(ValueReaderRefusals, CoverTextLayersSizesAndTextStyles)
{
    // A text size differs from the other choices: it is an object with a "mode" tag, and the bare
    // string "fit" is refused. The array form puts the tag first, and the reported length leaves
    // it out, so ["pt"] has length 0 and ["pt", 1, 2] has length 2. The tag is judged before the
    // content: {"mode": "px", "pt": "x"} is refused for px, not for the string.
    const auto size = [](const Json& v) { deserialize_text_size_ref(v); };
    // Reads a whole list of layers. In [{}, 5] the empty object passes, as a layer has no required
    // members, and the refusal comes from the 5.
    const auto layers = [](const Json& v) { cover_texts_from_value(v); };
    // Takes a list of styles despite its singular name, so {} is refused as not being a sequence
    // and each style in the rows below sits inside an outer array.
    const auto styles = [](const Json& v) { text_style_from_value(v); };
    // The overlong style is wrapped in a one-element Json::array so that the length message
    // concerns the style and not the list around it. In the row with both "slot" and "size", the
    // size is reported because its key sorts first.
    expect_refusals({
        {"32 elements", layer_reader, overlong(CoverText{}), "invalid length 32, expected fewer elements in array"},
        {"weight negative", layer_reader, parse(R"({"weight": -1})"), "invalid value: integer `-1`, expected u32"},
        {"weight float", layer_reader, parse(R"({"weight": 400.5})"),
            "invalid type: floating point `400.5`, expected u32"},
        {"order high", layer_reader, parse(R"({"order": 2147483648})"),
            "invalid value: integer `2147483648`, expected i32"},
        {"order low", layer_reader, parse(R"({"order": -2147483649})"),
            "invalid value: integer `-2147483649`, expected i32"},
        {"order float", layer_reader, parse(R"({"order": 1.5})"), "invalid type: floating point `1.5`, expected i32"},
        {"x bool", layer_reader, parse(R"({"x": true})"), "invalid type: boolean `true`, expected f64"},
        {"x null", layer_reader, parse(R"({"x": null})"), "invalid type: null, expected f64"},
        {"text null", layer_reader, parse(R"({"text": null})"), "invalid type: null, expected a string"},
        {"custom font text", layer_reader, parse(R"({"customFont": "yes"})"),
            "invalid type: string \"yes\", expected a boolean"},
        {"anchor case", layer_reader, parse(R"({"anchor": "Center"})"),
            "unknown variant `Center`, expected " + anchor_list},
        {"shape content", layer_reader, parse(R"({"shape": {"circle": 1}})"),
            "invalid type: integer `1`, expected unit"},
        {"shape empty", layer_reader, parse(R"({"shape": {}})"), "invalid value: map, expected map with a single key"},
        {"shape number", layer_reader, parse(R"({"shape": 3})"), "invalid type: integer `3`, expected string or map"},
        {"shape name", layer_reader, parse(R"({"shape": "diamond"})"),
            "unknown variant `diamond`, expected one of `none`, `circle`, `tag`, `ribbon`"},
        {"effect", layer_reader, parse(R"({"effect": "blur"})"),
            "unknown variant `blur`, expected one of `none`, `outline`, `shadow`, `glow`"},
        {"role", layer_reader, parse(R"({"role": "hero"})"),
            "unknown variant `hero`, expected one of `title`, `subtitle`, `author`, `tagline`, `badge`, `custom`"},
        {"size before slot", layer_reader, parse(R"({"slot": "top", "size": 1})"),
            "invalid type: integer `1`, expected internally tagged enum TextSize"},
        {"no pt", size, parse(R"({"mode": "pt"})"), "missing field `pt`"},
        {"no mode", size, parse(R"({"pt": 14})"), "missing field `mode`"},
        {"empty map", size, parse("{}"), "missing field `mode`"},
        {"mode px", size, parse(R"({"mode": "px", "pt": "x"})"), "unknown variant `px`, expected `fit` or `pt`"},
        {"mode number", size, parse(R"({"mode": 1})"), "invalid type: integer `1`, expected variant identifier"},
        {"pt null", size, parse(R"({"mode": "pt", "pt": null})"), "invalid type: null, expected f64"},
        {"pt string", size, parse(R"({"mode": "pt", "pt": "14"})"), "invalid type: string \"14\", expected f64"},
        {"array pt alone", size, parse(R"(["pt"])"),
            "invalid length 0, expected struct variant TextSize::Pt with 1 element"},
        {"array pt two", size, parse(R"(["pt", 1, 2])"), "invalid length 2, expected 1 element in sequence"},
        {"array pt bad first", size, parse(R"(["pt", "x", 2])"), "invalid type: string \"x\", expected f64"},
        {"array fit extra", size, parse(R"(["fit", 1])"), "invalid length 1, expected 0 elements in sequence"},
        {"array empty", size, parse("[]"), "missing field `mode`"},
        {"array tag number", size, parse("[0]"), "invalid type: integer `0`, expected variant identifier"},
        {"size null", size, nullptr, "invalid type: null, expected internally tagged enum TextSize"},
        {"bare fit", size, "fit", "invalid type: string \"fit\", expected internally tagged enum TextSize"},
        {"layers null", layers, nullptr, "invalid type: null, expected a sequence"},
        {"layer number", layers, parse("[{}, 5]"), "invalid type: integer `5`, expected struct CoverText"},
        {"styles map", styles, parse("{}"), "invalid type: map, expected a sequence"},
        {"style align", styles, parse(R"([{"align": "justify"}])"),
            "unknown variant `justify`, expected one of `left`, `center`, `right`"},
        {"style weight null", styles, parse(R"([{"weight": null}])"), "invalid type: null, expected u32"},
        {"style 13", styles, Json::array({overlong(TextStyle{})}),
            "invalid length 13, expected fewer elements in array"},
        {"style string", styles, parse(R"(["body"])"), "invalid type: string \"body\", expected struct TextStyle"},
    });
}

// Covers pages, removed pages, page metrics and mono options. A page accepts {} and fills in the
// rest, whereas removed pages and metrics have required members, which is where the "missing
// field" rows come from.
TEST(ValueReaderRefusals, PagesTrashMetricsAndMono)
{
    // Reads a list of removed pages, hence the outer brackets in its rows. All of page, index and
    // removedAt are required, and the first one absent in that order is named: with only removedAt
    // given, the message is about page. A bad value beats an absent member, so index -1 is
    // reported even though page is missing too.
    const auto trash = [](const Json& v) { deserialize_trashed_page_ref(v); };
    // Width, height and ink are required, while a null monoInk is accepted: that row gets as far
    // as reporting the absent ink. As an array, three elements are too few, with four asked for,
    // and seven are too many.
    const auto metrics = [](const Json& v) { deserialize_page_metrics_ref(v); };
    // Reads mono options directly. The threshold must be written as an integer from 0 to 255, so
    // 128.0 is refused for its type although its value would fit.
    const auto mono = [](const Json& v) { deserialize_mono_options_ref(v); };
    const std::string page_object = "{}";
    // In the elements row "person" passes and "Person" does not, so the refusal comes from the
    // second entry. The deep ink row goes through a project, its second page and that page's
    // metrics, yet still yields only the InkBox length message.
    expect_refusals({
        {"29 elements", page_reader, overlong(Page{}), "invalid length 29, expected fewer elements in array"},
        {"status null", page_reader, parse(R"({"status": null})"), "invalid type: null, expected string or map"},
        {"has text null", page_reader, parse(R"({"hasText": null})"), "invalid type: null, expected a boolean"},
        {"texts null", page_reader, parse(R"({"texts": null})"), "invalid type: null, expected a sequence"},
        {"candidate", page_reader, parse(R"({"candidates": ["a", 1]})"),
            "invalid type: integer `1`, expected a string"},
        {"kind cover", page_reader, parse(R"({"kind": "cover"})"),
            "unknown variant `cover`, expected one of `artwork`, `blank`, `copyright`"},
        {"kind content", page_reader, parse(R"({"kind": {"blank": 1}})"), "invalid type: integer `1`, expected unit"},
        {"kind two", page_reader, parse(R"({"kind": {"blank": null, "artwork": null}})"),
            "invalid value: map, expected map with a single key"},
        {"kind number", page_reader, parse(R"({"kind": 3})"), "invalid type: integer `3`, expected string or map"},
        {"status name", page_reader, parse(R"({"status": "Done"})"),
            "unknown variant `Done`, expected one of `unreviewed`, `done`, `needs-refinement`"},
        {"complexity", page_reader, parse(R"({"complexity": "huge"})"),
            "unknown variant `huge`, expected one of `simple`, `medium`, `rich`"},
        {"elements", page_reader, parse(R"({"elements": ["person", "Person"]})"),
            "unknown variant `Person`, expected " + element_list},
        {"page mono", page_reader, parse(R"({"mono": "x"})"),
            "invalid type: string \"x\", expected struct MonoOptions"},
        {"history entry", page_reader, parse(R"({"history": [null]})"),
            "invalid type: null, expected struct PageVersion"},
        {"text entry", page_reader, parse(R"({"texts": [["s", "t", 0, 0, 0, 0]]})"),
            "invalid length 6, expected fewer elements in array"},
        {"deep ink", project_reader,
            parse(R"({"pages": [{}, {"metrics": {"width": 1, "height": 1, "ink": [0, 0, 1]}}]})"),
            "invalid length 3, expected struct InkBox with 4 elements"},
        {"trash short", trash, parse(R"([[{}, 3]])"), "invalid length 2, expected struct TrashedPage with 3 elements"},
        {"trash bad before short", trash, parse(R"([[{}, -1]])"), "invalid value: integer `-1`, expected usize"},
        {"trash long", trash, parse(R"([[{}, 3, "t", 1]])"), "invalid length 4, expected fewer elements in array"},
        {"trash no page", trash, parse(R"([{"removedAt": "t"}])"), "missing field `page`"},
        {"trash no index", trash, parse(R"([{"page": {}, "removedAt": "t"}])"), "missing field `index`"},
        {"trash no time", trash, parse(R"([{"page": {}, "index": 0}])"), "missing field `removedAt`"},
        {"trash index before absent", trash, parse(R"([{"index": -1, "removedAt": "t"}])"),
            "invalid value: integer `-1`, expected usize"},
        {"trash index float", trash, parse(R"([{"index": 1.5}])"),
            "invalid type: floating point `1.5`, expected usize"},
        {"trash page null", trash, parse(R"([{"page": null, "index": 0, "removedAt": "t"}])"),
            "invalid type: null, expected struct Page"},
        {"trash string", trash, parse(R"(["p"])"), "invalid type: string \"p\", expected struct TrashedPage"},
        {"metrics three", metrics, parse("[1, 2, [0, 0, 1, 1]]"),
            "invalid length 3, expected struct PageMetrics with 4 elements"},
        {"metrics seven", metrics, parse("[1, 2, [0, 0, 1, 1], null, false, 0.5, 0]"),
            "invalid length 7, expected fewer elements in array"},
        {"metrics width", metrics, parse(R"({"width": 4294967296, "height": 1, "ink": [0, 0, 1, 1]})"),
            "invalid value: integer `4294967296`, expected u32"},
        {"metrics no width", metrics, parse(R"({"height": 1, "ink": [0, 0, 1, 1]})"), "missing field `width`"},
        {"metrics no ink", metrics, parse(R"({"width": 1, "height": 1, "monoInk": null})"), "missing field `ink`"},
        {"metrics ink null", metrics, parse(R"({"width": 1, "height": 1, "ink": null})"),
            "invalid type: null, expected struct InkBox"},
        {"ink no height", metrics, parse(R"({"width": 1, "height": 1, "ink": {"x": 0, "y": 0, "width": 1}})"),
            "missing field `height`"},
        {"ink string", metrics, parse(R"({"width": 1, "height": 1, "ink": {"x": "a"}})"),
            "invalid type: string \"a\", expected f32"},
        {"metrics string", metrics, "m", "invalid type: string \"m\", expected struct PageMetrics"},
        {"threshold 256", mono, parse(R"({"threshold": 256})"), "invalid value: integer `256`, expected u8"},
        {"threshold float", mono, parse(R"({"threshold": 128.0})"),
            "invalid type: floating point `128.0`, expected u8"},
        {"pattern case", mono, parse(R"({"pattern": "Dots"})"), "unknown variant `Dots`, expected `solid` or `dots`"},
        {"mono 11", mono, overlong(MonoOptions{}), "invalid length 11, expected fewer elements in array"},
    });
}

// Covers the remaining book-level records: border, PDF options, publishing settings, style,
// listing and blank replacement. Strings and numbers are not converted into each other in either
// direction: a zoom of "2" is refused as a string and a price of 9.99 as a number.
TEST(ValueReaderRefusals, BookSettingsRecords)
{
    const auto border = [](const Json& v) { deserialize_border_spec_ref(v); };
    const auto pdf = [](const Json& v) { deserialize_pdf_options_ref(v); };
    const auto settings = [](const Json& v) { deserialize_publishing_settings_ref(v); };
    const auto style = [](const Json& v) { deserialize_style_spec_ref(v); };
    const auto listing = [](const Json& v) { deserialize_listing_ref(v); };
    // Reads the replacement alone; the PDF rows reach the same record through "blankReplacement".
    // In the deep row the metrics give only a width, so both height and ink are absent, and height
    // is the one named.
    const auto replacement = [](const Json& v) { deserialize_blank_replacement_ref(v); };
    // The page numbers are u32, so 4294967296, which is 2^32, is one too many, and 2.0 is refused
    // as a float. {"zoom": "big", "color": 1} is reported for color, the key that sorts first.
    expect_refusals({
        {"border 15", border, overlong(BorderSpec{}), "invalid length 15, expected fewer elements in array"},
        {"start negative", border, parse(R"({"numberStartPage": -1})"), "invalid value: integer `-1`, expected u32"},
        {"start too big", border, parse(R"({"numberStartPage": 4294967296})"),
            "invalid value: integer `4294967296`, expected u32"},
        {"start float", border, parse(R"({"numberStartPage": 2.0})"),
            "invalid type: floating point `2.0`, expected u32"},
        {"end float", border, parse(R"({"numberEndPage": 2.5})"), "invalid type: floating point `2.5`, expected u32"},
        {"zoom string", border, parse(R"({"zoom": "2"})"), "invalid type: string \"2\", expected f64"},
        {"style null", border, parse(R"({"numberStyle": null})"), "invalid type: null, expected a string"},
        {"color before zoom", border, parse(R"({"zoom": "big", "color": 1})"),
            "invalid type: integer `1`, expected a string"},
        {"border string", border, "x", "invalid type: string \"x\", expected struct BorderSpec"},
        {"replacement null", pdf, parse(R"({"blankReplacement": null})"),
            "invalid type: null, expected struct BlankReplacement"},
        {"pdf 10", pdf, overlong(PdfOptions{}), "invalid length 10, expected fewer elements in array"},
        {"margin string", pdf, parse(R"({"marginIn": "0.5"})"), "invalid type: string \"0.5\", expected f64"},
        {"replacement page null", replacement, parse(R"({"page": null})"), "invalid type: null, expected struct Page"},
        {"replacement 3", replacement, parse(R"([true, {}, 1])"), "invalid length 3, expected fewer elements in array"},
        {"replacement deep", pdf, parse(R"({"blankReplacement": {"page": {"metrics": {"width": 1}}}})"),
            "missing field `height`"},
        {"price number", settings, parse(R"({"amazonComPrice": 9.99})"),
            "invalid type: floating point `9.99`, expected a string"},
        {"settings 9", settings, overlong(Settings{}), "invalid length 9, expected fewer elements in array"},
        {"flag null", settings, parse(R"({"lowContent": null})"), "invalid type: null, expected a boolean"},
        {"prompt null", style, parse(R"({"prompt": null})"), "invalid type: null, expected a string"},
        {"style 6", style, overlong(StyleSpec{}), "invalid length 6, expected fewer elements in array"},
        {"keywords string", listing, parse(R"({"keywords": "cats"})"),
            "invalid type: string \"cats\", expected a sequence"},
        {"keyword null", listing, parse(R"({"keywords": ["cats", null]})"), "invalid type: null, expected a string"},
        {"listing 4", listing, overlong(Listing{}), "invalid length 4, expected fewer elements in array"},
        {"listing number", listing, 3, "invalid type: integer `3`, expected struct Listing"},
    });
    // The same price given as a string is accepted. The rights text "anything" passes as well, so
    // this member is free text and not checked against a list of names as the choices above are.
    // The other values shown are absent from the input and come from the defaults.
    EXPECT_EQ(deserialize_publishing_settings_ref(parse(R"({"amazonComPrice": "9.99", "rights": "anything"})")),
        (Settings{"english", "anything", "matte", "stop-at-pricing", "9.99"}));
    // An empty array is a valid keyword list and gives an empty one, unlike the plain string and
    // the null entry refused above.
    EXPECT_TRUE(deserialize_listing_ref(parse(R"({"keywords": []})")).keywords.empty());
}
