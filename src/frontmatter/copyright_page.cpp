#include "frontmatter/copyright.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "page_numbers/builtin_fonts.hpp"

#include <cmath>

namespace folvyn::frontmatter {

namespace {

std::string utf8_of(char32_t c)
{
    std::string out;
    append_utf8(out, c);
    return out;
}

// Splits at runs of White_Space; the white space itself is dropped.
std::vector<std::string_view> words_of(std::string_view piece)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0, start = std::string_view::npos;
    while (pos < piece.size()) {
        // next_code_point moves pos past the character, so its start is kept here; a word must end
        // before the blank, not after it. For "a  b" the word "a" is pushed at offset 1, the
        // second blank changes nothing, and "b" starts at 3 and is pushed after the loop.
        const std::size_t at = pos;
        const bool blank = is_white_space(next_code_point(piece, pos));
        if (blank && start != std::string_view::npos) {
            words.push_back(piece.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!blank && start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos)
        words.push_back(piece.substr(start));
    return words;
}

void draw_glyph(imgops::RgbImage& image, const GlyphBitmap& glyph, std::int64_t left, std::int64_t top)
{
    for (std::uint32_t row = 0; row < glyph.height; ++row) {
        // Signed 64-bit coordinates let a glyph start left of or above the image; pixels outside
        // are skipped one by one, so a glyph over the edge is clipped, not refused.
        const std::int64_t y = top + row;
        if (y < 0 || y >= std::int64_t(image.height))
            continue;
        for (std::uint32_t col = 0; col < glyph.width; ++col) {
            const std::int64_t x = left + col;
            const std::uint32_t coverage = glyph.coverage[std::size_t(row) * glyph.width + col];
            if (coverage == 0 || x < 0 || x >= std::int64_t(image.width))
                continue;
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + std::size_t(x)) * 3;
            // Black ink scales down what is already there: on white, coverage 128 leaves 255 * 127
            // / 255 = 127. Where two glyphs overlap the pixel only gets darker, so drawing order
            // hardly matters.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(p[c] * (255 - coverage) / 255);
        }
    }
}

void draw_line(imgops::RgbImage& image, const GlyphFont& font, std::string_view line, float pen, std::int64_t baseline)
{
    std::size_t pos = 0;
    while (pos < line.size()) {
        const char32_t c = next_code_point(line, pos);
        std::optional<std::uint32_t> glyph = font.glyph_index(c);
        if (!glyph) {
            // White space the font lacks uses glyph 0, the same fallback text_width counts, which
            // keeps the pen in step with the measured width. Any other missing character stops the
            // rendering.
            if (!is_white_space(c))
                throw Error("The copyright font does not support the character " + utf8_of(c));
            glyph = 0;
        }
        const GlyphBitmap& bitmap = font.bitmap(*glyph);
        // Only the glyph's position is rounded; pen itself stays fractional, so rounding errors do
        // not add up along the line.
        const std::int64_t left = std::int64_t(std::lround(pen)) + bitmap.left;
        // Image rows grow downwards while bottom is measured upwards from the baseline. With
        // baseline 100, bottom -3 and height 12 the glyph starts at row 91 and ends at row 102.
        const std::int64_t top = baseline - (std::int64_t(bitmap.bottom) + bitmap.height);
        draw_glyph(image, bitmap, left, top);
        pen += font.advance(*glyph);
    }
}

} // namespace

// Sums unrounded advances in reading order. A character the font lacks counts as glyph 0 and
// raises no error here; draw_line is where it is reported.
float text_width(const GlyphFont& font, std::string_view text)
{
    float width = 0;
    std::size_t pos = 0;
    while (pos < text.size())
        width += font.advance(font.glyph_index(next_code_point(text, pos)).value_or(0));
    return width;
}

const GlyphFont& copyright_font()
{
    // Built on the first call and shared by all later ones; initialisation of a local static is
    // thread-safe, and if the constructor throws, the next call tries again.
    static const GlyphFont font(page_numbers::lato_regular_ttf(), copyright_pixels_per_em);
    return font;
}

std::string fill_copyright_template(const model::Project& project, std::string_view text)
{
    auto replace_all = [](std::string_view in, std::string_view from, std::string_view to) {
        std::string out;
        std::size_t pos = 0;
        // The search goes on behind the match in the input, so inserted text is not searched again
        // within the same pass and a value containing its own placeholder cannot loop.
        for (std::size_t hit; (hit = in.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
            out.append(in.substr(pos, hit - pos));
            out.append(to);
        }
        out.append(in.substr(pos));
        return out;
    };
    // The two passes run one after the other, so a "{title}" inside the author's name is expanded
    // by the second pass. Swapping them would change the result for such names.
    const std::string with_author = replace_all(text, "{author}", trim_white_space(project.author));
    return replace_all(with_author, "{title}", project.name);
}

page_numbers::ContentRect page_content_rect_by_id(const model::Project& project, std::string_view page_id)
{
    // An id that matches no page leaves index at 0, so the first page's side is used.
    std::size_t index = 0;
    for (std::size_t i = 0; i < project.pages.size(); ++i) {
        if (project.pages[i].id == page_id) {
            index = i;
            break;
        }
    }
    const std::vector<page_numbers::PageSide> sides = page_numbers::page_side_flags(project);
    // With no pages there are no side flags either; the bounds check then falls back to recto.
    const page_numbers::PageSide side = index < sides.size() ? sides[index] : page_numbers::PageSide::recto;
    return page_numbers::page_content_rect(project, side);
}

CopyrightColumn copyright_column(const model::Project& project, std::string_view page_id)
{
    const page_numbers::PagePixelSize size =
        page_numbers::page_pixel_size(project.trim.width, project.trim.height, false, 0);
    CopyrightColumn column;
    column.width = size.width;
    column.height = size.height;
    const float dpi = float(page_numbers::print_dpi);
    // The margin is the larger of the gutter and the fixed minimum, turned from inches into
    // pixels, and it serves all four edges.
    column.margin = float(std::max(page_numbers::gutter_margin_in(project), copyright_min_margin_in)) * dpi;
    const page_numbers::ContentRect r = page_content_rect_by_id(project, page_id);
    column.center_x = (float(r.x) + float(r.width) / 2) * dpi;
    const float w = float(size.width);
    // The column must stay symmetric about center_x, so each pixel the centre moves off the page's
    // middle costs two pixels of width. For a page 1000 wide with margin 100 and centre 520 this
    // gives 1000 - 200 - 40 = 760, reaching from 140 to 900, so the nearer edge keeps exactly its
    // margin.
    column.column_width = w - 2 * column.margin - 2 * std::abs(column.center_x - w / 2);
    return column;
}

std::vector<std::string> break_copyright_lines(const GlyphFont& font, std::string_view text, float column_width)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::vector<std::string_view> words = words_of(piece);
        // A piece without words still yields one empty line, which keeps the user's vertical gaps.
        // Empty text therefore gives one line and "a\n" gives two.
        if (words.empty())
            lines.emplace_back();
        std::string line;
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Words are not split. As each line begins with a word that passed this test and grows
            // only while it fits, no returned line is wider than the column.
            if (text_width(font, words[i]) > column_width)
                throw Error("A copyright word is too long to fit on the page");
            if (i == 0) {
                line = std::string(words[i]);
                continue;
            }
            // The widened line is measured as one text, summed in reading
            // order like every other width: adding word widths separately
            // rounds differently and can refuse a line that fits exactly.
            std::string widened = line + ' ';
            widened += words[i];
            if (text_width(font, widened) <= column_width) {
                line = std::move(widened);
            } else {
                lines.push_back(std::move(line));
                line = std::string(words[i]);
            }
        }
        if (!words.empty())
            lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::int64_t copyright_baseline(const CopyrightColumn& column, float ascent, std::size_t k, std::size_t n)
{
    // The block of n lines stands on the bottom margin, and line k lies k pitches below its top.
    // With height 1000, margin 100, pitch 20, ascent 15 and three lines, the block covers 840 to
    // 900 and the baselines are 855, 875 and 895.
    const float y = float(k) * copyright_line_pitch + float(column.height) - column.margin -
        float(n) * copyright_line_pitch + ascent;
    return std::int64_t(std::round(y));
}

imgops::RgbImage render_copyright_page(const model::Project& project, const model::Page& page)
{
    const CopyrightColumn column = copyright_column(project, page.id);
    imgops::RgbImage image = imgops::solid_rgb_image(column.width, column.height, imgops::white);
    // Blank pages leave before the font is loaded, and whatever text they carry is not checked.
    if (page.kind == model::PageKind::blank)
        return image;
    const GlyphFont& font = copyright_font();
    // Repaired first, because counting, breaking and drawing all decode code points; the limit
    // below is in characters, not bytes.
    const std::string text = to_valid_utf8(page.copyright_text);
    if (code_point_count(text) > copyright_max_characters)
        throw Error("Copyright text is too long; keep it to one page");
    const std::vector<std::string> lines = break_copyright_lines(font, text, column.column_width);
    // Checked before drawing, since draw_glyph would silently clip lines that run off the page.
    if (float(lines.size()) * copyright_line_pitch > float(column.height) - 2 * column.margin)
        throw Error("Copyright text does not fit on one page; shorten it or remove empty lines");
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const float width = text_width(font, lines[k]);
        draw_line(image, font, lines[k], column.center_x - width / 2,
            copyright_baseline(column, font.ascent(), k, lines.size()));
    }
    return image;
}

} // namespace folvyn::frontmatter
