/*
 * Sets blocks of text into an RGB page raster. A text style is first resolved into a font, pixel
 * sizes and a colour; the text is then broken into lines by measured advance widths, and the lines
 * are drawn glyph by glyph by blending coverage into the pixels. Measuring and drawing move by the
 * same advances, so alignment can rely on the measured width. Font fallbacks, missing glyphs and
 * unknown styles are gathered as warnings, and a block that throws while a page's texts are drawn
 * becomes a warning too, so the blocks after it are still set.
 */
#include "textout/textout.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::textout {

namespace {

// Glyph 0 stands in for a character the font lacks. draw_line makes the same substitution, so
// measured and drawn widths agree.
std::uint32_t glyph_of(const frontmatter::GlyphFont& font, char32_t c) { return font.glyph_index(c).value_or(0); }

// Coverage of the ring around the strokes: the glyph's coverage C padded
// by k on every side, its maximum D over a (2k+1) x (2k+1) square, and D - C.
// The padding gives the ring room outside the glyph's tight bitmap.
frontmatter::GlyphBitmap outline_ring(const frontmatter::GlyphBitmap& glyph, std::uint32_t k)
{
    frontmatter::GlyphBitmap ring;
    // A 10 x 12 glyph with k = 2 gives a 14 x 16 ring. left and bottom move out by the same k, so
    // the ring lies around the spot where the solid glyph would be.
    ring.width = glyph.width + 2 * k;
    ring.height = glyph.height + 2 * k;
    ring.left = glyph.left - std::int32_t(k);
    ring.bottom = glyph.bottom - std::int32_t(k);
    const std::uint32_t w = ring.width;
    const std::uint32_t h = ring.height;
    std::vector<std::uint8_t> padded(std::size_t(w) * h);
    for (std::uint32_t y = 0; y < glyph.height; ++y) {
        const std::uint8_t* from = glyph.coverage.data() + std::size_t(y) * glyph.width;
        std::copy(from, from + glyph.width, padded.data() + std::size_t(y + k) * w + k);
    }
    // The maximum over the square is taken along rows first and then down columns. The result is
    // the same, but for k = 3 a pixel costs about 14 reads instead of 49.
    std::vector<std::uint8_t> across(padded.size());
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = padded.data() + std::size_t(y) * w;
        for (std::uint32_t x = 0; x < w; ++x) {
            // The coordinates are unsigned, so x - k would wrap near the left edge; the window is
            // cut off at the bitmap's borders instead.
            const std::uint32_t x0 = x > k ? x - k : 0;
            const std::uint32_t x1 = std::min(x + k, w - 1);
            across[std::size_t(y) * w + x] = *std::max_element(row + x0, row + x1 + 1);
        }
    }
    ring.coverage.resize(padded.size());
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint32_t y0 = y > k ? y - k : 0;
        const std::uint32_t y1 = std::min(y + k, h - 1);
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t d = 0;
            for (std::uint32_t yy = y0; yy <= y1; ++yy)
                d = std::max(d, across[std::size_t(yy) * w + x]);
            const std::uint8_t c = padded[std::size_t(y) * w + x];
            // The window includes the pixel itself, so d is at least c. Full ink gives 255 - 255 =
            // 0 and leaves the inside open, an empty pixel beside it gives 255, and a soft edge of
            // 100 gives 155.
            ring.coverage[std::size_t(y) * w + x] = d > c ? std::uint8_t(d - c) : 0;
        }
    }
    return ring;
}

