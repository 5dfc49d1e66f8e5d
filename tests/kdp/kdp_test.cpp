/*
 * Checks the printing figures of a book (cost, lowest list price, earning, spine width, margins)
 * and the warnings that go with them. The first tests call the price functions directly; the later
 * ones build a project with book, change the few settings under test and read the result of
 * kdp_print_report. That report says the same thing in several ways, as sentences in warnings and
 * as coded checks and picture warnings, and expect_every_sentence_coded holds these together. The
 * expected figures were chosen at edges: the page where a flat price ends, the limits of a range,
 * half a cent.
 */
#include "kdp/kdp.hpp"

#include "json/record_text_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace folvyn::kdp {
namespace {

using model::Paper;
using model::Project;

// Pages count one slot each: no automatic blanks.
Project book(Paper paper, std::size_t pages, double width = 8.5, double height = 11)
{
    Project p = model::default_project();
    p.trim = {width, height};
    p.paper = paper;
    p.pdf.blank_page_between = false;
    p.pdf.blank_after_last = false;
    p.pdf.pad_to_even = false;
    // The front picture and the files given to the pages below keep the book free of
    // missing-artwork warnings, so a test sees only those it provokes.
    p.cover.front = "front.png";
    for (std::size_t i = 0; i < pages; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        page.file = "p" + std::to_string(i) + ".png";
        p.pages.push_back(page);
    }
    return p;
}

TEST(PrintCost, BoundariesOfEachPaperAndTrimClass)
{
    constexpr TrimClass regular = TrimClass::regular, large = TrimClass::large;
    struct Case {
        Paper paper;
        TrimClass trim;
        std::uint32_t pages;
        double cost;
        double list;
    };
    // Short books pay a flat price: white regular costs 2.30 at 0 pages and at 108 alike. From 110
    // the figures fit 1.00 plus 0.012 a page, so 111 pages give 2.332, or 2.33. The list price is
    // the cost divided by 0.6 and rounded up to a cent: 2.33 / 0.6 = 3.883 becomes 3.89.
    for (const Case& c : std::initializer_list<Case>{
             {Paper::white, regular, 0, 2.30, 3.84},
             {Paper::cream, regular, 108, 2.30, 3.84},
             {Paper::white, regular, 110, 2.32, 3.87},
             {Paper::white, regular, 111, 2.33, 3.89},
             {Paper::white, regular, 828, 10.94, 18.24},
             {Paper::white, large, 108, 2.84, 4.74},
             {Paper::cream, large, 110, 2.87, 4.79},
             {Paper::standard_color, regular, 72, 2.84, 4.74},
             {Paper::standard_color, large, 72, 3.61, 6.02},
             {Paper::premium_color, regular, 41, 3.65, 6.09},
             {Paper::premium_color, regular, 42, 3.94, 6.57},
             {Paper::premium_color, large, 40, 4.20, 7.00}, // 4.20 / 0.6 is 7.00 exactly, not 7.01
             {Paper::premium_color, large, 600, 49.00, 81.67},
         }) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages of " + std::string(to_text(c.paper)) +
            (c.trim == large ? ", large" : ", regular"));
        EXPECT_DOUBLE_EQ(print_cost_usd(c.pages, c.paper, c.trim), c.cost);
        EXPECT_DOUBLE_EQ(min_list_price(print_cost_usd(c.pages, c.paper, c.trim)), c.list);
    }
}

