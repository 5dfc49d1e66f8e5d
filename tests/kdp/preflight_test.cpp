// The pictures' preflight: the print resolution rule the lightbox shares
// (tests/support/data/print_resolution_cases.json) and the warnings the
// print report makes of it.
#include "kdp/kdp.hpp"

#include "base/files.hpp"
#include "json/json_text.hpp"
#include "json/record_text_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace folvyn::kdp {
namespace {

using model::Paper;
using model::Project;

// Each row of the table is one call of print_resolution. A row states either a ppi and its grade,
// or a null ppi where the call must give no answer.
TEST(PrintResolution, SharedTableWithTheInterface)
{
    const Json table = Json::parse(
        read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "tests/support/data/print_resolution_cases.json"));
    for (const Json& c : table.at("cases")) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        // from_text gives an optional, and the ASSERT ends the whole test rather than the one row,
        // so a fit the enum lacks leaves the rows after it unchecked.
        const auto fit = from_text<ArtFit>(c.at("fit").get<std::string>());
        ASSERT_TRUE(fit);
        ArtInk ink;
        // A row without an ink box keeps ArtInk's default, and a missing "trim" counts as false,
        // so rows about plain pictures can leave both out.
        if (c.contains("ink")) {
            const Json& box = c.at("ink");
            ink.ink = model::InkBox{box.at("x").get<float>(), box.at("y").get<float>(), box.at("width").get<float>(),
                box.at("height").get<float>()};
        }
        ink.trim = c.value("trim", false);
        const std::optional<PrintResolution> r =
            print_resolution(c.at("width").get<std::uint32_t>(), c.at("height").get<std::uint32_t>(),
                c.at("boxWidth").get<double>(), c.at("boxHeight").get<double>(), *fit, ink);
        // The continue matters: r is empty here, and the checks below dereference it.
        if (c.at("ppi").is_null()) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        // The tolerance is tight, so the table has to hold the unrounded quotient. A value rounded
        // to two decimals, such as 79.24 for 733 / 9.25, would fail.
        EXPECT_NEAR(r->ppi, c.at("ppi").get<double>(), 1e-9);
        EXPECT_EQ(to_text(r->grade), c.at("grade").get<std::string>());
    }
}

// Page i has the id "p<i>" and the name "Page <i>", counted from 0. The tests key their facts by
// the id and expect the name in the warning texts, so the two must keep the same number. Zero
// pages gives a book with only its cover.
Project preflight_book(Paper paper, std::size_t pages)
{
    Project p = model::default_project();
    p.paper = paper;
    p.cover.layout = model::CoverLayout::front;
    for (std::size_t i = 0; i < pages; ++i)
        p.pages.push_back({.id = "p" + std::to_string(i), .name = "Page " + std::to_string(i), .file = "a.png"});
    return p;
}

// A picture of `width` px across an 8 in frame prints at width / 8 ppi.
PlacedPicture framed(std::uint32_t width, bool colour = false) { return {width, width, 8, 10, ArtFit::width, colour}; }

TEST(PicturePreflight, GroupsPagesBySeverityInBookOrderAndCountsInWords)
{
    const Project p = preflight_book(Paper::white, 5);
    PictureFacts facts;
    // Divided by the 8 in frame these are 300, 100, 250 and 150 ppi. p0 meets 300 and raises
    // nothing, p1 and p3 fall below 200 and share the strong warning, and p2 lies between and gets
    // the milder one. The fifth page, p4, has no entry and must not turn up in either.
    facts.pages = {{"p0", framed(2400)}, {"p1", framed(800)}, {"p2", framed(2000)}, {"p3", framed(1200)}};
    const PrintReport report = kdp_print_report(p, facts);
    ASSERT_EQ(report.preflight.size(), 2u);

    const PreflightWarning& low = report.preflight[0];
    EXPECT_EQ(low.kind, PreflightKind::resolution);
    EXPECT_EQ(low.severity, PreflightSeverity::strong);
    // The expected ppi values can be compared exactly because 800 / 8 and 1200 / 8 are whole
    // numbers.
    EXPECT_EQ(low.pages, (std::vector<PreflightPage>{{"p1", 100}, {"p3", 150}}));
    EXPECT_EQ(low.text,
        "2 pages print below 200 ppi and will look soft or blocky: \u201cPage 1\u201d (100 ppi), \u201cPage 3\u201d "
        "(150 ppi).");
    const PreflightWarning& upscaled = report.preflight[1];
    EXPECT_EQ(upscaled.severity, PreflightSeverity::warning);
    EXPECT_EQ(upscaled.text, "1 page prints below the store's 300 ppi: \u201cPage 2\u201d (250 ppi).");

    // Each sentence is also among the plain warnings, once.
    for (const PreflightWarning& w : report.preflight)
        EXPECT_EQ(std::count(report.warnings.begin(), report.warnings.end(), w.text), 1) << w.text;
    // Without facts nothing is said about pictures.
    EXPECT_TRUE(kdp_print_report(p).preflight.empty());
}

