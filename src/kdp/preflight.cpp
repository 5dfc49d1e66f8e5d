/*
 * Measures how sharply pictures print and words the preflight warnings about them. A picture's
 * pixels, box and fit give a resolution in pixels per inch, which is then graded against two
 * thresholds. picture_preflight walks the pages once, gathers them by problem, and then writes the
 * warnings in a fixed order, grouped for pages and single for cover pictures and lettering. The
 * functions share no state and only read the project and the picture facts, so the result depends
 * on those two alone.
 */
#include "kdp/preflight.hpp"

#include "json/enum_text.hpp"
#include "mono/mono.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::kdp {

namespace {

// A long list names this many pages and counts the rest.
constexpr std::size_t named_pages = 8;

// Any other paper makes colour_turns_grey answer false at once.
bool black_ink(model::Paper paper) { return paper == model::Paper::white || paper == model::Paper::cream; }

// Rounds to the nearest whole number, halves away from zero: 84.5 becomes "85". The value must be
// finite, which print_resolution ensures for the resolutions it returns.
std::string whole(double ppi) { return std::to_string(static_cast<long long>(std::round(ppi))); }

std::string quoted_page(const model::Page& page) { return "\u201c" + page.name + "\u201d"; }

// "“Owl” (84 ppi), “Cat” (120 ppi) and 3 more"
std::string page_list(const std::vector<const model::Page*>& pages, const std::vector<double>& ppi)
{
    std::string out;
    // With ten pages, eight are named and the text ends in " and 2 more".
    const std::size_t shown = std::min(pages.size(), named_pages);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0)
            out += ", ";
        out += quoted_page(*pages[i]);
        // An empty `ppi` leaves the figures out, which is how the lists of missing, empty,
        // coloured and zoomed pages are written.
        if (i < ppi.size())
            out += " (" + whole(ppi[i]) + " ppi)";
    }
    if (pages.size() > shown)
        out += " and " + std::to_string(pages.size() - shown) + " more";
    return out;
}

// Page counts take the verb's number: "1 page prints", "3 pages print".
std::string pages_verb(std::size_t count, std::string_view one, std::string_view many)
{
    // `one` and `many` may be whole phrases, such as "has its picture" and "have their pictures";
    // a count of zero takes the plural.
    return counted_pages(count) + " " + std::string(count == 1 ? one : many);
}

// Two parallel lists: ppi[i] belongs to pages[i], so both must be appended to together. The
// pointers lead into the project's own page list and hold only while that list is neither changed
// nor destroyed.
struct Weak {
    std::vector<const model::Page*> pages;
    std::vector<double> ppi;
};

// Writes one warning for the whole group, or none when it is empty. The severity also picks the
// sentence, strong being the one for pages below 200 ppi.
void add_resolution_group(const Weak& weak, PreflightSeverity severity, std::vector<PreflightWarning>& out)
{
    if (weak.pages.empty())
        return;
    PreflightWarning warning{PreflightKind::resolution, severity, {}, {}, {}};
    for (std::size_t i = 0; i < weak.pages.size(); ++i)
        warning.pages.push_back({weak.pages[i]->id, weak.ppi[i]});
    const std::size_t n = weak.pages.size();
    warning.text = severity == PreflightSeverity::strong
        ? pages_verb(n, "prints", "print") + " below 200 ppi and will look soft or blocky: " +
            page_list(weak.pages, weak.ppi) + "."
        : pages_verb(n, "prints", "print") + " below the store's 300 ppi: " + page_list(weak.pages, weak.ppi) + ".";
    out.push_back(std::move(warning));
}

