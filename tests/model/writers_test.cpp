/*
 * Pins the JSON that the model writers produce for a project, in three forms: compact text, pretty
 * text and a Json value. Small helpers turn a Project or a Page into one string, and the tests
 * hold that string against golden files, against the other forms, or against literal text. The
 * books come from default_project and test::fixture_book, and tests that need a special case
 * change a copy of their own. No state passes from one test to another, so they can run in any
 * order.
 */
#include "model/value_writer.hpp"
#include "model/writers.hpp"

#include "base/files.hpp"
#include "fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace folvyn;
using namespace folvyn::model;

namespace {

// NaN compares unequal even to itself, so the tests using it compare the JSON written for it, not
// the number.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// The directory comes from the macro FOLVYN_TEST_DATA, which has to be defined when this file is
// compiled.
std::string read_golden(const std::string& name)
{
    return read_file_text(std::filesystem::path(FOLVYN_TEST_DATA) / name, 1 << 20);
}

// Equality with the first differing byte pointed out, not two pages of text.
testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    // Stops at the end of the shorter string, so when one text is a prefix of the other, the
    // reported byte is the length of the shorter one.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Clamped because the index is unsigned and 10 - 60 would wrap to a huge number. A difference
    // at byte 100 shows bytes 40 to 159 of both texts. The start is never past the difference, so
    // it lies within both strings and substr cannot throw.
    std::size_t from = at < 60 ? 0 : at - 60;
    return testing::AssertionFailure() << "first difference at byte " << at << "\n  actual: ..."
                                       << actual.substr(from, 120) << "\nexpected: ..." << expected.substr(from, 120);
}

std::string compact(const Project& book)
{
    std::string out;
    write_project_compact(out, book);
    return out;
}

std::string pretty(const Project& book)
{
    std::string out;
    write_project_pretty(out, book);
    return out;
}

// Goes through the Json tree rather than a text writer. Keys therefore come out sorted and 32-bit
// floats with their double digits, so this text has a golden file of its own and isn't compared
// with compact().
std::string value_text(const Project& book) { return json_compact(project_to_value(book)); }

// The text with every space, tab, line break and carriage return outside
// JSON strings removed.
std::string without_white_space(std::string_view text)
{
    std::string out;
    bool in_string = false;
    // True for just the one character after a backslash. In "a\" b" the escaped quote doesn't end
    // the string, so the space after it is kept; in "\\" the second backslash clears the flag and
    // the next quote does end it.
    bool escaped = false;
    for (char c : text) {
        // Characters inside a string only move the state and then fall through to the append,
        // white space included.
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            continue;
        }
        out += c;
    }
    return out;
}

// Writes a list of one page, "[{...}]", and cuts off the two brackets, which leaves the bare page
// object.
std::string page_text(const Page& page)
{
    std::string out;
    write_pages_member(out, {page});
    return out.substr(1, out.size() - 2);
}

} // namespace

TEST(Goldens, DefaultBook)
{
    const Project book = default_project();
    // Expectations rather than assertions, so one run reports which of the three forms changed.
    EXPECT_TRUE(same_bytes(compact(book), read_golden("default.compact.json")));
    EXPECT_TRUE(same_bytes(pretty(book), read_golden("default.pretty.json")));
    EXPECT_TRUE(same_bytes(value_text(book), read_golden("default.value.json")));
}

TEST(Goldens, FixtureBook)
{
    const Project book = test::fixture_book();
    EXPECT_TRUE(same_bytes(compact(book), read_golden("fixture.compact.json")));
    EXPECT_TRUE(same_bytes(pretty(book), read_golden("fixture.pretty.json")));
    EXPECT_TRUE(same_bytes(value_text(book), read_golden("fixture.value.json")));
}

TEST(PrettyText, WithoutWhiteSpaceIsTheCompactText)
{
    for (const Project& book : {default_project(), test::fixture_book()}) {
        const std::string text = pretty(book);
        // Ties the two text writers together: same members, same order, same number and string
        // forms, with layout as the only difference.
        EXPECT_EQ(without_white_space(text), compact(book));
        EXPECT_EQ(text.substr(0, 4), "{\n  ");
        // The text ends at the closing brace, with no line break after it.
        EXPECT_EQ(text.substr(text.size() - 2), "\n}");
        EXPECT_EQ(text.find('\r'), std::string::npos);
    }
    // The members of a page inside "pages" stand six spaces in.
    EXPECT_NE(pretty(test::fixture_book()).find("\n  \"pages\": [\n    {\n      \"ebookExcluded\": false,"),
        std::string::npos);
}

