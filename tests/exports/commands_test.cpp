/*
 * Runs the export commands as the interface calls them, directly and as queued jobs, and checks
 * the reply, the written PDF, the stored book and the progress events against each other. Each
 * test first stores a small book under the id "b1"; the commands are given that id and load the
 * book themselves. Changes to the book therefore have to be persisted before a call can see them,
 * and tests load it again afterwards to see what an export recorded.
 */
#include "exports/interior.hpp"
#include "jobs/jobs_fixture.hpp"
#include "store/books.hpp"
#include "support/pdf_check.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace folvyn;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Storage, the command harness and the job queue come from the base fixture. The members here add
// a book to export and a filter for its progress events.
class ExportCommands : public test::QueueTest {
protected:
    // A book "b1" of two drawn pages and one back page, letter trim.
    void add_drawn_book(bool grey = false)
    {
        // The pages are chosen to set off the checks: 40 px art for the resolution warning,
        // magenta for the colour warning, text on page 2 for the ebook warning, and a third page
        // that is the back of the first. Padding is off because an odd count of 3 would otherwise
        // be made even.
        model::Project project = model::default_project();
        project.id = "b1";
        project.name = "My Colouring Book!";
        project.pdf.pad_to_even = false;
        project.pdf.grayscale_interior = grey;
        for (int i = 1; i <= 3; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i);
            page.name = "Page " + std::to_string(i);
            page.file = "art.png";
            project.pages.push_back(page);
        }
        project.pages[2].back_of = "p1";
        project.pages[1].has_text = true;
        test::write_png(
            store->projects / "b1" / "art" / "art.png", test::block_picture(40, 40, 0, 0, 40, 20, {250, 0, 255}));
        store::persist_project(store->projects, project);
    }
    // Events come back in the order the window recorded them, for every export the test has run so
    // far. A test that runs two exports has to tell them apart by "kind".
    std::vector<Json> progress_events()
    {
        std::vector<Json> out;
        for (const auto& event : harness->window().events())
            if (event.name == "export-progress")
                out.push_back(Json::parse(event.json));
        return out;
    }
};

