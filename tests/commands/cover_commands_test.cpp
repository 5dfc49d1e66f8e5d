/*
 * Runs the cover commands end to end: each test writes a book into a temporary projects folder,
 * sends a command by name with JSON arguments through the harness, and checks the JSON that comes
 * back and the files left on disk. The fixture's state object is the link between the two, since
 * the tests save through its projects path and the commands are served by the app that manages
 * that same state. A test therefore has to save its book before it calls a command, and save again
 * after each change to its local copy. Two tests also call the picture store or the drawing
 * registry directly, to set up or watch what the commands work on.
 */
#include "app/state.hpp"
#include "commands/harness.hpp"
#include "covercmd/drawings.hpp"
#include "coverart/pictures.hpp"
#include "imgops/encode.hpp"
#include "shell_core/clipboard.hpp"
#include "base/files.hpp"
#include "stamp/stamp.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

// The cover commands through the real dispatcher on stored books.
class CoverCommands : public testing::Test {
protected:
    // The paths are set and the folder is made before the state is handed to the app, so no
    // command can run against an unset projects path. The body may use m_dir because members are
    // built before it runs, in the order they are declared.
    CoverCommands()
    {
        m_state->app_data = m_dir.path() / "app";
        m_state->projects = m_state->app_data / "projects";
        fs::create_directories(m_state->projects);
        m_harness.app().manage(m_state);
    }

    // Replaces the stored project with the one given. The folder comes from the book's own id,
    // whereas load() and folder() look at "book-1" only, so a book with another id would be stored
    // but not seen by them. Making a folder that already exists is not an error, which lets a test
    // save the same book many times.
    void save(model::Project book)
    {
        fs::create_directories(m_state->projects / book.id);
        store::persist_project(m_state->projects, book);
    }

    // Reads the book back from disk, so it shows what a command stored; a test's own local book
    // does not follow such changes.
    model::Project load() { return store::load_book(m_state->projects, "book-1"); }
    fs::path folder() { return m_state->projects / "book-1"; }

    // Adds pages numbered from 1, so a count of 2 gives the ids "p1" and "p2" and the names "Page
    // 1" and "Page 2" that later checks quote. The pages have a prompt but no picture file, and a
    // count of 0 adds none.
    static model::Project book_with_pages(std::size_t count)
    {
        model::Project book = model::default_project();
        book.id = "book-1";
        book.name = "Summer Cats";
        for (std::size_t i = 0; i < count; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i + 1);
            page.name = "Page " + std::to_string(i + 1);
            page.prompt = "A cat";
            book.pages.push_back(page);
        }
        return book;
    }

    // Gives back the raw answer, whether it succeeded or not. Tests use it when they need the
    // reply's exact text, for example to pin the order of its keys.
    Harness::Answer call(const std::string& command, const Json& args = Json::object())
    {
        return m_harness.call(command, json_compact(args));
    }
    // Expects success and parses the reply. It uses EXPECT because a GoogleTest ASSERT cannot
    // stand in a function that returns a value; after a failure the test goes on with a null Json,
    // and the recorded message holds the command and its reply.
    Json ok(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? Json::parse(answer.json) : Json();
    }
    // The counterpart of ok(): expects the command to fail and gives back its error text, so
    // callers can compare the whole sentence or just its start.
    std::string error(const std::string& command, const Json& args = Json::object())
    {
        Harness::Answer answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " succeeded: " << answer.json;
        return answer.error();
    }

    // Declared first so that it is destroyed last: the harness goes first, then the state, and the
    // folder they work in only after both.
    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(CoverCommands, GeometryReportsTheBookAndItsTitleWarnings)
{
    // A front-only cover with drawn lettering has neither typeset layers nor a barcode, which is
    // why the reply is expected to start with null for both.
    model::Project book = book_with_pages(4);
    book.cover.layout = model::CoverLayout::front;
    book.cover.lettering.mode = model::LetteringMode::drawn;
    save(book);
    Harness::Answer plain = call("geometry", {{"id", "book-1"}});
    ASSERT_TRUE(plain.ok) << plain.json;
    // rfind with position 0 can match only at the very start, so this is a starts-with test. It
    // runs on the raw text because the order of the keys is part of what is checked, and looking
    // keys up in the parsed report would not show it.
    EXPECT_EQ(plain.json.rfind(R"({"titleLayouts":{},"coverTexts":null,"barcode":null,"interiorPageCount":)", 0), 0u)
        << plain.json;
    Json report = Json::parse(plain.json);
    EXPECT_EQ(report["designCount"], 4);
    EXPECT_EQ(report["designSides"].size(), 4u);

    // Two of the four pages get titles while the book has no text style for them. The layouts must
    // stay empty, and the one warning comes last in both "warnings" and "checks", which is why
    // back() is read from each.
    book.pages[1].title = "Kittens";
    book.pages[3].title = "More kittens";
    save(book);
    report = ok("geometry", {{"id", "book-1"}});
    EXPECT_EQ(report["titleLayouts"], Json::object());
    EXPECT_EQ(report["warnings"].back(), "Page titles: Choose a page-title font on the Style tab before adding titles");
    // The interface words it by its code, as it does the face that cannot be loaded below.
    EXPECT_EQ(report["checks"].back(),
        (Json{{"code", "no-title-style"}, {"figures", Json::array()}, {"text", report["warnings"].back()}}));

    // The id "page-title" is what ties this style to the titles: the layout of p2 names it below.
    // Once it is there, both titled pages get a layout and no warning may begin with "Page titles"
    // any more.
    model::TextStyle style;
    style.id = "page-title";
    style.name = "Page title";
    style.family = "Lato";
    style.weight = 700;
    style.size_pt = 28;
    book.text_styles.push_back(style);
    save(book);
    report = ok("geometry", {{"id", "book-1"}});
    ASSERT_EQ(report["titleLayouts"].size(), 2u) << report["warnings"].dump();
    EXPECT_EQ(report["titleLayouts"]["p2"]["text"]["style"], "page-title");
    EXPECT_GT(report["titleLayouts"]["p4"]["reserveIn"].get<double>(), 0);
    for (const Json& warning : report["warnings"])
        EXPECT_EQ(warning.get<std::string>().rfind("Page titles", 0), std::string::npos);

    // A face that cannot be had: the titles are still laid out, in the stand-in face, and the report says so.
    book.text_styles.back().family = "No Such Face";
    save(book);
    report = ok("geometry", {{"id", "book-1"}});
    EXPECT_EQ(report["titleLayouts"].size(), 2u);
    const std::string fallback = report["warnings"].back();
    // Everything up to the loader's reason. The sentence must start with it, and
    // fallback.substr(lead.size()) then cuts off the rest, which has to turn up unchanged as the
    // "reason" figure.
    const std::string lead = "Page titles: \"No Such Face\" (700) cannot be loaded, so the text style \"Page title\" "
                             "prints in Lato Bold instead: ";
    ASSERT_EQ(fallback.rfind(lead, 0), 0u) << report["warnings"].dump();
    // The loader's own reason comes as it is, after the figures the interface words the rest by.
    EXPECT_EQ(report["checks"].back(),
        (Json{{"code", "title-font-fallback"},
            {"figures",
                Json::array(
                    {{{"name", "style"}, {"value", "Page title"}}, {{"name", "family"}, {"value", "No Such Face"}},
                        {{"name", "weight"}, {"value", "700"}}, {{"name", "face"}, {"value", "Lato Bold"}},
                        {{"name", "reason"}, {"value", fallback.substr(lead.size())}}})},
            {"text", fallback}}));
}

