/*
 * Builds publishing bundles from a finished book through the prepare_kdp_bundle command and checks
 * the files on disk, the answer and the progress events. The fixture keeps the book "b1" in the
 * store; the archive is expected in that book's "out" folder and again at the path the caller
 * chose. Each fixture test saves the book before it runs the command, and reads progress from the
 * window's recorded events. The last three tests need no book: they check how saved category texts
 * become placements with node ids and routes, or are reported as unresolved.
 */
#include "publishing/bundle.hpp"

#include "base/files.hpp"
#include "base/ids.hpp"
#include "jobs/jobs_fixture.hpp"
#include "publishing/finished_book.hpp"
#include "store/books.hpp"
#include "support/errors.hpp"
#include "support/pdf_check.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace folvyn;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A finished 24-page paperback "b1" with a drawn front cover.
class Bundle : public test::QueueTest {
protected:
    model::Project finished_book() { return test::finished_book(); }
    void save(const model::Project& project) { test::save_finished_book(store->projects, project); }
    fs::path folder() { return store->projects / "b1"; }
    fs::path out_archive() { return folder() / "out" / "sea-life-colouring-publishing.zip"; }
    // Rebuilt from the recorded events at each call, in the order they were sent. It also expects
    // each progress event to be of the publishing kind, so a test that runs other exports first
    // has to move the start index past their events.
    std::vector<std::string> labels()
    {
        std::vector<std::string> out;
        const auto events = harness->window().events();
        for (std::size_t i = from; i < events.size(); ++i) {
            const auto& event = events[i];
            if (event.name != "export-progress")
                continue;
            const Json payload = Json::parse(event.json);
            EXPECT_EQ(payload["kind"], "publishing");
            out.push_back(payload["label"]);
        }
        return out;
    }
    bool has_label(const std::string& label)
    {
        const auto all = labels();
        return std::ranges::find(all, label) != all.end();
    }
    // A missing "out" folder counts as nothing left. That check has to come first, because
    // directory_iterator throws when the folder does not exist.
    bool work_folders_left()
    {
        if (!fs::exists(folder() / "out"))
            return false;
        for (const auto& entry : fs::directory_iterator(folder() / "out"))
            if (entry.path().filename().string().starts_with(".publishing-"))
                return true;
        return false;
    }
    test::TempDir chosen;
    std::size_t from = 0; // the events before this one are not looked at
};

