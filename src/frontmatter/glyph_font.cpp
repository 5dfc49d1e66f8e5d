/*
 * Wraps one FreeType face so that text can be measured cheaply and its glyphs rasterised once
 * each. The constructor loads the face, sets its size and copies every advance width into a table,
 * which advance then reads without taking the lock. glyph_index and bitmap do call into FreeType
 * and therefore lock, and bitmap keeps each result. FreeType's error codes become exceptions
 * through check.
 */
#include "frontmatter/glyph_font.hpp"

#include "base/cptr.hpp"
#include "base/error.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <string>

namespace folvyn::frontmatter {

namespace {

std::string freetype_error_text(FT_Error error)
{
    const char* text = FT_Error_String(error);
    // FT_Error_String returns null when FreeType was built without its message table, so the
    // number is the fallback.
    return text ? text : "FreeType error " + std::to_string(error);
}

void check(FT_Error error, const std::string& what)
{
    if (error)
        throw_with_cause(what, freetype_error_text(error));
}

} // namespace

// Members are destroyed in reverse order, so the face goes before the library. The other way round
// FT_Done_FreeType would already have freed the face.
struct GlyphFont::FreeType {
    CPtr<FT_LibraryRec_, FT_Done_FreeType> library;
    CPtr<FT_FaceRec_, FT_Done_Face> face;
};

GlyphFont::GlyphFont(std::span<const std::uint8_t> bytes, float pixels_per_em)
    : m_freetype(std::make_unique<FreeType>())
    , m_pixels_per_em(pixels_per_em)
{
    FT_Library library = nullptr;
    check(FT_Init_FreeType(&library), "cannot start the glyph rasteriser");
    // Handed over at once, so a later throw in the constructor still releases it.
    m_freetype->library.reset(library);
    FT_Face face = nullptr;
    // FreeType does not copy the buffer and goes on reading it whenever a glyph is loaded.
    check(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), "cannot read the font");
    m_freetype->face.reset(face);
    // Also guards the divisions by units_per_EM below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        throw Error("the font has no outlines");
    // Sizes are in 1/64 of a point, and at 72 dpi a point is one pixel: 20.5 pixels become 1312. A
    // width of 0 means the same as the height.
    check(FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixels_per_em * 64)), 72, 72), "cannot size the font");
    m_units_per_em = face->units_per_EM;
    // The horizontal header's ascender; FreeType's face->ascender may come
    // from OS/2 typographic metrics instead.
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const FT_Short ascender = hhea ? hhea->Ascender : face->ascender;
    m_ascent = pixels_per_em * float(ascender) / float(m_units_per_em);
    m_advances.resize(std::size_t(face->num_glyphs));
    for (FT_UInt glyph = 0; glyph < m_advances.size(); ++glyph) {
        FT_Fixed units = 0;
        // Unscaled font units keep the advance fractional: 1160 units of 2000 at 40 pixels give
        // 23.2.
        check(FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units), "cannot read the font's advance widths");
        m_advances[glyph] = float(units) * pixels_per_em / float(m_units_per_em);
    }
}

// Defined here because unique_ptr can only delete FreeType where that type is complete.
GlyphFont::~GlyphFont() = default;

std::optional<std::uint32_t> GlyphFont::glyph_index(char32_t c) const
{
    std::lock_guard guard(m_lock);
    const FT_UInt index = FT_Get_Char_Index(m_freetype->face.get(), FT_ULong(c));
    if (index == 0)
        return std::nullopt;
    return index;
}

float GlyphFont::advance(std::uint32_t glyph) const { return glyph < m_advances.size() ? m_advances[glyph] : 0.0f; }

const GlyphBitmap& GlyphFont::bitmap(std::uint32_t glyph) const
{
    // Held through lookup and rendering, since a face has one glyph slot that each load
    // overwrites.
    std::lock_guard guard(m_lock);
    auto found = m_bitmaps.find(glyph);
    if (found != m_bitmaps.end())
        return *found->second;
    FT_Face face = m_freetype->face.get();
    check(FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER),
        "cannot rasterise glyph " + std::to_string(glyph));
    const FT_Bitmap& source = face->glyph->bitmap;
    auto bitmap = std::make_unique<GlyphBitmap>();
    bitmap->width = source.width;
    bitmap->height = source.rows;
    bitmap->left = face->glyph->bitmap_left;
    // bitmap_top is the top row's height above the baseline: 9 with 12 rows gives -3.
    bitmap->bottom = face->glyph->bitmap_top - std::int32_t(source.rows);
    bitmap->coverage.resize(std::size_t(source.width) * source.rows);
    for (unsigned row = 0; row < source.rows; ++row) {
        // Source rows may be padded, so pitch can differ from width and each row is copied
        // separately.
        const unsigned char* in = source.buffer + std::ptrdiff_t(row) * source.pitch;
        std::copy(in, in + source.width, bitmap->coverage.begin() + std::ptrdiff_t(row) * source.width);
    }
    // Entries are never erased and sit behind pointers, so the reference stays valid as long as
    // the font.
    return *m_bitmaps.emplace(glyph, std::move(bitmap)).first->second;
}

} // namespace folvyn::frontmatter