// Costs that end in half a cent round up, as the store's do; standard
// colour has no price where it is not offered, at either end of its range.
TEST(PrintCost, HalfCentsRoundAwayFromZero)
{
    constexpr TrimClass regular = TrimClass::regular, large = TrimClass::large;
    struct Case {
        Paper paper;
        TrimClass trim;
        std::uint32_t pages;
        double cost;
    };
    // The trailing figures are the costs before rounding. Most are half a cent, which binary
    // floating point cannot hold exactly, so rounding the raw product could go either way. 549
    // pages, at 14.9995, lies just above the half and must give 15.00 in any case.
    for (const Case& c : std::initializer_list<Case>{
             {Paper::standard_color, regular, 550, 15.03}, // 15.025
             {Paper::standard_color, regular, 90, 3.30}, // 3.295
             {Paper::standard_color, regular, 549, 15.00}, // 14.9995
             {Paper::standard_color, large, 75, 3.72}, // 3.715
             {Paper::white, large, 115, 2.96}, // 2.955
         }) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages of " + std::string(to_text(c.paper)));
        EXPECT_DOUBLE_EQ(print_cost_usd(c.pages, c.paper, c.trim), c.cost);
    }
    // An absent price is NaN, and min_list_price has to pass it on. NaN is unequal even to itself,
    // so only isnan can test for it.
    EXPECT_TRUE(std::isnan(min_list_price(print_cost_usd(10, Paper::standard_color, large))));
    for (const TrimClass trim : {regular, large}) {
        SCOPED_TRACE(trim == large ? "large" : "regular");
        EXPECT_TRUE(std::isnan(print_cost_usd(71, Paper::standard_color, trim)));
        EXPECT_TRUE(std::isfinite(print_cost_usd(72, Paper::standard_color, trim)));
        EXPECT_TRUE(std::isfinite(print_cost_usd(600, Paper::standard_color, trim)));
        EXPECT_TRUE(std::isnan(print_cost_usd(601, Paper::standard_color, trim)));
    }
    EXPECT_DOUBLE_EQ(print_cost_usd(72, Paper::standard_color, regular), 2.84);
    EXPECT_DOUBLE_EQ(print_cost_usd(600, Paper::standard_color, regular), 16.30);
}

TEST(PrintCost, TrimClassAndEarning)
{
    struct Case {
        model::Trim trim;
        TrimClass expected;
    };
    // A trim is large as soon as one side passes its limit, and the limits themselves still count
    // as regular: 6.12 wide is regular and 6.13 is not, while 5 x 9.01 is large through its height
    // alone.
    for (const Case& c : std::initializer_list<Case>{{{6, 9}, TrimClass::regular}, {{6.12, 9}, TrimClass::regular},
             {{6.13, 9}, TrimClass::large}, {{5, 9.01}, TrimClass::large}, {{8.5, 11}, TrimClass::large}}) {
        SCOPED_TRACE(std::to_string(c.trim.width) + " x " + std::to_string(c.trim.height));
        EXPECT_EQ(trim_class(c.trim), c.expected);
    }
    // 6.00 x 0.6 - 3.60 is a hair below zero in floating point: never "$-0.00".
    EXPECT_FALSE(std::signbit(earning_usd(6.00, 3.60)));
    // The earning is 0.6 of the list price less the cost, to the cent: 2.304 - 2.30 leaves 0.004,
    // which rounds to nothing.
    EXPECT_DOUBLE_EQ(earning_usd(3.84, 2.30), 0.00);
    EXPECT_DOUBLE_EQ(earning_usd(10.00, 3.65), 2.35);
}

