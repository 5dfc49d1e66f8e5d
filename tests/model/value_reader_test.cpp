/*
 * Checks that JSON values are read into the book's records and that bad input is refused with
 * exact messages. The tests go from round trips through defaults and the kinds of numbers and
 * enumerations to the behaviour that comes from reading a built value instead of text. The last
 * group passes through ArgumentPayload, where the command and key names are put in front of the
 * reader's own message. Expected errors are compared as whole strings, so a change of wording, of
 * variant order or of the number of project members shows up here.
 */
#include "model/project_arguments.hpp"
#include "model/project_value_reader.hpp"
#include "model/value_writer.hpp"
#include "model/writers.hpp"

#include "fixture.hpp"
#include "value_reader_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace folvyn;
using namespace folvyn::model;
using namespace folvyn::model::value_reader_test;

// ---- Round trips ----------------------------------------------------------

TEST(ValueReaderRoundTrip, ValueWriterOutputReadsBackEqual)
{
    for (const Project& book : {default_project(), test::fixture_book()}) {
        SCOPED_TRACE(book.id);
        // The writers leave out members without a key, so the book that comes back holds their
        // defaults. Comparing with the book itself would fail as soon as it sets one of them to
        // something else.
        const Project expected = as_stored(book);
        EXPECT_EQ(deserialize_project_ref(project_to_value(book)), expected);
        EXPECT_EQ(deserialize_project(project_to_value(book)), expected);

        // The same book also goes through the text writer and the parser, which ties the text form
        // to the value form: both have to read back as the same project.
        std::string text;
        write_project_compact(text, book);
        EXPECT_EQ(deserialize_project_ref(parse(text)), expected);
    }
    const Project book = test::fixture_book();
    EXPECT_EQ(cover_spec_from_value(cover_spec_to_value(book.cover)), book.cover);
    EXPECT_EQ(text_style_from_value(text_style_to_value(book.text_styles)), book.text_styles);
    EXPECT_EQ(deserialize_mono_options_ref(mono_options_to_value(book.mono)), book.mono);
    // Border and print options each have a member that is not stored, so these two compare with
    // the parts of as_stored(book). The other parts compare with the book directly.
    EXPECT_EQ(deserialize_border_spec_ref(border_spec_to_value(book.border)), as_stored(book).border);
    EXPECT_EQ(deserialize_pdf_options_ref(pdf_options_to_value(book.pdf)), as_stored(book).pdf);
    EXPECT_EQ(deserialize_style_spec_ref(style_spec_to_value(book.style)), book.style);
    EXPECT_EQ(deserialize_listing_ref(listing_to_value(book.listing)), book.listing);
    EXPECT_EQ(deserialize_trim_value(trim_to_value(book.trim)), book.trim);
    EXPECT_EQ(deserialize_export_options_ref(export_options_to_value(book.export_options)), book.export_options);
    EXPECT_EQ(deserialize_art_mode_value(art_mode_to_value(book.art_mode)), book.art_mode);
    EXPECT_EQ(deserialize_paper_value(paper_to_value(book.paper)), book.paper);
    EXPECT_EQ(
        deserialize_page_status_ref(page_status_to_value(PageStatus::needs_refinement)), PageStatus::needs_refinement);
}

TEST(ValueReaderRoundTrip, EveryRecordInArrayFormAndEnumsAsMaps)
{
    const Project expected = as_stored(test::fixture_book());
    // The remaining form, objects with enumerations as strings, is left out of this list. The
    // trace number tells the three apart: array with strings is 1 * 2 + 0 = 2, array with maps is
    // 3, and object with maps is 1.
    for (const Form& form :
        {Form{RecordForm::array, false}, Form{RecordForm::array, true}, Form{RecordForm::object, true}}) {
        SCOPED_TRACE(int(form.records) * 2 + form.enums_as_maps);
        EXPECT_EQ(deserialize_project_ref(as_value(expected, form)), expected);
    }
}

// ---- Defaults, forms and ignored keys -------------------------------------

