/*
 * Exports the cover of a small book as a print PDF, a PNG and an e-book JPEG, then checks the
 * files, the replies and what the saved book keeps. The fixture stores book "c1" on disk, the
 * commands get its id, and the results are read back with qpdf, pdfinfo, pdftoppm, byte searches
 * and the image decoder. The commands work from the stored book, so a test that edits a project
 * has to persist it before the next call. The size, quality and byte rules of the e-book cover are
 * tested apart, without a book.
 */
#include "exports/cover.hpp"

#include "base/files.hpp"
#include "coverdraw/raster.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "jobs/jobs_fixture.hpp"
#include "stamp/stamp.hpp"
#include "store/books.hpp"
#include "support/pdf_check.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Books "c1" with a front picture; the cover exports run through the commands.
class CoverExports : public test::QueueTest {
protected:
    // Saves the book and hands back the same project, so a test can render or stamp it in memory
    // and compare that with what a command made from disk. The book has no pages, so the override
    // of 100 is what gives the spine its width. A second call in the same test writes the front
    // picture and the book anew.
    model::Project add_cover_book(model::CoverLayout layout, double width = 8.5, double height = 11)
    {
        model::Project project = model::default_project();
        project.id = "c1";
        project.name = "Summer Cats";
        project.trim = {width, height};
        project.cover.layout = layout;
        project.cover.lettering.mode = model::LetteringMode::drawn;
        project.cover.front = "front.png";
        project.pdf.blank_page_between = false;
        project.pdf.blank_after_last = false;
        project.pdf.pad_to_even = false;
        project.page_count_override = 100;
        test::write_png(folder() / "cover" / "front.png", imgops::solid_rgb_image(60, 80, {200, 120, 40}));
        store::persist_project(store->projects, project);
        return project;
    }
    fs::path folder() { return store->projects / "c1"; }
};

