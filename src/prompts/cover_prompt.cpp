/*
 * Gathers what a cover says and measures into one CoverFacts, then lets a row of small writers
 * turn those facts into paragraphs. build_cover_prompt drives it: it takes the panel's pixel
 * rectangle, settles title, author, style and lettering zones, converts the size to inches, and
 * only then calls the writers for panel, style, text, print rules and closing request. The writers
 * share CoverFacts by const reference, so it has to be complete before the first of them runs.
 * Positions and margins reach the text as whole percentages of the panel, while the wording itself
 * comes from cover_texts.
 */
#include "prompts/cover_prompt.hpp"

#include "base/unicode.hpp"
#include "cover/cards.hpp"
#include "cover/geometry.hpp"
#include "fonts/fonts.hpp"
#include "prompts/cover_prompt_texts.hpp"
#include "stamp/stamp.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace folvyn::prompts {

namespace ct = cover_texts;

namespace {

// Pixels per inch of the panel rectangle, so a panel 2625 pixels wide counts as 8.75 inches.
constexpr double cover_dpi = 300;
constexpr std::size_t title_clip_chars = 200;
// How far in the subjects stay: the trim's wander, plus the bleed when the
// picture runs past the trim.
constexpr double default_bleed_margin_in = 0.25;
// Added only to a margin the cover sets itself through safe_in, which is taken as measured from
// the trim. The bleed default above already includes this eighth of an inch.
constexpr double bleed_extra_in = 0.125;
constexpr double default_trim_margin_in = 0.125;
// Floors in percent of the panel side. The 0.25 inch bleed default falls below 4% on a side longer
// than 6.25 inches, so on larger covers the floor decides the figure.
constexpr double min_bleed_share = 4;
constexpr double min_trim_share = 3;

// A percentage with no decimals.
std::string pct(double value)
{
    const double r = std::round(value);
    // Converting an infinity or NaN to an integer is undefined, so such values must be caught
    // before the cast below.
    if (!std::isfinite(r))
        return "0";
    return std::to_string(static_cast<long long>(r));
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The limits are strict: a zone from 20% to 50% has its middle at 35 and gets the high words,
// while a middle of exactly 36 gets the middle words and exactly 64 the low ones.
std::string_view scene_of(const coverdraw::LetteringZone& zone)
{
    const double middle = (zone.y0 + zone.y1) / 2;
    if (middle < high_zone_below)
        return ct::scene_high;
    if (middle < middle_zone_below)
        return ct::scene_middle;
    return ct::scene_low;
}

// Zone edges are already percentages of the picture, so they are rounded and printed without
// scaling.
std::string zone_text(const coverdraw::LetteringZone& zone)
{
    return "from " + pct(zone.x0) + "% to " + pct(zone.x1) + "% of the width and " + pct(zone.y0) + "% to " +
        pct(zone.y1) + "% of the height";
}

// What the paragraph writers need to know about one panel. The first three members are filled by
// position in build_cover_prompt, so their order must not change. It borrows the cover spec and
// must not outlive the project that owns it.
struct CoverFacts {
    const model::CoverSpec& cover;
    bool back = false;
    bool front_attached = false;
    bool drawn_title = false; // the artwork letters the title itself
    std::string short_title;
    std::optional<std::string> subtitle;
    std::optional<std::string> author;
    // Filled only for typeset lettering, whereas drawn_title needs drawn lettering, so the two
    // never hold together.
    std::vector<coverdraw::LetteringZone> zones;
    // Both sizes must be set before the print paragraph is written, because the margin and barcode
    // shares divide by them.
    double width_in = 0;
    double height_in = 0;
    // The cover's own style, or the book's when the cover names none, so
    // that a cover left without one still matches its pages.
    std::string style;
};

// With an author_id the project's author alone counts, even if it is blank. Without one the
// cover's own author comes first and the project's author fills in. A blank result becomes
// nullopt, so later code can test for presence alone.
std::optional<std::string> author_name(const model::Project& project)
{
    std::string name = project.author_id ? trimmed(project.author) : trimmed(project.cover.author);
    if (!project.author_id && name.empty())
        name = trimmed(project.author);
    if (name.empty())
        return std::nullopt;
    return name;
}

std::string panel_paragraph(const CoverFacts& f, const AspectPhrase& aspect)
{
    const std::string& style = f.style;
    if (!f.back) {
        const std::string prompt = trimmed(f.cover.front_prompt);
        return std::string(ct::front_lead) + aspect.phrase + std::string(ct::front_panel) +
            (prompt.empty() ? std::string(ct::front_placeholder) : prompt);
    }
    // The back continues the front only if all three hold: the front picture goes along with the
    // request, the cover asks for a match, and a front exists. Otherwise the note would speak of
    // an attached image that is not there.
    const bool continuation = f.front_attached && f.cover.match_front && f.cover.front.has_value();
    std::string prompt = trimmed(f.cover.back_prompt);
    // A back without its own prompt falls back in order: continuation of the front, then the
    // book's style, then a neutral background. The style wording is used only when a style
    // paragraph will follow to explain it.
    if (prompt.empty())
        prompt = continuation ? ct::back_continuation : !style.empty() ? ct::back_in_style : ct::back_default;
    std::string text = std::string(ct::front_lead) + aspect.phrase + std::string(ct::back_panel) + prompt;
    // The note opens with a space and a new sentence, so the prompt before it has to end like one.
    // A back prompt written by the user gets the note too.
    if (continuation)
        text = ensure_sentence_end(text) + std::string(ct::continuation_note);
    return text;
}

// A title layer counts only if it is visible, sits on the front and still has text after
// resolving, so a blank title does not lead to the title wording in text_paragraph.
bool has_front_title_layer(const model::Project& project)
{
    for (const model::CoverText& layer : fonts::effective_cover_texts(project.cover)) {
        if (layer.visible && layer.slot == model::TextSlot::front && layer.role == model::TextRole::title &&
            !trim_white_space(stamp::resolved_cover_text(project, layer)).empty())
            return true;
    }
    return false;
}

// Size words depend on what is present: with both extras the subtitle is "smaller" and the author
// "smallest", but an author without a subtitle is just "smaller".
std::string lettered_words(const CoverFacts& f)
{
    std::string words = "the title " + in_quotes(f.short_title);
    if (f.subtitle && f.author)
        words += ", the subtitle " + in_quotes(*f.subtitle) + " smaller, and the author name " + in_quotes(*f.author) +
            " smallest";
    else if (f.subtitle)
        words += " and the subtitle " + in_quotes(*f.subtitle) + " smaller";
    else if (f.author)
        words += " and the author name " + in_quotes(*f.author) + " smaller";
    return words;
}

// The back is handled first because it forbids lettering even when drawn_title is set. On the
// front, zones for typeset words come next, then a title drawn by the artwork, and last a plain
// ban on text.
std::string text_paragraph(const model::Project& project, const CoverFacts& f)
{
    if (f.back) {
        std::string text(ct::back_no_text);
        if (!f.zones.empty()) {
            const ScenePhrases phrases = scene_phrases(f.zones);
            text += std::string(ct::back_words_lead) + phrases.zones + std::string(ct::back_words_middle) +
                phrases.scene + std::string(ct::back_words_end);
        }
        return text;
    }
    // The singular title wording needs exactly one zone as well as a title layer. With several
    // zones, or one that comes without a title, the general wording for words is used.
    if (f.zones.size() == 1 && has_front_title_layer(project)) {
        const coverdraw::LetteringZone& zone = f.zones.front();
        return std::string(ct::front_title_lead) + zone_text(zone) + std::string(ct::front_title_middle) +
            std::string(scene_of(zone)) + std::string(ct::front_zone_end);
    }
    if (!f.zones.empty()) {
        const ScenePhrases phrases = scene_phrases(f.zones);
        return std::string(ct::front_words_lead) + phrases.zones + std::string(ct::front_words_middle) + phrases.scene +
            std::string(ct::front_zone_end);
    }
    if (f.drawn_title)
        return std::string(ct::lettering_lead) + lettered_words(f) + std::string(ct::lettering_end);
    return std::string(ct::artwork_only);
}

std::string safety_sentence(const CoverFacts& f)
{
    // Only a front that letters its own title has lettering to keep in; the
    // back panel is told to draw no text at all.
    const std::string keep(!f.back && f.drawn_title ? ct::keep_all : ct::keep_subjects);
    // Seen from outside, the spine lies to the right of the back panel and to the left of the
    // front.
    const std::string spine_edge = f.back ? "RIGHT" : "LEFT";
    const model::CoverExtent extent = cover::effective_extent(f.cover);
    // Front-only layouts and safe extents get a general request for margins, with no spine edge
    // and no percentages.
    if (f.cover.layout == model::CoverLayout::front || extent == model::CoverExtent::safe)
        return std::string(ct::comfortably_lead) + keep + std::string(ct::comfortably_end);
    const bool bleed = extent == model::CoverExtent::bleed;
    double margin = bleed ? default_bleed_margin_in : default_trim_margin_in;
    // On a bleed cover 8.75 inches wide and 11.25 high, a safe_in of 0.5 gives 0.625 inches, hence
    // 7% of the width and 6% of the height. Without safe_in the same cover gets 0.25 inches, under
    // 3% on either side, so both figures rise to the floor of 4%.
    if (f.cover.safe_in)
        margin = *f.cover.safe_in + (bleed ? bleed_extra_in : 0);
    const double floor = bleed ? min_bleed_share : min_trim_share;
    const double w = std::max(margin / f.width_in * 100, floor);
    const double h = std::max(margin / f.height_in * 100, floor);
    return std::string(bleed ? ct::bleed_lead : ct::trim_lead) + spine_edge +
        std::string(bleed ? ct::bleed_middle : ct::trim_middle) + keep + std::string(ct::at_least) + pct(w) +
        std::string(ct::width_share) + pct(h) + std::string(ct::height_share);
}

std::string barcode_sentence(const CoverFacts& f)
{
    // On a panel of 8.5 by 11 inches this gives 24% by 11%. A panel only 3 inches wide would come
    // to 67% and is held at 60%, so the quiet corner never claims the full width.
    const double a = std::clamp(barcode_width_in / f.width_in * 100, barcode_min_width_share, barcode_max_width_share);
    const double b =
        std::clamp(barcode_height_in / f.height_in * 100, barcode_min_height_share, barcode_max_height_share);
    return std::string(ct::barcode_lead) + pct(a) + std::string(ct::barcode_middle) + pct(b) +
        std::string(ct::barcode_end);
}

// Returns nullopt when the project has no card grid, and print_paragraph then leaves the sentence
// out.
std::optional<std::string> samples_sentence(const model::Project& project, const cover::PixelRect& panel)
{
    const cover::CoverPanels panels = cover::cover_panels(project, cover::cover_size(project));
    const std::optional<cover::SampleCardGrid> grid = cover::sample_card_grid(project, panels.back_trim);
    if (!grid)
        return std::nullopt;
    const double width = double(std::max<std::int64_t>(panel.width, 1));
    const double height = double(std::max<std::int64_t>(panel.height, 1));
    auto share = [](double x) { return pct(std::clamp(x * 100, 0.0, 100.0)); };
    // Grid and panel positions share one pixel space, so the panel's corner is subtracted first.
    // With the panel at 100 and 1000 wide, a grid starting at 200 and 500 wide runs from 10% to
    // 60%.
    const double l = double(grid->origin_x - panel.left) / width;
    const double r = double(grid->origin_x + grid->grid_width - panel.left) / width;
    const double t = double(grid->origin_y - panel.top) / height;
    const double b = double(grid->origin_y + grid->grid_height - panel.top) / height;
    const std::string count = grid->rows == 1
        ? std::to_string(grid->cards.size()) + " in a row"
        : std::to_string(grid->columns) + " across and " + std::to_string(grid->rows) + " down";
    return std::string(ct::samples_lead) + count + std::string(ct::samples_middle) + share(l) + "% to " + share(r) +
        "% of the width and " + share(t) + "% to " + share(b) + "% of the height" + std::string(ct::samples_end);
}

std::string print_paragraph(const model::Project& project, const CoverFacts& f, const cover::PixelRect& panel)
{
    std::string text = std::string(ct::print_rules) + " " + safety_sentence(f);
    if (f.back) {
        text += " " + barcode_sentence(f);
        if (std::optional<std::string> samples = samples_sentence(project, panel))
            text += " " + *samples;
    }
    return text + " " + std::string(ct::complete_figures);
}

} // namespace

// Zones are listed in the order given, but their scene words are merged. A high and a middle zone
// give "open sky, a plain wall, still water", with the shared wall named once. No zones give two
// empty strings.
ScenePhrases scene_phrases(const std::vector<coverdraw::LetteringZone>& zones)
{
    ScenePhrases out;
    std::vector<std::string> pieces;
    for (const coverdraw::LetteringZone& zone : zones) {
        if (!out.zones.empty())
            out.zones += ", and ";
        out.zones += zone_text(zone);
        std::string_view scene = scene_of(zone);
        while (!scene.empty()) {
            // Without a further separator, find returns npos: substr then takes the whole rest and
            // the view is emptied, which ends the loop.
            const std::size_t cut = scene.find(", ");
            const std::string piece(scene.substr(0, cut));
            if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end())
                pieces.push_back(piece);
            scene = cut == std::string_view::npos ? std::string_view() : scene.substr(cut + 2);
        }
    }
    for (const std::string& piece : pieces) {
        if (!out.scene.empty())
            out.scene += ", ";
        out.scene += piece;
    }
    return out;
}