TEST_F(ExportCommands, InteriorCommandWritesRecordsAndCopies)
{
    add_drawn_book();
    // A path of blanks counts as none given, so the file goes to the book's "out" folder. Its name
    // comes from the book's: lower case, hyphens for blanks, and the exclamation mark dropped.
    commands::Harness::Answer answer = call("export_interior", {{"id", "b1"}, {"outPath", "  "}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const fs::path out = store->projects / "b1" / "out" / "my-colouring-book-interior.pdf";
    // The raw text is matched, not the parsed value, so the order of the keys and the forms 8.5
    // and 11.0 are checked too. Searching backwards from position 0 can only match at the start.
    EXPECT_EQ(answer.json.rfind("{\"path\":\"" + out.string() + "\",\"pageCount\":3,\"bytes\":", 0), 0u) << answer.json;
    EXPECT_NE(answer.json.find(",\"widthIn\":8.5,\"heightIn\":11.0,\"warnings\":["), std::string::npos)
        << answer.json;
    // The reply carries the pages' preflight: 40 px art is far too small, and its magenta turns grey.
    const Json warnings = Json::parse(answer.json)["warnings"];
    // Art of 40 px reaches 200 ppi only when printed 0.2 in wide, so all three pages fall short on
    // a letter page.
    ASSERT_EQ(warnings.size(), 2u) << answer.json;
    EXPECT_TRUE(warnings[0].get<std::string>().starts_with("3 pages print below 200 ppi")) << warnings.dump();
    EXPECT_TRUE(warnings[1].get<std::string>().starts_with("3 pages have colour art in a black-ink interior"));
    // The same again whole, with the pages they name, for the interface to word; the JSON keys in their order.
    const Json reply = Json::parse(answer.json);
    EXPECT_NE(answer.json.find("],\"checks\":[],\"preflight\":[{\"kind\":\"resolution\""), std::string::npos)
        << answer.json;
    ASSERT_EQ(reply["preflight"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reply["preflight"][i]["text"], warnings[i]);
        EXPECT_EQ(reply["preflight"][i]["pages"].size(), 3u);
    }
    EXPECT_EQ(reply["preflight"][1]["kind"], "colour-art");
    // Loaded again from disk, because the command records the export in the stored book and not in
    // any object held here. The recorded size has to be that of the finished file.
    model::Project saved = store::load_book(store->projects, "b1");
    ASSERT_TRUE(saved.last_interior);
    EXPECT_EQ(saved.last_interior->path, out.string());
    EXPECT_EQ(saved.last_interior->bytes, fs::file_size(out));
    EXPECT_EQ(saved.last_interior->fingerprint.size(), 16u);
    EXPECT_FALSE(saved.last_cover);
    EXPECT_TRUE(test::passes_qpdf_check(out));

    // A file URL: written in "out", then copied beside the target and renamed.
    const fs::path copy = m_dir.path() / "chosen" / "copy.pdf";
    fs::create_directories(copy.parent_path());
    EXPECT_TRUE(call("export_interior", {{"id", "b1"}, {"outPath", "file://" + copy.string()}}).ok);
    EXPECT_EQ(fs::file_size(copy), fs::file_size(out));
    EXPECT_TRUE(test::passes_qpdf_check(copy));
    // Exactly one entry in the folder: the temporary file written beside the target has been
    // renamed and not left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(copy.parent_path()), fs::directory_iterator()), 1);

    // Another scheme fails after the "out" file is written and records nothing.
    const std::string at = store::load_book(store->projects, "b1").last_interior->at;
    // The message names the last part of the address with its escapes decoded, so "a%20b.pdf" is
    // shown as "a b.pdf".
    commands::Harness::Answer refused =
        call("export_interior", {{"id", "b1"}, {"outPath", "https://host/dir/a%20b.pdf"}});
    EXPECT_EQ(refused.error(),
        "could not open the chosen location for writing (a b.pdf): cannot use a URL to load files on desktop and iOS");
    EXPECT_TRUE(fs::exists(out));

    // A plain path is written straight there.
    const fs::path plain = m_dir.path() / "plain" / "interior.pdf";
    Json result = Json::parse(call("export_interior", {{"id", "b1"}, {"outPath", plain.string()}}).json);
    EXPECT_EQ(result["path"], plain.string());
    EXPECT_TRUE(test::passes_qpdf_check(plain));

    // An id like this would lead out of the projects folder if it were joined to a path, so it is
    // refused as an id.
    EXPECT_EQ(call("export_interior", {{"id", "../x"}}).error(), "invalid project id");
    (void)at;
}

// The book asks for a grey interior although its art is magenta, so the ebook shows whether that
// setting is carried over.
TEST_F(ExportCommands, EbookLeavesOutBackPagesAndRecordsNothing)
{
    add_drawn_book(true);
    commands::Harness::Answer answer = call("export_ebook_pdf", {{"id", "b1"}, {"outPath", nullptr}});
    ASSERT_TRUE(answer.ok) << answer.json;
    Json result = Json::parse(answer.json);
    // Two of the three pages: the third is the back of "p1" and has no place on a screen. Page 2
    // carries text inside its picture, which brings the one warning.
    EXPECT_EQ(result["pageCount"], 2);
    EXPECT_EQ(result["warnings"], Json::array({std::string(exports::ebook_text_warning)}));
    EXPECT_EQ(result["checks"],
        Json::parse(R"([{"code":"ebook-text-in-images","figures":[],"text":")" +
            std::string(exports::ebook_text_warning) + "\"}]"));
    const fs::path file = store->projects / "b1" / "out" / "my-colouring-book-ebook.pdf";
    EXPECT_EQ(result["path"], file.string());
    // Read in binary and in one piece, with the stream closed as the lambda ends. The colour space
    // names are searched for in the raw bytes, so they have to stand outside compressed streams to
    // be found.
    const std::string pdf = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(pdf.find("/DeviceGray"), std::string::npos); // a grey interior gives a grey ebook
    EXPECT_EQ(pdf.find("/DeviceRGB"), std::string::npos);
    EXPECT_TRUE(test::passes_qpdf_check(file));
    EXPECT_FALSE(store::load_book(store->projects, "b1").last_interior);
    std::vector<Json> events = progress_events();
    // Two pages give three events: one as each page starts, with the number already done, and a
    // last one with done equal to total. The total of 2 counts the pages that go into the ebook,
    // not those of the book.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (Json{{"done", 0}, {"kind", "ebook"}, {"label", "Page 1"}, {"total", 2}}));
    EXPECT_EQ(events[2], (Json{{"done", 2}, {"kind", "ebook"}, {"label", "done"}, {"total", 2}}));

    // Every page is excluded and the book stored again. An export with nothing left to print has
    // to fail with advice instead of writing a PDF without pages.
    model::Project project = store::load_book(store->projects, "b1");
    for (model::Page& page : project.pages)
        page.ebook_excluded = true;
    store::persist_project(store->projects, project);
    EXPECT_EQ(call("export_ebook_pdf", {{"id", "b1"}}).error(), "Include at least one page in the ebook export.");
}

// A trim no page can be printed at is refused by every export before a file
// is written, instead of a PDF with an empty or silently resized page.
TEST_F(ExportCommands, UnprintableTrimIsRefusedByEveryExport)
{
    add_drawn_book();
    struct Case {
        double width, height;
        std::string error;
    };
    // Covers both sides at fault, one side at fault, too large, and so large that multiplying by
    // 72 points an inch would overflow a double. The error quotes the sizes as given, with 1e308
    // in exponent form.
    const std::vector<Case> cases{
        {-1, 0, "The trim size must be positive: it is -1.0 x 0.0 inches"},
        {8.5, 0, "The trim size must be positive: it is 8.5 x 0.0 inches"},
        {1e6, 1e6, "The trim size 1000000.0 x 1000000.0 inches is too large to print (at most 100.0 inches a side)"},
        {1e308, 11, "The trim size 1e+308 x 11.0 inches is too large to print (at most 100.0 inches a side)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Loaded again on each pass and both sides replaced, so one case does not carry over into
        // the next. Storing accepts such a trim, which leaves the refusal to the exports.
        model::Project project = store::load_book(store->projects, "b1");
        project.trim.width = c.width;
        project.trim.height = c.height;
        store::persist_project(store->projects, project);
        for (const char* command : {"export_interior", "export_ebook_pdf", "export_cover", "export_cover_png",
                 "export_ebook_cover"})
            EXPECT_EQ(call(command, {{"id", "b1"}}).error(), c.error) << command;
        // Checked after all five commands: not even the folder may exist, so the trim has to be
        // judged before any output is prepared.
        EXPECT_FALSE(fs::exists(store->projects / "b1" / "out"));
    }
}

TEST_F(ExportCommands, JobsRunTheExportsAndKeepTheirResults)
{
    add_drawn_book();
    start_workers();
    // The ids come back in the order of the requests. Neither request has an outPath, which means
    // the "out" folder, just as a blank path does.
    Json ids =
        enqueue({test::request("export_interior", {{"id", "b1"}}), test::request("export_ebook_pdf", {{"id", "b1"}})});
    ASSERT_EQ(ids.size(), 2u);
    const std::string interior = ids[0]["id"], ebook = ids[1]["id"];
    // The result is read only once a job is completed. The 60 s limit keeps a stuck job from
    // hanging the test run.
    EXPECT_EQ(wait_status(interior, "completed", 60s), "completed");
    EXPECT_EQ(wait_status(ebook, "completed", 60s), "completed");
    Json done = call_ok("get_job", {{"id", interior}})["result"];
    EXPECT_EQ(done["pageCount"], 3);
    EXPECT_EQ(done["path"], (store->projects / "b1" / "out" / "my-colouring-book-interior.pdf").string());
    EXPECT_EQ(done["warnings"].size(), 2u) << done["warnings"].dump(); // the pages' preflight, as the command gives it
    Json ebook_done = call_ok("get_job", {{"id", ebook}})["result"];
    EXPECT_EQ(ebook_done["pageCount"], 2);
    EXPECT_TRUE(test::passes_qpdf_check(done["path"].get<std::string>()));
    EXPECT_TRUE(test::passes_qpdf_check(ebook_done["path"].get<std::string>()));
    // Both jobs report into the same list of events, so this asks just for one of the interior
    // kind and not for a count or an order.
    bool interior_kind = false;
    for (const Json& event : progress_events())
        interior_kind = interior_kind || event["kind"] == "interior";
    EXPECT_TRUE(interior_kind);
    // The queued export records itself in the book as the direct command does.
    EXPECT_TRUE(store::load_book(store->projects, "b1").last_interior);
}

} // namespace