TEST_F(CoverExports, CoverPdfFillsTheWrapAndRecordsItsFingerprint)
{
    const model::Project book = add_cover_book(model::CoverLayout::full_wrap);
    commands::Harness::Answer answer = call("export_cover", {{"id", "c1"}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const fs::path pdf = folder() / "out" / "summer-cats-cover.pdf";
    // Searching backwards from position 0 matches only at the very start, so this pins the order
    // of the first fields and leaves the byte count after them open.
    EXPECT_EQ(answer.json.rfind("{\"path\":\"" + pdf.string() + "\",\"pageCount\":1,\"bytes\":", 0), 0u);
    // The reply carries the cover panels' preflight: a 60 x 80 px front picture prints far below 200 ppi.
    EXPECT_NE(answer.json.find(",\"widthIn\":17.475,\"heightIn\":11.25,\"warnings\":[\"The front cover picture prints at "),
        std::string::npos)
        << answer.json;

    const std::string check = test::command_output("qpdf --check '" + pdf.string() + "'");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    const std::string info = test::command_output("pdfinfo '" + pdf.string() + "'");
    // PDF sizes are in points, 72 to the inch: 17.475 x 72 = 1258.2 and 11.25 x 72 = 810.
    EXPECT_NE(info.find("1258.2 x 810 pts"), std::string::npos) << info;
    // With -singlefile pdftoppm adds no page number to the name, so the picture is look.png.
    ASSERT_EQ(
        test::command_output("pdftoppm -r 20 -png -singlefile '" + pdf.string() + "' '" + (folder() / "look").string() + "'"), "");
    const imgops::ImageSize look = imgops::read_image_dimensions(folder() / "look.png");
    // At 20 pixels per inch the wrap is 17.475 x 20 = 349.5, rounded up to 350, by 11.25 x 20 =
    // 225.
    EXPECT_EQ(look, (imgops::ImageSize{350, 225}));

    const std::string bytes = read_file_text(pdf);
    // Each object must start after the one before it in this list: page, picture and content
    // first, then the page tree (2) and the catalog (1). Starting from 0 with a strict comparison
    // also demands that something, the header, stands before object 3.
    std::size_t last = 0;
    for (const char* object : {"3 0 obj", "4 0 obj", "5 0 obj", "2 0 obj", "1 0 obj"}) {
        const std::size_t at = bytes.find(object);
        ASSERT_NE(at, std::string::npos) << object;
        EXPECT_GT(at, last) << object;
        last = at;
    }
    EXPECT_NE(bytes.find("/MediaBox [0 0 1258.2 810]"), std::string::npos);
    // The picture is stored at 300 pixels per inch: 17.475 x 300 = 5242.5, rounded up to 5243, and
    // 11.25 x 300 = 3375.
    EXPECT_NE(bytes.find("/Filter /DCTDecode /Width 5243 /Height 3375 /ColorSpace /DeviceRGB"), std::string::npos);
    // An image fills a unit square in PDF, so this matrix stretches it from the lower left corner
    // over the whole page, bleed included.
    EXPECT_NE(bytes.find("stream\nq\n1258.2 0 0 810 0 0 cm\n/Im0 Do\nQ\nendstream"), std::string::npos);
    // The size counts object 0, the head of the free list, beside objects 1 to 5.
    EXPECT_NE(bytes.find("/Size 6"), std::string::npos);
    // The picture, coded in bands, shows exactly the pixels of the cover coded as one JPEG.
    const std::size_t data = bytes.find("stream\n", bytes.find("4 0 obj")) + 7;
    // The 7 is the length of "stream\n", and the data ends before the newline that precedes
    // "endstream". Decoded pixels are compared, not bytes, because JPEG data cut into bands may
    // differ from a single run and still show the same picture.
    const std::string jpeg = bytes.substr(data, bytes.find("\nendstream", data) - data);
    const imgops::RgbImage raster = coverdraw::render_cover(book, folder()).image;
    EXPECT_TRUE(imgops::decode_image_limited({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()},
                    imgops::white) ==
        imgops::decode_image_limited(imgops::encode_jpeg(raster, book.export_options.cover_jpeg_quality), imgops::white));

    const model::Project saved = store::load_book(store->projects, "c1");
    ASSERT_TRUE(saved.last_cover);
    EXPECT_EQ(saved.last_cover->path, pdf.string());
    // The stamp is taken from the project as it was before the export, so recording the cover in
    // the book must not change the stamp. Otherwise a fresh cover would count as stale at once.
    EXPECT_EQ(saved.last_cover->fingerprint, stamp::cover_stamp(book));
    EXPECT_FALSE(call_ok("export_status", {{"id", "c1"}})[1]["stale"]);
}

TEST_F(CoverExports, CoverPdfOfTheFrontLayoutAndItsFailures)
{
    add_cover_book(model::CoverLayout::front);
    // Neither "new" nor "folder" exists yet: the PDF export makes the folders on the way to a
    // chosen path. The PNG export does not, as its own test shows.
    const fs::path chosen = m_dir.path() / "new" / "folder" / "cover.pdf";
    Json result = call_ok("export_cover", {{"id", "c1"}, {"outPath", chosen.string()}});
    EXPECT_EQ(result["path"], chosen.string());
    // A front alone has the bare trim size with no bleed: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_NE(read_file_text(chosen).find("/MediaBox [0 0 612 792]"), std::string::npos);
    EXPECT_EQ(store::load_book(store->projects, "c1").last_cover->path, chosen.string());

    // A text for a back the front alone does not have: its sentence comes with the code and the
    // figures that name the text, after it the front picture's preflight as the print report gives it.
    model::Project lettered = store::load_book(store->projects, "c1");
    lettered.cover.lettering.mode = model::LetteringMode::typeset;
    model::CoverText back;
    back.id = "t1";
    back.slot = model::TextSlot::back;
    back.role = model::TextRole::custom;
    back.text = "Read me";
    lettered.cover.texts = {back};
    store::persist_project(store->projects, lettered);
    result = call_ok("export_cover", {{"id", "c1"}, {"outPath", chosen.string()}});
    const std::string left_off = "The back text \"Read me\" was left off: a front-only cover has no back";
    // The order is fixed: lettering checks come first, the picture's preflight after them. So
    // warning 0 belongs to "checks" and warning 1 to "preflight", and the same sentence has to
    // stand in both places.
    ASSERT_EQ(result["warnings"].size(), 2u) << result.dump();
    EXPECT_EQ(result["warnings"][0], left_off);
    ASSERT_EQ(result["checks"].size(), 1u);
    EXPECT_EQ(result["checks"][0]["code"], "lettering-no-panel");
    EXPECT_EQ(result["checks"][0]["text"], left_off);
    EXPECT_EQ(result["checks"][0]["figures"],
        Json::parse(R"([{"name":"slot","value":"back"},{"name":"role","value":"custom"},)"
                    R"({"name":"words","value":"Read me"}])"));
    ASSERT_EQ(result["preflight"].size(), 1u);
    EXPECT_EQ(result["preflight"][0]["text"], result["warnings"][1]);
    EXPECT_EQ(result["preflight"][0]["panels"][0]["panel"], "front");

    // A front picture that is away is refused by its side, with no path.
    fs::rename(folder() / "cover" / "front.png", m_dir.path() / "away.png");
    const std::string away = "The front cover picture is not in the book's folder. Put it back, or choose or make it "
                             "again on the Cover tab, then export.";
    for (const char* command : {"export_cover", "export_cover_png", "export_ebook_cover"})
        EXPECT_EQ(call(command, {{"id", "c1"}}).error(), away) << command;

    // The picture file is still away here, yet the message changes: a book with no front chosen is
    // told so before the folder is searched for a file.
    model::Project bare = store::load_book(store->projects, "c1");
    bare.cover.front.reset();
    store::persist_project(store->projects, bare);
    EXPECT_EQ(call("export_cover", {{"id", "c1"}}).error(), "no front cover image selected");
    EXPECT_EQ(call("export_cover_png", {{"id", "c1"}}).error(), "no front cover image selected");
    EXPECT_EQ(call("export_ebook_cover", {{"id", "c1"}}).error(), "no front cover image selected");
    // The two exports that succeeded had a chosen path, and the refused calls had none and would
    // have written to "out". Its absence shows that they stopped before making the folder.
    EXPECT_FALSE(fs::exists(folder() / "out"));
}

TEST_F(CoverExports, CoverPngIsTheRasterAndIsCopiedToPlainPaths)
{
    add_cover_book(model::CoverLayout::front);
    const fs::path out = folder() / "out" / "summer-cats-cover.png";
    // A path of spaces only counts as no path, so the file goes to its usual place in the book's
    // folder.
    EXPECT_EQ(call_ok("export_cover_png", {{"id", "c1"}, {"outPath", "  "}}), out.string());
    // 8.5 x 300 = 2550 and 11 x 300 = 3300.
    EXPECT_EQ(imgops::read_image_dimensions(out), (imgops::ImageSize{2550, 3300}));
    // 300 pixels per inch, as the PDF prints it: 11811 per metre both ways, unit metre.
    const std::string bytes = read_file_text(out);
    const std::size_t phys = bytes.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    // The chunk's data follows its four-letter name: two big-endian 32-bit numbers and a unit
    // byte. 300 / 0.0254 is about 11811, which is 0x2e23. The length 9 must be given, or the
    // string would end at its first zero byte.
    EXPECT_EQ(bytes.substr(phys + 4, 9), std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9));

    const fs::path plain = m_dir.path() / "cover copy.png";
    EXPECT_EQ(call_ok("export_cover_png", {{"id", "c1"}, {"outPath", plain.string()}}), plain.string());
    EXPECT_EQ(read_file_text(plain), read_file_text(out));
    // Here the chosen path is the file the export has just written, so source and target of the
    // copy are one. The size check after it would fail if the copy emptied the file.
    EXPECT_EQ(call_ok("export_cover_png", {{"id", "c1"}, {"outPath", out.string()}}), out.string());
    EXPECT_EQ(imgops::read_image_dimensions(out), (imgops::ImageSize{2550, 3300})) << "copying onto itself";

    // The file holds the cover's pixels exactly: a front picture with a
    // gradient and a block of colour, drawn on a full-wrap cover.
    model::Project wrap = add_cover_book(model::CoverLayout::full_wrap);
    imgops::RgbImage front = test::block_picture(60, 80, 10, 20, 40, 50, {30, 140, 90});
    // Every third byte is a red value, and i / 3 % 60 is the pixel's column, so red climbs by 4 a
    // column from 0 to 236 and stays within a byte. Shifted or mixed-up columns would show in the
    // comparison.
    for (std::size_t i = 0; i < front.pixels.size(); i += 3)
        front.pixels[i] = std::uint8_t(i / 3 % 60 * 4);
    test::write_png(folder() / "cover" / "front.png", front);
    call_ok("export_cover_png", {{"id", "c1"}});
    // The project names the front picture by file only, so rendering after the picture was
    // replaced uses the new pixels. PNG loses nothing, which is why plain equality can be asked
    // for.
    const imgops::RgbImage drawn = coverdraw::render_cover(wrap, folder()).image;
    const imgops::RgbImage written = imgops::load_image_scaled(out, imgops::white);
    ASSERT_EQ(written.width, drawn.width);
    ASSERT_EQ(written.height, drawn.height);
    EXPECT_TRUE(written.pixels == drawn.pixels);

    const fs::path nowhere = m_dir.path() / "missing" / "cover.png";
    EXPECT_EQ(call("export_cover_png", {{"id", "c1"}, {"outPath", nowhere.string()}})
                  .error()
                  .rfind("cannot write " + nowhere.string() + ": ", 0),
        0u);
    EXPECT_FALSE(store::load_book(store->projects, "c1").last_cover) << "the PNG records nothing";
}

TEST_F(CoverExports, EbookCoverIsEnlargedToTheStoreMinimum)
{
    add_cover_book(model::CoverLayout::full_wrap, 5, 8);
    Json result = call_ok("export_ebook_cover", {{"id", "c1"}});
    const fs::path out = folder() / "out" / "summer-cats-ebook-cover.jpg";
    EXPECT_EQ(result["path"], out.string());
    // The front alone is 5 x 300 = 1500 by 8 x 300 = 2400 pixels. Both sides grow by 2560 / 2400,
    // which gives 1600 x 2560.
    EXPECT_EQ(result["width"], 1600);
    EXPECT_EQ(result["height"], 2560);
    EXPECT_EQ(result["bytes"], fs::file_size(out));
    EXPECT_EQ(imgops::read_image_dimensions(out), (imgops::ImageSize{1600, 2560}));
    // The e-book cover shows just the front, but the wrap layout stored in the book must survive
    // the export.
    EXPECT_EQ(store::load_book(store->projects, "c1").cover.layout, model::CoverLayout::full_wrap);

    const fs::path plain = m_dir.path() / "ebook.jpg";
    fs::remove_all(folder() / "out");
    EXPECT_EQ(call_ok("export_ebook_cover", {{"id", "c1"}, {"outPath", plain.string()}})["path"], plain.string());
    EXPECT_FALSE(fs::exists(folder() / "out"));
}

TEST(EbookCover, SizesQualityAndByteLimits)
{
    struct Case {
        std::uint32_t w, h, out_w, out_h;
    };
    // The long side must reach 2560 and the short one 1600, whichever way the cover lies, and the
    // larger of the two factors scales both. 2559 x 1600 grows by 2560 / 2559, so 1600.6 rounds up
    // to 1601. A cover that meets both minimums, like 1800 x 2700, stays as it is.
    for (const Case& c :
        std::initializer_list<Case>{{1500, 2400, 1600, 2560}, {1800, 2700, 1800, 2700}, {2550, 2550, 2560, 2560},
            {2560, 1600, 2560, 1600}, {1600, 2560, 1600, 2560}, {2559, 1600, 2560, 1601}, {1000, 160, 10000, 1600}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(exports::ebook_cover_size(c.w, c.h), (exports::PixelSize{c.out_w, c.out_h}));
    }
    // Reaching 1600 on the short side would push the long one past 10000: 300 needs a factor of 16
    // / 3, making 3600 into 19200, and 1001 x 160 becomes 10010. The case of 1000 x 160 above
    // lands on the limit exactly and passes.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{3600, 300}, {1001, 160}}) {
        try {
            exports::ebook_cover_size(w, h);
            ADD_FAILURE() << w << "x" << h;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), exports::ebook_side_message);
        }
    }
    // The limit itself is refused: a file must be smaller than 50,000,000 bytes.
    EXPECT_NO_THROW(exports::check_ebook_cover_bytes(49'999'999));
    EXPECT_THROW(exports::check_ebook_cover_bytes(50'000'000), Error);
    // The book's quality is held between 80 and 100, so low settings are raised and a stored 255
    // is cut down.
    EXPECT_EQ(exports::ebook_cover_quality(10), 80);
    EXPECT_EQ(exports::ebook_cover_quality(85), 85);
    EXPECT_EQ(exports::ebook_cover_quality(100), 100);
    EXPECT_EQ(exports::ebook_cover_quality(255), 100);
}

TEST_F(CoverExports, JobsRunTheCoverExports)
{
    add_cover_book(model::CoverLayout::front, 6, 9);
    start_workers();
    // The queue fixture binds "export_cover_png" to its probe, so the PNG's job
    // body is not run here.
    Json ids =
        enqueue({test::request("export_cover", {{"id", "c1"}}), test::request("export_ebook_cover", {{"id", "c1"}})});
    ASSERT_EQ(ids.size(), 2u);
    for (const Json& id : ids)
        EXPECT_EQ(wait_status(id["id"], "completed", 60s), "completed");
    // The ids come back in the order of the requests, so 0 is the PDF and 1 the e-book cover. At 6
    // x 9 inches the front is 1800 x 2700, large enough to keep its width.
    EXPECT_EQ(call_ok("get_job", {{"id", ids[0]["id"]}})["result"]["pageCount"], 1);
    EXPECT_EQ(call_ok("get_job", {{"id", ids[1]["id"]}})["result"]["width"], 1800);
    EXPECT_TRUE(store::load_book(store->projects, "c1").last_cover);
}

} // namespace
