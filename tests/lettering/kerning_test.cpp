#include "fonts/kerning.hpp"
#include "lettering/measure.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace folvyn::lettering {
namespace {

using test::font_path;
using test::load_test_font;
using fonts::KerningTables;
using fonts::kerning_index_budget;

TEST(PairKerning, GposFeatureSumsEveryKernLookupOnce)
{
    const CoverFont& font = test::box_font();
    struct Case {
        char32_t left, right;
        double ems;
    };
    for (const Case& c : std::initializer_list<Case>{
             {U'A', U'V', -0.115}, // glyph pair -80, class pair -30, extension -5; "mark" and kern table ignored
             {U'T', U'o', -0.087}, // -60, -20 and the latn-only lookup -7, each lookup counted once
             {U'T', U'e', -0.020}, {U'A', U'W', -0.030}, {U'V', U'A', 0}, {U'A', U'Z', 0}, // no glyph for Z
         }) {
        SCOPED_TRACE(std::to_string(int(c.left)) + " " + std::to_string(int(c.right)));
        EXPECT_DOUBLE_EQ(pair_kerning(font, c.left, c.right), c.ems);
        EXPECT_DOUBLE_EQ(pair_kerning(font, c.left, c.right), c.ems); // from the cache
    }
}

TEST(PairKerning, LegacyTables)
{
    const CoverFont legacy = load_test_font(font_path("kern-legacy.ttf"), "Legacy");
    EXPECT_DOUBLE_EQ(pair_kerning(legacy, U'A', U'V'), -0.033); // GPOS has no kern feature
    EXPECT_DOUBLE_EQ(pair_kerning(legacy, U'T', U'o'), -0.012);
    const CoverFont apple = load_test_font(font_path("kern-apple.ttf"), "Apple");
    EXPECT_DOUBLE_EQ(pair_kerning(apple, U'A', U'V'), -0.040); // vertical and variation subtables skipped
    EXPECT_DOUBLE_EQ(pair_kerning(apple, U'V', U'A'), 0);
}

TEST(PairKerning, MatchesFreeTypeOnKernTables)
{
    for (const char* name : {"lato-kern-only.ttf", "dejavu-kern-only.ttf"}) {
        SCOPED_TRACE(name);
        const CoverFont font = load_test_font(font_path(name), name);
        const fonts::KerningTables tables(font.data());
        auto face = reinterpret_cast<FT_Face>(font.loaded().face.get());
        ASSERT_TRUE(FT_HAS_KERNING(face));
        std::vector<char32_t> chars;
        for (char32_t c = 0x20; c < 0x7f; ++c)
            chars.push_back(c);
        for (char32_t c = 0xc0; c < 0x180; ++c)
            chars.push_back(c);
        int kerned = 0;
        for (char32_t l : chars) {
            for (char32_t r : chars) {
                const auto gl = font.glyph_index(l);
                const auto gr = font.glyph_index(r);
                FT_Vector v{};
                ASSERT_EQ(FT_Get_Kerning(face, gl, gr, FT_KERNING_UNSCALED, &v), 0);
                ASSERT_EQ(tables.pair_units(gl, gr), v.x) << int(l) << " " << int(r);
                kerned += v.x != 0;
            }
        }
        EXPECT_GT(kerned, 100);
    }
}

TEST(PairKerning, UnitsPerEmOfZeroDividesByOne)
{
    EXPECT_DOUBLE_EQ(kerning_in_ems(-50, 0), -50);
    EXPECT_DOUBLE_EQ(kerning_in_ems(-50, 1000), -0.05);
}

// Where the reader looks in a font: the table directory and the GPOS and
// "kern" tables; bytes anywhere else cannot change an answer.
struct ReadRanges {
    std::size_t directory_end = 0;
    std::size_t tables_end = 0; // the end of the last table read
    std::vector<std::pair<std::size_t, std::size_t>> tables;