void blend_coverage(imgops::RgbImage& raster, std::int64_t left, std::int64_t top, std::uint32_t w, std::uint32_t h,
    const std::uint8_t* coverage, imgops::Color color)
{
    const float channel[3] = {float(color.r), float(color.g), float(color.b)};
    for (std::uint32_t y = 0; y < h; ++y) {
        // Positions are signed so that a glyph partly above or left of the raster is clipped pixel
        // by pixel instead of wrapping to a huge index.
        const std::int64_t ry = top + y;
        if (ry < 0 || ry >= std::int64_t(raster.height))
            continue;
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t a = coverage[std::size_t(y) * w + x];
            const std::int64_t rx = left + x;
            if (a == 0 || rx < 0 || rx >= std::int64_t(raster.width))
                continue;
            std::uint8_t* p = raster.pixels.data() + (std::size_t(ry) * raster.width + std::size_t(rx)) * 3;
            const float t = float(a) / 255.0f;
            for (int c = 0; c < 3; ++c) {
                // Coverage 51 is t = 0.2, so black over a white channel gives 255 * 0.8 = 204.
                // Rounding comes first because the conversion to a byte would cut the fraction
                // off.
                const float v = std::round(float(p[c]) * (1.0f - t) + channel[c] * t);
                p[c] = std::uint8_t(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
}

// Draws one line with its pen starting at pen_x; characters the font lacks
// are added to `missing` once each.
void draw_line(imgops::RgbImage& raster, const PreparedTextStyle& style, std::string_view line, float pen_x,
    std::int64_t baseline, std::u32string& missing)
{
    const frontmatter::GlyphFont& font = *style.glyphs;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // next_code_point moves pos past the character it reads; nothing else in the loop advances
        // it.
        const char32_t c = next_code_point(line, pos);
        // A space only moves the pen, so a font without a space glyph is not reported for it.
        if (c == U' ') {
            pen_x += font.advance(glyph_of(font, c));
            continue;
        }
        const std::optional<std::uint32_t> found = font.glyph_index(c);
        if (!found && missing.find(c) == std::u32string::npos)
            missing.push_back(c);
        // A missing character is still drawn and advanced as glyph 0, after being noted for the
        // warning.
        const std::uint32_t glyph = found.value_or(0);
        const frontmatter::GlyphBitmap& bitmap = font.bitmap(glyph);
        if (bitmap.width > 0 && bitmap.height > 0) {
            const frontmatter::GlyphBitmap ring =
                style.style.hollow ? outline_ring(bitmap, style.outline_radius) : frontmatter::GlyphBitmap{};
            const frontmatter::GlyphBitmap& drawn = style.style.hollow ? ring : bitmap;
            // Only the drawing position is cut to whole pixels; pen_x keeps its fraction so the
            // error does not build up. Advances of 7.6 put glyphs at 0, 7, 15 and 22, not at 0, 7,
            // 14 and 21.
            const std::int64_t x = std::int64_t(pen_x) + drawn.left;
            // Raster rows count downwards while bottom is measured up from the baseline. With
            // baseline 100, bottom -3 and height 12 the top row is 91, and the last row, 102, lies
            // below the baseline.
            const std::int64_t y = baseline - drawn.bottom - std::int64_t(drawn.height);
            blend_coverage(raster, x, y, drawn.width, drawn.height, drawn.coverage.data(), style.color);
        }
        pen_x += font.advance(glyph);
    }
}

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Returns at least one line: empty text gives one empty line, and a line feed at the end gives
    // an empty last line.
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

PreparedTextStyle prepare_text_style(
    const model::TextStyle& style, const std::filesystem::path& book_folder, double resolution)
{
    PreparedTextStyle prepared;
    prepared.style = style;
    // Zero has to be tested before the clamp, which would otherwise turn it into 100.
    const std::uint32_t weight = style.weight == 0 ? 700 : std::clamp(style.weight, min_style_weight, max_style_weight);
    try {
        prepared.font = load_font(book_folder, style.family, weight, false);
    } catch (const std::exception& e) {
        // A title or text must never fail a page or an export over its face.
        const FallbackFont fallback = fallback_font(weight);
        prepared.font = fallback.font;
        // The sentence stays empty here because it is put together from the other fields just
        // below.
        FontFallback note{style.name.empty() ? style.id : style.name, style.family, weight, std::string(fallback.name),
            error_chain_text(e), {}};
        note.sentence = "\"" + note.family + "\" (" + std::to_string(weight) +
            ") cannot be loaded, so the text style \"" + note.style + "\" prints in " + note.face +
            " instead: " + note.reason;
        prepared.font_fallback = std::move(note);
    }
    const double size = style.size_pt > 0 ? style.size_pt : 32;
    // Points become pixels at 72 to the inch: 32 pt at a resolution of 300 is about 133.3 pixels.
    prepared.pixel_size = float(resolution / 72.0 * size);
    const double stroke = style.stroke_pt > 0 ? style.stroke_pt : size / 14.0;
    // An unset stroke on 32 pt text is about 2.29 pt, or 10 pixels at 300. The inner maximum keeps
    // a negative value out of the unsigned conversion; the outer one keeps a hairline that rounds
    // to 0 visible.
    prepared.outline_radius =
        std::max<std::uint32_t>(std::uint32_t(std::max(std::round(resolution / 72.0 * stroke), 0.0)), 1);
    const float px = prepared.pixel_size;
    // These proportions serve a font without line metrics. Otherwise the metrics, given in font
    // units, are scaled by px / upem: an ascent of 1900 at 2000 units per em and 100 pixels is 95.
    float advance = 1.17f * px;
    prepared.ascent = 0.8f * px;
    if (const auto& m = prepared.font->line_metrics) {
        const float upem = float(prepared.font->units_per_em);
        prepared.ascent = m->ascent * px / upem;
        advance = m->new_line_size * px / upem;
    }
    prepared.line_height = advance * float(style.line_height > 0 ? style.line_height : 1.15);
    const std::string_view color = trim_white_space(style.color);
    prepared.color = imgops::parse_hex_color(color.empty() ? "#000000" : color);
    // Built at the same px the metrics were scaled to, so advances, bitmaps and line height share
    // one scale.
    prepared.glyphs = std::make_shared<const frontmatter::GlyphFont>(prepared.font->data.bytes, px);
    return prepared;
}

float measure_text_width(const PreparedTextStyle& style, std::string_view line)
{
    // Only advances count; the ring of a hollow style reaches beyond the glyph and is not
    // included.
    float width = 0;
    std::size_t pos = 0;
    while (pos < line.size())
        width += style.glyphs->advance(glyph_of(*style.glyphs, next_code_point(line, pos)));
    return width;
}

std::vector<std::string> wrap_text_lines(const PreparedTextStyle& style, std::string_view text, float max_width)
{
    std::vector<std::string> lines;
    for (const std::string& paragraph : split_lines(text)) {
        std::string line;
        // Tells "no word yet" from an empty first word. A leading space yields an empty word, and
        // testing line.empty() instead would drop that space.
        bool started = false;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = paragraph.find(' ', start);
            const std::string_view word =
                std::string_view(paragraph).substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!started) {
                line = word;
                started = true;
            } else {
                std::string candidate = line + " " + std::string(word);
                // The whole candidate is measured, joining space included. With words of 40,
                // spaces of 10 and a limit of 100, two words fit at 90 and the third, at 140,
                // starts a new line; the space at the break is dropped.
                if (measure_text_width(style, candidate) > max_width) {
                    lines.push_back(std::move(line));
                    line = word;
                } else {
                    line = std::move(candidate);
                }
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        // Runs for empty paragraphs too, so blank lines in the text keep their height.
        lines.push_back(std::move(line));
    }
    return lines;
}

Warnings draw_page_text_block(imgops::RgbImage& raster, const model::PageText& block, const model::TextStyle& style,
    const std::filesystem::path& book_folder, double resolution, bool title)
{
    const PreparedTextStyle prepared = prepare_text_style(style, book_folder, resolution);
    // Uppercasing comes before wrapping so that the widths measured are those of the letters
    // drawn.
    const std::string text = style.uppercase ? to_upper_full(block.text) : block.text;
    const double W = raster.width;
    const double H = raster.height;
    // NaN is caught first because clamp would pass it through. The limit of 0.98 keeps the top
    // edge on the raster: y = 1.5 on 1000 rows gives 980.
    const auto top = std::int64_t(std::round(H * std::clamp(std::isnan(block.y) ? 0.0 : block.y, 0.0, 0.98)));
    const double bw = std::max((block.width > 0 ? block.width : 0.9) * W, 1.0);
    // block.x is the centre of the block, and the result is pushed back inside the raster. With W
    // = 1000 and bw = 900, x = 0.5 gives 50, x = 0.2 gives 0 and x = 0.9 gives 100.
    const double left = std::min(std::max(W - bw, 0.0), std::max((block.x > 0 ? block.x : 0.5) * W - bw / 2, 0.0));
    // Title lines were already broken by fit_page_title; measuring them again at another
    // resolution could move the breaks.
    const std::vector<std::string> lines = title ? split_lines(text) : wrap_text_lines(prepared, text, float(bw));
    Warnings warnings;
    if (const std::optional<FontFallback>& fallback = prepared.font_fallback)
        warnings.push_back({"text-font-fallback",
            {{"style", fallback->style}, {"family", fallback->family}, {"weight", std::to_string(fallback->weight)},
                {"face", fallback->face}, {"reason", fallback->reason}},
            fallback->sentence});
    std::u32string missing;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line wider than the block gets no spare room, so it starts at the left edge whatever
        // the alignment.
        const double spare = std::max(bw - double(measure_text_width(prepared, lines[i])), 0.0);
        double pen = left;
        if (style.align == model::TextAlign::center)
            pen += spare / 2;
        else if (style.align == model::TextAlign::right)
            pen += spare;
        // Computed from the line's index rather than added up, so cutting one baseline to a whole
        // pixel does not shift the next.
        const float baseline = prepared.ascent + float(top) + float(i) * prepared.line_height;
        draw_line(raster, prepared, lines[i], float(pen), std::int64_t(baseline), missing);
    }
    if (missing.empty())
        return warnings;
    std::string chars;
    for (char32_t c : missing)
        append_utf8(chars, c);
    warnings.push_back({"missing-glyphs", {{"family", style.family}, {"letters", chars}},
        "\"" + style.family + "\" has no glyphs for: " + chars});
    return warnings;
}

Warnings draw_page_texts(imgops::RgbImage& raster, const model::Page& page, const std::vector<model::TextStyle>& styles,
    const std::filesystem::path& book_folder, double resolution)
{
    Warnings warnings;
    for (const model::PageText& block : page.texts) {
        // Blank blocks are passed over before the style lookup, so an unknown style on one gives
        // no warning.
        if (trim_white_space(block.text).empty())
            continue;
        const auto style =
            std::find_if(styles.begin(), styles.end(), [&](const model::TextStyle& s) { return s.id == block.style; });
        if (style == styles.end()) {
            warnings.push_back({"no-text-style", {{"page", page.name}, {"style", block.style}},
                "page \"" + page.name + "\": no text style \"" + block.style + "\" \u2014 the text was not typeset"});
            continue;
        }
        try {
            Warnings more = draw_page_text_block(raster, block, *style, book_folder, resolution, false);
            warnings.insert(warnings.end(), more.begin(), more.end());
        } catch (const std::exception& e) {
            // What the block drew before it threw stays in the raster, but the warnings it had
            // gathered are lost with its return value.
            warnings.push_back({{}, {}, "page \"" + page.name + "\": " + error_chain_text(e)});
        }
    }
    return warnings;
}

} // namespace folvyn::textout
