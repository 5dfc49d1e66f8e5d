/*
 * Works out how large the drawing of an interior page must be and writes the prompt that asks for
 * it. compose_page_prompt first lays out the page title, then build_page_prompt takes the title's
 * height off the drawing area, derives the picture size, and assembles the paragraphs in a fixed
 * order. The drawing area comes from art_area_inches, either inside the border or within the live
 * area, and page_art_box describes the matching box for placing the picture. Text that is typeset
 * later is estimated as bands, so that the prompt can name those stretches. picture_side_px,
 * aspect_phrase and ensure_sentence_end serve the cover prompt too.
 */
#include "prompts/page_prompt.hpp"

#include "imgops/aspect.hpp"
#include "base/unicode.hpp"
#include "page_numbers/geometry.hpp"
#include "prompts/analysis.hpp"
#include "prompts/page_prompt_texts.hpp"
#include "textout/textout.hpp"
#include "base/join.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::prompts {

namespace {

namespace pt = page_texts;

// Also keeps the area's sides above zero, which the divisions in text_bands rely on.
constexpr double min_area_side_in = 0.5;
// Picture sides are multiples of this. The limits of 256 and 3840 pixels are multiples of 16
// themselves, so clamping keeps a side on the grid.
constexpr double pixel_grid = 16;
constexpr double picture_dpi = 300;
constexpr std::uint32_t min_picture_px = 256;
constexpr std::uint32_t max_picture_px = 3840;

// Text bands: defaults of an unknown style, and the rough measure of a line.
constexpr double default_text_size_pt = 32;
constexpr double default_line_height = 1.15;
constexpr double default_text_width = 0.9;
// Average width of a character as a share of the type size. It is a rough estimate, as no font is
// measured here.
constexpr double char_width_em = 0.45;
constexpr double min_chars_per_line = 4;
constexpr double line_leading = 1.2;
// Shares of the page height: the first is added below each band, the second keeps a band's start
// on the page.
constexpr double band_margin = 0.015;
constexpr double max_band_top = 0.98;

// Within [low, high]; NaN gives low.
double held(double v, double low, double high) { return v > low ? std::min(v, high) : low; }

// Distance from the trim edge to the inside of the frame: with 3.6 points of line, 0.25 inches of
// inset and 0.1 of padding it is 0.4 inches. The thickness is in points, hence the division by 72.
double frame_edge_in(const model::BorderSpec& border)
{
    return border.thickness_pt / 72 + border.inset_in + border.padding_in;
}

// The number of printed lines of a text entry as stored: lines end at line
// feeds (a final one adds none, a carriage return before it is not counted).
double text_line_count(std::string_view text, double chars_per_line)
{
    double lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only a line that ends in a line feed loses its carriage return. On the last,
        // unterminated line it counts as a character.
        if (!last && line.ends_with('\r'))
            line.remove_suffix(1);
        const double chars = double(code_point_count(line));
        // Wrapping is estimated by rounding up: 50 characters at 40 per line make 2 lines. A blank
        // line has no characters but still takes up one line.
        lines += std::max(std::ceil(chars / chars_per_line), 1.0);
        start = end + 1;
    }
    return lines;
}

// Has no guard against infinities or NaN. Its callers pass values that held has already brought
// between 0 and 100.
std::string whole_percent(double value) { return std::to_string(static_cast<long long>(std::round(value))); }