    explicit ReadRanges(const std::vector<std::uint8_t>& font)
    {
        auto be = [&](std::size_t at, int n) {
            std::size_t v = 0;
            for (int i = 0; i < n; ++i)
                v = (v << 8) | font.at(at + std::size_t(i));
            return v;
        };
        const std::size_t count = be(4, 2);
        directory_end = 12 + 16 * count;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = 12 + 16 * i;
            const std::string tag(font.begin() + std::ptrdiff_t(record), font.begin() + std::ptrdiff_t(record) + 4);
            if (tag == "GPOS" || tag == "kern") {
                tables.emplace_back(be(record + 8, 4), be(record + 8, 4) + be(record + 12, 4));
                tables_end = std::max(tables_end, tables.back().second);
            }
        }
    }
    bool read(std::size_t at) const
    {
        return at < directory_end ||
            std::any_of(tables.begin(), tables.end(), [&](const auto& t) { return at >= t.first && at < t.second; });
    }
};

// Every pair of a few glyph ids, asked twice. Each answer must be one the
// tables can hold: a legacy table gives one 16-bit value, GPOS a sum of at
// most one per subtable the index took in.
std::vector<std::int64_t> checked_answers(std::span<const std::uint8_t> bytes)
{
    const KerningTables tables(bytes);
    const std::int64_t most =
        tables.has_kern_feature() ? std::int64_t(32768) * std::int64_t(kerning_index_budget) : 32768;
    std::vector<std::int64_t> answers;
    for (std::uint16_t l : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 300, 65535}) {
        for (std::uint16_t r : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 65535}) {
            const std::int64_t units = tables.pair_units(l, r);
            EXPECT_TRUE(units >= -most && units < most) << l << " " << r << ": " << units;
            EXPECT_EQ(tables.pair_units(l, r), units) << l << " " << r;
            answers.push_back(units);
        }
    }
    return answers;
}

