/*
 * Gathers a book's layout facts in one pass and writes them as one JSON object. The page titles
 * are fitted first, because their heights feed the picture facts, then the cover lettering is
 * typeset and the pages are measured, and the print report is computed from all of these. Failures
 * in the titles or the lettering are caught and held back as warnings, then added once the report
 * exists. Exports run the same pass and keep only the preflight warnings for the part they print.
 */
#include "covercmd/geometry.hpp"

#include "base/error.hpp"
#include "json/record_text_writer.hpp"
#include "base/unicode.hpp"
#include "covercmd/geometry_fields.hpp"
#include "covercmd/picture_facts.hpp"
#include "fonts/fonts.hpp"
#include "lettering/typeset.hpp"
#include "model/fields.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::covercmd {

namespace {

constexpr double page_title_resolution = 72;

std::string title_sentence(std::string_view problem) { return "Page titles: " + std::string(problem); }

// A sentence of the page titles', with the code and figures the interface
// words it by; a failure in the system's own words has no code.
kdp::PrintCheck title_check(std::string code, std::vector<kdp::Figure> figures, std::string_view problem)
{
    return {std::move(code), std::move(figures), title_sentence(problem)};
}

// The values are given by position, so their order must follow the members of LayerOut. The pivot
// point becomes a list of two numbers, x then y, while the echo keeps its named members.
LayerOut layer_out(const lettering::TypesetLayer& layer)
{
    return {layer.id, layer.slot, layer.role, layer.host, layer.order, layer.box, layer.safe, layer.rotation,
        {layer.pivot.x, layer.pivot.y}, layer.lines, layer.color, layer.opacity, layer.effect, layer.effect_color,
        layer.shape, layer.bounds, layer.issues, {layer.echo.x, layer.echo.y}};
}

// Answers the fitted titles by page id. A book without titled pages gives an empty map and no
// warning, even when it has no page-title style. It is all or nothing: if the third of three
// titles fails, the two already fitted are dropped too and one warning tells why.
std::map<std::string, textout::TitleLayout> fit_titles(
    const model::Project& project, const std::filesystem::path& book_folder, std::vector<kdp::PrintCheck>& warnings)
{
    // A title made only of white space counts as no title.
    auto titled = [](const model::Page& page) { return !trim_white_space(page.title).empty(); };
    if (std::none_of(project.pages.begin(), project.pages.end(), titled))
        return {};
    auto style = std::find_if(project.text_styles.begin(), project.text_styles.end(),
        [](const model::TextStyle& s) { return s.id == "page-title"; });
    if (style == project.text_styles.end()) {
        warnings.push_back(title_check("no-title-style", {}, no_title_style_message));
        return {};
    }
    std::map<std::string, textout::TitleLayout> layouts;
    try {
        const textout::PreparedTextStyle prepared =
            textout::prepare_text_style(*style, book_folder, page_title_resolution);
        if (const std::optional<textout::FontFallback>& fallback = prepared.font_fallback)
            warnings.push_back(title_check("title-font-fallback",
                {{"style", fallback->style}, {"family", fallback->family}, {"weight", std::to_string(fallback->weight)},
                    {"face", fallback->face}, {"reason", fallback->reason}},
                fallback->sentence));
        for (const model::Page& page : project.pages) {
            if (titled(page))
                layouts.insert_or_assign(page.id, textout::fit_page_title(project, page, prepared));
        }
    } catch (const std::exception& e) {
        // The empty code marks a failure in the system's own words, which geometry_blocking keeps
        // out of the coded checks. A font fallback warning added before the failure stays in the
        // list.
        warnings.push_back(title_check({}, {}, error_chain_text(e)));
        return {};
    }
    return layouts;
}

// Words printed over other words are a fault of the print, not a matter of
// taste: each overlap the typesetter found is a strong preflight warning.
void add_overlap_warnings(const lettering::TypesetLettering& lettering, kdp::PrintReport& report)
{
    for (const lettering::TypesetLayer& layer : lettering.layers) {
        for (const lettering::LayerIssue& issue : layer.issues) {
            if (issue.kind != lettering::IssueKind::overlap)
                continue;
            // The warning names a cover panel and no pages, so add_preflight_warnings passes it on
            // for the cover or for all, but not for the interior. The NaN beside the slot is
            // written as null in the reply.
            kdp::add_preflight(report,
                {kdp::PreflightKind::lettering_overlap, kdp::PreflightSeverity::strong, {},
                    {{layer.slot, std::nan("")}}, issue.message + ": the words would print over each other.",
                    issue.figures});
        }
    }
}

} // namespace

