#pragma once

// The words on an interior page: text blocks in the book's text styles, the
// page title above the art and the page number in a badge on the frame.
// Drawing blends anti-aliased glyph coverage into an RGB page raster; sizes
// are pixels at the given resolution (at 72 pixels per inch, points).

#include "frontmatter/glyph_font.hpp"
#include "imgops/image.hpp"
#include "model/check.hpp"
#include "model/project.hpp"
#include "textout/font.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::textout {

inline constexpr std::string_view page_title_style = "page-title";

// The page number's size and the padding around its digits, in points, are
// held within these ranges whatever the document asks.
inline constexpr double min_number_size_pt = 6;
inline constexpr double max_number_size_pt = 48;
inline constexpr double min_number_padding_pt = 0;
inline constexpr double max_number_padding_pt = 24;

// A text style's weight is held within this range (0 stands for 700), and
// the space below a page title, in inches, within the next (none stands for
// 0.3).
inline constexpr std::uint32_t min_style_weight = 100;
inline constexpr std::uint32_t max_style_weight = 900;
inline constexpr double min_space_below_in = 0;
inline constexpr double max_space_below_in = 2;

// A style's own face that could not be had, and the shipped face standing
// in: the figures of the warning that says so, and the warning itself.
struct FontFallback {
    std::string style; // the style's name, or its id when it has none
    std::string family;
    std::uint32_t weight = 0;
    std::string face; // the shipped face that prints instead
    std::string reason; // why the loader could not have the style's face
    std::string sentence;
};

struct PreparedTextStyle {
    model::TextStyle style;
    std::shared_ptr<const Font> font;
    std::shared_ptr<const frontmatter::GlyphFont> glyphs; // the font at pixel_size
    float pixel_size = 0;
    float line_height = 0;
    float ascent = 0;
    std::uint32_t outline_radius = 1; // whole pixels, hollow styles
    imgops::Color color{0, 0, 0};
    // Set when the style's own face could not be had and a shipped face
    // stands in.
    std::optional<FontFallback> font_fallback;
};

struct TitleLayout {
    model::PageText text; // style "page-title", lines joined by "\n", fractions of the trim
    double block_height_in = 0;
    float line_height_pt = 0;
};

// Each with its code and figures ("text-font-fallback": style, family,
// weight, face, reason; "missing-glyphs": family, letters; "no-text-style":
// page, style); a failure in the system's own words has none.
using Warnings = std::vector<model::Check>;

// Loads the style's font (weight 700 when unset) and sizes it. A font that
// cannot be had (no network, no such family, a broken file) is replaced by
// the shipped fallback_font and noted in `font_fallback`; nothing is thrown.
PreparedTextStyle prepare_text_style(
    const model::TextStyle& style, const std::filesystem::path& book_folder, double resolution);

// Sum of advance widths, spaces included, no kerning.
float measure_text_width(const PreparedTextStyle& style, std::string_view line);

// Paragraphs at line feeds, words at single spaces, greedy lines no wider
// than max_width (a longer word stands alone).
std::vector<std::string> wrap_text_lines(const PreparedTextStyle& style, std::string_view text, float max_width);

// Draws one block; with the title flag lines break only at line feeds.
// Returns the font fallback and missing-glyph warnings, if any.
Warnings draw_page_text_block(imgops::RgbImage& raster, const model::PageText& block, const model::TextStyle& style,
    const std::filesystem::path& book_folder, double resolution, bool title);

// Every non-blank text block of the page; problems become warnings, never errors.
Warnings draw_page_texts(imgops::RgbImage& raster, const model::Page& page, const std::vector<model::TextStyle>& styles,
    const std::filesystem::path& book_folder, double resolution);

// None for a page without a title; throws the title errors.
std::optional<TitleLayout> layout_page_title(
    const model::Project& project, const model::Page& page, const std::filesystem::path& book_folder);
TitleLayout fit_page_title(const model::Project& project, const model::Page& page, const PreparedTextStyle& style);

// The title, always solid. Throws "No page-title style"; returns the warnings
// of draw_page_text_block.
Warnings draw_page_title(imgops::RgbImage& raster, const TitleLayout& layout,
    const std::vector<model::TextStyle>& styles, const std::filesystem::path& book_folder, double resolution);

// 1-based position of the page among the interior slots (automatic blanks counted).
std::optional<std::uint32_t> page_number_of(const model::Project& project, std::string_view page_id);

// The number badge on the frame's bottom edge (left on even positions,
// right on odd), when the page is artwork and its frame shows numbers.
void draw_page_number(
    imgops::RgbImage& raster, const model::Project& project, const model::Page& page, double resolution);

// The built-in number font, Lato Bold, at a pixel size; its bytes are
// carried by the program and recent sizes are kept and shared between threads.
std::shared_ptr<const frontmatter::GlyphFont> number_font(float pixels_per_em);

} // namespace folvyn::textout