TEST_F(CoverCommands, GeometryTypesetsTheCoverLettering)
{
    // The layout is left as default_project() sets it, and with it the report carries a barcode,
    // unlike the front-only cover of the test before.
    model::Project book = book_with_pages(2);
    book.cover.include_title = true;
    book.cover.lettering.mode = model::LetteringMode::typeset;
    book.cover.title = "Summer Cats";
    save(book);
    Harness::Answer answer = call("geometry", {{"id", "book-1"}});
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_NE(answer.json.find(R"("coverTexts":{"layers":[{"id":")"), std::string::npos) << answer.json;
    Json report = Json::parse(answer.json);
    ASSERT_TRUE(report["coverTexts"].is_object()) << report["warnings"].dump();
    ASSERT_FALSE(report["coverTexts"]["layers"].empty());
    // A reference into report, so report must not be assigned again while layer is in use.
    const Json& layer = report["coverTexts"]["layers"][0];
    // contains() asks only that the key is there, and a null value passes. The keys are written
    // out so that dropping or renaming one in the reply fails here under its own name.
    for (const char* key : {"id", "slot", "role", "host", "order", "box", "safe", "rotation", "pivot", "lines", "color",
             "opacity", "effect", "effectColor", "shape", "bounds", "issues", "echo"})
        EXPECT_TRUE(layer.contains(key)) << key;
    EXPECT_TRUE(layer["pivot"].is_array());
    EXPECT_TRUE(layer["echo"].is_object());
    EXPECT_NE(report["barcode"], Json());
}

TEST_F(CoverCommands, GeometryPreflightsThePicturesAtTheirPlacedSize)
{
    // White paper matters here: the colour-art warning is expected on it, and the second half of
    // the test switches to colour paper to see the warning go.
    model::Project book = book_with_pages(3);
    book.paper = model::Paper::white;
    const fs::path art = folder() / "art";
    fs::create_directories(art);
    // 800 px across the default live area prints near 100 ppi, in colour;
    // the grey one at 2400 px is sharp; the third page has no art.
    write_file_atomic(art / "p1.png", test::solid_png(800, 1000, {200, 40, 40}));
    write_file_atomic(art / "p2.png", test::solid_png(2400, 3000, {90, 90, 90}));
    book.pages[0].file = "p1.png";
    book.pages[1].file = "p2.png";
    fs::create_directories(folder() / "cover");
    // An odd size on purpose for the sums below: 713 and 733 px give different scales across and
    // down the panel, so taking the larger or the smaller of the two yields different results.
    write_file_atomic(folder() / "cover" / "front.png", test::solid_png(713, 733, {30, 90, 200}));
    book.cover.front = "front.png";
    book.cover.lettering.mode = model::LetteringMode::drawn;
    save(book);

    Json report = ok("geometry", {{"id", "book-1"}});
    // Refers into report, as live does further down. Neither may be read after report is assigned
    // the second reply; the last loop looks up "preflight" afresh for that reason.
    const Json& preflight = report["preflight"];
    // The order is fixed: the soft page, then the soft cover panel, then the coloured page. The
    // grey p2 is in neither page list and p3 has no art, so each page warning lists p1 alone.
    ASSERT_EQ(preflight.size(), 3u) << preflight.dump();
    EXPECT_EQ(preflight[0]["kind"], "resolution");
    EXPECT_EQ(preflight[0]["severity"], "strong");
    ASSERT_EQ(preflight[0]["pages"].size(), 1u);
    EXPECT_EQ(preflight[0]["pages"][0]["id"], "p1");
    // Unframed art fits whole in the live area.
    const Json& live = report["liveBoxRecto"];
    // A picture kept whole is limited by its tighter side, and that side has the higher pixels per
    // inch. For instance, 800 x 1200 px in a box of 8 x 10 in gives 100 and 120; it prints at 120,
    // filling the height and leaving space at the sides.
    EXPECT_DOUBLE_EQ(preflight[0]["pages"][0]["ppi"].get<double>(),
        std::max(800 / live[2].get<double>(), 1000 / live[3].get<double>()));
    EXPECT_EQ(preflight[1]["panels"][0]["panel"], "front");
    EXPECT_EQ(preflight[2]["kind"], "colour-art");
    EXPECT_EQ(preflight[2]["pages"][0]["id"], "p1");
    ASSERT_EQ(report["coverResolutions"].size(), 1u);
    // Kept whole by default, in the front panel with its bleed.
    const double panel_w = report["panels"]["front"]["width"].get<double>() / 300;
    const double panel_h = report["panels"]["front"]["height"].get<double>() / 300;
    EXPECT_DOUBLE_EQ(report["coverResolutions"][0]["ppi"].get<double>(), std::max(713 / panel_w, 733 / panel_h));
    // Each preflight sentence must also be among the plain warnings exactly once, so a sentence
    // left out and one added twice both fail.
    for (const Json& warning : preflight)
        EXPECT_EQ(std::count(report["warnings"].begin(), report["warnings"].end(), warning["text"]), 1);

    // Stretched, the picture prints at the softer of its two scales.
    book.cover.fill_panels = true;
    book.paper = model::Paper::premium_color;
    save(book);
    report = ok("geometry", {{"id", "book-1"}});
    EXPECT_DOUBLE_EQ(report["coverResolutions"][0]["ppi"].get<double>(), std::min(713 / panel_w, 733 / panel_h));
    for (const Json& warning : report["preflight"])
        EXPECT_NE(warning["kind"], "colour-art"); // colour paper prints colour
}

// The print faults the preflight finds on real art, a fixture each: the
// warning's kind (or, for the report's own checks, its sentence) and what
// the reply says about it.
TEST_F(CoverCommands, GeometryWarnsWhatStillPrintsWrong)
{
    const fs::path art = folder() / "art";
    const fs::path cover = folder() / "cover";
    fs::create_directories(art);
    fs::create_directories(cover);
    const imgops::Color black{0, 0, 0}, night{20, 20, 30};
    // One fault per row. make both edits the book and writes the pictures it needs. An empty
    // expected means the sentence is looked for among the report's warnings and not among the
    // preflight's, and figures is then not compared.
    struct Case {
        const char* name;
        std::function<void(model::Project&)> make;
        std::string expected; // a preflight kind, or the start of a warning sentence
        std::string text; // the start of the sentence
        Json figures = Json::array(); // a preflight warning's, beyond its pages and panels
    };
    // The lambdas capture the paths and colours by reference, so the table must not outlive this
    // test's locals. Pictures written by one case stay on disk for the next, which does no harm as
    // every case starts from a new book that names only its own files.
    const std::vector<Case> cases{
        {"a page not yet measured, its ink in the middle half: sharp as a picture, soft as printed",
            [&](model::Project& b) {
                // With whitespace trimmed, only the ink counts: 1200 x 1500 of the 2400 x 3000 px.
                // Across the full 8.5 in of the trim the whole picture would give about 282 ppi,
                // but its ink only about 141, which is under the limit of 200.
                test::write_png(art / "owl.png", test::block_picture(2400, 3000, 600, 750, 1800, 2250, black));
                b.pages[0].file = "owl.png";
            },
            "resolution", "1 page prints below 200 ppi"},
        {"a frame zoom that pushes the ink past the frame",
            [&](model::Project& b) {
                // The ink reaches all four edges of the picture, so there is no blank margin for
                // the zoom of 1.4 to use up before art is lost.
                test::write_png(art / "giraffe.png", test::block_picture(600, 900, 0, 0, 600, 900, black));
                b.pages[0].file = "giraffe.png";
                b.pages[0].border_enabled = true;
                b.pages[0].border_zoom = 1.4;
            },
            "zoom-cut", "1 page has a frame zoom that cuts off part of the art: \u201cPage 1\u201d."},
        {"a back picture under the barcode zone",
            [&](model::Project& b) {
                // One dark colour over the entire back, so the share of the barcode zone that is
                // covered is exactly 100 and can be compared as a fixed figure.
                write_file_atomic(cover / "back.png", test::solid_png(600, 900, night));
                b.cover.back_mode = model::CoverBackground::image;
                b.cover.back = "back.png";
            },
            "barcode-art", "Art covers 100 % of the barcode zone on the back cover",
            Json::parse(R"([{"name":"share","value":"100"}])")},
        {"dark lettering on dark art",
            [&](model::Project& b) {
                // Overrides the drawn lettering that the loop sets on each book. The title in
                // #303030 lies on the dark front picture that all cases share, and as that picture
                // is uniform the share is 100.
                b.cover.include_title = true;
                b.cover.lettering.mode = model::LetteringMode::typeset;
                model::CoverText title;
                title.id = "t1";
                title.text = "Summer Cats";
                title.color = "#303030";
                b.cover.texts = {title};
            },
            "lettering-contrast", "The cover title lies on dark art for 100 % of its letters",
            Json::parse(
                R"([{"name":"role","value":"title"},{"name":"tone","value":"dark"},{"name":"share","value":"100"}])")},
        {"8.5 x 11 in on white paper past its ceiling",
            [&](model::Project& b) {
                // With the pages cleared the override supplies the length: 600 is past the 590
                // allowed at this size. The next case gives 828 against 776, so together they show
                // that the ceiling depends on trim and paper.
                b.pages.clear();
                b.page_count_override = 600;
            },
            "", "KDP prints 24–590 pages on white paper at this trim size; this book has 600."},
        {"6 x 9 in on cream paper past its ceiling",
            [&](model::Project& b) {
                b.pages.clear();
                b.page_count_override = 828;
                b.trim = {6, 9};
                b.paper = model::Paper::cream;
            },
            "", "KDP prints 24–776 pages on cream paper at this trim size; this book has 828."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Common ground for all cases. It is set before c.make(book) runs, so that a case can
        // replace any of it, as the cream paper case does with the trim.
        model::Project book = book_with_pages(2);
        book.trim = {8.5, 11};
        book.pdf.trim_whitespace = true;
        write_file_atomic(cover / "front.png", test::solid_png(600, 900, night));
        book.cover.front = "front.png";
        book.cover.fill_panels = true;
        book.cover.lettering.mode = model::LetteringMode::drawn;
        c.make(book);
        save(book);
        const Json report = ok("geometry", {{"id", "book-1"}});
        std::vector<std::string> found;
        // For a preflight kind, only warnings of that kind are gathered, and the figures of each
        // must match. Otherwise all of the report's warnings are gathered.
        if (!c.expected.empty()) {
            for (const Json& warning : report["preflight"])
                if (warning["kind"].get<std::string>() == c.expected) {
                    found.push_back(warning["text"].get<std::string>());
                    EXPECT_EQ(warning["figures"], c.figures);
                }
        } else {
            for (const Json& warning : report["warnings"])
                found.push_back(warning.get<std::string>());
        }
        // Exactly one sentence may start with the expected text, so a warning given twice fails as
        // well as one not given.
        EXPECT_EQ(std::count_if(found.begin(), found.end(), [&](const std::string& t) { return t.starts_with(c.text); }), 1)
            << report["warnings"].dump();
    }

    // Standard colour below 72 pages is not offered: no price, and no colour-cost sentence.
    model::Project colour = book_with_pages(0);
    // 60 pages lies under the 72 named above, so both the print cost and the lowest list price
    // must be null; a zero would not pass.
    colour.page_count_override = 60;
    colour.paper = model::Paper::standard_color;
    save(colour);
    const Json report = ok("geometry", {{"id", "book-1"}});
    EXPECT_TRUE(report["printCostUsd"].is_null());
    EXPECT_TRUE(report["minListUsd"].is_null());
    for (const Json& warning : report["warnings"])
        EXPECT_FALSE(warning.get<std::string>().starts_with("Colour interior")) << warning;
}

// The lettering-contrast warning judges the letters' own colour, and their
// outline's, against the art under them: light on dark and dark on light
// pass, a contrasting outline shows on any art, and busy art hides part of
// letters of either tone.
TEST_F(CoverCommands, GeometryJudgesLetteringContrastByTheLettersColour)
{
    const fs::path cover = folder() / "cover";
    fs::create_directories(cover);
    const imgops::Color night{20, 20, 40}, paper{255, 255, 255};
    imgops::RgbImage busy = imgops::solid_rgb_image(600, 900, paper);
    // Dark stripes 8 px wide every 16 px. On the 600 px width the last one starts at 592 and just
    // fits; std::min would shorten it on a width where it did not. That makes 38 stripes, or 304
    // of the 600 columns, so about half of the art is dark.
    for (std::uint32_t x = 0; x < busy.width; x += 16)
        imgops::paste(busy, imgops::solid_rgb_image(std::min(8u, busy.width - x), busy.height, night), x, 0);
    // The three pictures are written once, ahead of the loop, since the cases only refer to them
    // by name.
    test::write_png(cover / "dark.png", imgops::solid_rgb_image(600, 900, night));
    test::write_png(cover / "light.png", imgops::solid_rgb_image(600, 900, paper));
    test::write_png(cover / "busy.png", busy);
    // A null warning means that no lettering-contrast sentence may appear at all.
    struct Case {
        const char* art;
        const char* letters;
        bool outline;
        const char* warning; // the start of the sentence, or none
    };
    // Both openings stop right before the number, because the loop reads the share from the place
    // where they end.
    constexpr const char* on_dark = "The cover title lies on dark art for ";
    constexpr const char* on_light = "The cover title lies on light art for ";
    // Each picture is tried with both letter colours, with and without an outline. Without one,
    // plain art gives a warning for letters of its own tone only and striped art for both; with
    // one, no case warns.
    for (const Case& c : std::initializer_list<Case>{
             {"dark.png", "#000000", false, on_dark},
             {"dark.png", "#f0f0f0", false, nullptr},
             {"dark.png", "#000000", true, nullptr},
             {"dark.png", "#f0f0f0", true, nullptr},
             {"light.png", "#000000", false, nullptr},
             {"light.png", "#f0f0f0", false, on_light},
             {"light.png", "#000000", true, nullptr},
             {"light.png", "#f0f0f0", true, nullptr},
             {"busy.png", "#000000", false, on_dark},
             {"busy.png", "#f0f0f0", false, on_light},
             {"busy.png", "#000000", true, nullptr},
             {"busy.png", "#f0f0f0", true, nullptr},
         }) {
        SCOPED_TRACE(std::string(c.letters) + " letters on " + c.art + (c.outline ? " with an outline" : ""));
        model::Project book = book_with_pages(0);
        book.trim = {5, 8};
        book.cover.layout = model::CoverLayout::front;
        book.cover.front = c.art;
        book.cover.fill_panels = true;
        book.cover.include_title = true;
        book.cover.lettering.mode = model::LetteringMode::typeset;
        model::CoverText title;
        title.id = "t1";
        title.text = "Summer Cats";
        title.color = c.letters;
        if (c.outline) {
            // The outline in the other tone: black letters edged white, light ones edged black.
            title.effect = model::TextEffect::outline;
            title.effect_color = std::string(c.letters) == "#000000" ? "#ffffff" : "#000000";
        }
        book.cover.texts = {title};
        save(book);
        const Json report = ok("geometry", {{"id", "book-1"}});
        std::vector<std::string> found;
        for (const Json& warning : report["preflight"])
            if (warning["kind"] == "lettering-contrast")
                found.push_back(warning["text"].get<std::string>());
        if (!c.warning) {
            // found.front() is evaluated only when the expectation fails, and then the list has an
            // entry, so an empty list is never read.
            EXPECT_TRUE(found.empty()) << found.front();
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].starts_with(c.warning)) << found[0];
        EXPECT_TRUE(found[0].ends_with(" % of its letters, which will hardly show in print.")) << found[0];
        // Uniform art hides every letter; stripes about half of them.
        const int share = std::stoi(found[0].substr(std::string_view(c.warning).size()));
        if (std::string_view(c.art) == "busy.png") {
            // The share depends on where the letters' strokes fall on the stripes, so a wide band
            // around one half is accepted in place of a fixed number.
            EXPECT_GT(share, 25);
            EXPECT_LT(share, 75);
        } else {
            EXPECT_EQ(share, 100);
        }
    }
}

TEST_F(CoverCommands, GeometryOfAnUnknownBookFails)
{
    // An unknown id and a missing one fail differently: the first is only expected to give some
    // message, the second must name the argument `id`.
    EXPECT_FALSE(error("geometry", {{"id", "nope"}}).empty());
    EXPECT_EQ(error("geometry").rfind("invalid args `id`", 0), 0u);
}

TEST_F(CoverCommands, CoverFontsListTheCuratedFacesThenTheCompanions)
{
    const Json rows = ok("cover_fonts");
    // The total and the row numbers below pin both the list and its order, so adding, removing or
    // moving a face means updating them together.
    ASSERT_EQ(rows.size(), 52u);
    struct Case {
        std::size_t row;
        const char* family;
        int weight;
        const char* group;
        const char* companion;
        bool is_companion;
    };
    // Two curated rows and two companion rows. A curated row names another family as its
    // companion, whereas a companion row names itself.
    for (const Case& c : std::initializer_list<Case>{{0, "Gluten", 700, "cute", "Mali", false},
             {17, "Sigmar", 400, "bold", "Lexend", false}, {44, "Mali", 600, "cute", "Mali", true},
             {51, "Instrument Sans", 600, "modern", "Instrument Sans", true}}) {
        SCOPED_TRACE(c.row);
        const Json& row = rows[c.row];
        EXPECT_EQ(row["family"], c.family);
        EXPECT_EQ(row["weight"], c.weight);
        EXPECT_EQ(row["group"], c.group);
        EXPECT_EQ(row["companion"], c.companion);
        EXPECT_EQ(row["isCompanion"], c.is_companion);
    }
    EXPECT_EQ(rows[44]["groupLabel"], "Small lines");
    // Collected in row order, so the comparisons below check the order of the flagged faces as
    // well as which they are.
    std::vector<std::string> caps, thin;
    for (const Json& row : rows) {
        if (row["capsOnly"])
            caps.push_back(row["family"]);
        if (row["thinAtThumb"])
            thin.push_back(row["family"]);
    }
    EXPECT_EQ(caps, std::vector<std::string>{"Castoro Titling"});
    EXPECT_EQ(thin, (std::vector<std::string>{"Borel", "Sofia", "Kalnia", "Gilda Display", "Cormorant Garamond"}));
    EXPECT_EQ(
        call("cover_fonts").json.rfind(R"([{"family":"Gluten","weight":700,"group":"cute","groupLabel":)", 0), 0u);
}

TEST_F(CoverCommands, CoverFontsLackingLettersNameEachFaceWithoutTheTextsLetters)
{
    // Latin letters and the white space between them are in every curated face.
    EXPECT_EQ(ok("cover_fonts_lacking_letters", {{"text", "The Big Book"}}), Json::array());
    // No built-in face has Arabic letters: every face is named once, with the letters in the order met,
    // each once, and neither the space nor the Latin letters.
    const Json arabic = ok("cover_fonts_lacking_letters", {{"text", "قطط Cats"}});
    // Compared with the length of the cover_fonts reply, not with a number, so this line still
    // holds if faces are added. Rows 0 and 44 carry the same families here as in that list.
    ASSERT_EQ(arabic.size(), ok("cover_fonts").size());
    EXPECT_EQ(arabic[0]["family"], "Gluten");
    EXPECT_EQ(arabic[0]["weight"], 700);
    EXPECT_EQ(arabic[0]["letters"], "قط");
    EXPECT_EQ(arabic[44]["family"], "Mali");
}

TEST_F(CoverCommands, CoverTextPresetPicksFreeIdsAndRoleLooks)
{
    // Asks for a new layer's preset, passing the layers already on the cover. The existing list is
    // what the free id, the order and the stacking are worked out from, and it is empty unless a
    // check is about them.
    auto preset = [&](const char* role, const char* slot, const Json& existing = Json::array()) {
        return ok("cover_text_preset", {{"role", role}, {"slot", slot}, {"existing", existing}});
    };
    Json title = preset("title", "front");
    EXPECT_EQ(title["id"], "title");
    EXPECT_EQ(title["order"], 0);
    EXPECT_EQ(preset("title", "front", Json::array({title}))["id"], "title-2");
    Json second = title;
    second["id"] = "title-2";
    // Leaves a gap in the orders, 0 and 4. The third title must get 5, one above the highest; the
    // number of layers would have given 2 and put it beneath the second.
    second["order"] = 4;
    Json third = preset("title", "front", Json::array({title, second}));
    EXPECT_EQ(third["id"], "title-3");
    EXPECT_EQ(third["order"], 5);

    Json custom = preset("custom", "back");
    // A custom text takes its id from the panel it is on, not from its role.
    EXPECT_EQ(custom["id"], "back-text");
    EXPECT_EQ(custom["text"], "Your words");

    // With a title on the cover the subtitle stacks below it and its size is set to fit. Without
    // one it has nothing to hang on, so it gets a fixed place from the top and a fixed size of 22
    // pt.
    Json stacked = preset("subtitle", "front", Json::array({title}));
    EXPECT_EQ(stacked["stackAfter"], "title");
    EXPECT_EQ(stacked["size"], Json({{"mode", "fit"}}));
    Json alone = preset("subtitle", "front");
    EXPECT_EQ(alone["stackAfter"], nullptr);
    EXPECT_EQ(alone["y"], 36.0);
    EXPECT_EQ(alone["anchor"], "top");
    EXPECT_EQ(alone["w"], 84.0);
    EXPECT_EQ(alone["h"], 12.0);
    EXPECT_EQ(alone["size"], Json({{"mode", "pt"}, {"pt", 22.0}}));

    EXPECT_EQ(preset("tagline", "front")["anchor"], "bottom");
    EXPECT_EQ(preset("tagline", "back")["y"], 6.0);
    // An author line starts empty, while a badge gets the same placeholder words as a custom text.
    EXPECT_EQ(preset("author", "spine")["text"], "");
    EXPECT_EQ(preset("badge", "spine")["text"], "Your words");
    EXPECT_EQ(call("cover_text_preset", {{"role", "title"}, {"slot", "middle"}, {"existing", Json::array()}})
                  .error()
                  .rfind("invalid args `slot`", 0),
        0u);
}

TEST_F(CoverCommands, CoverTextDefaultsFollowTheLettering)
{
    // An empty cover object is accepted, so fields left out take defaults; a cover that is not an
    // object, such as 5, is refused at the end.
    Json layers = ok("cover_text_defaults", {{"cover", Json::object()}});
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]["id"], "title");
    EXPECT_EQ(layers[2]["id"], "author");
    // The position shows up as the title's anchor, and the height checked below is the one for a
    // scale of 2. The subtitle keeps hanging on the title wherever that goes.
    Json lettering = {{"position", "bottom"}, {"scale", 2}};
    layers = ok("cover_text_defaults", {{"cover", {{"lettering", lettering}}}});
    EXPECT_EQ(layers[0]["anchor"], "bottom");
    EXPECT_DOUBLE_EQ(layers[0]["h"].get<double>(), 44.8);
    EXPECT_EQ(layers[1]["stackAfter"], "title");
    EXPECT_EQ(call("cover_text_defaults", {{"cover", 5}}).error().rfind("invalid args `cover`", 0), 0u);
}

