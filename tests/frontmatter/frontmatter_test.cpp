#include "frontmatter/copyright.hpp"

#include "artwork/ink.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "imgops/decode.hpp"
#include "support/temp_dir.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace folvyn;
using namespace folvyn::frontmatter;
namespace fs = std::filesystem;

namespace {

using folvyn::test::error_of;

// An 8.5 x 11 in book of `count` artwork pages whose first page is a copyright page.
model::Project book(std::size_t count)
{
    model::Project project = model::default_project();
    project.name = "  Sea Animals ";
    project.author = "  Ada Lovelace ";
    for (std::size_t i = 0; i < count; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        page.name = "Page " + std::to_string(i);
        project.pages.push_back(page);
    }
    // Needs at least one page, so count must not be 0.
    project.pages[0].kind = model::PageKind::copyright;
    return project;
}

std::string lines_text(int count)
{
    // Newlines go between the lines and not after the last, because a trailing newline would count
    // as one more empty line.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? "\n" : "") + std::string("Line");
    return text;
}

} // namespace

TEST(CopyrightFont, BuiltInLatoRegular)
{
    const GlyphFont& font = copyright_font();
    // The same address both times shows that one shared font object is handed out, which is why
    // its use from several threads matters.
    EXPECT_EQ(&font, &copyright_font());
    EXPECT_EQ(font.units_per_em(), 2000u);
    // With an em of 50 pixels this is 1974 of the font's 2000 units.
    EXPECT_FLOAT_EQ(font.ascent(), 49.35f);
    EXPECT_TRUE(font.glyph_index(U'A').has_value());
    EXPECT_FALSE(font.glyph_index(U'\u4e00').has_value());
    // Shared by several threads at once.
    std::vector<std::jthread> threads;
    // The jthreads join when the vector is destroyed at the end of the test, so no thread outlives
    // it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (char32_t c = U'a'; c <= U'z'; ++c)
                EXPECT_GT(copyright_font().bitmap(*copyright_font().glyph_index(c)).height, 0u);
        });
}

TEST(CopyrightLayout, WorkedNumbersOfALetterBook)
{
    // At 300 pixels an inch the page is 2550 x 3300. Page one is a right-hand page with 0.375 in
    // at the gutter and 0.25 in outside, so its live area runs from 112.5 to 2475 with its centre
    // at 1293.75. The column reaches 1031.25 to either side, which puts its right edge at 2325,
    // 225 from the paper's edge.
    const model::Project project = book(100);
    const CopyrightColumn column = copyright_column(project, "p0");
    EXPECT_EQ(column.width, 2550u);
    EXPECT_EQ(column.height, 3300u);
    EXPECT_FLOAT_EQ(column.margin, 225);
    EXPECT_FLOAT_EQ(column.center_x, 1293.75f);
    EXPECT_FLOAT_EQ(column.column_width, 2062.5f);
    // Lines are 75 pixels apart and the block ends at the bottom margin. With 38 lines the top is
    // 3300 - 225 - 38 * 75 = 225, and adding the ascent of 49.35 gives 274.35, rounded to 274. The
    // last line starts 37 * 75 lower, at 3049.35.
    EXPECT_EQ(copyright_baseline(column, copyright_font().ascent(), 0, 38), 274);
    EXPECT_EQ(copyright_baseline(column, copyright_font().ascent(), 37, 38), 3049);

    model::Project fits = project;
    // Between the two margins there are 3300 - 450 = 2850 pixels, exactly 38 lines of 75. A 39th
    // would need 2925.
    fits.pages[0].copyright_text = lines_text(38);
    EXPECT_EQ(render_copyright_page(fits, fits.pages[0]).width, 2550u);
    fits.pages[0].copyright_text = lines_text(39);
    EXPECT_EQ(error_of([&] { render_copyright_page(fits, fits.pages[0]); }),
        "Copyright text does not fit on one page; shorten it or remove empty lines");

    // The ebook's working copy has no margins: the column is centred on the page, M stays.
    model::Project ebook = project;
    ebook.pdf.no_margins = true;
    const CopyrightColumn centred = copyright_column(ebook, "p0");
    EXPECT_FLOAT_EQ(centred.center_x, 1275);
    // The column still keeps 225 from both edges of the paper: 2550 - 450 = 2100.
    EXPECT_FLOAT_EQ(centred.column_width, 2100);
    EXPECT_FLOAT_EQ(centred.margin, 225);
}

