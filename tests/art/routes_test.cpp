// The pure pieces of the drawing routes: relay titles and labels, the
// contact sheet and the refine instruction.
#include "art/art.hpp"
#include "base/files.hpp"
#include "imgops/decode.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::art;

namespace {

// The page number is the page's place in the book, looked up by its id. Names are trimmed, and a
// blank part falls out together with its separator.
TEST(RelayLabels, TitlesModelsAndProviders)
{
    model::Project book = model::default_project();
    book.name = "Sea Animals";
    model::Page one, two, three, four;
    one.id = "a";
    two.id = "b";
    three.id = "c";
    three.name = " Lion ";
    four.id = "d";
    book.pages = {one, two, three, four};
    EXPECT_EQ(cindral_page_title(book, "c", ""), "Sea Animals \u00b7 page 3 \u00b7 Lion");
    EXPECT_EQ(cindral_page_title(book, "c", "refine"), "Sea Animals \u00b7 refine page 3 \u00b7 Lion");
    // The replacement page is not one of book.pages, so it has no number and the title says just
    // "page".
    EXPECT_EQ(cindral_page_title(book, book.pdf.blank_replacement.page.id, ""),
        "Sea Animals \u00b7 page \u00b7 " + book.pdf.blank_replacement.page.name);
    book.name = " ";
    EXPECT_EQ(cindral_page_title(book, "d", ""), "page 4");

    settings::AppSettings s = settings::default_settings();
    EXPECT_EQ(cindral_model_label(s), "cindral/chatgpt");
    s.cindral_provider = "  ";
    EXPECT_EQ(cindral_model_label(s), "cindral");
    s.cindral_model = "m";
    // Without a provider the settings come back untouched. With one, the image source switches to
    // the relay and the model is emptied, so "m", set beside the former provider, is not carried
    // over.
    EXPECT_EQ(settings_with_cindral_provider(s, std::nullopt), s);
    settings::AppSettings gemini = settings_with_cindral_provider(s, jobs::CindralProvider::gemini);
    EXPECT_EQ(gemini.image_source, settings::ImageSource::cindral);
    EXPECT_EQ(gemini.cindral_provider, "gemini");
    EXPECT_EQ(gemini.cindral_model, "");
}

imgops::RgbImage filled(std::uint32_t width, std::uint32_t height, std::uint8_t value)
{
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3, value)};
}

TEST(ContactSheet, GridSizesAndPlacement)
{
    EXPECT_EQ(build_contact_sheet({}), std::nullopt);
    // Tiles are 1536 divided by the number of columns: five pictures take three columns of 512 and
    // two rows, hence 1536 by 1024. A hundred fit ten columns of 160, where an even split of 1536
    // would leave only 153.
    const std::pair<std::size_t, std::pair<std::uint32_t, std::uint32_t>> sizes[] = {{1, {1536, 1536}},
        {2, {1536, 768}}, {3, {1536, 1536}}, {4, {1536, 1536}}, {5, {1536, 1024}}, {100, {1600, 1600}}};
    for (const auto& [count, size] : sizes) {
        std::vector<imgops::RgbImage> pictures(count, filled(8, 8, 0));
        auto sheet = build_contact_sheet(pictures);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(std::pair(sheet->width, sheet->height), size) << count;
    }

    // Five pictures: tiles of 512 in three columns; a wide picture is centred
    // on white within its tile, and the sixth cell stays white.
    std::vector<imgops::RgbImage> pictures{
        filled(10, 10, 10), filled(10, 10, 20), filled(20, 10, 30), filled(10, 10, 40), filled(10, 10, 50)};
    auto sheet = build_contact_sheet(pictures);
    ASSERT_TRUE(sheet);
    // Reads the red channel alone, which is enough because filled gives the three channels of a
    // pixel the same value.
    auto at = [&](std::uint32_t x, std::uint32_t y) { return sheet->pixels[(std::size_t(y) * sheet->width + x) * 3]; };
    EXPECT_EQ(at(256, 256), 10);
    EXPECT_EQ(at(512 + 256, 256), 20);
    EXPECT_EQ(at(1024 + 256, 256), 30);
    // Fitted into a tile 512 wide, a 20 by 10 picture is at most 256 high, so at least 128 rows
    // above it stay white.
    EXPECT_EQ(at(1024 + 256, 20), 255); // above the wide picture
    EXPECT_EQ(at(256, 512 + 256), 40);
    EXPECT_EQ(at(512 + 256, 512 + 256), 50);
    EXPECT_EQ(at(1024 + 256, 512 + 256), 255);
}

TEST(RefineText, MatchesGoldens)
{
    const RefineContext full{" Bold clean outlines ", model::ArtMode::line_art, 5};
    // The golden files fix the whole text to the byte, so a change of wording has to be made there
    // too. The checks further down look only at parts of the text.
    EXPECT_EQ(refine_instruction_text("Make the lion's mane curly.\nKeep the cub.", 2550, 3300, full),
        read_file_text(FOLVYN_TEST_DATA "/refine_with_context.txt"));
    EXPECT_EQ(refine_instruction_text("Add a hat.", 2550, 2550, {"", model::ArtMode::line_art, 0}),
        read_file_text(FOLVYN_TEST_DATA "/refine_plain.txt"));

    // A style and no context pictures: the block without the TWO images lines.
    const std::string styled = refine_instruction_text("x", 0, 0, {"Soft", model::ArtMode::color, 0});
    EXPECT_NE(styled.find("The house style of the book is: Soft\nThe pages are drawn as: full-colour "
                          "illustration\n\nTASK TYPE:"),
        std::string::npos);
    EXPECT_NE(styled.find("- Always keep to the book's print rules: Finished FULL-COLOUR artwork"), std::string::npos);
    EXPECT_EQ(styled.find("TWO images"), std::string::npos);
    // A width and height of 0 give no ratio to work out, and the text then asks for a square.
    EXPECT_NE(styled.find("one SQUARE (1:1) image"), std::string::npos);
}

} // namespace
