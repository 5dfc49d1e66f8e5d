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

bool black_ink(model::Paper paper) { return paper == model::Paper::white || paper == model::Paper::cream; }

std::string fixed(double value, int decimals)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string money(double value) { return "$" + fixed(value, 2); }

std::vector<double> rect_values(const page_numbers::ContentRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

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

bool drawn(const model::Page& page) { return !trim_white_space(page.file).empty(); }

void page_range_warnings(const model::Project& project, std::uint32_t pages, PrintReport& report)
{
    std::vector<std::string>& warnings = report.warnings;
    const std::string count = std::to_string(pages);
    if (pages < min_pages) {
        const std::string minimum = std::to_string(min_pages);
        warnings.push_back("KDP paperbacks need at least " + minimum + " interior pages — this book has " + count + ".");
        report.checks.push_back({"too-few-pages", {{"min", minimum}, {"pages", count}}, warnings.back()});
    }
    if (pages % 2 == 1)
        warnings.emplace_back("Odd interior page count — KDP prints on sheets, so an even count is safer.");
    const TrimClass trim = trim_class(project.trim);
    const PageRange range = page_range(project.paper, trim);
    if (project.paper == model::Paper::standard_color) {
        if (!range.contains(pages))
            warnings.push_back("Standard colour is only offered for 72–600 pages; this book has " + count +
                ". Premium colour would print at " + money(print_cost_usd(pages, model::Paper::premium_color, trim)) +
                " a copy.");
    } else if (!range.contains(pages) && pages >= min_pages) {
        // Below the minimum the first sentence says it. The widest range needs
        // no reason; a narrower one names the paper and trim that set it.
        const std::string where = range.max == max_pages ? ""
            : std::string(" on ") + (project.paper == model::Paper::cream ? "cream" : "white") +
                " paper at this trim size";
        warnings.push_back("KDP prints " + std::to_string(range.min) + "–" + std::to_string(range.max) + " pages" +
            where + "; this book has " + count + ".");
    }
    if (black_ink(project.paper))
        return;
    const double cost = print_cost_usd(pages, project.paper, trim);
    if (!std::isfinite(cost))
        return; // not offered at this count: the range warning says so
    const double list = min_list_price(cost);
    const double earning = earning_usd(list, cost);
    const double black = print_cost_usd(pages, model::Paper::white, trim);
    warnings.push_back("Colour interior: " + money(cost) + " a copy to print, so Amazon will not list it under " +
        money(list) + " (earning " + money(earning) + " at that price). The same " + count +
        " pages in black ink print for " + money(black) + " and can list from " + money(min_list_price(black)) + ".");
}

void cover_warnings(const model::Project& project, const cover::CoverSize& size, PrintReport& report)
{
    if (project.cover.layout != model::CoverLayout::full_wrap)
        return;
    std::vector<std::string>& warnings = report.warnings;
    if (!size.spine_text_allowed) {
        const std::string min = std::to_string(cover::spine_text_min_pages);
        const std::string spine = fixed(size.spine_in, 3);
        warnings.push_back(
            "KDP prints spine text only from " + min + " pages; this spine is too narrow for it (" + spine + " in).");
        report.checks.push_back({"spine-too-narrow", {{"min", min}, {"spine", spine}}, warnings.back()});
    }
    if (!project.cover.front) {
        warnings.emplace_back("No front cover image selected.");
        report.checks.push_back({"no-front-cover", {}, warnings.back()});
    }
}

void page_warnings(const model::Project& project, PrintReport& report)
{
    std::vector<std::string>& warnings = report.warnings;
    std::size_t undrawn = 0;
    std::size_t untraced = 0;
    std::size_t outdated = 0;
    for (const model::Page& page : project.pages) {
        const bool artwork = page.kind == model::PageKind::artwork;
        if (artwork && !drawn(page))
            ++undrawn;
        if (artwork && drawn(page) && !page.mono_skip && !page.mono_processed)
            ++untraced;
        if (page.mono_processed &&
            (!page.mono_traced_with || !(*page.mono_traced_with == mono::effective_mono_options(project, page))))
            ++outdated;
    }
    // Each sentence counts its pages, and comes with a code and that count so
    // that the interface can say it in its own language, with the noun agreeing.
    const auto counted = [&](std::string_view code, std::size_t count, std::string_view rest) {
        const std::string figure = std::to_string(count);
        warnings.push_back(figure + std::string(rest));
        report.checks.push_back({std::string(code), {{"count", figure}}, warnings.back()});
    };
    if (undrawn != 0)
        counted("undrawn-pages", undrawn,
            " page(s) have a prompt but no artwork yet. Exporting will offer to leave them out as a proof, but the "
            "finished book needs them drawn.");
    if (project.art_mode != model::ArtMode::monochrome)
        return;
    if (untraced != 0)
        counted("untraced-pages", untraced,
            " page(s) have not been traced yet — they will export as their original solid artwork.");
    if (outdated != 0)
        counted("stale-traces", outdated, " page(s) were traced with older settings — re-trace before exporting.");
}

} // namespace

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
    report.design_count = static_cast<std::uint32_t>(project.pages.size());
    report.gutter_in = page_numbers::gutter_margin_in(project);
    report.outer_margin_in = std::min(report.gutter_in, outer_margin_cap_in);
    const page_numbers::ContentRect recto = page_numbers::page_content_rect(project, page_numbers::PageSide::recto);
    report.live_box_recto = rect_values(recto);
    report.live_box_verso = rect_values(page_numbers::page_content_rect(project, page_numbers::PageSide::verso));
    for (page_numbers::PageSide side : page_numbers::page_side_flags(project))
        report.design_sides.push_back(side == page_numbers::PageSide::recto);

    const std::uint32_t pages = report.interior_page_count;
    const TrimClass trim = trim_class(project.trim);
    report.print_cost_usd = print_cost_usd(pages, project.paper, trim);
    report.min_list_usd = min_list_price(report.print_cost_usd);
    report.colour_min_list_usd = min_list_price(print_cost_usd(pages, model::Paper::premium_color, trim));

    if (blank_replacement_used(project))
        report.warnings.emplace_back(blank_replacement_warning);
    page_range_warnings(project, pages, report);
    cover_warnings(project, report.cover, report);
    page_warnings(project, report);
    if (project.border.enabled && recto.y > project.border.inset_in)
        report.warnings.push_back("Border inset " + fixed(project.border.inset_in, 3) + " in sits inside KDP's " +
            fixed(recto.y, 3) + " in outer margin — the frame may be trimmed off.");
    for (PreflightWarning& warning : picture_preflight(project, pictures))
        add_preflight(report, std::move(warning));
    report.cover_resolutions = panel_resolutions(pictures);
    return report;
}

} // namespace folvyn::kdp