TEST(ValueWriter, SortedKeysWidenedFloatsAndSignedOrder)
{
    const Project book = test::fixture_book();
    const Json value = project_to_value(book);
    EXPECT_EQ(value.begin().key(), "artMode");
    // A Json object iterates in key order, so the first and last keys show the sorting.
    EXPECT_EQ((--value.end()).key(), "updatedAt");
    EXPECT_EQ(value.size(), 26u);
    EXPECT_EQ(project_to_value(book), value);

    const Json& ink = value["pages"][0]["metrics"]["ink"];
    // The nearest 32-bit float to 0.1, written out exactly as a double. Comparing with 0.1 would
    // fail; 0.25 below is a power of two and loses nothing.
    EXPECT_EQ(ink["x"].get<double>(), 0.100000001490116119384765625);
    EXPECT_EQ(ink["y"].get<double>(), 0.25);
    EXPECT_TRUE(ink["x"].is_number_float());

    const Json& order = value["cover"]["texts"][2]["order"];
    // The kind needs its own check: is_number_integer also holds for unsigned numbers, and Json
    // equality ignores the difference. Negative orders are stored signed, others unsigned, as the
    // parser stores them.
    EXPECT_TRUE(order.is_number_integer() && !order.is_number_unsigned());
    EXPECT_EQ(order.get<std::int64_t>(), -3);
    EXPECT_TRUE(value["cover"]["texts"][1]["order"].is_number_unsigned());
    EXPECT_EQ(value["cover"]["texts"][1]["size"], Json::parse(R"({"mode":"pt","pt":24.0})"));
    EXPECT_EQ(value["cover"]["texts"][0]["size"], Json::parse(R"({"mode":"fit"})"));

    EXPECT_EQ(art_mode_to_value(ArtMode::grayscale), "grayscale");
    EXPECT_EQ(paper_to_value(Paper::premium_color), "premium-color");
    EXPECT_EQ(page_status_to_value(PageStatus::needs_refinement), "needs-refinement");
    EXPECT_EQ(opt_string_to_value(std::nullopt), nullptr);
    EXPECT_EQ(text_style_to_value(book.text_styles), value["textStyles"]);
    EXPECT_EQ(cover_spec_to_value(book.cover), value["cover"]);
    EXPECT_EQ(pdf_options_to_value(book.pdf), value["pdf"]);
    // Json treats 6 and 6.0 as equal, so this pins the members and their values; the ".0" in the
    // text is checked elsewhere.
    EXPECT_EQ(trim_to_value({6, 9}), Json::parse(R"({"width":6.0,"height":9.0})"));
}

TEST(ValueWriter, ObjectMemberHelpers)
{
    // Starts as null, and the first member written makes it an object.
    Json object;
    value_field_string(object, "s", "x");
    value_field_opt_string(object, "o", std::nullopt);
    value_field_bool(object, "b", true);
    value_field_u32(object, "u", 7);
    // The largest 64-bit value, which would change if it passed through a signed integer or a
    // double.
    value_field_u64(object, "big", 18446744073709551615ULL);
    value_field_f64(object, "f", nan_value);
    value_field_string_list(object, "l", {"a", "b"});
    value_field_art_mode(object, ArtMode::color);
    // The members were added in another order; the output is sorted by key.
    EXPECT_EQ(json_compact(object),
        R"({"artMode":"color","b":true,"big":18446744073709551615,"f":null,"l":["a","b"],"o":null,"s":"x","u":7})");
}