TEST(ValueReaderDefaults, EmptyObjectAndEmptyArrayGiveEachDefault)
{
    // An array without elements has to behave like an object without keys: each member is absent
    // and falls back to its default.
    for (std::string_view empty : {"{}", "[]"}) {
        SCOPED_TRACE(empty);
        const Json value = parse(empty);
        const Project book = deserialize_project_ref(value);
        EXPECT_EQ(book, default_project());
        // The comparison above uses the program's own default and would still pass if that
        // changed. The literal values from here on pin the defaults themselves.
        EXPECT_EQ(book.name, "Untitled");
        EXPECT_EQ(book.trim, (Trim{8.5, 11}));
        EXPECT_EQ(book.ink_darkness, 100);
        EXPECT_EQ(book.export_options, (ExportOptions{true, InteriorEncoding::lossless, 300, 88, 92}));
        // The export record reader returns an optional. An empty object or array must give a
        // record with default values, not an empty optional, and this comparison fails for an
        // empty one.
        EXPECT_EQ(deserialize_export_record_ref(value), ExportRecord{});
        EXPECT_EQ(cover_spec_from_value(value), default_cover_spec());
        EXPECT_EQ(cover_spec_from_value(value).samples, (SampleGrid{false, {}, 2, 0.2, 0.05}));
        EXPECT_EQ(deserialize_cover_text_ref(value), CoverText{});
        EXPECT_EQ(deserialize_page_ref(value), Page{});
        EXPECT_EQ(deserialize_mono_options_ref(value), MonoOptions{});
        EXPECT_EQ(deserialize_style_spec_ref(value), StyleSpec{});
        EXPECT_EQ(deserialize_border_spec_ref(value), BorderSpec{});
        EXPECT_EQ(deserialize_pdf_options_ref(value), PdfOptions{});
        // The page inside a replacement has a default of its own with a reserved id, unlike the
        // plain Page{} that the page reader gives above.
        EXPECT_EQ(deserialize_blank_replacement_ref(value).page.id, "blank-replacement");
        EXPECT_EQ(deserialize_publishing_settings_ref(value), Settings{});
        EXPECT_EQ(deserialize_listing_ref(value), Listing{});
    }
}

TEST(ValueReaderDefaults, ShortArraysFillByPositionAndTakeTheRestFromTheDefault)
{
    // Two elements fill the first two members, id and name. The rest must come from
    // default_project(), which the whole-book comparison below confirms.
    const Project book = deserialize_project_ref(parse(R"(["b-9", "Sea"])"));
    EXPECT_EQ(book.id, "b-9");
    EXPECT_EQ(book.name, "Sea");
    Project expected = default_project();
    expected.id = "b-9";
    expected.name = "Sea";
    EXPECT_EQ(book, expected);

    // The null holds the place of the optional extent, so that "f.png" lands in the third member,
    // front. Leaving it out would move the file name into extent's position.
    const CoverSpec cover = cover_spec_from_value(parse(R"(["front", null, "f.png"])"));
    EXPECT_EQ(cover.layout, CoverLayout::front);
    EXPECT_EQ(cover.extent, std::nullopt);
    EXPECT_EQ(cover.front, "f.png");
    EXPECT_EQ(cover.back_mode, CoverBackground::image);

    const CoverText layer = deserialize_cover_text_ref(parse(R"(["a1", "back"])"));
    EXPECT_EQ(layer.id, "a1");
    EXPECT_EQ(layer.slot, TextSlot::back);
    EXPECT_EQ(layer.shape_padding, 30);

    // Positions count from the first member visited: the fifth element is the name, and file,
    // which comes after it, stays empty.
    const Page page = deserialize_page_ref(parse(R"([true, "blank", "c", "p", "n"])"));
    EXPECT_EQ(page.ebook_excluded, true);
    EXPECT_EQ(page.kind, PageKind::blank);
    EXPECT_EQ(page.name, "n");
    EXPECT_TRUE(page.file.empty());

    // The reader's optional is dereferenced directly, which relies on an array input giving a
    // record.
    const ExportRecord record = *deserialize_export_record_ref(parse(R"(["/x.pdf", 1024, "t"])"));
    EXPECT_EQ(record, (ExportRecord{"/x.pdf", 1024, "t", 0, 0, 0, ""}));
    EXPECT_EQ(deserialize_export_options_ref(parse("[false]")), (ExportOptions{false}));
    EXPECT_EQ(deserialize_mono_options_ref(parse("[200]")).threshold, 200);
    EXPECT_EQ(deserialize_mono_options_ref(parse("[200]")).dot_color, "#444444");
    // The outer array is the list and the inner one is a single record in array form, so two
    // strings give one PageText whose numbers stay 0.
    EXPECT_EQ(deserialize_page_text_ref(parse(R"([["Body", "Hello"]])")),
        (std::vector<PageText>{{"Body", "Hello", 0, 0, 0}}));

    // The expected border is built up in steps: the first check has only enabled set, and the
    // second adds the page numbers and their style on top of it.
    BorderSpec border;
    border.enabled = true;
    EXPECT_EQ(deserialize_border_spec_ref(parse("[true]")), border);
    border.page_numbers = true;
    border.number_style = "centre";
    EXPECT_EQ(deserialize_border_spec_ref(parse(R"([true, true, "centre"])")), border);

    // The print options' array ends before the replacement, which keeps its default page.
    const PdfOptions pdf =
        deserialize_pdf_options_ref(parse("[true, \"#000000\", false, false, true, null, true, true]"));
    EXPECT_TRUE(pdf.grayscale_interior);
    EXPECT_EQ(pdf.blank_replacement, BlankReplacement{});
    EXPECT_EQ(deserialize_style_spec_ref(parse(R"(["bold"])")), (StyleSpec{"bold"}));
    // A null in the first place leaves the preset empty and lets the second member be given by
    // position.
    EXPECT_EQ(deserialize_style_spec_ref(parse(R"([null, "p"])")), (StyleSpec{std::nullopt, "p"}));
}

