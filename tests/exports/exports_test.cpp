/*
 * Writes interior PDFs of very small books and checks them down to object numbers and content
 * streams, along with refusals, warnings and what stays on disk after a failure. Most tests fill a
 * Book, which owns a temporary folder with three 4 x 4 pictures, and call its write, which passes
 * the project and folder to write_interior_pdf. The finished file is read back whole, reduced by
 * skeleton where compressed data would get in the way, and given to qpdf. Other tests ask the slot
 * functions directly which blanks get artwork, or copy a finished PDF in a child process with a
 * file size limit.
 */
#include "artwork/artwork.hpp"
#include "base/files.hpp"
#include "bookzip/paths.hpp"
#include "exports/interior.hpp"
#include "imgops/decode.hpp"
#include "jobs/jobs_fixture.hpp"
#include "store/books.hpp"
#include "support/errors.hpp"
#include "support/pdf_check.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <regex>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

using imgops::RgbImage;

// Binary mode keeps the PDF's bytes as they are. A file that cannot be opened reads as an empty
// string.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Directory order is unspecified, so the names are sorted to be comparable with a written-out
// list. Subfolders are listed by name but not entered.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file with the data of image streams and the cross-reference offsets
// left out: the object order, dictionaries and content streams stay.
std::string skeleton(const std::string& pdf)
{
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t stream = pdf.find(">>\nstream\n", at);
        if (stream == std::string::npos)
            break;
        // The 10 is the length of the text just found, so data points at the first byte of the
        // stream.
        const std::size_t data = stream + 10;
        const std::size_t end = pdf.find("\nendstream", data);
        // The nearest " obj\n" before the stream opens its own dictionary. Looking for the image
        // mark from there on keeps an earlier object's entries out of the decision.
        const std::size_t dict = pdf.rfind(" obj\n", stream);
        const bool image = pdf.substr(dict, stream - dict).find("/Subtype /Image") != std::string::npos;
        out += pdf.substr(at, data - at);
        out += image ? "<image>" : pdf.substr(data, end - data);
        // Going on from the end, not behind it, lets the next round copy "\nendstream" and
        // whatever follows it.
        at = end;
    }
    // The search starts after the last stream, so it meets the cross-reference table before the
    // "startxref" that also contains this text. The table and the final offset are dropped, since
    // both shift with the compressed sizes.
    const std::size_t xref = pdf.find("xref\n", at);
    out += pdf.substr(at, xref - at);
    const std::size_t trailer = pdf.find("trailer\n", xref);
    out += pdf.substr(trailer, pdf.find("startxref", trailer) - trailer);
    // Only image dictionaries have the type right after the length, so content streams keep their
    // true lengths and a wrong one still shows.
    return std::regex_replace(out, std::regex("/Length \\d+ /Type /XObject"), "/Length N /Type /XObject");
}

// A one-inch book, 72 points square, with margins, border, trimming and padding off. One pixel of
// its 4 x 4 pictures is then 18 points on the page, which lets the tests write out positions by
// hand. The dot has ink in the middle 2 x 2 pixels, the red picture in its left column only.
struct Book {
    test::TempDir dir;
    model::Project project = model::default_project();

    Book()
    {
        project.name = "Tiny";
        project.trim = {1, 1};
        project.pdf.no_margins = true; // the live area is the whole trim
        project.pdf.trim_whitespace = false;
        project.pdf.pad_to_even = false;
        project.pdf.alternate_gutter = false;
        project.border.enabled = false;
        test::write_png(dir / "art" / "dot.png", test::block_picture(4, 4, 1, 1, 3, 3, {0, 0, 0}));
        test::write_png(dir / "art" / "red.png", test::block_picture(4, 4, 0, 0, 1, 4, {200, 0, 0}));
        test::write_png(dir / "art" / "white.png", imgops::solid_rgb_image(4, 4, imgops::white));
    }
    // The name doubles as the page's id. The reference points into the page list and may dangle
    // after the next add, so use it at once, as in add(...).title = "...".
    model::Page& add(const std::string& name, const std::string& file, model::PageKind kind = model::PageKind::artwork)
    {
        model::Page page;
        page.id = name;
        page.name = name;
        page.file = file;
        page.kind = kind;
        project.pages.push_back(page);
        return project.pages.back();
    }
    // With skip set, pages that still lack artwork are left out of the PDF. Without it, one such
    // page refuses the whole export.
    exports::ExportResult write(
        const fs::path& file, unsigned threads = 0, exports::ProgressSink progress = {}, bool skip = false)
    {
        return exports::write_interior_pdf(project, dir.path(), file, skip, progress, {threads, 0});
    }
};

} // namespace

