/*
 * Builds the print report of a book: its sizes, margins and prices, and the sentences that warn of
 * trouble in print. kdp_print_report fills in the figures first, then hands the same PrintReport
 * to one warning helper after another, each of which appends to it. The cover size has to come
 * first, because its page count drives the prices and the page-range sentences. The warnings list
 * holds the sentences in call order; each is stored a second time, in checks when it comes from
 * add_check or in preflight when it is about a picture.
 */
#include "kdp/kdp.hpp"

#include "base/unicode.hpp"
#include "page_numbers/interior.hpp"
#include "mono/mono.hpp"
#include "page_numbers/geometry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace folvyn::kdp {

namespace {

constexpr double outer_margin_cap_in = 0.25;

constexpr std::string_view blank_replacement_warning =
    "Choose or generate artwork for the global blank-page replacement before exporting.";

// Has to agree with the papers that the price table charges as black ink; otherwise the
// colour-cost sentence would compare black ink with itself.
bool prints_black_ink(model::Paper paper) { return paper == model::Paper::white || paper == model::Paper::cream; }

std::string fixed(double value, int decimals)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the string is built from the two pointers. It also
    // ignores the locale, which keeps the decimal mark a point.
    return std::string(buffer, result.ptr);
}

std::string money(double value) { return "$" + fixed(value, 2); }

std::vector<double> rect_values(const page_numbers::ContentRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// True only when the replacement is switched on, has no picture, and at least one interior slot
// would show it. A replacement that has its picture gives false, however often it is used.
bool blank_replacement_used(const model::Project& project)
{
    const model::BlankReplacement& replacement = project.pdf.blank_replacement;
    if (!replacement.enabled || !trim_white_space(replacement.page.file).empty())
        return false;
    const std::vector<page_numbers::InteriorSlot> slots = page_numbers::interior_slots(project);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (page_numbers::blank_replacement_for_slot(project, slots, i))
            return true;
    }
    return false;
}

// A file name made only of white space counts as no picture, the same test as for the blank
// replacement.
bool drawn(const model::Page& page) { return !trim_white_space(page.file).empty(); }

// Every sentence of the report comes again as a check with a code and the
// figures it names, so that the interface can say it in its own language.
void add_check(PrintReport& report, std::string_view code, std::vector<Figure> figures, std::string sentence)
{
    // The sentence is moved away here, so the check below must take its copy from the list and not
    // from the parameter.
    report.warnings.push_back(std::move(sentence));
    report.checks.push_back({std::string(code), std::move(figures), report.warnings.back()});
}