TEST(PrintReport, FiguresOfFixtureBooks)
{
    struct Case {
        const char* name;
        Project book;
        std::uint32_t pages;
        double cost;
        double min_list;
        double colour_min_list;
        double spine_in;
    };
    Project empty = book(Paper::cream, 0, 6, 9);
    // The override sets the number of printed pages without adding any to the project, so this
    // book has 150 interior pages but 0 designs.
    empty.page_count_override = 150;
    // colour_min_list is the price of the same book in premium colour, whatever its own paper: 100
    // large pages cost 9.00 that way, and 9.00 / 0.6 = 15.00. Hence it equals min_list for the
    // premium books but not for standard colour. The spine is rounded to three decimals, as 0.225
    // for 100 white pages.
    for (const Case& c : std::initializer_list<Case>{
             {"white 100 8.5x11", book(Paper::white, 100), 100, 2.84, 4.74, 15.00, 0.225},
             {"cream override 6x9", empty, 150, 2.80, 4.67, 19.17, 0.375},
             {"premium 40 8x10", book(Paper::premium_color, 40, 8, 10), 40, 4.20, 7.00, 7.00, 0.094},
             {"premium 42 6x9", book(Paper::premium_color, 42, 6, 9), 42, 3.94, 6.57, 6.57, 0.099},
             {"standard 200 5x8", book(Paper::standard_color, 200, 5, 8), 200, 6.10, 10.17, 25.00, 0.450},
         }) {
        SCOPED_TRACE(c.name);
        const PrintReport report = kdp_print_report(c.book);
        EXPECT_EQ(report.interior_page_count, c.pages);
        // Designs are counted from the project's pages, not from the interior page count, which
        // the override can raise.
        EXPECT_EQ(report.design_count, c.book.pages.size());
        EXPECT_EQ(report.design_sides.size(), c.book.pages.size());
        EXPECT_DOUBLE_EQ(report.print_cost_usd, c.cost);
        EXPECT_DOUBLE_EQ(report.min_list_usd, c.min_list);
        EXPECT_DOUBLE_EQ(report.colour_min_list_usd, c.colour_min_list);
        EXPECT_DOUBLE_EQ(report.cover.spine_in, c.spine_in);
        EXPECT_LE(report.outer_margin_in, 0.25);
        ASSERT_EQ(report.live_box_recto.size(), 4u);
        EXPECT_TRUE(report.barcode.has_value());
    }
}

// Every sentence of the report is a picture warning or a check, in the order
// of `warnings`: none reaches the interface only as English.
void expect_every_sentence_coded(const PrintReport& report)
{
    std::vector<std::string> coded;
    for (const PreflightWarning& warning : report.preflight)
        coded.push_back(warning.text);
    for (const PrintCheck& check : report.checks)
        coded.push_back(check.text);
    std::vector<std::string> warnings = report.warnings;
    // Sorting both sides makes this a check that the same sentences occur equally often. Their
    // order is not tested here; WarningsInOrder compares that directly.
    std::sort(coded.begin(), coded.end());
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings, coded);
}