TEST(InteriorPdf, GoldenLayoutWithReusedReplacement)
{
    Book book;
    book.add("A", "dot.png");
    book.add("B", "red.png");
    book.add("C", "dot.png");
    book.project.pdf.blank_page_between = true;
    book.project.pdf.blank_replacement.enabled = true;
    book.project.pdf.blank_replacement.page.file = "dot.png";
    const fs::path file = book.dir / "out" / "tiny.pdf";
    exports::ExportResult result = book.write(file);
    // Three pages and the two blanks between them.
    EXPECT_EQ(result.page_count, 5u);
    EXPECT_EQ(result.bytes, fs::file_size(file));
    // The test did not make the folder "out", so the export did, and it left no temporary beside
    // the result.
    EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"tiny.pdf"});
    const std::string pdf = read_text(file);
    // Grey art on white: DeviceGray, cropped to its ink and no background fill;
    // the replacement's image (6) is written once and shown again by page 12.
    const std::string grey_image =
        " 0 obj\n<</Length N /Type /XObject /Subtype /Image /Filter /FlateDecode /Width 2 /Height 2 "
        "/ColorSpace /DeviceGray /BitsPerComponent 8>>\nstream\n<image>\nendstream\nendobj\n";
    // A page's content stream takes the number after the page itself, while the image number is
    // free, so a page can show a picture written earlier.
    const auto page = [](int n, int image) {
        return std::to_string(n) + " 0 obj\n<</Type /Page /MediaBox [0 0 72 72] /Parent 2 0 R /Contents " +
            std::to_string(n + 1) + " 0 R /Resources <</XObject <</Im0 " + std::to_string(image) +
            " 0 R>>>>>>\nendobj\n";
    };
    const auto content = [](int n, const std::string& ops) {
        return std::to_string(n) + " 0 obj\n<</Length " + std::to_string(ops.size()) + ">>\nstream\n" + ops +
            "\nendstream\nendobj\n";
    };
    // The ink covers 2 of 4 pixels, 36 of 72 points, and starts one pixel in, at 18 points. The
    // red column further down is 1 of 4 pixels wide and full height, hence 18 by 72 at the corner.
    const std::string dot_ops = "q\n36 0 0 36 18 18 cm\n/Im0 Do\nQ";
    // Numbers 1 and 2 are held back for the catalog and the page tree, which come last because the
    // tree lists every page. Page A takes 3 to 5, the first blank 6 to 8, B 9 to 11. The second
    // blank needs just a page and a content stream, 12 and 13. Page C shows the same file as A but
    // gets an image of its own, 14, as only the replacement is shared.
    const std::string expected = std::string("%PDF-1.7\n%\x80\x80\x80\x80\n\n") + "3" + grey_image + page(4, 3) +
        content(5, dot_ops) + "6" + grey_image + page(7, 6) + content(8, dot_ops) +
        "9 0 obj\n<</Length N /Type /XObject /Subtype /Image /Filter /FlateDecode /Width 1 /Height 4 "
        "/ColorSpace /DeviceRGB /BitsPerComponent 8>>\nstream\n<image>\nendstream\nendobj\n" +
        page(10, 9) + content(11, "q\n18 0 0 72 0 0 cm\n/Im0 Do\nQ") + page(12, 6) + content(13, dot_ops) + "14" +
        grey_image + page(15, 14) + content(16, dot_ops) +
        "2 0 obj\n<</Type /Pages /Kids [4 0 R 7 0 R 10 0 R 12 0 R 15 0 R] /Count 5>>\nendobj\n"
        "1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
        "trailer\n<</Size 17 /Root 1 0 R>>\n";
    EXPECT_EQ(skeleton(pdf), expected);
    EXPECT_TRUE(test::passes_qpdf_check(file));
}