TEST_F(CoverCommands, ComposeCoverPromptAddsTheGuideNoteOnlyWhenTheGuideHasContent)
{
    model::Project book = book_with_pages(2);
    // Drawn lettering and an empty prompt leave the front with nothing to mark. Asking for the
    // guide must then give the same reply as not asking, which the comparison below checks as a
    // whole.
    book.cover.lettering.mode = model::LetteringMode::drawn;
    book.cover.front_prompt.clear();
    save(book);
    Json front = ok("compose_cover_prompt", {{"id", "book-1"}, {"slot", "front"}, {"guide", true}});
    EXPECT_TRUE(front["empty"]);
    EXPECT_EQ(front["target"], "front-panel");
    EXPECT_EQ(front, ok("compose_cover_prompt", {{"id", "book-1"}, {"slot", "front"}}));
    Json back = ok("compose_cover_prompt", {{"id", "book-1"}, {"slot", "back"}, {"guide", true}});
    EXPECT_FALSE(back["empty"]);
    const std::string text = back["text"];
    EXPECT_TRUE(text.ends_with("\n\nThe LAST attached image is a layout guide for this panel, not artwork to copy. "
                               "Blue areas mark where the app will place text; green areas mark sample-page cards; "
                               "the amber area marks a print overlay. Keep these areas calm, even-toned scenery with "
                               "low detail and keep faces and important objects outside them. Continue the painted "
                               "background through all marked areas. Do not reproduce the guide's colours, boxes, "
                               "lines, labels, cards or any text. Use the written Style for the artwork's palette. "
                               "Create only the finished cover illustration."))
        << text;
    // A null guide counts as no guide. Cutting the longer text where the note begins must give
    // exactly this prompt, so the note is only ever appended and changes nothing before it.
    EXPECT_EQ(ok("compose_cover_prompt", {{"id", "book-1"}, {"slot", "back"}, {"guide", nullptr}})["text"],
        text.substr(0, text.find("\n\nThe LAST")));
    EXPECT_EQ(
        call("compose_cover_prompt", {{"id", "book-1"}, {"slot", "spine"}}).error().rfind("invalid args `slot`", 0),
        0u);
}