TEST(ValueReaderDefaults, AbsentKeysTakeDefaultsAndUnknownKeysAreNotLookedAt)
{
    // Keys differing in case name no field, whatever their values hold.
    const Project book = deserialize_project_ref(parse(R"({"Name": {"deep": [null, {"x": true}]}, "ID": 5})"));
    EXPECT_EQ(book, default_project());
    const Page page = deserialize_page_ref(parse(R"({"Kind": "cover", "ID": 5})"));
    EXPECT_EQ(page, Page{});
    EXPECT_FALSE(deserialize_border_spec_ref(parse(R"({"Enabled": true})")).enabled);
    // Neither key names a member of the cover, so the number and the mixed array raise no type
    // error.
    const CoverSpec cover = cover_spec_from_value(parse(R"({"subtitle": 5, "foo": [1, "x", null]})"));
    EXPECT_EQ(cover, default_cover_spec());

    // Only the given member changes: rows goes from its default 2 to 1, while the other values are
    // those of the default grid.
    const SampleGrid grid = deserialize_sample_grid_ref(parse(R"({"rows": 1})"));
    EXPECT_EQ(grid, (SampleGrid{false, {}, 1, 0.2, 0.05}));

    // A replacement given without its page keeps the reserved page; a page
    // that is given is a page of its own, with the empty page's values.
    const BlankReplacement on = deserialize_blank_replacement_ref(parse(R"({"enabled": true})"));
    EXPECT_TRUE(on.enabled);
    EXPECT_EQ(on.page, default_blank_replacement_page());
    const BlankReplacement own = deserialize_blank_replacement_ref(parse(R"({"page": {"id": "x"}})"));
    EXPECT_EQ(own.page.id, "x");
    EXPECT_EQ(own.page.name, "");
    EXPECT_FALSE(own.page.ink_darkness_skip);

    // One empty object in a list is one element with default values, not an empty list.
    const std::vector<CoverVersion> versions = deserialize_cover_versions_ref(parse("[{}]"));
    EXPECT_EQ(versions, std::vector<CoverVersion>(1));
    EXPECT_EQ(
        deserialize_page_version_ref(parse(R"([{"file": "f"}])")), (std::vector<PageVersion>{{"f", "", "", 0, 0}}));

    // A list element is a record like the others: the two given members are set, and the size and
    // the space below keep their defaults of 0 and none.
    const TextStyle style = text_style_from_value(parse(R"([{"align": "right", "weight": 700}])")).at(0);
    EXPECT_EQ(style.align, TextAlign::right);
    EXPECT_EQ(style.weight, 700u);
    EXPECT_EQ(style.size_pt, 0);
    EXPECT_EQ(style.space_below_in, std::nullopt);
}

// ---- Kinds: null, numbers, enumerations -----------------------------------