TEST(InteriorPdf, BackgroundFillBlankPagesAndJpeg)
{
    Book book;
    book.add("A", "dot.png");
    book.add("Empty", "", model::PageKind::blank);
    book.add("All white", "white.png");
    book.project.pdf.background = "#ff0000";
    book.project.pdf.grayscale_interior = true;
    book.project.export_options.interior_encoding = model::InteriorEncoding::jpeg;
    const fs::path file = book.dir / "bg.pdf";
    book.write(file);
    const std::string pdf = read_text(file);
    // Red turned grey is 54 of 255, or 0.21176471. The background goes through the same grey
    // conversion as the artwork, and the fill is written with three equal colour values.
    const std::string fill = "q\n0.21176471 0.21176471 0.21176471 rg\n0 0 72 72 re\nf\nQ";
    // The white page differs from the grey fill everywhere, so it is a full picture.
    const std::string skel = skeleton(pdf);
    EXPECT_NE(skel.find("/Filter /DCTDecode /Width 4 /Height 4 /ColorSpace /DeviceRGB"), std::string::npos) << skel;
    // Even a grey interior keeps RGB pictures when they are coded as JPEG.
    EXPECT_EQ(skel.find("/DeviceGray"), std::string::npos);
    const std::string picture_ops = fill + "\nq\n72 0 0 72 0 0 cm\n/Im0 Do\nQ";
    EXPECT_NE(skel.find("5 0 obj\n<</Length " + std::to_string(picture_ops.size()) + ">>\nstream\n" + picture_ops),
        std::string::npos)
        << skel;
    // The blank page has a fill but no picture, so it carries no resources at all and takes only
    // numbers 6 and 7, right after page A's 3 to 5.
    EXPECT_NE(
        skel.find("6 0 obj\n<</Type /Page /MediaBox [0 0 72 72] /Parent 2 0 R /Contents 7 0 R>>"), std::string::npos)
        << skel;
    EXPECT_NE(skel.find("7 0 obj\n<</Length " + std::to_string(fill.size()) + ">>\nstream\n" + fill + "\nendstream"),
        std::string::npos)
        << skel;
    EXPECT_TRUE(test::passes_qpdf_check(file));

    // On a white page a page of page colour only has no picture and an empty content stream.
    Book white;
    white.add("All white", "white.png");
    white.write(white.dir / "w.pdf");
    const std::string w = read_text(white.dir / "w.pdf");
    EXPECT_NE(w.find("3 0 obj\n<</Type /Page /MediaBox [0 0 72 72] /Parent 2 0 R /Contents 4 0 R>>\nendobj\n"
                     "4 0 obj\n<</Length 0>>\nstream\n\nendstream"),
        std::string::npos);
    // Objects 1 to 4 and the free entry 0: no picture was written.
    EXPECT_NE(w.find("<</Size 5 /Root 1 0 R>>"), std::string::npos);
    EXPECT_TRUE(test::passes_qpdf_check(white.dir / "w.pdf"));
}