TEST(PrintReport, WarningsInOrder)
{
    // At 23 pages this book is too short, odd in number and too thin for spine text all at once,
    // and with its front removed it also lacks a cover.
    Project short_black = book(Paper::white, 23);
    short_black.cover.front.reset();

    Project standard = book(Paper::standard_color, 60);

    // Exactly the minimum of 24 pages. With the front-only layout neither the thin spine nor the
    // missing picture may be reported.
    Project front_only = book(Paper::white, 24);
    front_only.cover.layout = model::CoverLayout::front;
    front_only.cover.front.reset();

    // Each group of pages feeds one count. Page 0 is undrawn, 2 and 3 are exempt, and 4 to 14 make
    // the 11 untraced ones. Pages 1 and 15 are the 2 stale traces, and 16 and 17 are the 2 that
    // print empty. All the others were traced with the project's current settings and must add
    // nothing.
    Project mono = book(Paper::white, 100);
    mono.art_mode = model::ArtMode::monochrome;
    // A file name of nothing but a space counts as no artwork.
    mono.pages[0].file = " ";
    mono.pages[1].mono_processed = true; // traced, no record of its settings
    mono.pages[2].mono_skip = true;
    mono.pages[3].kind = model::PageKind::blank;
    // A page of kind blank needs no artwork, so its empty file must not add to the undrawn count.
    mono.pages[3].file.clear();
    for (std::size_t i = 15; i < mono.pages.size(); ++i) { // 4 to 14 are not traced
        mono.pages[i].mono_processed = true;
        mono.pages[i].mono_traced_with = mono.mono;
    }
    // The page's own settings begin as a copy of the project's, so the changed threshold alone
    // makes its trace stale.
    mono.pages[15].mono = mono.mono;
    mono.pages[15].mono->threshold = 7; // its own settings moved on since
    // Traces that kept nothing of their pictures, one that kept little, and one the page no longer prints.
    const auto kept = [&](std::size_t i, std::string name, float share) {
        mono.pages[i].name = std::move(name);
        mono.pages[i].metrics = model::PageMetrics{};
        mono.pages[i].metrics->mono_kept = share;
    };
    kept(16, "Horse", 0);
    kept(17, "Meadow", 0.04f);
    kept(18, "Penguin", 0.41f);
    kept(2, "Skipped", 0);
    // Marked as traced with current settings, so that mono_skip is the one thing keeping this page
    // out of the warnings.
    mono.pages[2].mono_processed = true;
    mono.pages[2].mono_traced_with = mono.mono;
    // Copied after all the edits above, so both projects hold the same traces and differ only in
    // art mode.
    Project line_art = mono;
    line_art.art_mode = model::ArtMode::line_art;

    struct Case {
        const char* name;
        Project book;
        std::vector<std::string> warnings;
    };
    // Whole lists are compared, so a missing, extra or misplaced sentence fails. The spine figures
    // are pages times 0.00225, to three decimals: 23 pages give 0.052 and 60 give 0.135. The $5.80
    // is what 60 large pages cost in premium colour.
    for (const Case& c : std::initializer_list<Case>{
             {"23 black pages, no front", short_black,
                 {"KDP paperbacks need at least 24 interior pages — this book has 23.",
                     "Odd interior page count — KDP prints on sheets, so an even count is safer.",
                     "KDP prints spine text only from 80 pages; this spine is too narrow for it (0.052 in).",
                     "No front cover image selected."}},
             {"standard colour 60", standard,
                 {"Standard colour is only offered for 72–600 pages; this book has 60. Premium colour would print "
                  "at $5.80 a copy.",
                     "KDP prints spine text only from 80 pages; this spine is too narrow for it (0.135 in)."}},
             {"front only without a picture", front_only, {}},
             {"monochrome", mono,
                 {"1 page(s) have a prompt but no artwork yet. Exporting will offer to leave them out as a proof, "
                  "but the finished book needs them drawn.",
                     "11 page(s) have not been traced yet — they will export as their original solid artwork.",
                     "2 page(s) were traced with older settings — re-trace before exporting.",
                     "2 pages print empty, the trace having kept nothing of the picture (trace a line-art source "
                     "instead, or turn tracing off to print the original art): “Horse”, “Meadow”."}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kdp_print_report(c.book).warnings, c.warnings);
    }
    // A front cover alone has no back to carry a barcode.
    EXPECT_FALSE(kdp_print_report(front_only).barcode.has_value());
    // Some checks also come with a code and their figures, for the interface to say in its language.
    struct Coded {
        const char* name;
        Project book;
        // Figures are finished text, with currency sign and decimals already in place, so the
        // interface has only to insert them.
        std::vector<std::pair<std::string, std::vector<Figure>>> checks;
    };
    // The upper page limit depends on paper and trim: 828 for white at 6 x 9, 590 for white at 8.5
    // x 11, 776 for cream at 6 x 9, and the last two have codes of their own. The premium book
    // earns $0.00 because the earning is worked out at its lowest list price, 7.00 x 0.6 - 4.20.
    // For the monochrome book the sentence on empty traces is missing here, since it is a picture
    // warning and not a check.
    for (const Coded& c : std::initializer_list<Coded>{
             {"23 black pages, no front", short_black,
                 {{"too-few-pages", {{"min", "24"}, {"pages", "23"}}}, {"odd-page-count", {}},
                     {"spine-too-narrow", {{"min", "80"}, {"spine", "0.052"}}}, {"no-front-cover", {}}}},
             {"standard colour 60", standard,
                 {{"standard-colour-range", {{"min", "72"}, {"max", "600"}, {"pages", "60"}, {"cost", "$5.80"}}},
                     {"spine-too-narrow", {{"min", "80"}, {"spine", "0.135"}}}}},
             {"premium colour 40", book(Paper::premium_color, 40, 8, 10),
                 {{"colour-cost",
                      {{"cost", "$4.20"}, {"list", "$7.00"}, {"earning", "$0.00"}, {"count", "40"}, {"black", "$2.84"},
                          {"blackList", "$4.74"}}},
                     {"spine-too-narrow", {{"min", "80"}, {"spine", "0.094"}}}}},
             {"white 900", book(Paper::white, 900, 6, 9),
                 {{"page-range", {{"min", "24"}, {"max", "828"}, {"pages", "900"}}}}},
             {"white 600 8.5x11", book(Paper::white, 600),
                 {{"page-range-white", {{"min", "24"}, {"max", "590"}, {"pages", "600"}}}}},
             {"cream 800", book(Paper::cream, 800, 6, 9),
                 {{"page-range-cream", {{"min", "24"}, {"max", "776"}, {"pages", "800"}}}}},
             {"monochrome", mono,
                 {{"undrawn-pages", {{"count", "1"}}}, {"untraced-pages", {{"count", "11"}}},
                     {"stale-traces", {{"count", "2"}}}}},
         }) {
        SCOPED_TRACE(c.name);
        const PrintReport report = kdp_print_report(c.book);
        std::vector<std::pair<std::string, std::vector<Figure>>> checks;
        // Reduced to code and figures; the wording is covered by the call below.
        for (const PrintCheck& check : report.checks)
            checks.emplace_back(check.code, check.figures);
        EXPECT_EQ(checks, c.checks);
        expect_every_sentence_coded(report);
    }
    // Traces that kept nothing are named page by page, as the pictures' other warnings are, and only
    // where the page prints its trace.
    for (const auto& [name, book, empty] : std::initializer_list<std::tuple<const char*, Project, std::vector<std::string>>>{
             {"monochrome", mono, {mono.pages[16].id, mono.pages[17].id}},
             {"line art prints no trace", line_art, {}},
         }) {
        SCOPED_TRACE(name);
        std::vector<std::string> named;
        for (const PreflightWarning& warning : kdp_print_report(book).preflight) {
            // The report may hold other kinds of picture warning for the same book; they are not
            // the subject here.
            if (warning.kind != PreflightKind::empty_trace)
                continue;
            EXPECT_EQ(warning.severity, PreflightSeverity::strong);
            for (const PreflightPage& page : warning.pages)
                named.push_back(page.id);
        }
        // The ids are compared in page order, and line art must give none although its pages hold
        // the same empty traces.
        EXPECT_EQ(named, empty);
    }
}

// Outside 72–600 pages standard colour has neither a price nor a colour-cost
// warning, below and above alike; inside it has both and no range warning.
TEST(PrintReport, StandardColourAtBothEndsOfItsRange)
{
    // Both limits belong to the range, so 72 and 600 have a price while 71 and 601 do not.
    for (const std::uint32_t pages : {71u, 72u, 600u, 601u}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        const PrintReport report = kdp_print_report(book(Paper::standard_color, pages, 6, 9));
        const bool offered = pages >= 72 && pages <= 600;
        EXPECT_EQ(std::isfinite(report.print_cost_usd), offered);
        EXPECT_EQ(std::isfinite(report.min_list_usd), offered);
        const auto has = [&](std::string_view start) {
            // Searching backwards from position 0 can only match at the very start, so this tests
            // whether a warning begins with the text.
            return std::any_of(report.warnings.begin(), report.warnings.end(),
                [&](const std::string& w) { return w.rfind(start, 0) == 0; });
        };
        EXPECT_EQ(has("Standard colour is only offered for 72–600 pages; this book has " + std::to_string(pages)),
            !offered);
        EXPECT_EQ(has("Colour interior: $"), offered);
        expect_every_sentence_coded(report);
    }
}

TEST(PrintReport, BlankReplacementAndBorderEdges)
{
    // 80 pages is an even count and just enough for spine text, so the book starts without any
    // warning and whatever appears below comes from the setting changed.
    Project p = book(Paper::white, 80);
    p.pdf.blank_replacement.enabled = true;
    p.pdf.blank_replacement.page.file = "";
    EXPECT_TRUE(kdp_print_report(p).warnings.empty()) << "no slot uses the replacement";
    // Blanks between the pages are the slots that print the replacement, so its missing artwork
    // now matters.
    p.pdf.blank_page_between = true;
    const std::vector<std::string> warnings = kdp_print_report(p).warnings;
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], "Choose or generate artwork for the global blank-page replacement before exporting.");
    // Many slots use the replacement, but the warning is given once for the book and not once for
    // each slot.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), warnings[0]), 1);
    expect_every_sentence_coded(kdp_print_report(p));
    EXPECT_EQ(kdp_print_report(p).checks[0].code, "blank-art-missing");

    Project framed = book(Paper::white, 80);
    framed.border.enabled = true;
    // The margin is taken from the report itself, so the edge being tested moves along if the
    // margins change.
    const double top = kdp_print_report(framed).live_box_recto[1];
    framed.border.inset_in = top;
    EXPECT_TRUE(kdp_print_report(framed).warnings.empty()) << "an inset equal to the margin is not trimmed";
    // A hundredth of an inch closer to the edge is enough to be trimmed.
    framed.border.inset_in = top - 0.01;
    ASSERT_EQ(kdp_print_report(framed).warnings.size(), 1u);
    EXPECT_EQ(kdp_print_report(framed).warnings[0].rfind("Border inset ", 0), 0u);
    framed.border.inset_in = 0.125;
    const PrintReport trimmed = kdp_print_report(framed);
    // Stops the test here if the check is missing, as the lines below index into the list.
    ASSERT_EQ(trimmed.checks.size(), 1u);
    EXPECT_EQ(trimmed.checks[0].code, "border-trimmed");
    EXPECT_EQ(trimmed.checks[0].figures, (std::vector<Figure>{{"inset", "0.125"}, {"margin", "0.250"}}));
    EXPECT_EQ(trimmed.checks[0].text, trimmed.warnings[0]);
}

