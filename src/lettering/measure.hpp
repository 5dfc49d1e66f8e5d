#pragma once

// Measuring cover lettering: the fonts of one typesetting with their pair
// kerning caches, pen positions and widths of runs of text, line metrics,
// and the breaking of a text into the fewest balanced lines that fit.
//
// Lengths are pixels of the 300 dpi cover raster; sizes are em sizes in
// pixels. Glyph metrics come from font units read once per glyph, scaled
// per size: no glyph is loaded or rendered per trial size. A CoverFont's
// caches change while it measures, so one font is never measured from two
// threads at once.

#include "fonts/fonts.hpp"
#include "fonts/kerning.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folvyn::lettering {

// A trimmed family and a weight.
struct FontKey {
    std::string family;
    std::uint32_t weight = 0;

    bool operator==(const FontKey&) const = default;
};

struct FontKeyHash {
    std::size_t operator()(const FontKey& key) const noexcept;
};

// Bitmap metrics of a glyph at a pixel size, as a rasteriser of its outline
// would produce them (no hinting).
struct GlyphMetrics {
    float advance = 0;
    std::int64_t width = 0; // bitmap width in pixels
    std::int64_t height = 0; // bitmap height in pixels
    std::int64_t xmin = 0; // left edge of the bitmap from the pen
    std::int64_t ymin = 0; // bottom edge of the bitmap from the baseline, up positive
};

struct LineMetrics {
    double ascent = 0;
    double descent = 0; // positive below the baseline
};

class CoverFont {
public:
    CoverFont(fonts::LoadedFont loaded, std::string family, std::uint32_t weight);
    ~CoverFont();
    CoverFont(CoverFont&&) noexcept;
    CoverFont& operator=(CoverFont&&) noexcept;

    const std::string& family() const { return m_family; }
    std::uint32_t weight() const { return m_weight; }
    const fonts::LoadedFont& loaded() const { return m_loaded; }
    std::span<const std::uint8_t> data() const;
    std::uint16_t units_per_em() const;

    // The glyph of a character, 0 when the font has none.
    std::uint16_t glyph_index(char32_t c) const;
    bool has_glyph(char32_t c) const { return glyph_index(c) != 0; }
    // The first call for a glyph loads it unscaled into the face's glyph
    // slot: a caller rendering with the same face reads its slot before
    // asking for metrics again.
    GlyphMetrics glyph_metrics(std::uint16_t glyph, double size) const;
    // Ascent and descent in font units, when the font has them.
    std::optional<std::pair<std::int32_t, std::int32_t>> line_metrics_units() const;

    // Pair kerning in ems, cached per character pair.
    double pair_kerning(char32_t left, char32_t right) const;

private:
    struct Unscaled;
    const Unscaled& unscaled(std::uint16_t glyph) const;

    fonts::LoadedFont m_loaded;
    std::string m_family;
    std::uint32_t m_weight = 0;
    mutable std::unordered_map<char32_t, std::uint16_t> m_glyphs;
    mutable std::unordered_map<std::uint16_t, std::unique_ptr<Unscaled>> m_metrics;
    mutable std::unordered_map<std::uint64_t, double> m_kerning;
    mutable std::unique_ptr<fonts::KerningTables> m_tables;
};

CoverFont new_cover_font(fonts::LoadedFont loaded, std::string family, std::uint32_t weight);

using FontTable = std::unordered_map<FontKey, CoverFont, FontKeyHash>;

// The font of a key; every key a stack carries is in the table, so a missing
// one is a programming fault (std::out_of_range).
const CoverFont& font_for_key(const FontTable& table, const FontKey& key);

struct TextRun {
    std::vector<double> positions; // pen start of each character
    double width = 0; // includes one trailing tracking
};

// Characters are Unicode scalar values of the UTF-8 text (invalid bytes count
// as U+FFFD). tracking is in ems.
TextRun measure_text_run(const CoverFont& font, std::string_view text, double size, double tracking);
// The width alone, with the same arithmetic as measure_text_run.
double measure_text_width(const CoverFont& font, std::string_view text, double size, double tracking);
double pair_kerning(const CoverFont& font, char32_t left, char32_t right);
LineMetrics line_metrics(const CoverFont& font, double size);
// A kerning value in font units as ems; 0 units per em divides by 1.
double kerning_in_ems(std::int64_t units, std::uint32_t units_per_em);

// The fewest balanced lines (at most three) that fit maxWidth; explicit line
// feeds are kept. None when the text does not fit. A text whose words would
// need a width table beyond the break table budget does not fit.
std::optional<std::vector<std::string>> break_lines(const CoverFont& font, std::string_view text, double size,
    double max_width, std::size_t max_lines, double tracking);

inline constexpr std::size_t break_table_budget = std::size_t(1) << 20; // cells of the width table (8 MiB)

// Text helpers shared by the lettering steps.
std::u32string decode_utf8(std::string_view text);
// Characters invisible by definition (Unicode's Default_Ignorable_Code_Point:
// the zero-width space and joiners, the direction marks and controls, the
// word joiner, the byte order mark, variation selectors, the soft hyphen):
// they take no room and print nothing, whatever glyph a face may give them.
bool prints_nothing(char32_t c);
// Letters of a script written right to left (bidi class R or AL: Hebrew,
// Arabic, Syriac, Thaana, N'Ko, …) or whose letters join their neighbours
// (joining type dual, right or left: Arabic, Syriac, Mongolian, …). The
// lettering sets one glyph per character in stored order without shaping, so
// these print unjoined and left to right.
bool needs_shaping(char32_t c);
std::vector<std::string> split_words(std::string_view text);
// Pieces of the text between line feeds, trimmed, blank pieces dropped.
std::vector<std::string> explicit_lines(std::string_view text);

} // namespace folvyn::lettering