// Each member that the writers leave out when empty, with the same member
// set; every writer must agree.
TEST(OmittedMembers, LeftOutWhenEmptyPresentWhenSet)
{
    // Each setter changes one member of a default page. The key is looked up in the Json value,
    // and the written form is searched for in the compact text.
    struct Case {
        const char* key;
        std::function<void(Page&)> set;
        const char* written;
    };
    // Being set is what counts, not the value: ebookExcluded as false and backOf as an empty
    // string are still written.
    const std::initializer_list<Case> cases{
        {"ebookExcluded", [](Page& p) { p.ebook_excluded = false; }, "\"ebookExcluded\":false"},
        {"candidates", [](Page& p) { p.candidates = {"c.png"}; }, "\"candidates\":[\"c.png\"]"},
        {"history", [](Page& p) { p.history.emplace_back(); },
            R"("history":[{"file":"","at":"","how":"","width":0,"height":0}])"},
        {"elements", [](Page& p) { p.elements = {ElementKind::food}; }, "\"elements\":[\"food\"]"},
        {"complexity", [](Page& p) { p.complexity = Complexity::simple; }, "\"complexity\":\"simple\""},
        {"hasText", [](Page& p) { p.has_text = true; }, "\"hasText\":true"},
        {"texts", [](Page& p) { p.texts.emplace_back(); },
            R"("texts":[{"style":"","text":"","x":0.0,"y":0.0,"width":0.0}])"},
        {"title", [](Page& p) { p.title = "T"; }, "\"title\":\"T\""},
        {"verified", [](Page& p) { p.verified = true; }, "\"verified\":true"},
        {"inkDarknessSkip", [](Page& p) { p.ink_darkness_skip = true; }, "\"inkDarknessSkip\":true"},
        {"backOf", [](Page& p) { p.back_of = ""; }, "\"backOf\":\"\""},
        {"skipBlankAfter", [](Page& p) { p.skip_blank_after = true; }, "\"skipBlankAfter\":true"},
    };
    const Page bare;
    // Not everything empty is left out: metrics, the border members and mono stay as null, and
    // empty strings stay as "".
    EXPECT_EQ(page_text(bare),
        R"({"kind":"artwork","copyrightText":"","id":"","name":"","file":"","prompt":"","metrics":null,)"
        R"("status":"unreviewed","borderEnabled":null,"borderZoom":null,"borderColor":null,)"
        R"("monoProcessed":false,"mono":null,"monoTracedWith":null,"monoSkip":false})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Page page;
        c.set(page);
        const std::string text = page_text(page);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        Project book;
        // A bare page stands beside the changed one so that their member counts can be compared.
        book.pages = {bare, page};
        const Json value = project_to_value(book);
        EXPECT_FALSE(value["pages"][0].contains(c.key));
        EXPECT_TRUE(value["pages"][1].contains(c.key));
        // Exactly one more member: setting one neither brings in nor drops another.
        EXPECT_EQ(value["pages"][1].size(), value["pages"][0].size() + 1);
    }

    Project book = default_project();
    Json value = project_to_value(book);
    for (const char* key : {"textStyles", "trash"})
        EXPECT_FALSE(value.contains(key)) << key;
    for (const char* key : {"texts", "versions"})
        EXPECT_FALSE(value["cover"].contains(key)) << key;
    for (const char* key : {"authorId", "pageCountOverride", "lastInterior", "lastCover"})
        EXPECT_TRUE(value[key].is_null()) << key;
    // An empty page list is still written as an array, while an empty trash is left out.
    EXPECT_TRUE(value["pages"].is_array() && value["pages"].empty());
    EXPECT_TRUE(value["cover"]["samples"]["pages"].is_array());
    EXPECT_TRUE(value["cover"]["extent"].is_null());

    // One default element in each list is enough to make its member appear.
    book.text_styles.emplace_back();
    book.trash.push_back({Page{}, 0, ""});
    book.cover.texts.emplace_back();
    book.cover.versions.emplace_back();
    value = project_to_value(book);
    EXPECT_EQ(value["textStyles"].size(), 1u);
    EXPECT_EQ(value["trash"].size(), 1u);
    EXPECT_TRUE(value["cover"]["versions"][0]["slot"].is_null());
    const std::string text = compact(book);
    for (const char* member : {R"("textStyles":[{)", R"("trash":[{)", R"("texts":[{)", R"("versions":[{"slot":null,)"})
        EXPECT_NE(text.find(member), std::string::npos) << member;
}