TEST(CopyrightLayout, LineBreaking)
{
    const GlyphFont& font = copyright_font();
    // The default width is the column of the letter book measured above.
    auto lines = [&](std::string_view text, float width = 2062.5f) { return break_copyright_lines(font, text, width); };
    // The result is never empty: no text still makes one line, and each newline starts another,
    // even at the very end.
    EXPECT_EQ(lines(""), std::vector<std::string>{""});
    EXPECT_EQ(lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(lines("a\n"), (std::vector<std::string>{"a", ""}));
    // Runs of spaces, tabs and no-break spaces shrink to one space, and a line's ends are trimmed.
    // A line of blanks alone stays as an empty line, so the spacing between paragraphs survives.
    EXPECT_EQ(lines("  All \t rights\u00a0 reserved.  \n \t "), (std::vector<std::string>{"All rights reserved.", ""}));

    // A word exactly as wide as the column fits; a hair wider does not.
    const float word = text_width(font, "Copyright");
    EXPECT_EQ(lines("Copyright", word), std::vector<std::string>{"Copyright"});
    // An overlong word is an error and is not split, since a break inside a name or number would
    // alter the text.
    EXPECT_EQ(error_of([&] { lines("Copyright", word - 0.01f); }), "A copyright word is too long to fit on the page");
    // Greedy filling: a line takes the next word only while it stays within the column.
    const float two = text_width(font, "ab ab");
    // The column holds exactly two of the three words, so the third moves down. A hundredth of a
    // pixel less and every word stands alone.
    EXPECT_EQ(lines("ab ab ab", two), (std::vector<std::string>{"ab ab", "ab"}));
    EXPECT_EQ(lines("ab ab ab", two - 0.01f), (std::vector<std::string>{"ab", "ab", "ab"}));
    // The widened line is measured as one text: a column exactly as wide as
    // these two words holds them, although adding the words' own widths
    // rounds to a hair more.
    const std::string exact = "8 QZN";
    EXPECT_EQ(lines(exact, text_width(font, exact)), std::vector<std::string>{exact});
}

TEST(CopyrightPage, BlankEmptyAndLimits)
{
    model::Project project = book(3);
    project.pages[1].kind = model::PageKind::blank;
    // The character has no glyph in the font, so this page could not be drawn if its text were
    // looked at.
    project.pages[1].copyright_text = "ignored on a blank page \u4e00";
    const imgops::RgbImage blank = render_copyright_page(project, project.pages[1]);
    EXPECT_EQ(blank, imgops::solid_rgb_image(2550, 3300, imgops::white));
    EXPECT_EQ(render_copyright_page(project, project.pages[0]), blank); // empty text: one empty line

    // 6000 characters are laid out (and here do not fit); 6001 fail before any layout.
    std::string text;
    while (text.size() < 6000)
        text += "word ";
    // The loop already stops at exactly 6000, being 1200 copies of a five-byte word. The resize
    // keeps the count right should the word change to a length that overshoots.
    text.resize(6000);
    project.pages[0].copyright_text = text;
    // Complaining about the fit, and not the length, shows that 6000 characters got past the
    // length check.
    EXPECT_EQ(error_of([&] { render_copyright_page(project, project.pages[0]); }),
        "Copyright text does not fit on one page; shorten it or remove empty lines");
    project.pages[0].copyright_text = text + "\u00e9";
    EXPECT_EQ(error_of([&] { render_copyright_page(project, project.pages[0]); }),
        "Copyright text is too long; keep it to one page");

    project.pages[0].copyright_text = "Made in \u4e00";
    EXPECT_EQ(error_of([&] { render_copyright_page(project, project.pages[0]); }),
        "The copyright font does not support the character \u4e00");
}

TEST(CopyrightPage, TextSitsOnTheBottomMarginCentredOnTheLiveArea)
{
    model::Project project = book(100);
    // H has no descender and is symmetrical, so the lowest ink lies right above the baseline and
    // the middle of the ink is close to the middle of the line.
    project.pages[0].copyright_text = "HHHH";
    const imgops::RgbImage image = render_copyright_page(project, project.pages[0]);
    const std::optional<artwork::PixelRect> ink = artwork::ink_pixel_rect(image, imgops::white);
    ASSERT_TRUE(ink.has_value());
    // One line: baseline round(3300 - 225 - 75 + 49.35) = 3049; capitals stand on it.
    EXPECT_EQ(ink->top + ink->height - 1, 3048u);
    // The em is 50 pixels, and 0.72 of it is 36.
    EXPECT_NEAR(ink->top, 3049 - 36, 2); // cap height of Lato is about 0.72 em
    const double centre = ink->left + ink->width / 2.0;
    // The tolerance takes up rounding and the blank space at the sides of the outer letters.
    EXPECT_NEAR(centre, 1293.75, 3);
    // The text is black: the darkest pixel is black.
    EXPECT_EQ(*std::min_element(image.pixels.begin(), image.pixels.end()), 0);
}

TEST(CopyrightTemplate, FillsAuthorThenTitle)
{
    model::Project project = book(1);
    // The author is trimmed but the title goes in as it stands, which is where the three spaces
    // after the colon come from.
    EXPECT_EQ(fill_copyright_template(project, "(c) {author}: {title}. {author}"),
        "(c) Ada Lovelace:   Sea Animals . Ada Lovelace");
    // The author goes in first, so a {title} inside it is filled by the second step. The reverse
    // does not hold: an {author} brought in by the title stays as it is.
    project.author = " by {title} ";
    EXPECT_EQ(fill_copyright_template(project, "{author}"), "by   Sea Animals ");
    project.name = "{author}";
    EXPECT_EQ(fill_copyright_template(project, "{title}"), "{author}");
    // The author turns the text into "{authby {title}or}", then the title puts "{author}" in the
    // middle. No further round follows, so filling ends even when the values name each other.
    EXPECT_EQ(fill_copyright_template(project, "{auth{author}or}"), "{authby {author}or}");
}

TEST(CopyrightImageKey, RecordAndDisplayNumbers)
{
    model::Project project = book(100);
    project.pages[0].copyright_text = "(c) {author}";
    // The key holds the filled text, so a change of author or title alters it even when the page's
    // template stays the same.
    EXPECT_EQ(copyright_image_key(project, project.pages[0]),
        "native/v3-safe-center;Copyright;Trim { width: 8.5, height: 11.0 };0.375;0.375;(c) Ada Lovelace");
    project.pages[0].kind = model::PageKind::blank;
    // Very small and very large trim sizes switch to exponents, while 0.0001 below is still
    // written out. The spelling matters, since a different form of the same number would make a
    // different key.
    project.trim = {1e-5, 2e16};
    // A margin of 1 in exceeds both minimum margins, so it is used for both numbers. The 0.1 tried
    // below is too small and is raised to 0.375.
    project.pdf.margin_in = 1;
    EXPECT_EQ(copyright_image_key(project, project.pages[0]),
        "native/v3-safe-center;Blank;Trim { width: 1e-5, height: 2e16 };1;1;(c) Ada Lovelace");
    project.trim = {0.0001, 123456.25};
    project.pdf.margin_in = 0.1;
    EXPECT_EQ(copyright_image_key(project, project.pages[0]),
        "native/v3-safe-center;Blank;Trim { width: 0.0001, height: 123456.25 };0.375;0.375;(c) Ada Lovelace");
    // A verso copyright page: its content starts at the outer margin.
    project.pages.insert(project.pages.begin(), model::Page{});
    project.pages[0].id = "front";
    EXPECT_EQ(copyright_image_key(project, project.pages[1]),
        "native/v3-safe-center;Blank;Trim { width: 0.0001, height: 123456.25 };0.25;0.375;(c) Ada Lovelace");
}

TEST(RegenerateCopyrightPages, FilesMetricsAndReuse)
{
    test::TempDir dir;
    model::Project project = book(100);
    project.pages[0].copyright_text = "Copyright {author}\n\n{title}";
    // Both flags are switched on so that their reset by the pass can be seen.
    project.pages[0].border_enabled = true;
    project.pages[0].mono_processed = true;
    project.pages[1].kind = model::PageKind::blank;
    project.pages[2].copyright_text = "{title} stays in an artwork page's text";

    regenerate_copyright_pages(project, dir.path());
    const model::Page& copyright = project.pages[0];
    // The filled text replaces the template in the project itself, so a later change of title no
    // longer reaches this page.
    EXPECT_EQ(copyright.copyright_text, "Copyright Ada Lovelace\n\n  Sea Animals ");
    EXPECT_EQ(project.pages[2].copyright_text, "  Sea Animals  stays in an artwork page's text");
    EXPECT_TRUE(project.pages[2].file.empty());
    // The name is the prefix, 24 characters that depend on the page's content, and a
    // four-character ending.
    ASSERT_EQ(copyright.file.size(), std::string("native-").size() + 24 + 4);
    EXPECT_EQ(copyright.file.rfind("native-", 0), 0u);
    EXPECT_EQ(copyright.metrics, (model::PageMetrics{2550, 3300, {0, 0, 1, 1}, std::nullopt}));
    EXPECT_EQ(copyright.border_enabled, false);
    EXPECT_FALSE(copyright.mono_processed);
    EXPECT_NE(project.pages[1].file, copyright.file);
    // Reading the file back gives the same pixels as drawing again, so saving loses nothing. The
    // page now holds filled text, which shows that filling it a second time changes nothing here.
    const imgops::RgbImage drawn = imgops::load_image_scaled(dir / "art" / copyright.file, imgops::white);
    EXPECT_EQ(drawn, render_copyright_page(project, copyright));
    EXPECT_EQ(imgops::load_image_scaled(dir / "art" / project.pages[1].file, imgops::white),
        imgops::solid_rgb_image(2550, 3300, imgops::white));

    // Unchanged: the same names and nothing rendered (a file already there is left as it is).
    const std::string first_name = copyright.file;
    // The placeholder is no picture at all, so finding it intact proves that the file's presence
    // alone decides and its content is not looked at.
    write_file_atomic(dir / "art" / first_name, std::string_view("placeholder"));
    regenerate_copyright_pages(project, dir.path());
    EXPECT_EQ(project.pages[0].file, first_name);
    EXPECT_EQ(read_file_text(dir / "art" / first_name), "placeholder");

    // Everything that shapes the picture changes the name.
    auto name_after = [&](const std::function<void(model::Project&)>& change) {
        // Each change is made to a fresh copy, so the changes do not add up and every name is
        // compared with the same starting point.
        model::Project copy = project;
        change(copy);
        regenerate_copyright_pages(copy, dir.path());
        return copy.pages[0].file;
    };
    EXPECT_NE(name_after([](model::Project& p) { p.trim.width = 6; }), first_name);
    EXPECT_NE(name_after([](model::Project& p) { p.pages[0].copyright_text += "!"; }), first_name);
    // The page moved to a verso position.
    model::Project moved = project;
    const model::Page front = moved.pages[2];
    moved.pages.insert(moved.pages.begin(), front);
    // The copied page gets an id of its own, because pages are looked up by id.
    moved.pages[0].id = "x";
    regenerate_copyright_pages(moved, dir.path());
    EXPECT_NE(moved.pages[1].file, first_name);
    // 150 -> 151 interior pages steps the gutter (the 101st page plus its padding blank, etc.).
    model::Project p150 = book(150);
    p150.pages[0].copyright_text = project.pages[0].copyright_text;
    model::Project p151 = p150;
    p151.pages.push_back(p151.pages[2]);
    p151.pages.back().id = "extra";
    // With padding on, 151 pages would grow by a blank one. Switching it off leaves just 150
    // against 151, and with equal text only the page count can make the names differ.
    p151.pdf.pad_to_even = false;
    p150.pdf.pad_to_even = false;
    regenerate_copyright_pages(p150, dir.path());
    regenerate_copyright_pages(p151, dir.path());
    EXPECT_NE(p150.pages[0].file, p151.pages[0].file);
}

TEST(RegenerateCopyrightPages, StopsAtTheFirstErrorKeepingEarlierPages)
{
    test::TempDir dir;
    model::Project project = book(5);
    project.pages[1].kind = model::PageKind::copyright;
    // The text is filled before its length is checked, so this page keeps its filled text even
    // though drawing fails.
    project.pages[1].copyright_text = std::string(6001, 'x') + "{title}";
    project.pages[1].file = "old.png";
    project.pages[2].kind = model::PageKind::blank;
    project.pages[2].file = "old-blank.png";
    project.pages[3].copyright_text = "{author}";
    EXPECT_EQ(error_of([&] { regenerate_copyright_pages(project, dir.path()); }),
        "Copyright text is too long; keep it to one page");
    // Pages are handled one after another with no rollback. Page 0 is finished, page 1 keeps its
    // old file and has no metrics, and pages 2 and 3 are never reached, which is why {author} is
    // still unfilled.
    EXPECT_EQ(project.pages[0].file.rfind("native-", 0), 0u);
    EXPECT_EQ(project.pages[1].file, "old.png");
    EXPECT_FALSE(project.pages[1].metrics.has_value());
    EXPECT_EQ(project.pages[1].copyright_text, std::string(6001, 'x') + "  Sea Animals ");
    EXPECT_EQ(project.pages[2].file, "old-blank.png");
    EXPECT_EQ(project.pages[3].copyright_text, "{author}");

    // A folder that cannot be created is returned as it stands.
    model::Project other = book(1);
    write_file_atomic(dir / "file-not-folder", std::string_view("x"));
    // The wording comes from the system and may vary, so the test only asks that there is some
    // error.
    EXPECT_NE(error_of([&] { regenerate_copyright_pages(other, dir / "file-not-folder"); }), "(no error)");
    EXPECT_TRUE(other.pages[0].file.empty());
}
