/*
 * Turns a book's settings into two texts, one for the interior and one for the cover, and hashes
 * each into a short fingerprint. The two text builders walk the project in a fixed order and pass
 * values to a Stamp, which appends them to one shared string; the helpers append to that same
 * string, so the order of calls is part of the format. Moving, adding or dropping a field changes
 * the fingerprint of books whose settings stayed the same.
 */
#include "stamp/stamp.hpp"

#include "base/unicode.hpp"
#include "fonts/fonts.hpp"
#include "model/lettering.hpp"
#include "model/writers.hpp"
#include "page_numbers/interior.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace folvyn::stamp {

namespace {

// The table is indexed by the enumerator's numeric value, so its order must follow the enum's, and
// a new enumerator needs its own entry or the lookup reads past the end. The same holds for the
// other tables below. The words go into the stamp, so respelling one changes the stamps that
// contain it.
std::string_view variant(model::Paper paper)
{
    static constexpr std::string_view names[] = {"White", "Cream", "StandardColor", "PremiumColor"};
    return names[std::size_t(paper)];
}

std::string_view variant(model::ArtMode mode)
{
    static constexpr std::string_view names[] = {"LineArt", "Monochrome", "Grayscale", "Color"};
    return names[std::size_t(mode)];
}

std::string_view variant(model::CoverLayout layout)
{
    return layout == model::CoverLayout::full_wrap ? "FullWrap" : "Front";
}

std::string_view variant(model::CoverBackground mode)
{
    return mode == model::CoverBackground::solid ? "Solid" : "Image";
}

std::string_view variant(model::CoverExtent extent)
{
    static constexpr std::string_view names[] = {"Bleed", "Trim", "Safe"};
    return names[std::size_t(extent)];
}

std::string_view variant(model::InteriorEncoding encoding)
{
    return encoding == model::InteriorEncoding::lossless ? "Lossless" : "Jpeg";
}

std::string_view variant(model::PageKind kind)
{
    static constexpr std::string_view names[] = {"Artwork", "Blank", "Copyright"};
    return names[std::size_t(kind)];
}

// Appends one value and its ";".
struct Stamp {
    // Borrowed, not owned: the string must outlive the Stamp. Callers also append tags such as
    // "title:" and "|" to it directly, which puts them in the text without a closing ";".
    std::string& out;

    Stamp& text(std::string_view value)
    {
        out += value;
        out += ';';
        return *this;
    }
    Stamp& number(double value) { return text(stamp_number(value)); }
    Stamp& integer(std::uint64_t value) { return text(std::to_string(value)); }
    Stamp& flag(bool value) { return text(value ? "true" : "false"); }
    // The absent word stands in the value's place, so an unset option still fills its field and
    // cannot be confused with a set one: unset gives "auto;" or "-;", while a set zero gives
    // "0.000000;".
    Stamp& optional_number(const std::optional<double>& value, std::string_view absent)
    {
        return value ? number(*value) : text(absent);
    }
    Stamp& optional_text(const std::optional<std::string>& value) { return text(value ? *value : "-"); }
    // Keeps three states apart: "true", "false" and "-" for a page that sets nothing of its own.
    Stamp& optional_flag(const std::optional<bool>& value) { return value ? flag(*value) : text("-"); }
    // Free text drawn on the page, length first, so no text can pass for another.
    Stamp& counted(std::string_view value)
    {
        // The length counts bytes, not characters. The text "a;b" becomes "3:a;b;", so a ";"
        // inside it cannot be taken for the end of the field.
        out += std::to_string(value.size());
        out += ':';
        return text(value);
    }
};

void write_mono_traced(Stamp& s, const std::optional<model::MonoOptions>& traced)
{
    if (!traced) {
        s.text("-");
        return;
    }
    s.integer(traced->threshold).optional_number(traced->stroke_px, "auto");
    s.number(traced->thin_factor).number(traced->min_area_frac).text(traced->fill).flag(traced->tint);
}

void write_text_styles(Stamp& s, const std::vector<model::TextStyle>& styles)
{
    // A book without styles adds nothing at all, not even a zero count.
    if (styles.empty())
        return;
    s.out += "styles:";
    s.integer(styles.size());
    for (const model::TextStyle& style : styles) {
        s.out += '|';
        s.counted(style.id).counted(style.family).integer(style.weight).number(style.size_pt);
        s.text(style.color).text(folvyn::to_text(style.align)).number(style.line_height);
        s.optional_number(style.space_below_in, "-").flag(style.hollow).number(style.stroke_pt).flag(style.uppercase);
    }
}

void write_page_words(Stamp& s, const model::Page& page)
{
    // An empty title leaves no trace, and each text block carries its own tag, so a page without
    // words adds nothing here.
    if (!page.title.empty()) {
        s.out += "title:";
        s.counted(page.title);
    }
    for (const model::PageText& block : page.texts) {
        s.out += "text:";
        s.counted(block.style).counted(block.text).number(block.x).number(block.y).number(block.width);
    }
}

// Pages are written in book order without an index, so swapping two differing pages changes the
// interior stamp. The marker words "original", "noblank" and "fullink" appear only when their flag
// is set; a cleared flag adds no field.
void write_interior_page(Stamp& s, const model::Page& page)
{
    s.text(variant(page.kind)).text(page.copyright_text);
    s.out += '|';
    s.text(page.id).text(page.file);
    s.optional_flag(page.border_enabled).optional_number(page.border_zoom, "-").optional_text(page.border_color);
    s.flag(page.mono_processed);
    if (page.mono_skip)
        s.text("original");
    if (page.skip_blank_after)
        s.text("noblank");
    if (page.ink_darkness_skip)
        s.text("fullink");
    write_mono_traced(s, page.mono_traced_with);
    write_page_words(s, page);
}

void write_sample_pages(Stamp& s, const model::Project& project)
{
    const model::SampleGrid& grid = project.cover.samples;
    const std::vector<std::size_t> samples = sample_card_pages(project);
    // With the grid off, or with no listed id matching a page, the cover text holds nothing about
    // sample pages, and replacing a page's picture leaves the cover stamp as it was.
    if (!grid.enabled || samples.empty())
        return;
    // Settings that also shape the interior are repeated from here on, because the cover shows
    // these pages too. They count only while the grid is in use.
    if (project.pdf.grayscale_interior)
        s.text("grayscale-samples");
    s.text("samples").integer(grid.rows).flag(grid.original_art).number(grid.gap_in).number(grid.radius_in);
    s.optional_number(grid.card_width_in, "auto").optional_number(grid.x_in, "auto").optional_number(grid.y_in, "auto");
    s.text(variant(project.art_mode)).text(project.pdf.background).flag(project.pdf.trim_whitespace);
    s.integer(project.ink_darkness).optional_number(project.pdf.margin_in, "auto");
    write_border_stamp(s.out, project.border);
    for (std::size_t index : samples) {
        const model::Page& page = project.pages[index];
        s.out += '|';
        s.text(page.id).text(page.file).flag(page.mono_processed);
        if (page.mono_skip)
            s.text("original");
        if (page.ink_darkness_skip)
            s.text("fullink");
        s.optional_flag(page.border_enabled).optional_number(page.border_zoom, "-").optional_text(page.border_color);
    }
}

} // namespace

