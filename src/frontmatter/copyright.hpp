#pragma once

// Pictures of the pages the program makes itself: copyright pages (the
// page's text set in the built-in Lato Regular, centred on the live area and
// stacked against the bottom margin) and blank pages (plain white).

#include "frontmatter/glyph_font.hpp"
#include "imgops/image.hpp"
#include "model/project.hpp"
#include "page_numbers/geometry.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::frontmatter {

inline constexpr float copyright_pixels_per_em = 50; // 12 pt at 300 dpi
inline constexpr float copyright_line_pitch = 75; // 1.5 x the size
inline constexpr double copyright_min_margin_in = 0.75;
inline constexpr std::size_t copyright_max_characters = 6000;

// Lato Regular at 50 px per em, parsed once per process on first use (from
// any thread) and shared afterwards.
const GlyphFont& copyright_font();

// "{author}" becomes the author without surrounding white space, then
// "{title}" the book's name as stored (a "{title}" that came in with the
// author is filled too).
std::string fill_copyright_template(const model::Project& project, std::string_view text);

// The live area of the first page with this id (index 0 when none has it;
// recto past the end of the list).
page_numbers::ContentRect page_content_rect_by_id(const model::Project& project, std::string_view page_id);

// The column a copyright page is set in, in pixels (single precision, as drawn).
struct CopyrightColumn {
    std::uint32_t width = 1; // page raster
    std::uint32_t height = 1;
    float margin = 0; // max(inside margin, 0.75 in) x 300
    float center_x = 0; // centre of the live area
    float column_width = 0; // page width less the margins, centred on center_x
};
CopyrightColumn copyright_column(const model::Project& project, std::string_view page_id);

// Sum of the unrounded advances of the text's characters (glyph 0 for a
// character the font lacks), without kerning.
float text_width(const GlyphFont& font, std::string_view text);

// The text cut into lines no wider than the column (widths are summed
// advances without kerning). Throws Error "A copyright word is too long to
// fit on the page" for a word wider than the column.
std::vector<std::string> break_copyright_lines(const GlyphFont& font, std::string_view text, float column_width);

// Baseline row of line k of n on a page of the column's height.
std::int64_t copyright_baseline(const CopyrightColumn& column, float ascent, std::size_t k, std::size_t n);

// The page picture at 300 dpi: white for a blank page, else the page's
// stored copyright text (not filled here). Throws Error with the user's
// message when the text is too long, a word too wide, the lines too many or
// a character missing from the font.
imgops::RgbImage render_copyright_page(const model::Project& project, const model::Page& page);

// The text whose SHA-256 names a copyright or blank page's native image.
std::string copyright_image_key(const model::Project& project, const model::Page& page);

// A trim whose width or height is not a positive finite number of inches:
// no page can be drawn at that size.
class BadTrim : public Error {
public:
    using Error::Error;
};

// When the book has a copyright or blank page: throws BadTrim, naming the
// trim, when the trim is not a usable page size, and imgops::RasterTooLarge,
// naming the size, when its page raster is over the limits for drawn rasters
// (imgops::max_document_raster_bytes).
void check_made_page_size(const model::Project& project);

// Fills every page's copyright placeholders, and gives each copyright and
// blank page its native image "art/native-<24 hex digits>.png" (rendered
// only when no file of that name exists), its metrics (the whole picture
// inked), no frame and no trace. Checks the page size first
// (check_made_page_size), changing nothing when it is refused; after that it
// stops at the first error, which it throws, and pages before it keep their
// updates.
void regenerate_copyright_pages(model::Project& project, const std::filesystem::path& book_folder);

} // namespace folvyn::frontmatter