TEST(FloatForms, WrittenAsTheDocumentWritesThem)
{
    struct Case {
        double in;
        const char* out;
    };
    // Whole numbers get ".0", zero keeps its sign, and digits are the fewest that read back to the
    // same double. The cases straddle both switches to exponent form: 0.00001 is plain but
    // 0.000001 is "1e-6", and 1e15 is plain but 1e16 is "1e+16".
    for (const Case& c : std::initializer_list<Case>{
             {0.0, "0.0"},
             {-0.0, "-0.0"},
             {300, "300.0"},
             {12.5, "12.5"},
             {-2.25, "-2.25"},
             {1.0 / 3.0, "0.3333333333333333"},
             {0.00125, "0.00125"},
             {0.00001, "0.00001"},
             {0.000001, "1e-6"},
             {0.00000015, "1.5e-7"},
             {1e15, "1000000000000000.0"},
             {1e16, "1e+16"},
             {123456789012345680.0, "1.2345678901234568e+17"},
             {5e-324, "5e-324"},
             {1.7976931348623157e308, "1.7976931348623157e+308"},
         }) {
        SCOPED_TRACE(c.out);
        Page page;
        page.border_zoom = c.in;
        // The closing comma ends the number, so a form with extra digits, such as 12.50 for 12.5,
        // would not match.
        EXPECT_NE(page_text(page).find(std::string("\"borderZoom\":") + c.out + ","), std::string::npos);
        EXPECT_EQ(json_compact(Json(c.in)), c.out);
    }

    // The same float has two expected forms: the text writer uses the fewest digits for 32 bits,
    // the value writer those of the widened double. So 0.1f is "0.1" in one and
    // "0.10000000149011612" in the other.
    struct Case32 {
        float in;
        const char* text;
        const char* widened;
    };
    // Floats switch form at other points than doubles: 1e-6f is still plain and 1e-7f is not,
    // while 1e12f is plain and 1e13f is "1e+13".
    for (const Case32& c : std::initializer_list<Case32>{
             {0.1f, "0.1", "0.10000000149011612"},
             {0.25f, "0.25", "0.25"},
             {1e-6f, "0.000001", "9.999999974752427e-7"},
             {1e-7f, "1e-7", "1.0000000116860974e-7"},
             {1e12f, "1000000000000.0", "999999995904.0"},
             {1e13f, "1e+13", "9999999827968.0"},
             {1.0f / 3.0f, "0.33333334", "0.3333333432674408"},
         }) {
        SCOPED_TRACE(c.text);
        PageMetrics metrics{1, 1, {c.in, 0, 1, 1}, std::nullopt};
        Page page;
        page.metrics = metrics;
        EXPECT_NE(page_text(page).find(std::string("\"ink\":{\"x\":") + c.text + ","), std::string::npos);
        Project book;
        book.pages = {page};
        EXPECT_EQ(json_compact(project_to_value(book)["pages"][0]["metrics"]["ink"]["x"]), c.widened);
    }
}

TEST(Texts, EscapedOnlyWhereJsonNeedsIt)
{
    PageText text;
    // The space after each hex escape also ends it, since a hex digit there would be read as part
    // of the escape.
    text.text = "q\" b\\ n\n t\t r\r f\f b\b one\x01 us\x1f del\x7f /é";
    text.style = "";
    std::string out;
    write_page_text(out, text);
    EXPECT_EQ(out,
        R"({"style":"","text":"q\" b\\ n\n t\t r\r f\f b\b one\u0001 us\u001f del)"
        "\x7f"
        R"( /é","x":0.0,"y":0.0,"width":0.0})");

    Project book = default_project();
    // A line break in a name is escaped, so it cannot disturb the line layout of the pretty text.
    book.name = "a\nb";
    EXPECT_NE(pretty(book).find("\n  \"name\": \"a\\nb\",\n"), std::string::npos);
}

TEST(MemberWriters, PutCommasBetweenMembersAndNoBraces)
{
    std::string out = "{";
    // Knows whether a member has gone before, and so whether a comma is due. The braces are the
    // caller's job, and a repeated key is not refused: "slot" is written twice here.
    ObjectOut object{out};
    write_art_mode_member(object, ArtMode::grayscale);
    write_cover_side_member(object, std::nullopt);
    write_cover_side_member(object, CoverSide::back);
    write_trim_member(object, 6, 9.25);
    serialize_align_entry(object, TextAlign::right);
    out += '}';
    EXPECT_EQ(
        out, R"({"artMode":"grayscale","slot":null,"slot":"back","trim":{"width":6.0,"height":9.25},"align":"right"})");

    std::string reply = R"({"message":"ok")";
    // The flag says that the text already holds a member, so the first one written here starts
    // with a comma.
    ObjectOut with_message{reply, true};
    const Project book = default_project();
    write_project_member(with_message, book);
    EXPECT_EQ(reply, R"({"message":"ok","project":)" + compact(book));

    std::string pages;
    write_pages_member(pages, {});
    EXPECT_EQ(pages, "[]");

    std::string layer;
    CoverText sized;
    sized.size = TextSize::points(24);
    serialize_cover_text(layer, sized);
    // Only the two ends of the layer are compared, so members between them can change without
    // touching this test.
    const std::string head =
        R"({"id":"","slot":"front","role":"title","text":"","font":"","customFont":false,"weight":null,"size":{"mode":"pt","pt":24.0},)";
    EXPECT_EQ(layer.substr(0, head.size()), head);
    const std::string tail = R"("visible":true,"order":0,"stackAfter":null,"stackGap":null})";
    EXPECT_EQ(layer.substr(layer.size() - tail.size()), tail);
}