std::string join_with_middle_dot(std::string_view a, std::string_view b)
{
    const std::string left = trimmed(a);
    const std::string right = trimmed(b);
    // A blank side drops the dot as well, and two blank sides give an empty string.
    std::string joined = left.empty() ? right : right.empty() ? left : left + " \u00b7 " + right;
    return clip_text(joined, title_clip_chars);
}

ComposedPrompt build_cover_prompt(const model::Project& project, bool back, bool front_attached)
{
    const model::CoverSpec& cover = project.cover;
    const cover::PixelRect panel = cover::cover_panel_rect(project, back);
    CoverFacts f{cover, back, front_attached};
    f.short_title = trimmed(stamp::short_title(project));
    // All three conditions are needed, since a blank title would ask the model to letter an empty
    // pair of quotes.
    f.drawn_title =
        cover.lettering.mode == model::LetteringMode::drawn && cover.include_title && !f.short_title.empty();
    if (cover.include_subtitle && !trim_white_space(project.subtitle).empty())
        f.subtitle = trimmed(project.subtitle);
    f.author = author_name(project);
    f.style = trimmed(cover.style);
    if (f.style.empty())
        f.style = trimmed(project.style.prompt);
    // Neither side asks for zones unless the lettering is typeset and the title is included. An
    // empty list sends text_paragraph on to its other wordings.
    if (cover.lettering.mode == model::LetteringMode::typeset && cover.include_title)
        f.zones = coverdraw::lettering_zones(project, back ? model::CoverSide::back : model::CoverSide::front);

    ComposedPrompt out;
    // A side of at least one pixel keeps the inches above zero, so the ratio below and the shares
    // in the writers never divide by zero.
    out.width_in = double(std::max<std::int64_t>(panel.width, 1)) / cover_dpi;
    out.height_in = double(std::max<std::int64_t>(panel.height, 1)) / cover_dpi;
    f.width_in = out.width_in;
    f.height_in = out.height_in;
    out.ratio = out.width_in / out.height_in;
    out.width_px = picture_side_px(out.width_in);
    out.height_px = picture_side_px(out.height_in);
    // The aspect wording follows the rounded pixel size that is asked for, while out.ratio keeps
    // the exact shape of the panel.
    const AspectPhrase aspect = aspect_phrase(double(out.width_px) / double(out.height_px));
    out.aspect = std::string(aspect.label);
    // Only a front can count as empty, because a back without a prompt still gets a usable default
    // description.
    out.empty = !back && trim_white_space(cover.front_prompt).empty();
    out.target = back ? "back-panel" : "front-panel";

    std::vector<std::string> paragraphs{panel_paragraph(f, aspect)};
    if (!f.style.empty())
        paragraphs.push_back(std::string(ct::style_lead) + f.style);
    paragraphs.push_back(text_paragraph(project, f));
    paragraphs.push_back(print_paragraph(project, f, panel));
    paragraphs.push_back(
        std::string(ct::generate_lead) + std::string(aspect.orientation) + std::string(ct::generate_end));
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        out.text += (i == 0 ? "" : "\n\n") + paragraphs[i];
    return out;
}

} // namespace folvyn::prompts
