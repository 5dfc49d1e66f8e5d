#pragma once

#include "fonts/fonts.hpp"
#include "lettering/measure.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace folvyn::lettering::test {

inline std::filesystem::path font_path(const std::string& name)
{
    return std::filesystem::path(FOLVYN_LETTERING_FONTS) / name;
}

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A font file loaded through the font engine, from a book's font cache.
inline CoverFont load_test_font(
    const std::filesystem::path& file, const std::string& family = "Test", std::uint32_t weight = 400)
{
    static folvyn::test::TempDir book;
    const auto target = fonts::font_cache_path(book.path(), family, weight);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
    return new_cover_font(fonts::load_font(book.path(), family, weight, fonts::RememberFailures::no), family, weight);
}

// The test font: every letter a 600-unit box 700 units tall, glyph 0 500 units
// wide, units per em 1000, ascent 800, descent 200; A V kerns -115, T o -87.
inline const CoverFont& box_font()
{
    static CoverFont font = load_test_font(font_path("kern-gpos.ttf"), "Boxes");
    return font;
}

} // namespace folvyn::lettering::test