std::string fingerprint_of(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // The bytes are read as unsigned because plain char may be signed, and a byte of 0x80 or more
    // would then spread its sign over the upper bits and give another hash. The multiplication
    // wraps modulo 2^64, which is defined for unsigned types.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    // Sixteen digits and the terminating zero.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

std::string stamp_number(double value)
{
    // Handled before to_chars, which would spell these values its own way, such as "nan".
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, so the conversion always fits and its error code needs no check.
    // Unlike printf, to_chars ignores the locale, so the point never turns into a comma.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Wraps the caller's string in a Stamp of its own. Since a Stamp holds nothing but the reference,
// the caller can go on with its own Stamp afterwards.
void write_border_stamp(std::string& stamp, const model::BorderSpec& border)
{
    Stamp s{stamp};
    s.flag(border.enabled).flag(border.page_numbers).integer(border.number_start_page);
    // An end page of 12 is written as "Some(12)", an unset one as "None".
    s.text(border.number_end_page ? "Some(" + std::to_string(*border.number_end_page) + ")" : "None");
    s.text(border.number_style).flag(border.number_match_radius);
    s.number(border.number_font_size_pt).number(border.number_padding_pt).number(border.thickness_pt);
    s.number(border.radius_pt).number(border.inset_in).number(border.padding_in).number(border.zoom);
    s.text(border.color);
}

std::string interior_stamp_text(const model::Project& project)
{
    std::string out;
    Stamp s{out};
    // The leading tag is part of the hashed text, so changing it changes every interior
    // fingerprint at once. The cover text has its own tag and is not affected.
    s.text("interior/v7-print-safe-image-bounds");
    s.number(project.trim.width).number(project.trim.height);
    s.text(variant(project.art_mode)).text(variant(project.paper)).integer(project.ink_darkness);
    const model::PdfOptions& pdf = project.pdf;
    if (pdf.grayscale_interior)
        s.text("grayscale-interior");
    if (pdf.blank_replacement.enabled) {
        out += "replacement:";
        s.text(pdf.blank_replacement.page.file);
    }
    s.text(pdf.background).flag(pdf.blank_page_between).flag(pdf.blank_after_last).flag(pdf.pad_to_even);
    s.flag(pdf.alternate_gutter).flag(pdf.trim_whitespace).optional_number(pdf.margin_in, "auto");
    write_border_stamp(out, project.border);
    s.text(variant(project.export_options.interior_encoding)).integer(project.export_options.jpeg_quality);
    s.number(project.export_options.max_dpi);
    write_text_styles(s, project.text_styles);
    for (const model::Page& page : project.pages)
        write_interior_page(s, page);
    return out;
}

std::string interior_stamp(const model::Project& project) { return fingerprint_of(interior_stamp_text(project)); }

std::string cover_stamp_text(const model::Project& project)
{
    std::string out;
    Stamp s{out};
    const model::CoverSpec& cover = project.cover;
    s.text("cover/v6-floating-numbers").number(project.trim.width).number(project.trim.height);
    // The page count ties the cover to the interior: adding pages can change the cover stamp even
    // when no cover setting was touched.
    s.text(variant(project.paper)).integer(page_numbers::interior_page_count(project));
    s.text(variant(cover.layout)).optional_text(cover.front).optional_text(cover.back).text(variant(cover.back_mode));
    s.optional_text(cover.back_color).optional_text(cover.spine_color).text(cover.background);
    s.flag(cover.fill_panels).flag(cover.full_bleed_panels);
    // An unset extent is resolved first, to bleed with full-bleed panels and to safe without, so
    // leaving it unset gives the same text as choosing that extent explicitly.
    const model::CoverExtent extent =
        cover.extent.value_or(cover.full_bleed_panels ? model::CoverExtent::bleed : model::CoverExtent::safe);
    s.text(variant(extent)).optional_number(cover.safe_in, "default");
    s.integer(project.export_options.cover_jpeg_quality);
    // Layers count only when the title is included and typeset. Their resolved words are added to
    // the serialized layers because a layer with empty text takes its words from the project, so
    // renaming the book can change the stamp while the layers stay the same.
    if (cover.include_title && cover.lettering.mode == model::LetteringMode::typeset) {
        const std::vector<model::CoverText> layers = fonts::effective_cover_texts(cover);
        out += "texts;";
        serialize_cover_texts(layers, out);
        for (const model::CoverText& layer : layers) {
            out += '|';
            out += resolved_cover_text(project, layer);
        }
        out += ';';
    }
    write_sample_pages(s, project);
    return out;
}

std::string cover_stamp(const model::Project& project) { return fingerprint_of(cover_stamp_text(project)); }

std::vector<std::size_t> sample_card_pages(const model::Project& project)
{
    std::vector<std::size_t> found;
    for (const std::string& id : project.cover.samples.pages) {
        // The limit counts pages found, not ids read, so unknown and repeated ids use up no place.
        // The result follows the order of the id list, not that of the book.
        if (found.size() == 6)
            break;
        for (std::size_t i = 0; i < project.pages.size(); ++i) {
            if (project.pages[i].id != id)
                continue;
            if (std::find(found.begin(), found.end(), i) == found.end())
                found.push_back(i);
            // Stops at the first page with this id, even when it was already taken. For pages a, b
            // and the ids b, x, b the result is the single index 1.
            break;
        }
    }
    return found;
}

void serialize_cover_texts(const std::vector<model::CoverText>& layers, std::string& out)
{
    out += '[';
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (i > 0)
            out += ',';
        model::serialize_cover_text(out, layers[i]);
    }
    out += ']';
}

// The first matching case decides. An author layer in a book with an author id shows the book's
// author even over its own text; otherwise the layer's own text wins, and only a blank one falls
// back to the project by role. Roles without a fallback, and a subtitle that is not included, give
// empty words.
std::string resolved_cover_text(const model::Project& project, const model::CoverText& layer)
{
    std::string words;
    if (layer.role == model::TextRole::author && project.author_id) {
        words = trimmed(project.author);
    } else if (!trim_white_space(layer.text).empty()) {
        words = trimmed(layer.text);
    } else if (layer.role == model::TextRole::title) {
        words = short_title(project);
    } else if (layer.role == model::TextRole::author) {
        words = trimmed(project.cover.author);
        if (words.empty())
            words = trimmed(project.author);
    } else if (layer.role == model::TextRole::subtitle && project.cover.include_subtitle) {
        words = trimmed(project.subtitle);
    }
    return layer.uppercase ? to_upper_full(words) : words;
}

std::string short_title(const model::Project& project)
{
    const std::string_view cover_title = trim_white_space(project.cover.title);
    if (!cover_title.empty())
        return std::string(cover_title);
    const std::string_view name = trim_white_space(project.name);
    std::size_t cut = name.size();
    // The earliest mark wins, whatever its place in the list: "Tides - Notes: One" is cut at 5 and
    // gives "Tides". A mark that does not occur yields npos, the largest value, so min keeps the
    // cut, and a name without marks stays whole.
    for (std::string_view mark : {": ", " - ", " \u2013 ", " \u2014 ", " | ", ":"})
        cut = std::min(cut, name.find(mark));
    return trimmed(name.substr(0, cut));
}

} // namespace folvyn::stamp