TEST(PicturePreflight, LongListsNameEightPagesAndCountTheRest)
{
    const Project p = preflight_book(Paper::white, 11);
    PictureFacts facts;
    // 400 px over 8 in is 50 ppi, so the eleven pages land in one strong warning. The text names
    // Page 0 to Page 7 and counts the other 11 - 8 = 3, while the warning's own page list still
    // holds the full eleven.
    for (const model::Page& page : p.pages)
        facts.pages.emplace(page.id, framed(400));
    const std::vector<PreflightWarning> warnings = picture_preflight(p, facts);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].pages.size(), 11u);
    EXPECT_TRUE(warnings[0].text.starts_with("11 pages print below 200 ppi"));
    EXPECT_TRUE(warnings[0].text.ends_with("\u201cPage 7\u201d (50 ppi) and 3 more.")) << warnings[0].text;
}

TEST(PicturePreflight, PicturesThatAreAwayAreNamedFirstAndNothingElseIsSaidOfThem)
{
    const Project p = preflight_book(Paper::white, 4);
    PictureFacts facts;
    // The measurements kept of a file that is away say nothing of how it would print now.
    facts.pages = {{"p0", framed(400)}, {"p1", framed(400, true)}, {"p2", framed(2400)}};
    // p1 has measurements and p3 has none, yet both must be reported alike. If p1's were used, its
    // 50 ppi would add it to the resolution warning and its colour flag would raise a colour one,
    // which the count of three below rules out: pages away, back cover away, then p0's resolution.
    facts.away = {"p1", "p3"};
    facts.cover_away = {model::CoverSide::back};
    const PrintReport report = kdp_print_report(p, facts);
    ASSERT_EQ(report.preflight.size(), 3u);
    const PreflightWarning& away = report.preflight[0];
    EXPECT_EQ(away.kind, PreflightKind::picture_missing);
    EXPECT_EQ(away.severity, PreflightSeverity::strong);
    ASSERT_EQ(away.pages.size(), 2u);
    EXPECT_EQ(away.pages[0].id, "p1");
    EXPECT_EQ(away.pages[1].id, "p3");
    // A missing picture has no resolution, which is held as NaN. NaN does not equal itself, so the
    // entries are checked field by field instead of against an expected list.
    EXPECT_TRUE(std::isnan(away.pages[0].ppi));
    EXPECT_EQ(away.text,
        "2 pages have their pictures missing from the book's folder and cannot print (put the files back, or draw or "
        "import the pages again): \u201cPage 1\u201d, \u201cPage 3\u201d.");
    // A cover picture that is away: the same kind, its side named as the warning's panel.
    const PreflightWarning& back = report.preflight[1];
    EXPECT_EQ(back.kind, PreflightKind::picture_missing);
    EXPECT_EQ(back.severity, PreflightSeverity::strong);
    EXPECT_TRUE(back.pages.empty());
    ASSERT_EQ(back.panels.size(), 1u);
    EXPECT_EQ(back.panels[0].panel, model::TextSlot::back);
    EXPECT_EQ(back.text,
        "The back cover picture is not in the book's folder and cannot print (put the file back, or choose or make it "
        "again on the Cover tab).");
    EXPECT_EQ(report.preflight[2].pages, (std::vector<PreflightPage>{{"p0", 50}}));
    // Position 1 is just after the opening brace, so this also fixes "kind" as the first key.
    EXPECT_EQ(to_json_compact(away).find("\"kind\":\"picture-missing\""), 1u);
}