void add_cover_picture(std::string_view name, model::CoverSide side, const std::optional<PlacedPicture>& picture,
    std::vector<PreflightWarning>& out)
{
    if (!picture)
        return;
    // No ink is passed for a cover picture, so the measure rests on its pixels, box and fit.
    const std::optional<PrintResolution> r = print_resolution(
        picture->width_px, picture->height_px, picture->box_width_in, picture->box_height_in, picture->fit);
    if (!r || r->grade == ResolutionGrade::fine)
        return;
    // A fine grade has already returned, so whatever is not low here is upscaled.
    const bool low = r->grade == ResolutionGrade::low;
    const model::TextSlot panel = side == model::CoverSide::front ? model::TextSlot::front : model::TextSlot::back;
    out.push_back({PreflightKind::resolution, low ? PreflightSeverity::strong : PreflightSeverity::warning, {},
        {{panel, r->ppi}},
        "The " + std::string(name) + " cover picture prints at " + whole(r->ppi) + " ppi" +
            (low ? ", below 200 ppi, and will look soft or blocky." : ", below the store's 300 ppi.")});
}

} // namespace

std::optional<PrintResolution> print_resolution(std::uint32_t width_px, std::uint32_t height_px, double box_width_in,
    double box_height_in, ArtFit fit, const ArtInk& ink)
{
    // Written as !(x > 0) so that a NaN box size is refused together with zero and negative ones,
    // all of which would spoil the divisions below.
    if (width_px == 0 || height_px == 0 || !(box_width_in > 0) || !(box_height_in > 0))
        return std::nullopt;
    const model::InkBox picture{0, 0, 1, 1};
    // Without a known ink box the whole picture counts as ink, so trimming then crops nothing.
    const model::InkBox box = ink.ink.value_or(picture);
    // The whitespace trim: the ink box alone, or the ink box's smallest margin off every side.
    const model::InkBox cropped = ink.trim ? box : picture;
    // The smallest of the four margins, held at zero if the ink box runs past the picture. Ink at
    // x 0.1, y 0.2, width 0.7, height 0.6 has margins 0.1, 0.2, 0.2 and 0.2, so 0.1 comes off
    // every side and `even` is 0.8 by 0.8.
    const double margin = std::max(
        {std::min({double(box.x), double(box.y), 1.0 - box.x - box.width, 1.0 - box.y - box.height}), 0.0});
    const model::InkBox even = ink.trim ? model::InkBox{float(margin), float(margin), float(1 - 2 * margin),
                                              float(1 - 2 * margin)}
                                        : picture;
    // Pixels of the crop per inch of box: 0.8 of 3000 pixels over 8 inches is 300 ppi.
    const auto across = [&](const model::InkBox& crop) { return crop.width * width_px / box_width_in; };
    const auto down = [&](const model::InkBox& crop) { return crop.height * height_px / box_height_in; };
    // Fitted whole, the tighter side sets the scale.
    const auto fitted = [&](const model::InkBox& crop) { return std::max(across(crop), down(crop)); };
    double ppi = 0;
    switch (fit) {
    case ArtFit::width: {
        ppi = across(even);
        if (ink.ink) {
            // Filled and centred: does the fill push the ink past the top or bottom?
            const double scale = box_width_in / (even.width * width_px);
            // Height in inches of the uncropped picture once the crop fills the box's width;
            // `scale` is inches per pixel.
            const double height = double(height_px) * scale;
            // Where the picture's top edge falls, in inches below the box's top, with the crop's
            // centre on the box's centre. Untrimmed art of 2400 by 3600 pixels in an 8 by 10 inch
            // box is 12 inches high, so top is -1. Ink starting at y 0.05 then lies at -0.4 and
            // would be cut, so the art is measured fitted whole: the larger of 300 and 360 ppi.
            const double top = box_height_in / 2 - (even.y + even.height / 2) * height;
            const double slack = 1.0 / 600; // half a 300-dpi pixel is rounding, not a cut
            if (height > box_height_in &&
                (top + box.y * height < -slack || top + (box.y + box.height) * height > box_height_in + slack))
                ppi = fitted(cropped);
        }
        break;
    }
    case ArtFit::contain:
    case ArtFit::whole:
        // The larger figure wins because it means the smaller print: 2400 by 2400 pixels in an 8
        // by 10 inch box give 300 across and 240 down, and only at 300 ppi does the width fit.
        ppi = fitted(cropped);
        break;
    case ArtFit::stretch:
        ppi = std::min(across(picture), down(picture)); // the side stretched most prints softest
        break;
    }
    // An ink box without width or height can end here with a resolution of zero, which counts as
    // not measurable.
    if (!std::isfinite(ppi) || !(ppi > 0))
        return std::nullopt;
    return PrintResolution{ppi, resolution_grade(ppi)};
}