TEST(InteriorPdf, FullPagePictureIsCroppedAndPlacedAtTrimSize)
{
    test::TempDir dir;
    model::Project project = model::default_project();
    project.name = "Letter";
    project.pdf.no_margins = true;
    project.pdf.trim_whitespace = false;
    project.pdf.pad_to_even = false;
    model::Page page;
    page.id = page.name = "Square";
    page.file = "square.png";
    page.texts.push_back(model::PageText{}); // a page with a text block is composed as a whole page
    project.pages.push_back(page);
    test::write_png(dir / "art" / "square.png", test::block_picture(2550, 3300, 100, 50, 200, 150, {0, 0, 0}));
    const fs::path file = dir / "letter.pdf";
    exports::ExportResult result = exports::write_interior_pdf(project, dir.path(), file, false, {});
    // The trim was not set in this test, so 8.5 x 11 is the default project's size.
    EXPECT_EQ(result.width_in, 8.5);
    EXPECT_EQ(result.height_in, 11);
    const std::string pdf = read_text(file);
    EXPECT_NE(pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);
    // At 300 pixels per inch the square's 100 pixels are 24 points, and it begins 24 points from
    // the left. PDF counts upwards from the bottom edge, so its lower edge at row 150, 36 points
    // down, lies at 792 - 36 = 756.
    EXPECT_NE(pdf.find("q\n24 0 0 24 24 756 cm\n/Im0 Do\nQ"), std::string::npos);
    EXPECT_TRUE(test::passes_qpdf_check(file));

    // Rendered at the trim size, the square lands where the geometry says.
    ASSERT_EQ(test::command_output(
                  "pdftoppm -r 30 -png -singlefile '" + file.string() + "' '" + (dir / "page").string() + "'"),
        "");
    RgbImage shown = imgops::load_image_scaled(dir / "page.png", imgops::white, std::nullopt);
    EXPECT_EQ(shown.width, 255u);
    EXPECT_EQ(shown.height, 330u);
    // The sample points lie well inside or outside the square and the limits are wide, so softened
    // edges in the rendering do not matter.
    EXPECT_LT(shown.at(15, 10).r, 60); // inside the square (columns 10..20, rows 5..15)
    EXPECT_GT(shown.at(30, 10).r, 200); // right of it
    EXPECT_GT(shown.at(15, 30).r, 200); // below it
}

TEST(InteriorPdf, ParallelBytesEqualOneThreadAndProgressFollowsSlots)
{
    Book book;
    for (const char* name : {"One", "Two", "Three"})
        book.add(name, std::string(name) == "Two" ? "red.png" : "dot.png");
    book.project.pdf.blank_page_between = true;
    std::vector<std::string> seen;
    exports::ProgressSink progress = [&](std::uint32_t done, std::uint32_t total, std::string_view label) {
        seen.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + std::string(label));
    };
    book.write(book.dir / "one.pdf", 1, progress);
    // The first number counts finished slots, not pages. The slots are One, blank, Two, blank,
    // Three, so Two is announced when 2 are done. Empty blanks make no call of their own, and the
    // last call reports the full count.
    EXPECT_EQ(seen, (std::vector<std::string>{"0/5 One", "2/5 Two", "4/5 Three", "5/5 done"}));
    for (unsigned threads : {2u, 8u})
        book.write(book.dir / "many.pdf", threads);
    EXPECT_EQ(read_text(book.dir / "one.pdf"), read_text(book.dir / "many.pdf"));
    EXPECT_TRUE(test::passes_qpdf_check(book.dir / "one.pdf"));
}