// Several sentences can come from one count. 71 pages in standard colour at a regular trim are odd
// and below 72, so both are said, with premium quoted at $5.97 (1.00 + 71 x 0.07); the cost is
// then not a number and the colour-cost sentence is left out.
void page_range_warnings(const model::Project& project, std::uint32_t pages, PrintReport& report)
{
    const std::string count = std::to_string(pages);
    if (pages < min_pages) {
        const std::string minimum = std::to_string(min_pages);
        add_check(report, "too-few-pages", {{"min", minimum}, {"pages", count}},
            "KDP paperbacks need at least " + minimum + " interior pages — this book has " + count + ".");
    }
    if (pages % 2 == 1)
        add_check(
            report, "odd-page-count", {}, "Odd interior page count — KDP prints on sheets, so an even count is safer.");
    const TrimClass trim = trim_class(project.trim);
    const PageRange range = page_range(project.paper, trim);
    const std::string low = std::to_string(range.min);
    const std::string high = std::to_string(range.max);
    if (project.paper == model::Paper::standard_color) {
        if (!range.contains(pages)) {
            const std::string premium = money(print_cost_usd(pages, model::Paper::premium_color, trim));
            add_check(report, "standard-colour-range",
                {{"min", low}, {"max", high}, {"pages", count}, {"cost", premium}},
                "Standard colour is only offered for " + low + "–" + high + " pages; this book has " + count +
                    ". Premium colour would print at " + premium + " a copy.");
        }
    } else if (!range.contains(pages) && pages >= min_pages) {
        // Below the minimum the first sentence says it. The widest range needs
        // no reason; a narrower one names the paper and trim that set it.
        const bool widest = range.max == max_pages;
        // Premium colour is named white too, since it takes its limit from the white column. The
        // name also becomes part of the code: 800 cream pages at a regular trim give
        // page-range-cream with 24–776.
        const std::string paper = project.paper == model::Paper::cream ? "cream" : "white";
        const std::string code = widest ? "page-range" : "page-range-" + paper;
        const std::string where = widest ? "" : " on " + paper + " paper at this trim size";
        add_check(report, code, {{"min", low}, {"max", high}, {"pages", count}},
            "KDP prints " + low + "–" + high + " pages" + where + "; this book has " + count + ".");
    }
    if (prints_black_ink(project.paper))
        return;
    const double cost = print_cost_usd(pages, project.paper, trim);
    if (!std::isfinite(cost))
        return; // not offered at this count: the range warning says so
    // For 100 premium pages at a regular trim the cost is $8.00 and the lowest list price $13.34,
    // which earns $0.00 after rounding; in black ink the same book costs $2.30 and lists from
    // $3.84.
    const double list = min_list_price(cost);
    // White stands for both black-ink papers, which share one rate. That rate has a flat price, so
    // this cost is a number at any page count.
    const double black_cost = print_cost_usd(pages, model::Paper::white, trim);
    const std::string colour = money(cost);
    const std::string lowest = money(list);
    const std::string earning = money(earning_usd(list, cost));
    const std::string black = money(black_cost);
    const std::string black_list = money(min_list_price(black_cost));
    add_check(report, "colour-cost",
        {{"cost", colour}, {"list", lowest}, {"earning", earning}, {"count", count}, {"black", black},
            {"blackList", black_list}},
        "Colour interior: " + colour + " a copy to print, so Amazon will not list it under " + lowest + " (earning " +
            earning + " at that price). The same " + count + " pages in black ink print for " + black +
            " and can list from " + black_list + ".");
}

void cover_warnings(const model::Project& project, const cover::CoverSize& size, PrintReport& report)
{
    // Other layouts get neither the spine sentence nor the one about the front picture.
    if (project.cover.layout != model::CoverLayout::full_wrap)
        return;
    if (!size.spine_text_allowed) {
        const std::string min = std::to_string(cover::spine_text_min_pages);
        const std::string spine = fixed(size.spine_in, 3);
        add_check(report, "spine-too-narrow", {{"min", min}, {"spine", spine}},
            "KDP prints spine text only from " + min + " pages; this spine is too narrow for it (" + spine + " in).");
    }
    if (!project.cover.front)
        add_check(report, "no-front-cover", {}, "No front cover image selected.");
}

// Counts in one pass and speaks afterwards, so that each problem is said once with its number of
// pages.
void page_warnings(const model::Project& project, PrintReport& report)
{
    std::size_t undrawn = 0;
    std::size_t untraced = 0;
    std::size_t outdated = 0;
    for (const model::Page& page : project.pages) {
        const bool artwork = page.kind == model::PageKind::artwork;
        if (artwork && !drawn(page))
            ++undrawn;
        // An undrawn page is left out here, so no page is counted both as undrawn and as untraced.
        if (artwork && drawn(page) && !page.mono_skip && !page.mono_processed)
            ++untraced;
        // A trace that kept no record of its settings counts as outdated, as does one whose
        // settings differ from those now in effect for the page.
        if (page.mono_processed &&
            (!page.mono_traced_with || !(*page.mono_traced_with == mono::effective_mono_options(project, page))))
            ++outdated;
    }
    // Each sentence counts its pages, and gives that count as `count` so that
    // the interface's noun can agree with it.
    const auto counted = [&](std::string_view code, std::size_t count, std::string_view rest) {
        const std::string figure = std::to_string(count);
        add_check(report, code, {{"count", figure}}, figure + std::string(rest));
    };
    if (undrawn != 0)
        counted("undrawn-pages", undrawn,
            " page(s) have a prompt but no artwork yet. Exporting will offer to leave them out as a proof, but the "
            "finished book needs them drawn.");
    // The trace counts matter only to a monochrome book; without this return a colour book would
    // be told to trace its pages.
    if (project.art_mode != model::ArtMode::monochrome)
        return;
    if (untraced != 0)
        counted("untraced-pages", untraced,
            " page(s) have not been traced yet — they will export as their original solid artwork.");
    if (outdated != 0)
        counted("stale-traces", outdated, " page(s) were traced with older settings — re-trace before exporting.");
}

} // namespace