// The vertical stretches of the drawing area that the app typesets text
// into, as "from T% to B%", in the page's text order.
std::vector<std::string> text_bands(
    const model::Project& project, const model::Page& page, const ArtArea& area, const model::BorderSpec& border)
{
    const double trim_w = project.trim.width;
    const double trim_h = project.trim.height;
    // Entry positions are shares of the trim height, but bands are given as percentages of the
    // drawing area, so the area's top offset is needed to convert between them.
    const double area_top = border.enabled ? frame_edge_in(border)
                                           : page_numbers::page_content_rect(project, page_numbers::PageSide::recto).y;
    std::vector<std::string> bands;
    for (const model::PageText& entry : page.texts) {
        if (trim_white_space(entry.text).empty())
            continue;
        // An entry may name a style that the project does not have. It then gets the default size
        // and line height, as does a style whose values are zero or negative.
        const auto style = std::find_if(project.text_styles.begin(), project.text_styles.end(),
            [&](const model::TextStyle& s) { return s.id == entry.style; });
        const bool found = style != project.text_styles.end();
        const double size = found && style->size_pt > 0 ? style->size_pt : default_text_size_pt;
        const double line_height = found && style->line_height > 0 ? style->line_height : default_line_height;
        const double width = entry.width > 0 ? entry.width : default_text_width;
        // A width of 0.9 on an 8.5 inch page at 32 points gives 550.8 / 14.4, about 38 characters
        // per line. The minimum of 4 stops a narrow box with large type from producing an absurd
        // number of lines.
        const double per_line = std::max(width * trim_w * 72 / (char_width_em * size), min_chars_per_line);
        const double lines = text_line_count(entry.text, per_line);
        const double top = held(entry.y, 0, max_band_top);
        // Two default lines on an 11 inch page take 0.112 of its height plus the margin of 0.015,
        // so an entry at 0.1 ends near 0.227.
        const double bottom =
            std::min(top + size * lines * line_leading * line_height / 72 / trim_h + band_margin, 1.0);
        // Continuing that example with an area that starts at 0.5 inches and is 10 inches high:
        // the top lies 1.1 inches down the page and becomes 6%, the bottom at 2.49 inches becomes
        // 20%.
        const double top_pct = held((top * trim_h - area_top) / area.height_in, 0, 1) * 100;
        const double bottom_pct = held((bottom * trim_h - area_top) / area.height_in, 0, 1) * 100;
        // A text entirely above or below the drawing area has both ends held to the same limit, so
        // it yields no band.
        if (bottom_pct > top_pct) {
            bands.push_back(std::string(pt::band_from) + whole_percent(top_pct) + std::string(pt::band_to) +
                whole_percent(bottom_pct) + std::string(pt::band_end));
        }
    }
    return bands;
}

// Kinds set on the page win. If there are none they are read from the description, and only if
// that finds nothing is the style prompt searched as well, so that style words cannot add kinds to
// a description that names its own.
std::vector<model::ElementKind> page_kinds(
    const model::Page& page, std::string_view description, std::string_view style_prompt)
{
    std::vector<model::ElementKind> kinds = page.elements;
    if (kinds.empty())
        kinds = element_kinds_in_text(description);
    if (kinds.empty())
        kinds = element_kinds_in_text(std::string(description) + "\n" + std::string(style_prompt));
    // Sorting gives the clauses a stable order and makes duplicates adjacent for unique. The
    // pattern-only test in build_page_prompt also depends on each kind appearing once.
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    return kinds;
}

std::string construction_sentence(
    const std::vector<model::ElementKind>& kinds, model::ArtMode mode, bool wheelless_vehicles)
{
    // Without kinds the closing clause continues the plain sentence, so here it keeps its
    // lower-case start.
    if (kinds.empty())
        return std::string(pt::construction_plain) + std::string(pt::closing_clause);
    std::string out(pt::construction_kinds);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            out += pt::clause_join;
        // The enum value is the index, so kind_clauses must keep the order of ElementKind and have
        // an entry for each kind.
        const pt::KindClause& clause = pt::kind_clauses[static_cast<std::size_t>(kinds[i])];
        // The wheelless wording takes precedence over the art mode. Other kinds use their standard
        // wording for line art, or when they have no variant for the other modes.
        if (kinds[i] == model::ElementKind::vehicle && wheelless_vehicles)
            out += pt::wheelless_vehicle_clause;
        else
            out += mode == model::ArtMode::line_art || clause.other_modes.empty() ? clause.wording : clause.other_modes;
    }
    out += pt::clauses_end;
    std::string closing(pt::closing_clause);
    // After the list of kinds the closing clause starts a sentence of its own. The arithmetic
    // works only while the clause begins with a lower-case ASCII letter.
    closing[0] = char(closing[0] - 'a' + 'A');
    return out + closing;
}