// Calls the command directly and follows one bundle through its answer, archive layout, manifest
// and progress labels. The archive is read with zipinfo and unzip, so both tools must be installed
// where the tests run.
TEST_F(Bundle, CommandPacksManifestAndPdfsStoredAndCopiesThem)
{
    save(finished_book());
    const fs::path target = chosen / "bundle.zip";
    const Json result = call_ok("prepare_kdp_bundle", {{"id", "b1"}, {"path", target.string()}});
    EXPECT_EQ(result["path"], target.string());
    EXPECT_EQ(result["pageCount"], 24);
    EXPECT_EQ(result["bytes"], fs::file_size(target));
    // The author was never entered: the bundle is made, with a warning; the
    // book's preflight follows (its tiny pictures print far below 200 ppi).
    const Json& warnings = result["warnings"];
    ASSERT_EQ(warnings.size(), 4u) << warnings.dump();
    EXPECT_EQ(warnings[0], "Enter the author or pen name in the app before starting KDP.");
    EXPECT_EQ(warnings[1], "Some saved category paths need a current KDP placement. Review them in the app.");
    EXPECT_TRUE(warnings[2].get<std::string>().starts_with("24 pages print below 200 ppi"));
    EXPECT_TRUE(warnings[3].get<std::string>().starts_with("The front cover picture prints at"));
    // The chosen file must equal the archive in "out" byte for byte, so the checks below on one
    // hold for both.
    EXPECT_EQ(read_file_text(target), read_file_text(out_archive()));

    // Three stored entries in this order, all dated 1980-01-01 00:00.
    const std::string listing = test::command_output("zipinfo " + target.string());
    // Matches only rows that start with a dash, which skips zipinfo's heading and totals. The
    // first columns are passed over; the four groups are the storage method, date, time and entry
    // name.
    const std::regex entry(R"(\n-\S+\s+\S+\s+\S+\s+\d+\s+\S+\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))");
    std::vector<std::string> names;
    // The iterator points into the listing, which therefore has to stay alive and unchanged during
    // the loop.
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), entry); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1], "stor") << listing;
        EXPECT_EQ((*it)[2].str() + " " + (*it)[3].str(), "80-Jan-01 00:00") << listing;
        names.push_back((*it)[4]);
    }
    // Comparing the whole list fixes the order and also fails on an extra or missing entry.
    EXPECT_EQ(names, (std::vector<std::string>{"publishing.json", "interior.pdf", "cover.pdf"})) << listing;

    // The manifest against its golden, with the files' sizes and digests
    // checked against the packed PDFs themselves.
    std::string manifest = test::command_output("unzip -p " + target.string() + " publishing.json");
    // Sizes and digests are taken from the packed PDFs, not copied into the golden. Finding the
    // rebuilt entry proves the manifest's values, and swapping it for a marker such as
    // "<interior>" lets the rest be compared as fixed text.
    for (const std::string name : {"interior", "cover"}) {
        const std::string pdf = test::command_output("unzip -p " + target.string() + " " + name + ".pdf");
        ASSERT_TRUE(pdf.starts_with("%PDF-"));
        // The search is for exact text, so it also depends on the manifest's key order (bytes,
        // name, sha256) and on there being no spaces between them.
        const std::string entry_text = "{\"bytes\":" + std::to_string(pdf.size()) + ",\"name\":\"" + name +
            ".pdf\",\"sha256\":\"" + hex_lower(sha256(pdf)) + "\"}";
        const auto at = manifest.find(entry_text);
        ASSERT_NE(at, std::string::npos) << manifest;
        manifest.replace(at, entry_text.size(), "\"<" + name + ">\"");
    }
    // Still parses after the replacements, because each marker is a quoted JSON string standing
    // where an object stood.
    const double cover_width = Json::parse(manifest)["print"]["coverWidthIn"];
    // The number has to be written just as the manifest writes it, or the search below finds
    // nothing.
    const std::string cover_width_text = format_f64(cover_width);
    const auto at = manifest.find("\"coverWidthIn\":" + cover_width_text);
    ASSERT_NE(at, std::string::npos);
    // 15 is the length of the quoted key with its colon: 12 letters, two quotes and the colon.
    // Adding the number's length replaces the whole member and nothing after it.
    manifest.replace(at, 15 + cover_width_text.size(), "\"coverWidthIn\":\"<width>\"");
    EXPECT_EQ(manifest, read_file_text(FOLVYN_TEST_DATA "/publishing.golden.json"));
    EXPECT_GT(cover_width, 17.0); // both panels and the spine

    std::vector<std::string> steps = labels();
    // One label for each of the 24 pages, then four for the later steps. The test must stop here
    // on a wrong count, since the erase below would run past the end of a shorter list.
    ASSERT_EQ(steps.size(), 24u + 4u);
    EXPECT_EQ(steps.front(), "Page 1");
    steps.erase(steps.begin(), steps.begin() + 24);
    EXPECT_EQ(steps, (std::vector<std::string>{"done", "Preparing the matching full-wrap cover",
                         "Packing the publishing bundle", "Publishing bundle ready"}));
    EXPECT_FALSE(work_folders_left());
    // The bundle records nothing in the book.
    EXPECT_FALSE(store::load_book(store->projects, "b1").last_interior);
}

