/*
 * Checks the fonts embedded in the program against the committed files they come from, then checks
 * the lookup by family and weight. The manifest drives the first test: each entry leads to a file,
 * a hash, the embedded bytes, a FreeType face and a licence text. The manifest and builtin_fonts()
 * are compared index by index, so both must keep the same order.
 */
#include "fonts/fonts.hpp"

#include "base/files.hpp"
#include "base/ids.hpp"
#include "json/json_text.hpp"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <set>

using namespace folvyn;
using namespace folvyn::fonts;

namespace {

// The build has to define FOLVYN_SOURCE_DIR, and the source tree must still be there when the test
// runs, since files are read from it.
const fs::path cover_dir = fs::path(FOLVYN_SOURCE_DIR) / "assets/fonts/cover";

// Builds the part of a file name that stands for the family: "Castoro Titling" gives
// "castorotitling", so weight 400 gives "castorotitling-400.ttf". Only spaces are dropped; other
// punctuation would stay.
std::string stem_of(std::string_view family)
{
    std::string stem;
    for (char c : family) {
        // The cast matters because std::tolower is undefined for negative values, which a plain
        // char can hold.
        if (c != ' ')
            stem.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return stem;
}

} // namespace

// Every shipped family: the embedded bytes are the committed file, match the
// manifest's hash, open in FreeType as a static face at the listed weight,
// and carry their licence.
TEST(BuiltinFonts, ManifestFilesAndFaces)
{
    Json manifest = Json::parse(read_file_text(cover_dir / "manifest.json"));
    ASSERT_EQ(manifest.size(), 52u);
    // Asserted before the loop because builtin_fonts() is indexed there with the manifest's
    // positions.
    ASSERT_EQ(builtin_fonts().size(), 52u);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::set<std::string> families;
    for (std::size_t i = 0; i < manifest.size(); ++i) {
        const Json& entry = manifest[i];
        const std::string family = entry["family"];
        const std::uint32_t weight = entry["weight"];
        SCOPED_TRACE(family);
        families.insert(family);
        EXPECT_EQ(entry["file"], stem_of(family) + "-" + std::to_string(weight) + ".ttf");
        std::vector<std::uint8_t> file = read_file_bytes(cover_dir / std::string(entry["file"]));
        EXPECT_EQ(hex_lower(sha256(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))),
            entry["sha256"]);
        auto embedded = builtin_font_data(family, weight);
        ASSERT_TRUE(embedded.has_value());
        // The form with four iterators also fails when the lengths differ, so a truncated copy is
        // noticed.
        EXPECT_TRUE(std::equal(embedded->begin(), embedded->end(), file.begin(), file.end()));
        EXPECT_EQ(builtin_fonts()[i].family, family);

        FT_Face face = nullptr;
        // FreeType does not copy the buffer, so the embedded bytes have to stay valid until
        // FT_Done_Face.
        ASSERT_EQ(FT_New_Memory_Face(library, embedded->data(), FT_Long(embedded->size()), 0, &face), 0);
        EXPECT_FALSE(FT_HAS_MULTIPLE_MASTERS(face)) << "a variable font";
        // The table belongs to the face and is not freed here; the pointer is null when the font
        // has no OS/2 table.
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        ASSERT_NE(os2, nullptr);
        EXPECT_EQ(os2->usWeightClass, weight);
        // Index 0 is the missing glyph, so this proves that the face maps a basic letter.
        EXPECT_NE(FT_Get_Char_Index(face, 'A'), 0u);
        FT_Done_Face(face);

        std::string licence = read_file_text(cover_dir / (stem_of(family) + "-OFL.txt"));
        EXPECT_NE(licence.find("SIL Open Font License"), std::string::npos);
    }
    FT_Done_FreeType(library);
    // The set is the curated display fonts plus the presets' text families.
    std::set<std::string> expected;
    for (const CuratedFont& font : fontnames::curated_fonts())
        expected.insert(std::string(font.family));
    for (const TypographyPreset& preset : fontnames::typography_presets())
        expected.insert(std::string(preset.text_family));
    // Equality works in both directions: a shipped file no table names fails, and so does a named
    // family without a file.
    EXPECT_EQ(families, expected);
}

TEST(BuiltinFonts, OnlyAtTheirOneWeightAndExactName)
{
    EXPECT_TRUE(builtin_font_data("Sigmar", 400));
    EXPECT_FALSE(builtin_font_data("Sigmar", 700));
    // There is no case folding or trimming at this level, so callers must first resolve a name to
    // its listed spelling.
    EXPECT_FALSE(builtin_font_data("sigmar", 400));
    EXPECT_FALSE(builtin_font_data("Sigmar ", 400));
    EXPECT_TRUE(builtin_font_data("Newsreader", 500));
    EXPECT_FALSE(builtin_font_data("Newsreader", 400));
    EXPECT_TRUE(builtin_font_data("Instrument Sans", 600));
    EXPECT_TRUE(builtin_font_data("Grenze", 600));
    EXPECT_TRUE(builtin_font_data("Grenze Gotisch", 700));
    // The page faces the program carries, at their two weights.
    EXPECT_TRUE(builtin_font_data("Lato", 400));
    EXPECT_TRUE(builtin_font_data("Lato", 700));
    EXPECT_FALSE(builtin_font_data("Lato", 500));
    // Each curated display font is built in at the weight the table lists.
    for (const CuratedFont& font : fontnames::curated_fonts())
        EXPECT_TRUE(builtin_font_data(font.family, font.weight)) << font.family;
}
