/*
 * Turns a family and weight into a parsed, immutable Font. load_font takes a copy of the current
 * lookup, calls it for the bytes and gives them to parse_font, which opens a FreeType face only
 * long enough to check it and read its metrics. The fallback faces bypass the replaceable lookup,
 * so set_font_lookup has no effect on them.
 */
#include "textout/font.hpp"

#include "base/cptr.hpp"
#include "base/error.hpp"
#include "page_numbers/builtin_fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <mutex>

namespace folvyn::textout {

namespace {

std::mutex lookup_mutex;
// Guarded by lookup_mutex; while empty, load_font uses the built-in lookup.
FontLookup current_lookup;

std::string font_name(std::string_view family, std::uint32_t weight)
{
    return "\"" + std::string(family) + "\" (" + std::to_string(weight) + ")";
}

std::string freetype_text(FT_Error error)
{
    // Null when FreeType was built without its error strings, hence the numeric text.
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

// Reads the header values once; glyphs are rasterised per size elsewhere.
Font parse_font(FontData data, std::string_view family, std::uint32_t weight)
{
    const auto unusable = [&](const std::string& reason) {
        return Error(font_name(family, weight) + " is not a usable font: " + reason);
    };
    FT_Library raw_library = nullptr;
    if (FT_Error error = FT_Init_FreeType(&raw_library))
        throw unusable(freetype_text(error));
    // Declared before the face so that the face is released first; FT_Done_FreeType destroys faces
    // that are still open.
    CPtr<FT_LibraryRec_, FT_Done_FreeType> library(raw_library);
    FT_Face raw_face = nullptr;
    if (FT_Error error = FT_New_Memory_Face(raw_library, data.bytes.data(), FT_Long(data.bytes.size()), 0, &raw_face))
        throw unusable(freetype_text(error));
    CPtr<FT_FaceRec_, FT_Done_Face> face(raw_face);
    // A returned Font therefore never has a units_per_em of zero.
    if (!FT_IS_SCALABLE(raw_face) || raw_face->units_per_EM == 0)
        throw unusable("the font has no outlines");
    Font font;
    font.units_per_em = raw_face->units_per_EM;
    // A font without this table is still accepted, with line_metrics left empty.
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(raw_face, FT_SFNT_HHEA))) {
        LineMetrics m;
        m.ascent = hhea->Ascender;
        m.descent = hhea->Descender;
        m.line_gap = hhea->Line_Gap;
        // Descent is normally negative, so subtracting it adds height: 800, -200 and a gap of 90
        // give 1090.
        m.new_line_size = m.ascent - m.descent + m.line_gap;
        font.line_metrics = m;
    }
    // FreeType reads the caller's buffer in place. The move passes on the span and its owner
    // without relocating the bytes, so the open face stays valid until it is released.
    font.data = std::move(data);
    return font;
}

} // namespace

void set_font_lookup(FontLookup lookup)
{
    std::lock_guard guard(lookup_mutex);
    current_lookup = std::move(lookup);
}

FontData builtin_font_lookup(const std::filesystem::path&, std::string_view family, std::uint32_t weight, bool)
{
    if (family != "Lato")
        throw Error(font_name(family, weight) + " is not a usable font: no font file for this family");
    return FontData{weight >= 600 ? page_numbers::lato_bold_ttf() : page_numbers::lato_regular_ttf(), nullptr};
}

std::shared_ptr<const Font> load_font(
    const std::filesystem::path& book_folder, std::string_view family, std::uint32_t weight, bool source_flag)
{
    FontLookup lookup;
    {
        std::lock_guard guard(lookup_mutex);
        // Working on a copy lets another thread replace the lookup while this one is still
        // running.
        lookup = current_lookup;
    }
    FontData data = lookup ? lookup(book_folder, family, weight, source_flag)
                           : builtin_font_lookup(book_folder, family, weight, source_flag);
    return std::make_shared<const Font>(parse_font(std::move(data), family, weight));
}

FallbackFont fallback_font(std::uint32_t weight)
{
    // Parsed once per face: the bytes are the program's own and never change.
    static const std::shared_ptr<const Font> regular =
        std::make_shared<const Font>(parse_font(builtin_font_lookup({}, "Lato", 400, true), "Lato", 400));
    // The first call parses both faces, whichever weight it asks for.
    static const std::shared_ptr<const Font> bold =
        std::make_shared<const Font>(parse_font(builtin_font_lookup({}, "Lato", 700, true), "Lato", 700));
    return weight >= 600 ? FallbackFont{bold, "Lato Bold"} : FallbackFont{regular, "Lato Regular"};
}

} // namespace folvyn::textout