GeometryReport geometry_blocking(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id)
{
    model::Project project = store::load_book(projects, id);
    GeometryReport geometry;
    const std::filesystem::path book_folder = platform::project_dir(projects, id);
    std::vector<kdp::PrintCheck> title_warnings;
    geometry.title_layouts = fit_titles(project, book_folder, title_warnings);
    // Only fitted titles have an entry here, so after a title failure the picture facts are read
    // without any title heights.
    std::map<std::string, double> title_blocks;
    for (const auto& [page_id, layout] : geometry.title_layouts)
        title_blocks.emplace(page_id, layout.block_height_in);
    std::vector<std::string> lettering_warnings;
    // Without a title on the cover, or in another lettering mode, cover_texts stays empty and is
    // written as null, just as after a failure.
    if (project.cover.include_title && project.cover.lettering.mode == model::LetteringMode::typeset) {
        try {
            geometry.cover_texts = lettering::typeset_cover_lettering(project, book_folder, true);
        } catch (const std::exception& e) {
            lettering_warnings.push_back("Cover lettering: " + error_chain_text(e));
        }
    }
    // Measured pages are saved under edit_lock, which is a plain mutex, so the caller must not
    // hold it already.
    measure_and_keep_pages(projects, edit_lock, id, project);
    kdp::PictureFacts facts = read_picture_facts(project, book_folder, title_blocks);
    read_cover_art_facts(project, book_folder, geometry.cover_texts, facts);
    geometry.report = kdp::kdp_print_report(project, facts);
    // A failure of the titles carries the system's own words and stays the
    // sentence it is; the others are the interface's to word by their code.
    for (kdp::PrintCheck& warning : title_warnings) {
        // The sentence is copied before the check is moved from, so these two steps must keep
        // their order. A coded warning ends up in both lists, an uncoded one in the sentences
        // alone.
        geometry.report.warnings.push_back(warning.text);
        if (!warning.code.empty())
            geometry.report.checks.push_back(std::move(warning));
    }
    if (geometry.cover_texts)
        add_overlap_warnings(*geometry.cover_texts, geometry.report);
    geometry.report.warnings.insert(
        geometry.report.warnings.end(), lettering_warnings.begin(), lettering_warnings.end());
    return geometry;
}

// Runs the whole geometry pass again, with its typesetting and page measuring, so it costs as much
// as a full report and fails in the same cases.
void add_preflight_warnings(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    PreflightPart part, std::vector<std::string>& warnings, std::vector<kdp::PreflightWarning>& preflight)
{
    const GeometryReport geometry = geometry_blocking(projects, edit_lock, id);
    for (const kdp::PreflightWarning& warning : geometry.report.preflight) {
        // A warning that names both pages and panels is wanted by either part; one that names
        // neither passes only for all.
        const bool wanted = part == PreflightPart::all || (part == PreflightPart::interior && !warning.pages.empty()) ||
            (part == PreflightPart::cover && !warning.panels.empty());
        // The check covers sentences the caller already had as well as those added here. A
        // repeated sentence is left out of both lists, so each entry added to preflight has its
        // sentence in warnings.
        if (wanted && std::find(warnings.begin(), warnings.end(), warning.text) == warnings.end()) {
            warnings.push_back(warning.text);
            preflight.push_back(warning);
        }
    }
}

// Joins three pieces by hand into one object: the opening brace written here is closed by the last
// brace of the report's own text.
std::string geometry_report_text(const GeometryReport& geometry)
{
    std::string out = "{\"titleLayouts\":";
    CompactWriter writer(out);
    writer.open('{');
    bool has_member = false;
    for (const auto& [id, layout] : geometry.title_layouts)
        writer.member(has_member, id,
            TitleLayoutOut{layout.text, layout.block_height_in, static_cast<double>(layout.line_height_pt)});
    writer.close('}', has_member);
    out += ",\"coverTexts\":";
    if (geometry.cover_texts) {
        // The layers start empty and are converted one by one below, which keeps the typesetter's
        // order.
        LetteringOut lettering{{}, geometry.cover_texts->fallback, geometry.cover_texts->warnings};
        for (const lettering::TypesetLayer& layer : geometry.cover_texts->layers)
            lettering.layers.push_back(layer_out(layer));
        writer.value(lettering);
    } else {
        out += "null";
    }
    // The report's own object, joined on after the two members above.
    const std::string report = to_json_compact(geometry.report);
    out += ',';
    // Copying from index 1 drops the report's opening brace: {"a":1} is added as "a":1} after the
    // comma. This needs a report with at least one member, as an empty object would leave the
    // comma dangling.
    out.append(report, 1);
    return out;
}

} // namespace folvyn::covercmd
