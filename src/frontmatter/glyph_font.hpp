#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace folvyn::frontmatter {

// One glyph rasterised as 8-bit coverage, rows from the top; left is the
// offset of its first column from the pen and bottom the offset of its last
// row below the baseline's upward axis (negative for descenders).
struct GlyphBitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::vector<std::uint8_t> coverage;
};

// A TrueType font at one pixel size, unhinted, without kerning. FreeType
// faces must not be used by two threads at once, so every FreeType call runs
// under the object's lock and rasterised glyphs are kept, which lets many
// threads share one font.
class GlyphFont {
public:
    // Parses font bytes that outlive the object; throws Error naming FreeType's reason.
    GlyphFont(std::span<const std::uint8_t> bytes, float pixels_per_em);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    // The glyph for a character, none when the font lacks it.
    std::optional<std::uint32_t> glyph_index(char32_t c) const;
    // Unrounded advance width in pixels.
    float advance(std::uint32_t glyph) const;
    // Ascender in pixels (from the font's horizontal header).
    float ascent() const { return m_ascent; }
    float pixels_per_em() const { return m_pixels_per_em; }
    std::uint32_t units_per_em() const { return m_units_per_em; }
    std::uint32_t glyph_count() const { return std::uint32_t(m_advances.size()); }
    const GlyphBitmap& bitmap(std::uint32_t glyph) const;

private:
    struct FreeType;
    std::unique_ptr<FreeType> m_freetype;
    mutable std::mutex m_lock;
    mutable std::map<std::uint32_t, std::unique_ptr<GlyphBitmap>> m_bitmaps;
    std::vector<float> m_advances;
    float m_pixels_per_em = 0;
    float m_ascent = 0;
    std::uint32_t m_units_per_em = 0;
};

} // namespace folvyn::frontmatter