bool zoom_cuts_ink(const PlacedPicture& art)
{
    // A zoom of 1 or less, or NaN, is never reported.
    if (!(art.zoom > 1) || !std::isfinite(art.zoom) || art.width_px == 0 || art.height_px == 0 ||
        !(art.box_width_in > 0) || !(art.box_height_in > 0))
        return false;
    const model::InkBox picture{0, 0, 1, 1};
    const model::InkBox ink = art.ink.ink.value_or(picture);
    const double w = art.width_px, h = art.height_px, bw = art.box_width_in, bh = art.box_height_in;
    const double slack = 1.0 / 600; // half a 300-dpi pixel is rounding, not a cut
    // With `crop` centred in the box at `s` inches a pixel: does the ink reach past its top or bottom, or its sides?
    const auto past = [&](const model::InkBox& crop, double s, bool sides) {
        // The crop's centre in pixels. It lands on the box's centre, so an ink edge lies half the
        // box plus its distance from this point times `s`.
        const double cx = (crop.x + crop.width / 2) * w, cy = (crop.y + crop.height / 2) * h;
        const double top = bh / 2 + (ink.y * h - cy) * s, bottom = bh / 2 + ((ink.y + ink.height) * h - cy) * s;
        const double left = bw / 2 + (ink.x * w - cx) * s, right = bw / 2 + ((ink.x + ink.width) * w - cx) * s;
        return top < -slack || bottom > bh + slack || (sides && (left < -slack || right > bw + slack));
    };
    const model::InkBox cropped = art.ink.trim ? ink : picture;
    // Inches per pixel, hence the smaller ratio where print_resolution, counting pixels per inch,
    // takes the larger.
    const double fitted = art.zoom * std::min(bw / (cropped.width * w), bh / (cropped.height * h));
    if (art.fit != ArtFit::width)
        return past(cropped, fitted, true);
    // Filling the width never cuts ink at top or bottom: such art is fitted whole instead.
    const double margin = std::max(
        {std::min({double(ink.x), double(ink.y), 1.0 - ink.x - ink.width, 1.0 - ink.y - ink.height}), 0.0});
    const model::InkBox even = art.ink.trim && art.ink.ink
        ? model::InkBox{float(margin), float(margin), float(1 - 2 * margin), float(1 - 2 * margin)}
        : picture;
    const double filled = art.zoom * bw / (even.width * w);
    // Sides are left out of this first test: only a cut at top or bottom switches the art to being
    // fitted whole, and that placement then decides the answer.
    if (past(even, filled, false))
        return past(cropped, fitted, true);
    // Top and bottom have just passed, so only the sides can still make this true.
    return past(even, filled, true);
}

ResolutionGrade resolution_grade(double ppi)
{
    // Both limits are exclusive: a resolution exactly on a threshold gets the better grade.
    if (ppi < soft_ppi)
        return ResolutionGrade::low;
    return ppi < store_ppi ? ResolutionGrade::upscaled : ResolutionGrade::fine;
}