// Truncated and corrupted tables: each answer stays one the tables can hold
// and the same when asked again; bytes the reader never looks at change
// nothing. (The fuzz target kerning_tables_fuzz asks the same under the
// sanitisers, which also see any read past the bytes.)
TEST(KerningTables, CutAndCorruptedTablesKeepTheirInvariants)
{
    std::mt19937 random(20261214);
    for (const char* name : {"kern-gpos.ttf", "kern-legacy.ttf", "kern-apple.ttf"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> original = test::file_bytes(font_path(name));
        const ReadRanges ranges(original);
        ASSERT_FALSE(ranges.tables.empty());
        const std::vector<std::int64_t> whole = checked_answers(original);
        ASSERT_TRUE(std::any_of(whole.begin(), whole.end(), [](std::int64_t v) { return v != 0; }));

        for (std::size_t length = 0; length <= original.size(); ++length) {
            SCOPED_TRACE(length);
            // An exact-size copy, so reading past it is a fault under the sanitiser.
            const std::vector<std::uint8_t> cut(original.begin(), original.begin() + std::ptrdiff_t(length));
            const std::vector<std::int64_t> answers = checked_answers(cut);
            if (length < ranges.directory_end) {
                EXPECT_TRUE(std::all_of(answers.begin(), answers.end(), [](std::int64_t v) { return v == 0; }));
            }
            if (length >= ranges.tables_end) {
                EXPECT_EQ(answers, whole);
            }
        }

        for (int round = 0; round < 4000; ++round) {
            // Even rounds change bytes the reader looks at, odd rounds only others.
            const bool inside = round % 2 == 0;
            std::vector<std::uint8_t> bytes = original;
            const int flips = 1 + int(random() % 6);
            for (int f = 0; f < flips;) {
                const std::size_t at = random() % bytes.size();
                if (ranges.read(at) != inside)
                    continue;
                const std::uint8_t kinds[] = {0x00, 0xff, 0x7f, 0x80, std::uint8_t(random())};
                bytes[at] = kinds[random() % 5];
                ++f;
            }
            const std::vector<std::int64_t> answers = checked_answers(bytes);
            if (!inside) {
                ASSERT_EQ(answers, whole) << "round " << round;
            }
        }
    }
}

TEST(KerningTables, EndlessAppleSubtableListStops)
{
    // A bare font directory with one "kern" table: Apple header, 2^32 - 1
    // subtables, the first of length 0.
    std::vector<std::uint8_t> font = {0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0, //
        'k', 'e', 'r', 'n', 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 16, //
        0, 1, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0};
    const fonts::KerningTables tables(font);
    EXPECT_EQ(tables.pair_units(1, 2), 0);
}

TEST(MeasureTextRun, KerningTrackingAndMissingGlyphs)
{
    const CoverFont& font = test::box_font();
    const TextRun run = measure_text_run(font, "AV", 100, -0.1);
    ASSERT_EQ(run.positions.size(), 2u);
    EXPECT_DOUBLE_EQ(run.positions[0], 0);
    EXPECT_DOUBLE_EQ(run.positions[1], 60 - 10 - 11.5);
    EXPECT_DOUBLE_EQ(run.width, 38.5 + 60 - 10); // the trailing tracking counts
    EXPECT_DOUBLE_EQ(measure_text_width(font, "AV", 100, -0.1), run.width);
    EXPECT_DOUBLE_EQ(measure_text_run(font, "Z\xE2\x98\x95", 100, 0).width, 100); // glyph 0 is 500 units wide
    EXPECT_DOUBLE_EQ(measure_text_run(font, "", 100, 0).width, 0);
}

TEST(MeasureTextRun, InvisibleCharactersTakeNoRoom)
{
    const CoverFont& font = test::box_font();
    const TextRun plain = measure_text_run(font, "AV", 100, -0.1);
    // Zero-width space, non-joiner, joiner, the direction marks, word joiner,
    // invisible plus, byte order mark, soft hyphen, variation selector 16.
    for (const char* mark :
        {"\u200B", "\u200C", "\u200D", "\u200E", "\u200F", "\u2060", "\u2064", "\uFEFF", "\u00AD", "\uFE0F"}) {
        SCOPED_TRACE(mark);
        const TextRun run = measure_text_run(font, std::string("A") + mark + "V" + mark, 100, -0.1);
        ASSERT_EQ(run.positions.size(), 4u);
        EXPECT_DOUBLE_EQ(run.positions[1], 50); // after A's advance and tracking
        EXPECT_DOUBLE_EQ(run.positions[2], plain.positions[1]); // A and V still kern
        EXPECT_DOUBLE_EQ(run.positions[3], plain.width);
        EXPECT_DOUBLE_EQ(run.width, plain.width);
        EXPECT_TRUE(prints_nothing(decode_utf8(mark).at(0)));
        EXPECT_FALSE(needs_shaping(decode_utf8(mark).at(0)));
    }
    for (char32_t c : {U'A', U' ', U'\u00A0', U'\u2009'})
        EXPECT_FALSE(prints_nothing(c)) << std::uint32_t(c);
}

TEST(NeedsShaping, RightToLeftAndJoiningLetters)
{
    struct Case {
        char32_t c;
        bool shaped;
    };
    for (const Case& row :
        std::initializer_list<Case>{{U'\u0642', true} /* Arabic qaf */, {U'\u05D0', true} /* Hebrew */,
            {U'\u0710', true} /* Syriac */, {U'\u0780', true} /* Thaana */, {U'\u07CA', true} /* N'Ko */,
            {U'\u1820', true} /* Mongolian, written left to right but joined */, {U'A', false}, {U'2', false},
            {U'\u0662', false} /* Arabic-Indic two */, {U'\u060C', false} /* Arabic comma */, {U'\u00E9', false},
            {U'\u0416', false}, {U'\u4E2D', false}, {U'\u2615', false}}) {
        SCOPED_TRACE(std::uint32_t(row.c));
        EXPECT_EQ(needs_shaping(row.c), row.shaped);
    }
}

TEST(LineMetrics, FromTheFontAtASize)
{
    const LineMetrics m = line_metrics(test::box_font(), 100);
    EXPECT_NEAR(m.ascent, 80, 1e-4);
    EXPECT_NEAR(m.descent, 20, 1e-4);
    const GlyphMetrics g = test::box_font().glyph_metrics(test::box_font().glyph_index(U'A'), 10);
    EXPECT_EQ(g.xmin, 0);
    EXPECT_EQ(g.width, 6);
    EXPECT_EQ(g.height, 7);
}

TEST(GlyphMetrics, AgreeWithFreeTypeBitmaps)
{
    const CoverFont lato = load_test_font(FOLVYN_SOURCE_DIR "/assets/fonts/Lato-Bold.ttf", "Lato");
    auto face = reinterpret_cast<FT_Face>(lato.loaded().face.get());
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 100), 0);
    for (char32_t c : U"AHgjQ.,W") {
        if (c == 0)
            continue;
        SCOPED_TRACE(int(c));
        // Before the render: reading metrics reloads the face's glyph slot.
        const GlyphMetrics m = lato.glyph_metrics(lato.glyph_index(c), 100);
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
        const FT_GlyphSlot slot = face->glyph;
        EXPECT_NEAR(m.advance, slot->advance.x / 64.0, 0.5);
        EXPECT_NEAR(double(m.xmin), slot->bitmap_left, 1);
        EXPECT_NEAR(double(m.width), slot->bitmap.width, 2);
        EXPECT_NEAR(double(m.height), slot->bitmap.rows, 2);
        EXPECT_NEAR(double(m.ymin), double(slot->bitmap_top) - slot->bitmap.rows, 1);
    }
}