// A plain float that is not finite would be written as null, which every
// reader refuses, so the book would drop out of the catalog. It is written
// as the member's default; optional floats become null (read back as none).
TEST(NonFiniteNumbers, PlainFloatsFallBackToDefaultsOptionalsToNull)
{
    // Each broken number is set on a default book, so the expected book simply leaves those
    // members alone.
    Project broken = default_project();
    broken.trim = {nan_value, inf_value};
    broken.border.zoom = nan_value;
    broken.border.thickness_pt = -inf_value;
    broken.mono.thin_factor = nan_value;
    broken.export_options.max_dpi = inf_value;
    broken.cover.lettering.scale = nan_value;
    CoverText layer;
    layer.x = nan_value;
    // A size that is not finite loses its points mode altogether and is written as {"mode":"fit"}.
    layer.size = TextSize::points(nan_value);
    broken.cover.texts = {layer};
    Page page;
    // Falls back member by member: x and y to 0, width and height to 1.
    page.metrics = PageMetrics{
        1, 2, {std::nanf(""), -std::numeric_limits<float>::infinity(), std::nanf(""), std::nanf("")}, std::nullopt};
    // Only the broken numbers are replaced; the 0.5 between them stays.
    page.texts = {PageText{"s", "t", nan_value, 0.5, inf_value}};
    page.border_zoom = nan_value;
    broken.pages = {page};
    broken.last_cover = ExportRecord{};
    broken.last_cover->width_in = nan_value;

    Project expected = default_project();
    expected.cover.texts = {CoverText{}};
    Page expected_page;
    expected_page.metrics = PageMetrics{1, 2, {0, 0, 1, 1}, std::nullopt};
    expected_page.texts = {PageText{"s", "t", 0, 0.5, 0}};
    expected.pages = {expected_page};
    expected.last_cover = ExportRecord{};

    std::string broken_text = compact(broken);
    std::string expected_text = compact(expected);
    EXPECT_EQ(broken_text, expected_text);
    EXPECT_NE(broken_text.find(R"("borderZoom":null)"), std::string::npos);
    EXPECT_EQ(pretty(broken), pretty(expected));
    EXPECT_EQ(project_to_value(broken), project_to_value(expected));
    EXPECT_EQ(broken_text.find("NaN"), std::string::npos);

    Json value = project_to_value(broken);
    // The comparisons above hold whatever the defaults are; these lines pin the numbers
    // themselves.
    EXPECT_EQ(value["trim"], Json::parse(R"({"width":8.5,"height":11.0})"));
    EXPECT_EQ(value["cover"]["texts"][0]["size"], Json::parse(R"({"mode":"fit"})"));
    EXPECT_EQ(value["pages"][0]["metrics"]["ink"]["width"].get<double>(), 1.0);
}

// An independent parser reading the compact text must find exactly the
// members and values of the value writer (for a book whose 32-bit floats
// need no widening digits).
TEST(ValueWriter, AgreesWithTheParsedCompactText)
{
    Project book = test::fixture_book();
    // These fractions are sums of powers of two, so their float and double digits are the same.
    // With 0.1f the parser would read 0.1 and the value writer would give 0.10000000149011612.
    // Both pages must already have metrics, since they are dereferenced unchecked.
    book.pages[0].metrics->ink = {0.5f, 0.25f, 0.75f, 0.125f};
    book.pages[1].metrics->ink = {0, 0, 1, 1};
    // Json equality ignores member order, so this checks names and values; the order in the text
    // is left to the golden files.
    EXPECT_EQ(Json::parse(compact(book)), project_to_value(book));
    EXPECT_EQ(Json::parse(pretty(book)), project_to_value(book));
    EXPECT_EQ(Json::parse(compact(default_project())), project_to_value(default_project()));
}