TEST(ValueReaderKinds, NullIsNoneOnlyForOptionalMembers)
{
    // A null here has the same result as leaving the key out, because these members are optional.
    // Compare the null artwork role further down, which is refused as an invalid type.
    const Project book = deserialize_project_ref(
        parse(R"({"authorId": null, "pageCountOverride": null, "lastInterior": null, "lastCover": null})"));
    EXPECT_EQ(book, default_project());

    const Page page = deserialize_page_ref(
        parse(R"({"complexity": null, "metrics": null, "mono": null, "borderColor": null, "ebookExcluded": null})"));
    EXPECT_EQ(page, Page{});

    // The lettering object is present but holds just a null, so its other members must keep the
    // defaults of the default cover and not be reset.
    const CoverSpec cover = cover_spec_from_value(
        parse(R"({"extent": null, "backColor": null, "safeIn": null, "lettering": {"effectColor": null}})"));
    EXPECT_EQ(cover, default_cover_spec());
    // The null checks would also pass if the reader skipped the key altogether. Reading a real
    // number into the same member shows that the key is known.
    EXPECT_EQ(cover_spec_from_value(parse(R"({"safeIn": 0.125})")).safe_in, 0.125);

    const CoverText layer =
        deserialize_cover_text_ref(parse(R"({"weight": null, "effectColor": null, "stackGap": null})"));
    EXPECT_EQ(layer, CoverText{});
    EXPECT_EQ(deserialize_border_spec_ref(parse(R"({"numberEndPage": null})")).number_end_page, std::nullopt);
    EXPECT_EQ(deserialize_border_spec_ref(parse(R"({"numberEndPage": 12})")).number_end_page, 12u);
    EXPECT_EQ(deserialize_pdf_options_ref(parse(R"({"marginIn": null})")).margin_in, std::nullopt);
    EXPECT_EQ(deserialize_pdf_options_ref(parse(R"({"marginIn": 0.25})")).margin_in, 0.25);
    EXPECT_EQ(deserialize_style_spec_ref(parse(R"({"preset": null})")), StyleSpec{});
    EXPECT_EQ(text_style_from_value(parse(R"([{"spaceBelowIn": null}])")).at(0), TextStyle{});
    // The width is the largest value of 32 unsigned bits, 4294967295, read beside a null slot to
    // show that neither disturbs the other.
    EXPECT_EQ(
        deserialize_cover_versions_ref(parse(R"([{"slot": null, "width": 4294967295}])")).at(0).width, 4294967295u);
}