// Two bundles are made from one book: the first right after both exports, when they still match
// it, and the second after each export has been spoilt in a different way.
TEST_F(Bundle, CurrentExportsAreReusedAndStaleOnesRenderedAgain)
{
    save(finished_book());
    call_ok("export_interior", {{"id", "b1"}});
    call_ok("export_cover", {{"id", "b1"}});
    // Skips the events of the two exports above, so that only the bundle's own labels are read.
    from = harness->window().events().size();
    const fs::path target = chosen / "b.zip";
    call_ok("prepare_kdp_bundle", {{"id", "b1"}, {"path", target.string()}});
    EXPECT_TRUE(has_label("Reusing the current interior PDF"));
    EXPECT_TRUE(has_label("Reusing the current cover PDF"));
    EXPECT_FALSE(has_label("Preparing the matching full-wrap cover"));
    const std::string reused = test::command_output("unzip -p " + target.string() + " interior.pdf");
    // The label alone would not prove reuse; the packed interior must also be the very bytes of
    // the recorded export.
    EXPECT_EQ(reused, read_file_text(store::load_book(store->projects, "b1").last_interior->path));

    // A truncated interior and a cover whose book changed since are made afresh.
    model::Project project = store::load_book(store->projects, "b1");
    // The book still records this export, so the check for reuse has to look at the file itself
    // and not just at the record.
    fs::resize_file(project.last_interior->path, 4);
    // The interior is spoilt on disk, the cover by changing the book: its file stays whole but no
    // longer shows the saved colours.
    project.cover.background = "#000000";
    project.cover.back_mode = model::CoverBackground::solid;
    project.cover.back_color = "#336699";
    store::persist_project(store->projects, project);
    // Moved again, or the "Reusing" labels of the first bundle would still be found and fail the
    // checks below.
    from = harness->window().events().size();
    call_ok("prepare_kdp_bundle", {{"id", "b1"}, {"path", target.string()}});
    EXPECT_FALSE(has_label("Reusing the current interior PDF"));
    EXPECT_FALSE(has_label("Reusing the current cover PDF"));
    EXPECT_TRUE(has_label("Preparing the matching full-wrap cover"));
    EXPECT_EQ(labels().front(), "Page 1") << "the interior was written page by page";
}

TEST_F(Bundle, ListingAndPrintRefusals)
{
    save(finished_book());
    // A path of spaces alone is treated as no path at all.
    EXPECT_EQ(call("prepare_kdp_bundle", {{"id", "b1"}, {"path", "   "}}).error(),
        "Choose a location for the publishing bundle");
    struct Case {
        std::function<void(model::Project&)> change;
        std::string error;
    };
    // The limit counts characters, not bytes. One more "a" makes 201 characters and is refused in
    // the table, while this title is accepted at the end of the test, where a byte count would
    // turn it away.
    const std::string title_200 = std::string(199, 'a') + "\xc3\xa9"; // 200 characters, 201 bytes
    // Several rows sit just past the limit their message names: eight keywords for seven, 51
    // characters for 50, four categories for three, 591 pages for 590. The colour paper row leaves
    // the book at 24 pages and raises the minimum to 72 instead.
    const std::vector<Case> cases{
        {[](model::Project& p) { p.cover.layout = model::CoverLayout::front; },
            "Choose a full-wrap paperback cover before preparing for KDP"},
        {[](model::Project& p) { p.name = "   "; }, "The listing title is missing or too long"},
        {[&](model::Project& p) { p.name = title_200 + "a"; }, "The listing title is missing or too long"},
        {[](model::Project& p) { p.listing.description = std::string(4001, 'd'); },
            "The listing description is missing or too long"},
        {[](model::Project& p) { p.listing.keywords = std::vector<std::string>(8, "k"); },
            "Use at most seven keywords of 50 characters each"},
        {[](model::Project& p) { p.listing.keywords = {std::string(51, 'k')}; },
            "Use at most seven keywords of 50 characters each"},
        {[](model::Project& p) { p.listing.categories = std::vector<std::string>(4, "c"); },
            "Use at most three categories"},
        {[](model::Project& p) { p.paper = model::Paper::standard_color; },
            "The page count is unsupported for the selected ink and paper: this book has 24 interior pages, and this "
            "trim and paper take 72 to 600."},
        {[](model::Project& p) { p.pages.resize(591, p.pages.back()); },
            "The page count is unsupported for the selected ink and paper: this book has 591 interior pages, and this "
            "trim and paper take 24 to 590."},
        {[](model::Project& p) { p.cover.front.reset(); },
            "Choose a front cover picture on the Cover tab before preparing for KDP"},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh book, so that changes do not add up and the message belongs
        // to this row's change.
        model::Project project = finished_book();
        c.change(project);
        save(project);
        EXPECT_EQ(call("prepare_kdp_bundle", {{"id", "b1"}, {"path", (chosen / "x.zip").string()}}).error(), c.error);
        EXPECT_FALSE(work_folders_left()) << c.error;
        EXPECT_FALSE(fs::exists(out_archive())) << c.error;
    }
    // A 200-character title of multi-byte letters passes.
    model::Project project = finished_book();
    project.name = title_200;
    save(project);
    EXPECT_TRUE(call("prepare_kdp_bundle", {{"id", "b1"}, {"path", (chosen / "x.zip").string()}}).ok);
}

