/*
 * Names font files, writes them to disk and opens them with FreeType. The cache and library paths
 * share one file name rule, so a font has the same name in both places. load_font gets a path,
 * reads the file and hands the bytes to load_font_bytes, whose result keeps alive all that the
 * face depends on. The loadable checks open a face only for the length of the call.
 */
#include "fonts/fonts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace folvyn::fonts {

namespace {

constexpr std::size_t max_safe_name_length = 80;

bool is_safe_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_';
}

std::string font_file_name(std::string_view family, std::uint32_t weight)
{
    // "Open Sans" at 700 gives "Open-Sans-700.ttf".
    return safe_file_name(trim_white_space(family)) + "-" + std::to_string(weight) + ".ttf";
}

[[noreturn]] void throw_system(const std::string& what, const std::error_code& code)
{
    throw_with_cause(what, system_error_text(code));
}

struct LibraryDone {
    void operator()(FT_Library library) const noexcept { FT_Done_FreeType(library); }
};
using Library = std::unique_ptr<FT_LibraryRec_, LibraryDone>;

// Every caller gets a library of its own, so work on different threads shares no FreeType state.
Library new_library()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw Error("cannot start FreeType");
    return Library(library);
}

std::string freetype_reason(FT_Error code)
{
    // FreeType returns null here unless it was built with its error texts.
    if (const char* text = FT_Error_String(code))
        return text;
    return "FreeType error " + std::to_string(code);
}

// FreeType also opens formats that are not SFNT, such as Type 1; those are refused, as is a face
// without glyphs.
bool is_usable_face(FT_Face face) { return face && FT_IS_SFNT(face) && face->num_glyphs > 0; }

} // namespace

std::string safe_file_name(std::string_view name)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < name.size()) {
        unsigned char c = static_cast<unsigned char>(name[pos]);
        if (c < 0x80) {
            out.push_back(is_safe_char(char(c)) ? char(c) : '-');
            ++pos;
            continue;
        }
        // One character, however many bytes, becomes one '-'.
        ++pos;
        // UTF-8 continuation bytes have the form 10xxxxxx. Runs are not merged: "Café X" becomes
        // "Caf--X".
        while (pos < name.size() && (static_cast<unsigned char>(name[pos]) & 0xc0) == 0x80)
            ++pos;
        out.push_back('-');
    }
    // Stripping also defuses path-like names: "../x" turns into "..-x" and then "x".
    std::size_t first = out.find_first_not_of("-.");
    if (first == std::string::npos)
        return "untitled";
    std::size_t last = out.find_last_not_of("-.");
    out = out.substr(first, last - first + 1);
    // By now the name is pure ASCII, so the cut cannot split a character. It comes after the
    // stripping, so a cut name may end in '-' or '.'.
    if (out.size() > max_safe_name_length)
        out.resize(max_safe_name_length);
    return out;
}

fs::path font_cache_path(const fs::path& book_folder, std::string_view family, std::uint32_t weight)
{
    return book_folder / "fonts" / font_file_name(family, weight);
}

fs::path font_library_dir(const fs::path& book_folder, std::string_view family, std::uint32_t weight)
{
    // The library lies beside the book folders. A trailing separator on book_folder would make
    // parent_path return the book folder itself.
    return book_folder.parent_path() / ".font-library" / font_file_name(family, weight);
}

fs::path write_font_cache(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    const fs::path folder = target.parent_path();
    if (folder.empty())
        throw Error("font cache has no folder");
    std::error_code code;
    fs::create_directories(folder, code);
    if (code)
        throw_system("cannot create the folder " + folder.string(), code);
    write_file_atomic(target, bytes);
    return target;
}

bool is_loadable_font(std::span<const std::uint8_t> bytes)
{
    Library library = new_library();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        return false;
    bool usable = is_usable_face(face);
    // Closing the library destroys its faces too, so the face must be released before library
    // leaves scope.
    FT_Done_Face(face);
    return usable;
}

bool is_loadable_font_file(const fs::path& path)
{
    Library library = new_library();
    FT_Face face = nullptr;
    if (FT_New_Face(library.get(), path.c_str(), 0, &face) != 0)
        return false;
    bool usable = is_usable_face(face);
    FT_Done_Face(face);
    return usable;
}

LoadedFont load_font_bytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, fs::path path)
{
    auto library = std::make_shared<Library>(new_library());
    FT_Face face = nullptr;
    FT_Error code = FT_New_Memory_Face(library->get(), bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &face);
    if (code != 0)
        throw_with_cause("cannot load the font " + path.string(), freetype_reason(code));
    // The face reads from the bytes and belongs to its library: both live as
    // long as the face does.
    std::shared_ptr<FT_FaceRec_> shared(face, [library, bytes](FT_Face f) { FT_Done_Face(f); });
    // The deleter captured its own copy of the bytes pointer, so moving this one out leaves the
    // face's data in place.
    return {std::move(bytes), std::move(shared), std::move(path)};
}

LoadedFont load_font(
    const fs::path& book_folder, std::string_view family, std::uint32_t weight, RememberFailures remember)
{
    fs::path path = remember == RememberFailures::yes ? load_font_data(book_folder, family, weight)
                                                      : fetch_font_file(book_folder, family, weight);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(read_file_bytes(path));
    return load_font_bytes(std::move(bytes), std::move(path));
}

} // namespace folvyn::fonts