TEST(InteriorPdf, RefusalsAndLeftOutPages)
{
    Book book;
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "x.pdf"); }), "this project has no pages yet");
    book.add("Cat", " ");
    book.add("Dog", "");
    book.add("Notice", "", model::PageKind::copyright);
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "x.pdf"); }),
        "2 page(s) have no artwork yet: Cat, Dog. Generate or import them, remove them, or export without them.");
    // This takes Notice away again and leaves only pages that wait for artwork, so leaving them
    // out would give an empty PDF.
    book.project.pages.pop_back();
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "x.pdf", 0, {}, true); }),
        "every page is still waiting for artwork, so there is nothing to export");
    // From here on the pages are Cat 0, Dog 1, Fish 2 and Owl 3. The lines below reach them by
    // these indexes, so a page added earlier would shift them.
    book.add("Fish", "dot.png");
    book.add("Owl", "dot.png");
    exports::ExportResult result = book.write(book.dir / "x.pdf", 0, {}, true);
    EXPECT_EQ(result.page_count, 2u);
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_EQ(result.warnings[0],
        "2 page(s) with no artwork were left out: Cat, Dog. This PDF is a 2 page proof \u2014 the cover's spine is "
        "still sized for the whole book, so regenerate the interior and the cover together before uploading.");
    // Beside the sentence, its code and figures: each page left out is a "page" of its own.
    EXPECT_EQ(result.checks,
        (std::vector<model::Check>{{"pages-left-out",
            {{"count", "2"}, {"proof", "2"}, {"page", "Cat"}, {"page", "Dog"}}, result.warnings[0]}}));
    EXPECT_TRUE(test::passes_qpdf_check(book.dir / "x.pdf"));

    // A picture file that is away is refused by the page's name alone, with
    // no path; one that is there but unreadable names its page too. Either
    // way the earlier file stays whole and no temporary is left.
    const std::string before = read_text(book.dir / "x.pdf");
    // Skipping covers pages that never had artwork. A page that names a picture which is gone
    // still stops the export, even with skip on.
    book.project.pages[3].file = "gone.png";
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "x.pdf", 0, {}, true); }),
        "The picture of page \"Owl\" is not in the book's folder. Put it back, or draw or import the page again, "
        "then export.");
    // With several away, each is named: not the first alone.
    book.project.pages[2].file = "also-gone.png";
    // The names follow the order of the pages, so Fish comes first although Owl lost its picture
    // earlier.
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "x.pdf", 0, {}, true); }),
        "The pictures of 2 pages are not in the book's folder: Fish, Owl. Put them back, or draw or import the pages "
        "again, then export.");
    book.project.pages[2].file = "dot.png";
    // Now the file exists and passes the search for missing pictures, so the failure comes later,
    // from decoding, and is told with the page it happened on.
    write_file_atomic(book.dir / "art" / "gone.png", std::string("not a picture"));
    EXPECT_EQ(
        test::error_of([&] { book.write(book.dir / "x.pdf", 0, {}, true); }).rfind("rendering page \"Owl\": ", 0), 0u);
    fs::remove(book.dir / "art" / "gone.png");
    EXPECT_EQ(read_text(book.dir / "x.pdf"), before);
    for (const std::string& name : names_in(book.dir.path()))
        EXPECT_FALSE(is_stale_temporary_name(name)) << name;
    // A page that prints its trace needs only the trace, its drawing away.
    book.project.art_mode = model::ArtMode::monochrome;
    book.project.pages[3].mono_processed = true;
    const fs::path trace = artwork::mono_art_path(book.dir.path(), book.project.pages[3].id);
    fs::create_directories(trace.parent_path());
    fs::copy_file(book.dir / "art" / "dot.png", trace);
    // Owl's drawing "gone.png" was removed above, so this export can succeed only by reading the
    // trace. Once the trace is gone too, the page counts as missing its picture.
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "traced.pdf", 0, {}, true); }), "(no error)");
    fs::remove(trace);
    EXPECT_EQ(
        test::error_of([&] { book.write(book.dir / "traced.pdf", 0, {}, true); }).rfind("The picture of page", 0), 0u);
    book.project.art_mode = model::ArtMode::line_art;
    book.project.pages[3].mono_processed = false;

    // The replacement without artwork fails only when a blank would show it.
    book.project.pages[3].file = "dot.png";
    book.project.pdf.blank_replacement.enabled = true;
    book.project.pdf.blank_replacement.page.file = "";
    // Two pages with no blanks between, after or as padding leave no slot for the replacement, so
    // its empty file name does no harm yet.
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "x.pdf", 0, {}, true); }), "(no error)");
    book.project.pdf.blank_page_between = true;
    EXPECT_EQ(test::error_of([&] { book.write(book.dir / "x.pdf", 0, {}, true); }),
        "Choose or generate artwork for the global blank-page replacement, or turn it off before exporting.");

    // A stored name that is no picture of the book is dropped, not followed.
    for (const std::string name : {"../../../../secret.png", "gone.png"}) {
        book.project.pdf.blank_replacement.page.file = name;
        const exports::ExportResult result = book.write(book.dir / "x.pdf", 0, {}, true);
        ASSERT_FALSE(result.warnings.empty());
        EXPECT_EQ(result.warnings.back(),
            "The blank-page artwork \"" + name +
                "\" is not a picture of this book any more, so the automatic blank pages print empty. Draw or "
                "choose artwork for them again.");
        ASSERT_FALSE(result.checks.empty());
        EXPECT_EQ(result.checks.back(), (model::Check{"blank-art-gone", {{"file", name}}, result.warnings.back()}));
    }
}