TEST_F(Bundle, FailedCopyLeavesNoBundleAndTheDestinationItselfIsKept)
{
    save(finished_book());
    // The folder "no" was never created, so the copy cannot be written. Only the start of the
    // message is compared, as the rest gives the cause.
    const auto failed = call("prepare_kdp_bundle", {{"id", "b1"}, {"path", (chosen / "no" / "b.zip").string()}});
    EXPECT_TRUE(failed.error().starts_with("saving the publishing bundle to the chosen location: ")) << failed.error();
    // A failed copy must not leave the archive in "out" either, or a bundle would seem to exist
    // after an error.
    EXPECT_FALSE(fs::exists(out_archive()));
    EXPECT_FALSE(work_folders_left());

    // Choosing the "out" file itself copies nothing and answers it.
    fs::create_directories(folder() / "out");
    // The temporary stream closes at the end of this statement, so the old file is complete on
    // disk before the command runs.
    std::ofstream(out_archive()) << "old";
    const Json same = call_ok("prepare_kdp_bundle", {{"id", "b1"}, {"path", out_archive().string()}});
    EXPECT_EQ(same["path"], out_archive().string());
    EXPECT_EQ(same["bytes"], fs::file_size(out_archive()));
}

// The same command sent through the queue must end with the same path and size in the job's stored
// result as a direct call answers.
TEST_F(Bundle, RunsAsAJob)
{
    save(finished_book());
    start_workers();
    const fs::path target = chosen / "job.zip";
    const Json ids = enqueue({test::request("prepare_kdp_bundle", {{"id", "b1"}, {"path", target.string()}})});
    const std::string id = ids[0]["id"];
    // The wait is long because the job prepares the whole book; if it ends otherwise, the job's
    // record is printed.
    EXPECT_EQ(wait_status(id, "completed", 120s), "completed") << job(id).dump();
    const Json done = call_ok("get_job", {{"id", id}})["result"];
    EXPECT_EQ(done["path"], target.string());
    EXPECT_EQ(done["bytes"], fs::file_size(target));
    EXPECT_TRUE(has_label("Publishing bundle ready"));
}