TEST(BreakLines, BalancedChoices)
{
    const CoverFont& font = test::box_font();
    using Lines = std::optional<std::vector<std::string>>;
    struct Case {
        const char* text;
        double max_width;
        std::size_t max_lines;
        Lines lines;
    };
    // At size 10 every letter and space is 6 px wide; "oo" words do not kern.
    for (const Case& c : std::initializer_list<Case>{
             {"", 10, 3, std::vector<std::string>{}},
             {" \t\n ", 10, 3, std::vector<std::string>{}},
             {"oo\noo", 100, 1, std::nullopt},
             {"oo\n  o  oo \n\n", 100, 2, std::vector<std::string>{"oo", "o  oo"}},
             {"oo\noooooooooooooooooo", 100, 2, std::nullopt},
             {"oo oo oo oo", 40, 3, std::vector<std::string>{"oo oo", "oo oo"}},
             {"o o o", 20, 3, std::vector<std::string>{"o", "o o"}}, // equal widest: earlier break
             {"oo oo oo oo oo", 30, 3, std::vector<std::string>{"oo", "oo oo", "oo oo"}},
             {"oo oo oo oo oo", 30, 2, std::nullopt},
             {"oo oo oo oo oo oo oo", 30, 9, std::nullopt}, // never more than three lines
             {"oo", std::nan(""), 3, std::nullopt},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(break_lines(font, c.text, 10, c.max_width, c.max_lines, 0), c.lines);
    }
}

TEST(BreakLines, WordCountBeyondTheTableBudgetDoesNotFit)
{
    std::string text;
    for (int i = 0; i < 2100; ++i)
        text += "o ";
    EXPECT_EQ(break_lines(test::box_font(), text, 1, 1e9, 3, 0), std::nullopt);
    EXPECT_EQ(break_lines(test::box_font(), "oo oo", 1, 1e9, 3, 0), (std::vector<std::string>{"oo oo"}));
    // Just under the budget, a long text that cannot fit answers without measuring every range.
    std::string long_text;
    for (int i = 0; i < 1000; ++i)
        long_text += "oo ";
    EXPECT_EQ(break_lines(test::box_font(), long_text, 10, 300, 3, 0), std::nullopt);
}

} // namespace
} // namespace folvyn::lettering