TEST(PicturePreflight, CoverPicturesByPanel)
{
    Project p = preflight_book(Paper::white, 0);
    PictureFacts facts;
    // Stretched, the picture has a different density each way: 713 / 6.25 is about 114 ppi across
    // and 733 / 9.25 about 79.24 down. The lower one counts, and the text rounds it to 79.
    facts.front = PlacedPicture{713, 733, 6.25, 9.25, ArtFit::stretch};
    // Contained, the picture keeps its shape and the tighter side sets its size. 1750 / 6.25 is
    // 280 and 2700 / 9.25 about 291.9, so the height fills the box and the ppi is the larger
    // figure, shown as 292.
    facts.back = PlacedPicture{1750, 2700, 6.25, 9.25, ArtFit::contain};
    const PrintReport report = kdp_print_report(p, facts);
    ASSERT_EQ(report.preflight.size(), 2u);
    EXPECT_EQ(report.preflight[0].text,
        "The front cover picture prints at 79 ppi, below 200 ppi, and will look soft or blocky.");
    EXPECT_EQ(report.preflight[0].panels.at(0).panel, model::TextSlot::front);
    EXPECT_EQ(report.preflight[1].text, "The back cover picture prints at 292 ppi, below the store's 300 ppi.");
    EXPECT_EQ(report.preflight[1].severity, PreflightSeverity::warning);
    ASSERT_EQ(report.cover_resolutions.size(), 2u);
    EXPECT_NEAR(report.cover_resolutions[0].ppi, 79.24, 0.01);
    EXPECT_EQ(report.cover_resolutions[1].panel, model::CoverSide::back);
}

// Each row sets the paper, art mode and tracing flags for a whole book and says whether its colour
// pages should be noted. In monochrome, a traced page raises no note unless mono_skip is also set,
// which outweighs the trace.
TEST(PicturePreflight, ColourArtOnlyWhereBlackInkPrintsItsColours)
{
    struct Case {
        std::string_view name;
        Paper paper;
        model::ArtMode mode;
        bool grayscale_interior;
        bool traced;
        bool mono_skip;
        bool noted;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"colour art on white paper", Paper::white, model::ArtMode::color, false, false, false, true},
             {"line art prints its pictures as they are", Paper::cream, model::ArtMode::line_art, false, false, false,
                 true},
             {"colour paper prints colour", Paper::premium_color, model::ArtMode::color, false, false, false, false},
             {"the grey interior is chosen", Paper::white, model::ArtMode::color, true, false, false, false},
             {"grey art mode", Paper::white, model::ArtMode::grayscale, false, false, false, false},
             {"traced pages print their trace", Paper::white, model::ArtMode::monochrome, false, true, false, false},
             {"a page not traced yet", Paper::white, model::ArtMode::monochrome, false, false, false, true},
             {"a page kept out of tracing", Paper::white, model::ArtMode::monochrome, false, true, true, true},
         }) {
        SCOPED_TRACE(c.name);
        Project p = preflight_book(c.paper, 3);
        p.art_mode = c.mode;
        p.pdf.grayscale_interior = c.grayscale_interior;
        for (model::Page& page : p.pages) {
            page.mono_processed = c.traced;
            page.mono_skip = c.mono_skip;
        }
        PictureFacts facts;
        // 2400 px gives 300 ppi, so no resolution warning can mix with the colour one. p1 is not
        // in colour, which is why a noted row lists two pages of the three.
        facts.pages = {{"p0", framed(2400, true)}, {"p1", framed(2400, false)}, {"p2", framed(2400, true)}};
        const std::vector<PreflightWarning> warnings = picture_preflight(p, facts);
        ASSERT_EQ(warnings.size(), c.noted ? 1u : 0u);
        if (!c.noted)
            continue;
        EXPECT_EQ(warnings[0].kind, PreflightKind::colour_art);
        EXPECT_EQ(warnings[0].pages.size(), 2u);
        EXPECT_TRUE(std::isnan(warnings[0].pages[0].ppi));
        EXPECT_EQ(warnings[0].text,
            "2 pages have colour art in a black-ink interior and will print in grey: \u201cPage 0\u201d, \u201cPage "
            "2\u201d.");
    }
}

// One page with two faults, 100 ppi and colour art, must appear in two separate warnings.
TEST(PicturePreflight, JsonFormForTheInterface)
{
    const Project p = preflight_book(Paper::white, 1);
    PictureFacts facts;
    facts.pages = {{"p0", framed(800, true)}};
    const std::string text = to_json_compact(kdp_print_report(p, facts));
    // Matching a run of text rather than parsed values also pins the order of the keys and the
    // empty "panels" list being written.
    EXPECT_NE(text.find("\"preflight\":[{\"kind\":\"resolution\",\"severity\":\"strong\",\"pages\":[{\"id\":\"p0\","
                        "\"ppi\":100.0}],\"panels\":[],\"text\":"),
        std::string::npos)
        << text;
    // The colour warning's ppi is NaN, which JSON cannot express, so it is written as null.
    EXPECT_NE(text.find("{\"kind\":\"colour-art\",\"severity\":\"warning\",\"pages\":[{\"id\":\"p0\",\"ppi\":null}]"),
        std::string::npos)
        << text;
    // With no cover facts the list is still written, empty, rather than left out.
    EXPECT_NE(text.find("\"coverResolutions\":[]"), std::string::npos) << text;
}

} // namespace
} // namespace folvyn::kdp