// A page-title face that cannot be had never fails the export: the shipped
// face prints in its place and the export says so once.
TEST(InteriorPdf, TitleFontThatCannotBeHadFallsBack)
{
    Book book;
    book.project.trim = {4, 5};
    model::TextStyle title;
    title.id = "page-title";
    title.name = "Page title";
    title.family = "No Such Face";
    title.size_pt = 18;
    book.project.text_styles.push_back(title);
    book.add("Fox", "dot.png").title = "The Fox";
    book.add("Owl", "dot.png").title = "The Owl";
    const exports::ExportResult result = book.write(book.dir / "titled.pdf");
    EXPECT_EQ(result.page_count, 2u);
    // Both pages have a title in this style, yet the list holds one warning: the fallback is
    // reported per style, not per page. Nothing here sets a weight, so the 700 is a default.
    EXPECT_EQ(result.warnings,
        std::vector<std::string>{"\"No Such Face\" (700) cannot be loaded, so the text style \"Page title\" prints in "
                                 "Lato Bold instead: \"No Such Face\" (700) is not a usable font: no font file for "
                                 "this family"});
    ASSERT_EQ(result.checks.size(), 1u);
    EXPECT_EQ(result.checks[0].code, "text-font-fallback");
    EXPECT_EQ(result.checks[0].text, result.warnings[0]);
    EXPECT_TRUE(test::passes_qpdf_check(book.dir / "titled.pdf"));
}

TEST(InteriorPdf, ReplacementSlots)
{
    Book book;
    book.add("A", "dot.png").skip_blank_after = true;
    book.add("B", "dot.png");
    book.add("C", "dot.png");
    book.project.pdf.blank_replacement.enabled = true;
    book.project.pdf.blank_page_between = true;
    book.project.pdf.blank_after_last = true;
    // A skips the blank after it, which leaves A, B, blank, C, blank. That is five slots, and
    // padding to an even number adds the sixth.
    book.project.pdf.pad_to_even = true;
    // Slots: A, B, blank, C, blank, pad blank.
    const auto slots = page_numbers::interior_slots(book.project);
    ASSERT_EQ(slots.size(), 6u);
    std::string shown;
    for (std::size_t i = 0; i < slots.size(); ++i)
        shown += page_numbers::blank_replacement_for_slot(book.project, slots, i) ? 'R' : '.';
    // The replacement goes into the blanks that follow pages, slots 2 and 4. The padding blank at
    // the end stays empty.
    EXPECT_EQ(shown, "..R.R.");
    book.project.pdf.blank_after_last = false;
    book.project.pdf.pad_to_even = false;
    const auto fewer = page_numbers::interior_slots(book.project); // A, B, blank, C
    ASSERT_EQ(fewer.size(), 4u);
    EXPECT_NE(page_numbers::blank_replacement_for_slot(book.project, fewer, 2), nullptr);
    // Slot 3 is page C itself, and a slot with a page gets no replacement.
    EXPECT_EQ(page_numbers::blank_replacement_for_slot(book.project, fewer, 3), nullptr);

    // With alternating sides the replacement's picture is stored once per side.
    book.project.pdf.blank_replacement.page.file = "dot.png";
    book.project.pdf.alternate_gutter = true;
    book.project.pdf.blank_after_last = true;
    book.project.pages[0].skip_blank_after = false;
    // The skip moves from A to B, and with D added the replacement falls on slots 2, 5 and 7,
    // counted from 1: one even side and two odd ones.
    book.project.pages[1].skip_blank_after = true;
    book.add("D", "dot.png");
    book.write(book.dir / "alt.pdf"); // A R B C R D R: the replacement on both sides
    std::string pdf = read_text(book.dir / "alt.pdf");
    std::size_t images = 0;
    // Stepping one byte past each match keeps the search from finding the same one for ever.
    for (std::size_t at = 0; (at = pdf.find("/Subtype /Image", at)) != std::string::npos; ++at)
        ++images;
    // Four pages have a picture each, and the replacement has one for the even side and one shared
    // by both odd sides.
    EXPECT_EQ(images, 6u);
    EXPECT_TRUE(test::passes_qpdf_check(book.dir / "alt.pdf"));
}