TEST(CategoryResolution, PlacementsNavigationAndUnresolvedTexts)
{
    // A small catalogue with a row for each case: two paths sharing one node id, a path whose id
    // is null, and "Lonely", which has an id but is a single step with no navigation entry.
    const std::string catalogue = R"({
        "placements": [
            {"path": "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General", "nodeId": "14279722011"},
            {"path": "Crafts, Hobbies & Home > Coloring Books for Grown-Ups > Animals", "nodeId": "2"},
            {"path": "Crafts, Hobbies & Home > Other", "nodeId": "14279722011"},
            {"path": "Arts > Unknown", "nodeId": null},
            {"path": "Lonely", "nodeId": "9"}
        ],
        "navigation": [
            {"path": "Crafts, Hobbies & Home", "nodeId": "48"},
            {"path": "Crafts, Hobbies & Home > Coloring Books for Grown-Ups", "nodeId": "11357541011"},
            {"path": "Arts", "nodeId": "5"}
        ]})";
    // The first text loses its leading "Books", has its " / " separators read as " > ", and lands
    // on the "General" placement below the path it names. The text with spaces around it is
    // trimmed before it is looked up.
    const publishing::CategoryResolution resolution = publishing::resolve_category_placements(
        {"Books / Crafts, Hobbies & Home / Coloring Books for Grown-Ups", // retired, spelt with " / "
            "Crafts, Hobbies & Home > Other", // the same node again: dropped
            "Crafts, Hobbies & Home", // a navigation node: unresolved
            " Crafts, Hobbies & Home > Coloring Books for Grown-Ups > Animals ", "Arts > Unknown", "Lonely"},
        catalogue);
    ASSERT_EQ(resolution.placements.size(), 2u);
    // The route lists the node ids of the steps above the placement, from the top: the first step
    // gives 48, the first two together give 11357541011. Both come from the navigation table.
    EXPECT_EQ(resolution.placements[0],
        (publishing::CategoryPlacement{"Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General", "14279722011",
            {"48", "11357541011"}}));
    EXPECT_EQ(resolution.placements[1].node_id, "2");
    // Unresolved texts keep the order they were given in. The dropped duplicate is not among them,
    // since it did resolve, only to a node already taken.
    EXPECT_EQ(resolution.unresolved, (std::vector<std::string>{"Crafts, Hobbies & Home", "Arts > Unknown", "Lonely"}));

    // Each of these two calls leaves out one table, and the error names the table that is absent.
    EXPECT_EQ(test::error_of([] { publishing::resolve_category_placements({"x"}, R"({"navigation": []})"); }),
        "category placements");
    EXPECT_EQ(test::error_of([] { publishing::resolve_category_placements({"x"}, R"({"placements": []})"); }),
        "category navigation");
}

TEST(CategoryResolution, TheShippedCatalogueResolvesTheRetiredColouringPath)
{
    // The default category of a colouring book for grown-ups, saved in its
    // retired spelling, must reach the store with its node id and its route.
    const std::string retired = "Books > Crafts, Hobbies & Home / Coloring Books for Grown-Ups";
    // Without a second argument the lookup uses the built-in catalogue, so this fails if a
    // catalogue update loses the path or changes its ids.
    const publishing::CategoryResolution resolution = publishing::resolve_category_placements({retired});
    EXPECT_TRUE(resolution.unresolved.empty());
    ASSERT_EQ(resolution.placements.size(), 1u);
    EXPECT_EQ(resolution.placements[0],
        (publishing::CategoryPlacement{"Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General", "14279722011",
            {"48", "11357541011"}}));
    // The hand-off check takes the retired spelling as well, so a book saved with it need not be
    // edited first.
    EXPECT_EQ(test::error_of([&] { publishing::require_current_categories({retired}); }), "(no error)");
}

TEST(CategoryResolution, HandOffNeedsOneToThreeCurrentPlacements)
{
    const std::string current = "Arts & Photography > Architecture > Criticism"; // in the embedded catalogue
    EXPECT_EQ(test::error_of([&] { publishing::require_current_categories({current}); }), "(no error)");
    // An empty list is refused too; nothing follows the colon because there is no text to name.
    EXPECT_EQ(test::error_of([&] { publishing::require_current_categories({}); }),
        "Choose current KDP categories in the listing before publishing: ");
    // One good category does not make up for the others. Only the unresolved texts are named,
    // joined by "; ", and the current one is left out.
    EXPECT_EQ(test::error_of([&] { publishing::require_current_categories({current, "A > B", "C"}); }),
        "Choose current KDP categories in the listing before publishing: A > B; C");
}

} // namespace