bool colour_turns_grey(const model::Project& project, const model::Page& page)
{
    if (!black_ink(project.paper))
        return false;
    switch (project.art_mode) {
    case model::ArtMode::grayscale:
        return false;
    case model::ArtMode::monochrome:
        // A traced page prints its trace; an untraced or skipped one its art.
        if (model::prints_trace(project.art_mode, page))
            return false;
        break;
    case model::ArtMode::line_art:
    case model::ArtMode::color:
        break;
    }
    // Reached by colour and line art, and in monochrome mode by pages that do not print their
    // trace. An interior already set to grayscale gives no warning.
    return !project.pdf.grayscale_interior;
}

ArtInk page_art_ink(const model::Project& project, const model::Page& page)
{
    ArtInk out;
    out.trim = project.pdf.trim_whitespace;
    // Trimming stays as set but the ink is left unknown, so the picture is measured uncropped.
    if (!page.metrics)
        return out;
    // The trace can keep less than the art shows, so its own ink box is used when the trace is
    // what prints and that box is known.
    out.ink = model::prints_trace(project.art_mode, page) && page.metrics->mono_ink ? *page.metrics->mono_ink : page.metrics->ink;
    return out;
}

std::string counted_pages(std::size_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

std::vector<PreflightWarning> picture_preflight(const model::Project& project, const PictureFacts& facts)
{
    Weak low;
    Weak upscaled;
    std::vector<const model::Page*> empty;
    std::vector<const model::Page*> coloured;
    std::vector<const model::Page*> zoomed;
    std::vector<const model::Page*> away;
    // A missing or empty page lands in that one group only; any other can be in a resolution
    // group, `coloured` and `zoomed` at once.
    for (const model::Page& page : project.pages) {
        if (facts.away.contains(page.id)) {
            away.push_back(&page);
            continue;
        }
        // A page that prints empty has no print resolution, colour or zoom worth telling.
        if (model::prints_trace(project.art_mode, page) && page.metrics && page.metrics->mono_kept &&
            mono::keeps_nothing(*page.metrics->mono_kept)) {
            empty.push_back(&page);
            continue;
        }
        const auto found = facts.pages.find(page.id);
        // Pages without facts are passed over, so empty facts yield no warnings from the checks
        // below.
        if (found == facts.pages.end())
            continue;
        const PlacedPicture& art = found->second;
        if (const auto r = print_resolution(
                art.width_px, art.height_px, art.box_width_in, art.box_height_in, art.fit, art.ink)) {
            // A fine grade selects no group.
            Weak* group = r->grade == ResolutionGrade::low ? &low : r->grade == ResolutionGrade::upscaled ? &upscaled : nullptr;
            if (group) {
                group->pages.push_back(&page);
                group->ppi.push_back(r->ppi);
            }
        }
        if (art.colour && colour_turns_grey(project, page))
            coloured.push_back(&page);
        if (zoom_cuts_ink(art))
            zoomed.push_back(&page);
    }

    std::vector<PreflightWarning> out;
    if (!away.empty()) {
        PreflightWarning missing{PreflightKind::picture_missing, PreflightSeverity::strong, {}, {}, {}};
        // NaN fills the resolution's place in warnings that have no such figure to give.
        for (const model::Page* page : away)
            missing.pages.push_back({page->id, std::nan("")});
        missing.text = pages_verb(away.size(), "has its picture", "have their pictures") +
            " missing from the book's folder and cannot print (put the files back, or draw or import the pages "
            "again): " +
            page_list(away, {}) + ".";
        out.push_back(std::move(missing));
    }
    for (const model::CoverSide side : facts.cover_away) {
        const bool back = side == model::CoverSide::back;
        out.push_back({PreflightKind::picture_missing, PreflightSeverity::strong, {},
            {{back ? model::TextSlot::back : model::TextSlot::front, std::nan("")}},
            std::string("The ") + (back ? "back" : "front") +
                " cover picture is not in the book's folder and cannot print (put the file back, or choose or make "
                "it again on the Cover tab).",
            {}});
    }
    if (!empty.empty()) {
        PreflightWarning blank{PreflightKind::empty_trace, PreflightSeverity::strong, {}, {}, {}};
        for (const model::Page* page : empty)
            blank.pages.push_back({page->id, std::nan("")});
        blank.text = pages_verb(empty.size(), "prints", "print") +
            " empty, the trace having kept nothing of the picture (trace a line-art source instead, or turn tracing "
            "off to print the original art): " +
            page_list(empty, {}) + ".";
        out.push_back(std::move(blank));
    }
    // From here on the order of the calls is the order of the warnings in the result.
    add_resolution_group(low, PreflightSeverity::strong, out);
    add_resolution_group(upscaled, PreflightSeverity::warning, out);
    add_cover_picture("front", model::CoverSide::front, facts.front, out);
    add_cover_picture("back", model::CoverSide::back, facts.back, out);
    if (!coloured.empty()) {
        PreflightWarning note{PreflightKind::colour_art, PreflightSeverity::warning, {}, {}, {}};
        for (const model::Page* page : coloured)
            note.pages.push_back({page->id, std::nan("")});
        note.text = pages_verb(coloured.size(), "has", "have") +
            " colour art in a black-ink interior and will print in grey: " + page_list(coloured, {}) + ".";
        out.push_back(std::move(note));
    }
    if (!zoomed.empty()) {
        PreflightWarning cut{PreflightKind::zoom_cut, PreflightSeverity::warning, {}, {}, {}};
        for (const model::Page* page : zoomed)
            cut.pages.push_back({page->id, std::nan("")});
        cut.text = pages_verb(zoomed.size(), "has a frame zoom that cuts", "have a frame zoom that cuts") +
            " off part of the art: " + page_list(zoomed, {}) + ".";
        out.push_back(std::move(cut));
    }
    // The share is a fraction, shown as a percentage: 0.42 reads "42". Reaching the threshold
    // exactly is enough to warn.
    if (facts.barcode_art && *facts.barcode_art >= barcode_art_share) {
        const std::string share = whole(*facts.barcode_art * 100);
        out.push_back(
            {PreflightKind::barcode_art, PreflightSeverity::warning, {}, {{model::TextSlot::back, std::nan("")}},
                "Art covers " + share +
                    " % of the barcode zone on the back cover; the store prints the barcode over it in a white box.",
                {{"share", share}}});
    }
    // One warning for each lettering that reaches the threshold, not grouped as the pages are.
    // Role, tone and share are also given apart from the sentence, in the same wording.
    for (const HiddenLettering& hidden : facts.hidden_lettering) {
        if (hidden.share < hidden_lettering_share)
            continue;
        const std::string role(to_text(hidden.role));
        const std::string tone = hidden.tone == ArtTone::dark ? "dark" : "light";
        const std::string share = whole(hidden.share * 100);
        out.push_back({PreflightKind::lettering_contrast, PreflightSeverity::warning, {}, {{hidden.slot, std::nan("")}},
            "The cover " + role + " lies on " + tone + " art for " + share +
                " % of its letters, which will hardly show in print.",
            {{"role", role}, {"tone", tone}, {"share", share}}});
    }
    return out;
}

// Gives the front's figure before the back's, fine ones included, whereas the warnings name only
// the weak ones. A side with no picture, or one that cannot be measured, has no entry, so the list
// holds at most two and must be read by side, not by position.
std::vector<PanelResolution> panel_resolutions(const PictureFacts& facts)
{
    std::vector<PanelResolution> out;
    auto add = [&](model::CoverSide side, const std::optional<PlacedPicture>& picture) {
        if (!picture)
            return;
        if (const auto r = print_resolution(
                picture->width_px, picture->height_px, picture->box_width_in, picture->box_height_in, picture->fit))
            out.push_back({side, r->ppi});
    };
    add(model::CoverSide::front, facts.front);
    add(model::CoverSide::back, facts.back);
    return out;
}

} // namespace folvyn::kdp