TEST(PrintReport, EmptyBookHasNoPageWarnings)
{
    // A project without pages is still reckoned at the minimum of 24, which gives the spine of 24
    // x 0.00225 = 0.054 in. Monochrome is set to show that no tracing warning appears when there
    // is nothing to trace.
    Project p = book(Paper::white, 0);
    p.art_mode = model::ArtMode::monochrome;
    const PrintReport report = kdp_print_report(p);
    EXPECT_EQ(report.interior_page_count, 24u);
    EXPECT_EQ(report.design_count, 0u);
    EXPECT_TRUE(report.design_sides.empty());
    EXPECT_EQ(report.warnings,
        std::vector<std::string>{
            "KDP prints spine text only from 80 pages; this spine is too narrow for it (0.054 in)."});
}

TEST(PrintReport, JsonKeysInOrderWithNonFiniteAsNull)
{
    Project p = book(Paper::white, 24);
    // The front-only layout leaves the barcode out, which must be written as null and not dropped
    // from the text.
    p.cover.layout = model::CoverLayout::front;
    PrintReport report = kdp_print_report(p);
    // Put in by hand to see what the writer does with a number JSON cannot express: it must become
    // null, or the text would not parse.
    report.live_box_verso[0] = std::numeric_limits<double>::quiet_NaN();
    const std::string text = to_json_compact(report);
    // Position 0 pins the first keys and their order; the searches that follow only ask whether a
    // key is there and what comes right after it.
    EXPECT_EQ(text.rfind("{\"barcode\":null,\"interiorPageCount\":24,\"designCount\":24,\"gutterIn\":", 0), 0u) << text;
    EXPECT_NE(text.find("\"liveBoxVerso\":[null,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"cover\":{\"pageCount\":24,\"spineIn\":"), std::string::npos) << text;
    EXPECT_NE(text.find("\"panels\":{\"width\":"), std::string::npos) << text;
}

} // namespace
} // namespace folvyn::kdp