std::string_view treatment_rule(PageTreatment treatment)
{
    // Other treatments return an empty view, which the caller takes as a sign to add no paragraph.
    switch (treatment) {
    case PageTreatment::activity:
        return pt::activity_rule;
    case PageTreatment::puzzle:
        return pt::puzzle_rule;
    case PageTreatment::diagram:
        return pt::diagram_rule;
    default:
        return {};
    }
}

} // namespace

// The drawing area before any title is taken off. Its name, "frame" or "live-area", is more than a
// label: page_art_box picks the fit by it and the prompt reports it as its target.
ArtArea art_area_inches(const model::Project& project, const model::Page& page)
{
    const model::BorderSpec border = page_numbers::effective_border(project, page);
    ArtArea area;
    if (border.enabled) {
        const double edge = border.thickness_pt / 72 + border.padding_in;
        // Left and right insets can differ, while top and bottom use the common inset. With side
        // insets of 0.5 and 0.25 and an edge of 0.15, an 8.5 inch page leaves 8.5 - 0.75 - 0.3, or
        // 7.45 inches.
        const auto [left, right] = border.side_insets_in.value_or(std::pair{border.inset_in, border.inset_in});
        area.height_in = project.trim.height - 2 * (border.inset_in + edge);
        area.width_in = project.trim.width - (left + right) - 2 * edge;
        area.name = "frame";
    } else {
        const auto live = page_numbers::page_content_rect(project, page_numbers::PageSide::recto);
        area.width_in = live.width;
        area.height_in = live.height;
        area.name = "live-area";
    }
    // Written as a negated comparison so that NaN fails it too and is replaced by the minimum,
    // along with sides that are too small or negative.
    if (!(area.width_in >= min_area_side_in))
        area.width_in = min_area_side_in;
    if (!(area.height_in >= min_area_side_in))
        area.height_in = min_area_side_in;
    return area;
}

// A title block height of zero or less means no title. Then a framed picture is fitted by width
// and one in the live area as a whole, while under a title it is contained in the height that
// remains.
kdp::PlacedPicture page_art_box(const model::Project& project, const model::Page& page, double title_block_in)
{
    const ArtArea area = art_area_inches(project, page);
    const bool titled = title_block_in > 0;
    kdp::PlacedPicture placed;
    placed.box_width_in = area.width_in;
    placed.box_height_in = titled ? std::max(area.height_in - title_block_in, min_area_side_in) : area.height_in;
    placed.fit = titled ? kdp::ArtFit::contain : area.name == "frame" ? kdp::ArtFit::width : kdp::ArtFit::whole;
    if (area.name == "frame") {
        // Zoom applies to framed pages only. A zero, negative or non-finite value is replaced by
        // 1.
        const double zoom = page_numbers::effective_border(project, page).zoom;
        placed.zoom = zoom > 0 && std::isfinite(zoom) ? zoom : 1;
    }
    return placed;
}

// Rounds to the nearest multiple of 16 and then holds the result within the limits: 8.5 inches
// gives 159 steps or 2544 pixels, 0.5 inches would give 144 and becomes 256, and 13 inches would
// give 3904 and becomes 3840.
std::uint32_t picture_side_px(double inches)
{
    double n = std::round(inches * picture_dpi / pixel_grid);
    // The negated test also sends NaN to one grid step, so that it ends up at the minimum and
    // never reaches the cast.
    if (!(n >= 1))
        n = 1;
    const double px = n * pixel_grid;
    if (px < min_picture_px)
        return min_picture_px;
    if (px > max_picture_px)
        return max_picture_px;
    return static_cast<std::uint32_t>(px);
}