// The text is copied before the warning is moved, as the move may empty it. No check is added: the
// warning carries its own kind and figures.
void add_preflight(PrintReport& report, PreflightWarning warning)
{
    report.warnings.push_back(warning.text);
    report.preflight.push_back(std::move(warning));
}

PrintReport kdp_print_report(const model::Project& project, const PictureFacts& pictures)
{
    PrintReport report;
    report.cover = cover::cover_size(project);
    report.panels = cover::cover_panels(project, report.cover);
    report.barcode = cover::barcode_box_px(project);
    report.interior_page_count = report.cover.page_count;
    // Counts the document's pages, drawn or not; the interior page count above is a separate
    // figure, taken from the cover size.
    report.design_count = static_cast<std::uint32_t>(project.pages.size());
    report.gutter_in = page_numbers::gutter_margin_in(project);
    report.outer_margin_in = std::min(report.gutter_in, outer_margin_cap_in);
    const page_numbers::ContentRect recto = page_numbers::page_content_rect(project, page_numbers::PageSide::recto);
    report.live_box_recto = rect_values(recto);
    report.live_box_verso = rect_values(page_numbers::page_content_rect(project, page_numbers::PageSide::verso));
    // One flag for each side returned, in the same order, true for a recto.
    for (page_numbers::PageSide side : page_numbers::page_side_flags(project))
        report.design_sides.push_back(side == page_numbers::PageSide::recto);

    const std::uint32_t pages = report.interior_page_count;
    const TrimClass trim = trim_class(project.trim);
    // Not a number for standard colour outside 72–600 pages, and the lowest list price below then
    // is not one either. The colour list price is always worked out for premium, so it stays a
    // number: 700 pages at a regular trim cost $50.00 and list from $83.34.
    report.print_cost_usd = print_cost_usd(pages, project.paper, trim);
    report.min_list_usd = min_list_price(report.print_cost_usd);
    report.colour_min_list_usd = min_list_price(print_cost_usd(pages, model::Paper::premium_color, trim));

    if (blank_replacement_used(project))
        add_check(report, "blank-art-missing", {}, std::string(blank_replacement_warning));
    page_range_warnings(project, pages, report);
    cover_warnings(project, report.cover, report);
    page_warnings(project, report);
    // The top of the recto's content box serves as the outer margin. An inset of 0.2 in against
    // 0.25 is warned of; an inset equal to the margin is not.
    if (project.border.enabled && recto.y > project.border.inset_in) {
        const std::string inset = fixed(project.border.inset_in, 3);
        const std::string margin = fixed(recto.y, 3);
        add_check(report, "border-trimmed", {{"inset", inset}, {"margin", margin}},
            "Border inset " + inset + " in sits inside KDP's " + margin +
                " in outer margin — the frame may be trimmed off.");
    }
    for (PreflightWarning& warning : picture_preflight(project, pictures))
        add_preflight(report, std::move(warning));
    report.cover_resolutions = panel_resolutions(pictures);
    return report;
}

} // namespace folvyn::kdp