TEST(ValueReaderKinds, NumbersAtTheEdgesOfTheirKinds)
{
    // 255 is the last value that fits this 8-bit member. The next one, 256, is refused with an
    // error in the document argument test below.
    EXPECT_EQ(deserialize_project_ref(parse(R"({"inkDarkness": 255})")).ink_darkness, 255);
    // Zero is a value of its own for the optional page count. It must not be taken for none, and
    // comparing the optional with 0u fails if it is.
    EXPECT_EQ(deserialize_project_ref(parse(R"({"inkDarkness": 0, "pageCountOverride": 0})")).page_count_override, 0u);
    // This is 2 to the power 64 minus 1. It fits neither a signed 64-bit integer nor a double
    // exactly, so a reader passing it through either would give another number.
    EXPECT_EQ(deserialize_export_record_ref(parse(R"({"bytes": 18446744073709551615})"))->bytes,
        std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(deserialize_export_options_ref(parse(R"({"jpegQuality": 255, "maxDpi": 600})")),
        (ExportOptions{true, InteriorEncoding::lossless, 600.0, 255, 92}));
    // The zoom is written as the integer 2, although the member is a floating-point number. The
    // next check confirms that it arrives as 2.0.
    EXPECT_EQ(deserialize_border_spec_ref(parse(R"({"numberStartPage": 4294967295, "zoom": 2})")).number_start_page,
        4294967295u);
    EXPECT_EQ(deserialize_border_spec_ref(parse(R"({"zoom": 2})")).zoom, 2.0);
    EXPECT_EQ(deserialize_sample_grid_ref(parse(R"({"rows": 255, "gapIn": 1})")), (SampleGrid{false, {}, 255, 1.0}));
    EXPECT_EQ(deserialize_cover_text_ref(parse(R"({"order": -3, "x": 12})")).order, -3);
    // The order here is the lowest value of a signed 32-bit integer, and it has to be accepted for
    // the read to reach the check of x. The x of 12 is an integer read into a floating-point
    // member.
    EXPECT_EQ(deserialize_cover_text_ref(parse(R"({"order": -2147483648, "x": 12})")).x, 12.0);
    EXPECT_EQ(deserialize_cover_text_ref(parse(R"({"weight": 700})")).weight, 700u);
    EXPECT_EQ(deserialize_mono_options_ref(parse(R"({"threshold": 255})")).threshold, 255);
    EXPECT_EQ(deserialize_page_metrics_ref(parse(R"([4294967295, 1, [0, 0, 1, 1], null])"))->width, 4294967295u);

    // A float member takes any number; beyond a float's range it becomes an
    // infinity of the same sign, just inside it rounds to the largest float.
    const InkBox box = deserialize_ink_box_ref(parse("[1e39, -1e39, 3.4028235e38, 16777217]"));
    EXPECT_EQ(box.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(box.y, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(box.width, std::numeric_limits<float>::max());
    EXPECT_EQ(box.height, 16777216.0f);

    // A value built in code may hold a non-negative integer as signed.
    Json built = Json::object();
    built["inkDarkness"] = std::int64_t{7};
    built["pageCountOverride"] = std::int64_t{9};
    const Project book = deserialize_project_ref(built);
    EXPECT_EQ(book.ink_darkness, 7);
    EXPECT_EQ(book.page_count_override, 9u);
}

TEST(ValueReaderKinds, EnumerationsFromStringsAndSingleMemberMaps)
{
    // An enumeration may come as its name or as an object with that name as its single key and
    // null as its value. The checks below try both forms over several readers.
    EXPECT_EQ(deserialize_art_mode_value(parse(R"("color")")), ArtMode::color);
    EXPECT_EQ(deserialize_art_mode_value(parse(R"({"color": null})")), ArtMode::color);
    EXPECT_EQ(art_mode_from_text("grayscale", nullptr), ArtMode::grayscale);
    EXPECT_EQ(paper_from_text("cream", nullptr), Paper::cream);
    EXPECT_EQ(deserialize_paper_value(parse(R"({"premium-color": null})")), Paper::premium_color);
    EXPECT_EQ(deserialize_interior_encoding_ref(parse(R"({"jpeg": null})")), InteriorEncoding::jpeg);
    EXPECT_EQ(deserialize_cover_background_ref(parse(R"({"solid": null})")), CoverBackground::solid);
    // The extent and the complexity are read as optionals, so null gives none here instead of an
    // error.
    EXPECT_EQ(deserialize_cover_extent_ref(parse("null")), std::nullopt);
    EXPECT_EQ(deserialize_cover_extent_ref(parse(R"("trim")")), CoverExtent::trim);
    EXPECT_EQ(deserialize_text_shape_ref(parse(R"({"circle": null})")), TextShape::circle);
    EXPECT_EQ(deserialize_page_kind(parse(R"({"blank": null})")), PageKind::blank);
    EXPECT_EQ(deserialize_complexity_ref(parse("null")), std::nullopt);
    // The form is chosen per element, so one list can mix plain names and maps.
    EXPECT_EQ(deserialize_element_kind_ref(parse(R"(["person", {"animal": null}])")),
        (std::vector<ElementKind>{ElementKind::person, ElementKind::animal}));
    EXPECT_EQ(cover_text_role_from_value(parse(R"("badge")")), TextRole::badge);
    EXPECT_EQ(cover_slot_from_value(parse(R"("spine")")), TextSlot::spine);
}

TEST(ValueReaderKinds, TextSizeTaggedByMode)
{
    struct Case {
        std::string_view input;
        TextSize size;
    };
    // The list type is spelled out because a range-for cannot deduce it from nested braces.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"mode": "pt", "pt": 14})", TextSize::points(14)},
             {R"({"mode": "pt", "pt": 9.5, "other": "x"})", TextSize::points(9.5)},
             {R"({"mode": "fit", "pt": 14})", TextSize::fit()},
             {R"({"mode": "fit", "pt": "junk"})", TextSize::fit()},
             {R"(["pt", 14])", TextSize::points(14)},
             {R"(["fit"])", TextSize::fit()},
         }) {
        SCOPED_TRACE(c.input);
        // The mode decides what else is looked at: with "fit" the points are ignored, even when
        // they are the text "junk". With "pt" the number is taken, and other keys are passed over.
        const TextSize size = deserialize_text_size_ref(parse(c.input));
        EXPECT_EQ(size, c.size);
        // The mode is compared on its own as well, so that the result does not rest on the
        // equality operator alone.
        EXPECT_EQ(size.mode, c.size.mode);
    }
}

// ---- What differs from reading JSON text ----------------------------------

TEST(ValueReaderSource, MembersAreMetInKeyOrderWhateverTheTextOrder)
{
    const std::string sepia = "unknown variant `sepia`, expected one of `line-art`, `monochrome`, `grayscale`, `color`";
    // Both members are wrong, so the message shows which one was read first. "artMode" sorts
    // before "name", and its error wins in both texts. Following the text order would report the
    // integer 5 in this first one.
    EXPECT_EQ(error_of(project_reader, parse(R"({"name": 5, "artMode": "sepia"})")), sepia);
    EXPECT_EQ(error_of(project_reader, parse(R"({"artMode": "sepia", "name": 5})")), sepia);
    // "border" sorts before "cover", whichever the text gives first.
    EXPECT_EQ(error_of(project_reader, parse(R"({"cover": {"title": 1}, "border": {"zoom": "x"}})")),
        "invalid type: string \"x\", expected f64");
    // Byte order: "ID" < "id", "author" < "authorId".
    EXPECT_EQ(error_of(page_reader, parse(R"({"id": 1, "ID": 2, "file": true})")),
        "invalid type: boolean `true`, expected a string");
}

TEST(ValueReaderSource, ARepeatedKeyIsNeverReportedTheValueHoldsItOnce)
{
    // The parser that built the value kept one member per key; the value
    // reader has no duplicate-field refusal to give.
    const Json value = parse(R"({"name": "first", "name": "second"})");
    // Asserted before the read, since the next check means little unless the parser really kept a
    // single member.
    ASSERT_EQ(value.size(), 1u);
    // Compared with what the value holds, so the test does not depend on which of the two names
    // the parser kept.
    EXPECT_EQ(deserialize_project_ref(value).name, value["name"].get<std::string>());
}

TEST(ValueReaderSource, OverlongArraysGiveTheLengthErrorAndNoMessageHasAPosition)
{
    // The number in the message follows the length of the project's array form, so adding or
    // removing a project member means changing it here.
    const std::string message = error_of(project_reader, overlong(default_project()));
    EXPECT_EQ(message, "invalid length 27, expected fewer elements in array");
    // The text is spread over several lines on purpose: a position would have something to point
    // at, yet the message ends after the expected type.
    EXPECT_EQ(
        error_of(page_reader, parse("{\n  \"kind\":\n  5\n}")), "invalid type: integer `5`, expected string or map");
}

TEST(ValueReaderSource, NoNestingLimitOfItsOwnAndUnknownMembersAreNeverEntered)
{
    // 300 nested arrays under an unknown key: skipped unread.
    Json deep = Json::array();
    // Each round wraps the value so far in a new one-element array. The nesting is built in code
    // and not parsed, so a depth limit in the parser cannot affect the result.
    for (int i = 0; i < 300; ++i)
        deep = Json::array({std::move(deep)});
    Json document = Json::object();
    document["unknown"] = deep;
    document["name"] = "Deep";
    EXPECT_EQ(deserialize_project_ref(document).name, "Deep");
}

TEST(ValueReaderSource, OwnedValueReadsAsTheBorrowedOne)
{
    const Json value = parse(R"({"name": "Owned", "pages": [{"id": "p"}], "trim": [5, 8]})");
    // The input mixes an object with a trim in array form, and both entry points have to agree on
    // it.
    EXPECT_EQ(deserialize_project(value), deserialize_project_ref(value));
    // An empty trim is an error, unlike an empty project: its width has no default to fall back
    // on. The refusal has to come through the owned entry point too.
    EXPECT_EQ(
        error_of([](const Json& v) { deserialize_project(v); }, parse(R"({"trim": {}})")), "missing field `width`");
}

// ---- Command arguments ----------------------------------------------------

namespace {

// Does for a command's payload what error_of does for a plain JSON value: the text of an Error, or
// "no error" if the read succeeds.
template <class Read>
std::string argument_error(Read&& read, const ArgumentPayload& payload)
{
    try {
        read(payload);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// The alternative is picked by index: 0 holds JSON and 1 holds raw bytes.
ArgumentPayload json_payload(std::string_view text) { return ArgumentPayload{std::in_place_index<0>, parse(text)}; }

const ArgumentPayload bytes_payload{std::in_place_index<1>, std::vector<std::uint8_t>{1, 2, 3}};

} // namespace

TEST(RecordArguments, DocumentArgumentsAreReadOrRefusedInTheCommandsWords)
{
    // The command and key names given here come back in the error texts, so the cases below also
    // check that they are passed on correctly.
    const auto save = [](const ArgumentPayload& p) { return project_argument("save_project", "project", p); };
    const auto restore = [](const ArgumentPayload& p) { return project_argument("restore_document", "document", p); };

    EXPECT_EQ(save(json_payload(R"({"project": {"name": "A"}})")).name, "A");
    // The argument is picked by its key, so the "id" beside it plays no part. The id checked here
    // comes from the one-element array form of the document.
    EXPECT_EQ(restore(json_payload(R"({"id": "b", "document": ["b"]})")).id, "b");

    // The lambdas have different types, so std::function lets one list hold them. Its void result
    // drops the record that was read, as the cases are about the message.
    struct Case {
        std::function<void(const ArgumentPayload&)> read;
        ArgumentPayload payload;
        std::string message;
    };
    // A null project is present and fails in the record reader, while a key in other letter case
    // or an array payload counts as a missing key. Errors from deep inside the document, such as a
    // page's kind, keep their own words after the prefix.
    const std::vector<Case> cases{
        {save, json_payload(R"({"project": null})"),
            "invalid args `project` for command `save_project`: invalid type: null, expected struct Project"},
        {save, json_payload("{}"),
            "invalid args `project` for command `save_project`: command save_project missing required key project"},
        {save, json_payload(R"({"Project": {}})"),
            "invalid args `project` for command `save_project`: command save_project missing required key project"},
        {save, json_payload("[{}]"),
            "invalid args `project` for command `save_project`: command save_project missing required key project"},
        {save, bytes_payload,
            "invalid args `project` for command `save_project`: command save_project expected a value for key project "
            "but the IPC call used a bytes payload"},
        {save, json_payload(R"({"project": {"inkDarkness": 256}})"),
            "invalid args `project` for command `save_project`: invalid value: integer `256`, expected u8"},
        {restore, json_payload(R"({"id": "b"})"),
            "invalid args `document` for command `restore_document`: command restore_document missing required key "
            "document"},
        {restore, json_payload(R"({"document": {"pages": [{"kind": "cover"}]}})"),
            "invalid args `document` for command `restore_document`: unknown variant `cover`, expected one of "
            "`artwork`, `blank`, `copyright`"},
    };
    for (const Case& c : cases) {
        // The expected message doubles as the name of the case when a check in the loop fails.
        SCOPED_TRACE(c.message);
        EXPECT_EQ(argument_error(c.read, c.payload), c.message);
    }
}

TEST(RecordArguments, CoverPageAndFontArguments)
{
    const auto preset_role = [](const ArgumentPayload& p) {
        return text_role_argument("cover_text_preset", "role", p);
    };
    const auto preset_slot = [](const ArgumentPayload& p) {
        return text_slot_argument("cover_text_preset", "slot", p);
    };
    const auto preset_existing = [](const ArgumentPayload& p) {
        return cover_texts_argument("cover_text_preset", "existing", p);
    };
    const auto insert_kind = [](const ArgumentPayload& p) { return page_kind_argument("insert_page", "kind", p); };
    const auto side = [](const ArgumentPayload& p) { return cover_side_argument("set_cover_image", "slot", p); };
    const auto defaults_cover = [](const ArgumentPayload& p) {
        return cover_argument("cover_text_defaults", "cover", p);
    };
    // This reader and the next return optionals: a missing key or a null means that nothing was
    // given. The plain cover reader above refuses both, as the cases below show.
    const auto fonts_cover = [](const ArgumentPayload& p) {
        return optional_cover_argument("ensure_fonts", "cover", p);
    };
    const auto fonts_styles = [](const ArgumentPayload& p) {
        return optional_text_styles_argument("ensure_fonts", "textStyles", p);
    };

    // One payload serves three reads, each of which takes its own key and leaves the others alone.
    const ArgumentPayload preset = json_payload(R"({"role": "tagline", "slot": "back", "existing": [{"id": "t"}]})");
    EXPECT_EQ(preset_role(preset), TextRole::tagline);
    EXPECT_EQ(preset_slot(preset), TextSlot::back);
    EXPECT_EQ(preset_existing(preset).at(0).id, "t");
    EXPECT_EQ(insert_kind(json_payload(R"({"kind": "copyright"})")), PageKind::copyright);
    EXPECT_EQ(side(json_payload(R"({"slot": {"back": null}})")), CoverSide::back);
    EXPECT_EQ(defaults_cover(json_payload(R"({"cover": {}})")), default_cover_spec());
    EXPECT_EQ(fonts_cover(json_payload(R"({"cover": null})")), std::nullopt);
    EXPECT_EQ(fonts_cover(json_payload("{}")), std::nullopt);
    EXPECT_EQ(fonts_cover(json_payload(R"({"cover": ["front"]})"))->layout, CoverLayout::front);
    EXPECT_EQ(fonts_styles(json_payload(R"({"textStyles": null})")), std::nullopt);
    // An empty list is a given value and must stay distinct from none, which is what null gives in
    // the line above.
    EXPECT_EQ(fonts_styles(json_payload(R"({"textStyles": []})")), std::vector<TextStyle>{});

    struct Case {
        std::function<void(const ArgumentPayload&)> read;
        ArgumentPayload payload;
        std::string message;
    };
    // The same key "slot" is read as two different enumerations. "spine" is a valid text slot but
    // not a cover side, so the side reader refuses it. Being optional does not make a reader
    // lenient about kinds: a number for the cover, a map for the styles and a bytes payload are
    // still errors.
    const std::vector<Case> cases{
        {preset_slot, json_payload(R"({"role": "title"})"),
            "invalid args `slot` for command `cover_text_preset`: command cover_text_preset missing required key slot"},
        {preset_role, json_payload(R"({"role": "hero"})"),
            "invalid args `role` for command `cover_text_preset`: unknown variant `hero`, expected one of `title`, "
            "`subtitle`, `author`, `tagline`, `badge`, `custom`"},
        {preset_role, json_payload(R"({"role": null})"),
            "invalid args `role` for command `cover_text_preset`: invalid type: null, expected string or map"},
        {preset_existing, json_payload(R"({"existing": null})"),
            "invalid args `existing` for command `cover_text_preset`: invalid type: null, expected a sequence"},
        {insert_kind, json_payload("{}"),
            "invalid args `kind` for command `insert_page`: command insert_page missing required key kind"},
        {side, json_payload(R"({"slot": null})"),
            "invalid args `slot` for command `set_cover_image`: invalid type: null, expected string or map"},
        {side, json_payload(R"({"slot": "spine"})"),
            "invalid args `slot` for command `set_cover_image`: unknown variant `spine`, expected `front` or `back`"},
        {defaults_cover, json_payload(R"({"cover": null})"),
            "invalid args `cover` for command `cover_text_defaults`: invalid type: null, expected struct CoverSpec"},
        {defaults_cover, json_payload("{}"),
            "invalid args `cover` for command `cover_text_defaults`: command cover_text_defaults missing required key "
            "cover"},
        {fonts_cover, json_payload(R"({"cover": 1})"),
            "invalid args `cover` for command `ensure_fonts`: invalid type: integer `1`, expected struct CoverSpec"},
        {fonts_styles, json_payload(R"({"textStyles": {}})"),
            "invalid args `textStyles` for command `ensure_fonts`: invalid type: map, expected a sequence"},
        {fonts_styles, bytes_payload,
            "invalid args `textStyles` for command `ensure_fonts`: command ensure_fonts expected a value for key "
            "textStyles but the IPC call used a bytes payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(argument_error(c.read, c.payload), c.message);
    }
}