// A square has a phrase of its own that is used without the ratio label. Other shapes get the
// orientation word followed by the label. The orientation is returned separately because the
// closing request repeats it.
AspectPhrase aspect_phrase(double ratio)
{
    const imgops::Aspect a = imgops::aspect_for_ratio(ratio);
    if (a.orientation == "SQUARE")
        return {std::string(pt::square_phrase), a.orientation, a.label};
    return {
        std::string(a.orientation) + std::string(pt::about_lead) + std::string(a.label) + std::string(pt::about_end),
        a.orientation, a.label};
}

// Closing quotes and brackets count as endings, so quoted text gets no extra period. Blank input
// would return a lone period, so callers make sure there is text first.
std::string ensure_sentence_end(std::string_view text)
{
    std::string out = trimmed(text);
    for (std::string_view end : {".", "!", "?", "\"", "\u201D", ")"}) {
        if (out.ends_with(end))
            return out;
    }
    return out + ".";
}

// title_block_in holds a value exactly when the app sets a title above the drawing. That one fact
// shortens the picture, adds the title rule, turns off the text bands and drops the clause for
// pages without text.
ComposedPrompt build_page_prompt(
    const model::Project& project, const model::Page& page, std::optional<double> title_block_in)
{
    const std::string description = trimmed(page.prompt);
    const std::string style_prompt = trimmed(project.style.prompt);
    const std::string extra = trimmed(project.style.extra);
    const std::string avoid = trimmed(project.style.avoid);
    const std::string typography = trimmed(project.style.typography);
    const bool has_title = title_block_in.has_value();

    // Drawing area and picture size.
    const model::BorderSpec border = page_numbers::effective_border(project, page);
    const ArtArea area = art_area_inches(project, page);
    ComposedPrompt out;
    out.target = std::string(area.name);
    out.width_in = area.width_in;
    // The picture fills only what the title leaves free, so its ratio is that of the remaining
    // space.
    out.height_in = has_title ? area.height_in - *title_block_in : area.height_in;
    out.ratio = out.width_in / out.height_in;
    out.width_px = picture_side_px(out.width_in);
    out.height_px = picture_side_px(out.height_in);
    // Described by the rounded pixel size, so the words agree with the picture requested: 8.5 by
    // 11 inches becomes 2544 by 3296 pixels.
    const AspectPhrase aspect = aspect_phrase(double(out.width_px) / double(out.height_px));
    out.aspect = std::string(aspect.label);
    out.empty = description.empty();

    // What the page shows and how it is treated.
    out.elements = page_kinds(page, description, style_prompt);
    // True only if pattern is the sole kind, which a plain comparison can tell because page_kinds
    // removes duplicates.
    const bool pattern_only = out.elements == std::vector{model::ElementKind::pattern};
    const std::vector<std::string> phrases = positive_phrases(description);
    const PageTreatment treatment = page_treatment(phrases, page.has_text, pattern_only);
    const bool full_bleed = wants_full_bleed(phrases, treatment, style_prompt + "\n" + extra);
    const bool activity_like = treatment == PageTreatment::activity || treatment == PageTreatment::puzzle ||
        treatment == PageTreatment::diagram;
    // Used as an index into the book phrases and the art mode rules, so those tables must follow
    // the order of the ArtMode enum.
    const auto mode = static_cast<std::size_t>(project.art_mode);
    const pt::BookPhrases& book = activity_like ? pt::activity_book_phrases[mode] : pt::book_phrases[mode];

    std::vector<std::string> paragraphs;
    paragraphs.push_back(std::string(pt::draw_new) + aspect.phrase + " " + std::string(book.page) +
        std::string(pt::for_printed) + std::string(book.book) + ": " +
        (description.empty() ? std::string(pt::description_placeholder) : description));
    if (!style_prompt.empty())
        paragraphs.push_back(std::string(pt::style_lead) + style_prompt);
    if (!extra.empty())
        paragraphs.push_back(std::string(pt::notes_lead) + ensure_sentence_end(extra) + std::string(pt::notes_tail));
    if (has_title)
        paragraphs.push_back(std::string(pt::title_rule) + std::string(page.has_text ? "" : pt::title_no_other_text));
    if (page.has_text) {
        // A view into typography, which stays alive to the end of the function. Trailing periods
        // are cut because one is added after the lettering, and what is left may be blank, in
        // which case the default takes over.
        std::string_view lettering = typography;
        while (lettering.ends_with('.'))
            lettering.remove_suffix(1);
        lettering = trim_white_space(lettering);
        if (lettering.empty())
            lettering = pt::default_lettering;
        paragraphs.push_back(std::string(pt::lettering_lead) + std::string(lettering) + ". " +
            std::string(activity_like ? pt::lettering_activity_lead_in : pt::lettering_lead_in) +
            std::string(pt::lettering_tail));
    }
    // Bands are left out when there is a title, so this paragraph and the title rule never appear
    // together.
    const std::vector<std::string> bands =
        has_title ? std::vector<std::string>{} : text_bands(project, page, area, border);
    const bool one_band = bands.size() == 1;
    if (!bands.empty()) {
        paragraphs.push_back(std::string(pt::bands_lead) + std::string(one_band ? pt::band_one : pt::band_many) + " " +
            join_texts(bands, pt::band_join) + std::string(pt::bands_middle) +
            std::string(one_band ? pt::band_it : pt::band_them) + std::string(pt::bands_typeset) +
            std::string(page.has_text ? pt::bands_asked_words : "") + std::string(pt::bands_tail));
    }
    if (std::string_view rule = treatment_rule(treatment); !rule.empty())
        paragraphs.push_back(std::string(rule));
    // Text is ruled out only when there is no title, no lettering asked of the picture and no
    // typeset band. Otherwise this clause would contradict one of the paragraphs above.
    const bool no_text = !has_title && !page.has_text && bands.empty();
    paragraphs.push_back(std::string(pt::print_lead) + std::string(pt::art_mode_rules[mode]) +
        std::string(no_text ? pt::no_text_clause : "") + std::string(pt::flat_artwork) +
        std::string(full_bleed ? pt::borderless_full_bleed : pt::borderless_margin));
    paragraphs.push_back(std::string(pt::quality_lead) +
        construction_sentence(out.elements, project.art_mode, names_only_wheelless_vehicles(description)));
    if (!avoid.empty()) {
        // The avoid list is filtered against what the page asks for and whether it carries words.
        // Nothing may remain of it, and then the whole paragraph is dropped.
        const std::vector<std::string> items =
            leave_out_items(avoid, phrases, out.elements, page.has_text || !bands.empty());
        if (!items.empty())
            paragraphs.push_back(std::string(pt::leave_out_lead) + join_texts(items, pt::leave_out_join) +
                std::string(pt::leave_out_end));
    }
    paragraphs.push_back(
        std::string(pt::generate_lead) + std::string(aspect.orientation) + std::string(pt::generate_tail));

    out.text = join_texts(paragraphs, pt::paragraph_break);
    return out;
}

// The entry point for a page whose title height is not yet known. The book folder is used only for
// laying out the title, and a page without a title layout passes nullopt on.
ComposedPrompt compose_page_prompt(
    const model::Project& project, const model::Page& page, const std::filesystem::path& book_folder)
{
    const std::optional<textout::TitleLayout> title = textout::layout_page_title(project, page, book_folder);
    return build_page_prompt(project, page, title ? std::optional<double>(title->block_height_in) : std::nullopt);
}

} // namespace folvyn::prompts