TEST_F(CoverCommands, CoverInfoAndGuide)
{
    model::Project book = book_with_pages(2);
    book.cover.lettering.mode = model::LetteringMode::drawn;
    save(book);
    Json info = ok("cover_info", {{"id", "book-1"}});
    EXPECT_EQ(info["spineColor"], "#94a3b8");
    EXPECT_EQ(info["backColor"], "#94a3b8");
    EXPECT_EQ(info["pageCount"], 2);
    EXPECT_EQ(call("cover_info", {{"id", "book-1"}}).json.rfind(R"({"spineColor":"#94a3b8","backColor":)", 0), 0u);

    // With nothing to mark on the front the reply is null, and not even the guides folder may be
    // created.
    EXPECT_EQ(ok("cover_layout_guide", {{"id", "book-1"}, {"slot", "front"}}), Json());
    EXPECT_FALSE(fs::exists(folder() / "guides"));
    Json path = ok("cover_layout_guide", {{"id", "book-1"}, {"slot", "back"}, {"copy", false}});
    ASSERT_TRUE(path.is_string());
    EXPECT_TRUE(fs::is_regular_file(path.get<std::string>()));
    // Asking again must give the same path and leave the file as it is; the unchanged write time
    // shows that it was not written a second time.
    const auto written = fs::last_write_time(path.get<std::string>());
    EXPECT_EQ(ok("cover_layout_guide", {{"id", "book-1"}, {"slot", "back"}}), path);
    EXPECT_EQ(fs::last_write_time(path.get<std::string>()), written);
    EXPECT_EQ(call("cover_layout_guide", {{"id", "book-1"}, {"slot", "back"}, {"copy", 3}})
                  .error()
                  .rfind("invalid args `copy`", 0),
        0u);

    // Saving does not check that the picture exists. The command does need it, and fails when the
    // front names a file that is not there.
    book.cover.front = "gone.png";
    save(book);
    EXPECT_FALSE(error("cover_info", {{"id", "book-1"}}).empty());
}

TEST_F(CoverCommands, ExportStatusTellsDefaultsRecordsAndStaleness)
{
    model::Project book = book_with_pages(2);
    save(book);
    Json rows = ok("export_status", {{"id", "book-1"}});
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 is the interior and row 1 the cover. With nothing exported yet, the paths are the
    // default ones, made from the book's name: "Summer Cats" becomes "summer-cats".
    EXPECT_EQ(rows[0]["path"], (folder() / "out" / "summer-cats-interior.pdf").string());
    EXPECT_EQ(rows[1]["path"], (folder() / "out" / "summer-cats-cover.pdf").string());
    for (const Json& row : rows) {
        EXPECT_FALSE(row["known"]);
        EXPECT_FALSE(row["stale"]);
        EXPECT_EQ(row["at"], nullptr);
        EXPECT_EQ(row["pageCount"], nullptr);
    }

    const fs::path pdf = m_dir.path() / "elsewhere" / "cover.pdf";
    fs::create_directories(pdf.parent_path());
    write_file_atomic(pdf, std::string_view("%PDF-1.4"));
    // The last field is the fingerprint, left empty here. The size of 8 is also the length of the
    // text just written, so the record and the file agree.
    book.last_cover = model::ExportRecord{pdf.string(), 8, "2026-01-02T03:04:05Z", 1, 12.5, 9.25, ""};
    save(book);
    Json cover = ok("export_status", {{"id", "book-1"}})[1];
    EXPECT_EQ(cover["path"], pdf.string());
    EXPECT_EQ(cover["bytes"], 8);
    EXPECT_EQ(cover["at"], "2026-01-02T03:04:05Z");
    EXPECT_TRUE(cover["known"]);
    EXPECT_TRUE(cover["stale"]) << "an empty fingerprint is stale once the file exists";

    // The stamp is taken from the book as stored, which still has the empty fingerprint. The row
    // is no longer stale once the stamp is saved into the record, so the stamp cannot depend on
    // the fingerprint field itself.
    book.last_cover->fingerprint = stamp::cover_stamp(load());
    save(book);
    EXPECT_FALSE(ok("export_status", {{"id", "book-1"}})[1]["stale"]);
    // A change to the cover's look after the export gives another stamp, so the unchanged record
    // turns stale.
    book.cover.spine_color = "#123456";
    save(book);
    EXPECT_TRUE(ok("export_status", {{"id", "book-1"}})[1]["stale"]);

    // Once the recorded file is gone the record no longer counts: the row is not known, and its
    // path goes back to the default one in the book's out folder.
    fs::remove(pdf);
    cover = ok("export_status", {{"id", "book-1"}})[1];
    EXPECT_FALSE(cover["exists"]);
    EXPECT_FALSE(cover["known"]);
    EXPECT_EQ(cover["path"], (folder() / "out" / "summer-cats-cover.pdf").string());
}

TEST_F(CoverCommands, StopCoverGenerationStopsOnlyTheDrawingsInFlight)
{
    // Refers to the app's own registry, the one the command uses; the last line of the test checks
    // that asking again gives the same object.
    covercmd::CoverDrawings& drawings = covercmd::cover_drawings(m_harness.app());
    // Stopping with nothing in progress succeeds and must leave no mark for the drawing that
    // starts next.
    EXPECT_EQ(ok("stop_cover_generation"), Json());
    covercmd::StopFlag flag;
    {
        // A drawing is registered for as long as this object lives, so the braces decide when it
        // ends; running() is 0 after them.
        covercmd::CoverDrawing drawing(drawings, "book-1");
        flag = drawing.stop_flag();
        EXPECT_FALSE(flag->load()) << "a stop asked before the drawing began does not reach it";
        covercmd::CoverDrawing other(drawings, "book-2");
        // Stopping by book id reaches that book only and returns how many drawings it hit. The
        // command takes no id and also stops the drawing for book-1.
        EXPECT_EQ(drawings.stop("book-2"), 1u);
        EXPECT_FALSE(flag->load());
        EXPECT_EQ(ok("stop_cover_generation"), Json());
        EXPECT_TRUE(flag->load());
        EXPECT_FALSE(m_state->agent_stop->load()) << "the book assistant's flag is its own";
    }
    EXPECT_EQ(drawings.running(), 0u);
    EXPECT_EQ(&covercmd::cover_drawings(m_harness.app()), &drawings);
}

// A plain grey square. Different shades give pictures that differ in content, and the default side
// of 8 is the width that the history checks expect.
std::vector<std::uint8_t> png_of(std::uint8_t shade, std::uint32_t side = 8)
{
    return test::solid_png(side, side, {shade, shade, shade});
}

TEST_F(CoverCommands, StoringABatchNumbersFilesAndNotesAlternatives)
{
    save(book_with_pages(1));
    fs::create_directories(folder() / "cover");
    // A front.png that is on disk but not in the book's history. Its name must still count as
    // taken, so the batch starts at front-2.png.
    write_file_atomic(folder() / "cover" / "front.png", png_of(1));
    const std::vector<std::uint8_t> junk{'n', 'o', 'p', 'e'};
    // The unreadable first item is dropped and uses up neither a file number nor an alternative
    // number: the picture of shade 20 is third in the list, yet is noted as alternative 2. The
    // first readable picture becomes the front.
    model::Project book = coverart::save_generated_cover_images_blocking(m_state->projects, "book-1",
        {junk, png_of(10), png_of(20), png_of(30)}, "generated", m_state->edit_lock, model::CoverSide::front);
    EXPECT_EQ(book.cover.front, "front-2.png");
    ASSERT_EQ(book.cover.versions.size(), 3u);
    struct Row {
        const char* file;
        const char* how;
    };
    const Row rows[] = {{"front-2.png", "generated"}, {"front-3.png", "generated (alternative 2)"},
        {"front-4.png", "generated (alternative 3)"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(book.cover.versions[i].file, rows[i].file);
        EXPECT_EQ(book.cover.versions[i].how, rows[i].how);
        EXPECT_EQ(book.cover.versions[i].width, 8u);
    }
    // The book returned must equal the one on disk, so a caller can go on with it without loading
    // again.
    EXPECT_EQ(load(), book);

    // When not one picture can be read the call throws, and the checks after the catch make sure
    // that neither the stored book nor the cover folder was changed.
    try {
        coverart::save_generated_cover_images_blocking(
            m_state->projects, "book-1", {junk}, "generated", m_state->edit_lock, model::CoverSide::back);
        ADD_FAILURE() << "no picture decoded";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "none of the returned images could be read");
    }
    EXPECT_EQ(load(), book);
    EXPECT_FALSE(fs::exists(folder() / "cover" / "back.png"));
}

TEST_F(CoverCommands, PastingStoresTheClipboardPicture)
{
    auto clipboard = std::make_shared<shell_core::MemoryClipboard>();
    // The clipboard must be registered before the first paste; the test keeps its own pointer so
    // that it can fill and read it directly.
    m_harness.app().manage<shell_core::Clipboard>(clipboard);
    save(book_with_pages(1));
    EXPECT_EQ(error("paste_cover_art", {{"id", "book-1"}, {"slot", "back"}}),
        "The clipboard has no picture — copy an image (not a file), then press Paste picture again");
    clipboard->set_png(png_of(50));
    ok("paste_cover_art", {{"id", "book-1"}, {"slot", "back"}});
    // The second paste of the same picture gets its own file, back-2.png, and does not replace the
    // first. The older back.png is found at index 1 of the history, so the newer one stands ahead
    // of it.
    Json book = ok("paste_cover_art", {{"id", "book-1"}, {"slot", "back"}});
    EXPECT_EQ(book["cover"]["back"], "back-2.png");
    ASSERT_EQ(book["cover"]["versions"].size(), 2u);
    EXPECT_EQ(book["cover"]["versions"][1]["file"], "back.png");
    EXPECT_EQ(book["cover"]["versions"][1]["how"], "pasted from the clipboard");

    EXPECT_EQ(error("copy_cover_image", {{"id", "book-1"}, {"slot", "front"}}), "this cover panel has no image yet");
    // Emptied first, so that bytes found afterwards can only have come from the copy command and
    // not from the earlier set_png.
    clipboard->set_png({});
    EXPECT_EQ(ok("copy_cover_image", {{"id", "book-1"}, {"slot", "back"}}), Json());
    ASSERT_TRUE(clipboard->png().has_value());
    EXPECT_FALSE(clipboard->png()->empty());

    // A picture that is away is refused by its side, with no path.
    fs::remove(folder() / "cover" / "back-2.png");
    EXPECT_EQ(error("copy_cover_image", {{"id", "book-1"}, {"slot", "back"}}),
        "The back cover picture is not in the book's folder, so it cannot be copied. Put it back, or choose or make "
        "it again.");
}

TEST_F(CoverCommands, SetCoverImageImportsChecksAndClears)
{
    save(book_with_pages(1));
    // The upper-case extension is deliberate: the stored file must be front.jpg.
    const fs::path photo = m_dir.path() / "photo.JPG";
    write_file_atomic(photo, test::solid_jpeg(16, 8, {200, 10, 10}));
    Json book = ok("set_cover_image", {{"id", "book-1"}, {"slot", "front"}, {"path", photo.string()}});
    EXPECT_EQ(book["cover"]["front"], "front.jpg");
    EXPECT_EQ(book["cover"]["versions"][0]["how"], "imported");
    EXPECT_EQ(book["cover"]["versions"][0]["width"], 16);
    book = ok("set_cover_image", {{"id", "book-1"}, {"slot", "front"}, {"path", "file://" + photo.string()}});
    EXPECT_EQ(book["cover"]["front"], "front-2.jpg");
    // std::filesystem::is_empty throws when the path does not exist, so the imports folder itself
    // has to remain after the import.
    EXPECT_TRUE(fs::is_empty(m_state->app_data / "imports")) << "the staged copy is dropped";

    const fs::path fake = m_dir.path() / "fake.png";
    // Named like a picture but holding text. It has to be refused for its content, before anything
    // reaches the cover folder.
    write_file_atomic(fake, std::string_view("just text"));
    EXPECT_EQ(error("set_cover_image", {{"id", "book-1"}, {"slot", "back"}, {"path", fake.string()}})
                  .rfind("that file is not a readable image: ", 0),
        0u);
    EXPECT_FALSE(fs::exists(folder() / "cover" / "back.png"));

    // Leaving out the path clears the panel, and so does a null one below. The two history entries
    // stay, so the pictures can still be put back.
    book = ok("set_cover_image", {{"id", "book-1"}, {"slot", "front"}});
    EXPECT_EQ(book["cover"]["front"], nullptr);
    EXPECT_EQ(book["cover"]["versions"].size(), 2u);
    EXPECT_EQ(
        ok("set_cover_image", {{"id", "book-1"}, {"slot", "front"}, {"path", nullptr}})["cover"]["front"], nullptr);
    EXPECT_EQ(error("set_cover_image", {{"id", "book-1"}, {"slot", "spine"}}).rfind("invalid args `slot`", 0), 0u);
}

TEST_F(CoverCommands, DeleteAndRestoreCoverVersions)
{
    save(book_with_pages(1));
    coverart::save_generated_cover_images_blocking(
        m_state->projects, "book-1", {png_of(1)}, "generated", m_state->edit_lock, model::CoverSide::back);
    coverart::save_generated_cover_images_blocking(
        m_state->projects, "book-1", {png_of(2)}, "generated", m_state->edit_lock, model::CoverSide::front);
    const fs::path cover = folder() / "cover";

    EXPECT_EQ(error("delete_cover_version", {{"id", "book-1"}, {"file", "back.png"}}),
        "that picture is on the cover right now — swap in another one first");
    // The name points out of the cover folder, at the book's own project file. It must be refused
    // as a name, and the file must still be there afterwards.
    EXPECT_EQ(error("delete_cover_version", {{"id", "book-1"}, {"file", "../project.json"}}),
        "invalid file name: ../project.json");
    EXPECT_TRUE(fs::exists(folder() / "project.json"));

    // A version made for the back may be put on the front. This only changes which file the panel
    // uses, so the history stays at two entries.
    Json book = ok("restore_cover_version", {{"id", "book-1"}, {"slot", "front"}, {"file", "back.png"}});
    EXPECT_EQ(book["cover"]["front"], "back.png");
    EXPECT_EQ(book["cover"]["versions"].size(), 2u);
    // back.png is now on both panels, and a picture in use cannot be deleted. Clearing the back
    // and giving the front its own picture again frees it.
    ok("set_cover_image", {{"id", "book-1"}, {"slot", "back"}});
    ok("restore_cover_version", {{"id", "book-1"}, {"slot", "front"}, {"file", "front.png"}});

    book = ok("delete_cover_version", {{"id", "book-1"}, {"file", "back.png"}});
    EXPECT_EQ(book["cover"]["versions"].size(), 1u);
    EXPECT_FALSE(fs::exists(cover / "back.png"));

    // A file in the cover folder without a history entry can be deleted too; the one remaining
    // entry, front.png, is not touched.
    write_file_atomic(cover / "stray.png", png_of(3));
    EXPECT_EQ(ok("delete_cover_version", {{"id", "book-1"}, {"file", "stray.png"}})["cover"]["versions"].size(), 1u);
    EXPECT_FALSE(fs::exists(cover / "stray.png"));

    // Deleting took back.png out of the history as well, so it is refused as unknown. An entry
    // whose file is missing gets a different message, tested next.
    EXPECT_EQ(error("restore_cover_version", {{"id", "book-1"}, {"slot", "back"}, {"file", "back.png"}}),
        "that picture is not in the cover history");
    // Starts from the stored book, since the commands have changed it; saving an older copy would
    // undo their work on the history.
    model::Project stored = load();
    stored.cover.versions.push_back({model::CoverSide::back, "lost.png", "2026-01-01T00:00:00Z", "generated", 0, 0});
    save(stored);
    EXPECT_EQ(error("restore_cover_version", {{"id", "book-1"}, {"slot", "back"}, {"file", "lost.png"}}),
        "that picture's file is gone");

    // The entry without a file is still listed, with a null path and the width of 0 from its
    // record, while the front picture in use is marked as current.
    Json rows = ok("cover_versions", {{"id", "book-1"}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]["current"]);
    EXPECT_EQ(rows[1]["path"], nullptr);
    EXPECT_EQ(rows[1]["width"], 0);
}

TEST_F(CoverCommands, CoverVersionsListPicturesInUseWithoutHistory)
{
    model::Project book = book_with_pages(1);
    save(book);
    EXPECT_EQ(ok("cover_versions", {{"id", "book-1"}}), Json::array());
    fs::create_directories(folder() / "cover");
    // 12 px wide, unlike the default of 8. The book holds no record of this picture's size, so the
    // 12 expected below must come from the file itself.
    write_file_atomic(folder() / "cover" / "old.png", png_of(4, 12));
    book.cover.front = "old.png";
    save(book);
    Json rows = ok("cover_versions", {{"id", "book-1"}});
    // A picture in use gets a row even though the history is empty. As nothing is recorded about
    // it, its time is an empty string and its origin reads "before history".
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["how"], "before history");
    EXPECT_EQ(rows[0]["at"], "");
    EXPECT_EQ(rows[0]["width"], 12);
    EXPECT_TRUE(rows[0]["current"]);
    EXPECT_EQ(rows[0]["path"], (folder() / "cover" / "old.png").string());
}

} // namespace