// The file is streamed through a temporary of its own: a "<file>.tmp"
// already beside the target (another export's, or a link planted there) is
// neither written through nor removed, and a failed export adds nothing.
TEST(InteriorPdf, StreamsThroughATemporaryOfItsOwn)
{
    Book book;
    book.add("A", "dot.png");
    const fs::path out = book.dir / "out";
    fs::create_directories(out);
    write_file_atomic(out / "victim", std::string_view("keep"));
    fs::create_symlink(out / "victim", out / "book.pdf.tmp");
    book.write(out / "book.pdf");
    EXPECT_TRUE(test::passes_qpdf_check(out / "book.pdf"));
    EXPECT_EQ(read_text(out / "victim"), "keep");

    const std::string before = read_text(out / "book.pdf");
    // The picture exists but cannot be decoded, so the export gets past its first checks and fails
    // while rendering. The earlier PDF, the link and its target must all be as before.
    book.project.pages[0].file = "unreadable.png";
    write_file_atomic(book.dir / "art" / "unreadable.png", std::string_view("not a picture"));
    EXPECT_EQ(test::error_of([&] { book.write(out / "book.pdf"); }).rfind("rendering page \"A\": ", 0), 0u);
    EXPECT_EQ(read_text(out / "book.pdf"), before);
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"book.pdf", "book.pdf.tmp", "victim"}));
    EXPECT_TRUE(fs::is_symlink(out / "book.pdf.tmp"));
}

TEST(InteriorPdf, CopyThatFailsPartWayKeepsTheEarlierFile)
{
    Book book;
    book.add("A", "dot.png");
    book.add("B", "red.png");
    const fs::path chosen = book.dir / "chosen" / "book.pdf";
    fs::create_directories(chosen.parent_path());
    const fs::path first = book.dir / "first.pdf";
    book.write(first);
    bookzip::copy_to_chosen_location(first, "file://" + chosen.string());
    const std::string earlier = read_text(chosen);
    ASSERT_EQ(earlier, read_text(first));

    book.project.pdf.background = "#ffeedd";
    const fs::path second = book.dir / "second.pdf";
    book.write(second);
    const std::uintmax_t size = fs::file_size(second);
    // The two PDFs have to differ, or finding the earlier text after the failed copy would prove
    // nothing.
    ASSERT_NE(read_text(second), earlier);

    // A child limited to files of half the new PDF's size makes the copy's
    // writes fail with EFBIG after its first half has landed.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    // The limit applies to a whole process, so it is set in a child and the test's own later
    // writes are not bound by it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        // By default this signal ends the process. Ignored, it lets the write return an error that
        // the copy can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{size / 2, size / 2};
        std::string text = ::setrlimit(RLIMIT_FSIZE, &limit) != 0
            ? "setrlimit failed"
            : test::error_of([&] { bookzip::copy_to_chosen_location(second, "file://" + chosen.string()); });
        // The message goes to the parent through the pipe. The result is stored only because the
        // compiler may warn when it is dropped. The child then leaves with _exit, so it does not
        // run the parent's exit handlers or go on with the tests.
        const ssize_t ignored = ::write(channel[1], text.data(), text.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string error;
    char buffer[512];
    // Reading ends when no writer is left. The parent closed its own copy of the write end just
    // before; with that still open the loop would wait for ever.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The sentence names the place the user chose, not a temporary file.
    EXPECT_EQ(error, "copying the file to the chosen location: cannot write " + chosen.string() + ": File too large");
    EXPECT_EQ(read_text(chosen), earlier);
    // The half-written copy is gone, and the earlier file stands alone and whole.
    EXPECT_EQ(names_in(chosen.parent_path()), std::vector<std::string>{"book.pdf"});
    EXPECT_TRUE(test::passes_qpdf_check(chosen));
}
