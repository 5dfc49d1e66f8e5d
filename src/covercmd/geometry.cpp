#include "covercmd/geometry.hpp"

#include "base/error.hpp"
#include "json/record_text_writer.hpp"
#include "base/unicode.hpp"
#include "covercmd/geometry_fields.hpp"
#include "fonts/fonts.hpp"
#include "lettering/typeset.hpp"
#include "model/fields.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

namespace folvyn::covercmd {

namespace {

constexpr double page_title_resolution = 72;

LayerOut layer_out(const lettering::TypesetLayer& layer)
{
    return {layer.id, layer.slot, layer.role, layer.host, layer.order, layer.box, layer.safe, layer.rotation,
        {layer.pivot.x, layer.pivot.y}, layer.lines, layer.color, layer.opacity, layer.effect, layer.effect_color,
        layer.shape, layer.bounds, layer.issues, {layer.echo.x, layer.echo.y}};
}

std::map<std::string, textout::TitleLayout> fit_titles(
    const model::Project& project, const std::filesystem::path& book_folder, std::vector<std::string>& warnings)
{
    auto titled = [](const model::Page& page) { return !trim_white_space(page.title).empty(); };
    if (std::none_of(project.pages.begin(), project.pages.end(), titled))
        return {};
    auto style = std::find_if(project.text_styles.begin(), project.text_styles.end(),
        [](const model::TextStyle& s) { return s.id == "page-title"; });
    if (style == project.text_styles.end()) {
        warnings.push_back("Page titles: " + std::string(no_title_style_message));
        return {};
    }
    std::map<std::string, textout::TitleLayout> layouts;
    try {
        const textout::PreparedTextStyle prepared =
            textout::prepare_text_style(*style, book_folder, page_title_resolution);
        if (prepared.font_fallback)
            warnings.push_back("Page titles: " + *prepared.font_fallback);
        for (const model::Page& page : project.pages) {
            if (titled(page))
                layouts.insert_or_assign(page.id, textout::fit_page_title(project, page, prepared));
        }
    } catch (const std::exception& e) {
        warnings.push_back("Page titles: " + error_chain_text(e));
        return {};
    }
    return layouts;
}

} // namespace

GeometryReport geometry_blocking(const std::filesystem::path& projects, std::string_view id)
{
    const model::Project project = store::load_book(projects, id);
    GeometryReport geometry;
    geometry.report = kdp::kdp_print_report(project);
    const std::filesystem::path book_folder = platform::project_dir(projects, id);
    geometry.title_layouts = fit_titles(project, book_folder, geometry.report.warnings);
    if (project.cover.include_title && project.cover.lettering.mode == model::LetteringMode::typeset) {
        try {
            geometry.cover_texts = lettering::typeset_cover_lettering(project, book_folder, true);
        } catch (const std::exception& e) {
            geometry.report.warnings.push_back("Cover lettering: " + error_chain_text(e));
        }
    }
    return geometry;
}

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
    out.append(report, 1);
    return out;
}

} // namespace folvyn::covercmd
