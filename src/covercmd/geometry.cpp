#include "covercmd/geometry.hpp"

#include "base/error.hpp"
#include "json/record_text_writer.hpp"
#include "base/unicode.hpp"
#include "fonts/fonts.hpp"
#include "lettering/typeset.hpp"
#include "model/fields.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

namespace folvyn::covercmd {

namespace {

constexpr double page_title_resolution = 72;

// The written forms of the lettering records: "pivot" is an array of two
// numbers while "echo" is an object, so a layer is written through its own
// reply record.
struct EchoOut {
    double x = 0;
    double y = 0;
};

struct LayerOut {
    std::string id;
    model::TextSlot slot = model::TextSlot::front;
    model::TextRole role = model::TextRole::title;
    std::optional<std::string> host;
    std::int32_t order = 0;
    cover::PixelRect box;
    cover::PixelRect safe;
    double rotation = 0;
    std::vector<double> pivot;
    std::vector<lettering::TypesetLine> lines;
    std::string color;
    double opacity = 1;
    model::TextEffect effect = model::TextEffect::none;
    std::string effect_color;
    std::optional<lettering::LayerShape> shape;
    cover::PixelRect bounds;
    std::vector<lettering::LayerIssue> issues;
    EchoOut echo;
};

struct LetteringOut {
    std::vector<LayerOut> layers;
    bool fallback = false;
    std::vector<std::string> warnings;
};

struct TitleLayoutOut {
    model::PageText text;
    double reserve_in = 0;
    double line_height_pt = 0;
};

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

} // namespace folvyn::covercmd

namespace folvyn {

template <>
struct RecordInfo<covercmd::EchoOut> {
    static constexpr std::string_view name = "Echo";
    static constexpr auto fields = std::tuple{
        field("x", &covercmd::EchoOut::x).nullable_float(),
        field("y", &covercmd::EchoOut::y).nullable_float(),
    };
};

template <>
struct RecordInfo<lettering::TypesetLine> {
    using L = lettering::TypesetLine;
    static constexpr std::string_view name = "TypesetLine";
    static constexpr auto fields = std::tuple{
        field("role", &L::role),
        field("text", &L::text),
        field("family", &L::family),
        field("weight", &L::weight),
        field("sizePx", &L::size_px).nullable_float(),
        field("left", &L::left),
        field("width", &L::width),
        field("x", &L::x).nullable_float(),
        field("insetPx", &L::inset_px).nullable_float(),
        field("top", &L::top),
        field("height", &L::height),
        field("ascentPx", &L::ascent_px).nullable_float(),
        field("textWidth", &L::text_width).nullable_float(),
        field("letterSpacingPx", &L::letter_spacing_px).nullable_float(),
        field("strokePx", &L::stroke_px).nullable_float(),
        field("shadowPx", &L::shadow_px).nullable_float(),
        field("glowPx", &L::glow_px).nullable_float(),
        field("overhangPx", &L::overhang_px).nullable_float(),
        field("inkLeft", &L::ink_left).nullable_float(),
        field("inkRight", &L::ink_right).nullable_float(),
    };
};

template <>
struct RecordInfo<lettering::LayerShape> {
    using S = lettering::LayerShape;
    static constexpr std::string_view name = "LayerShape";
    static constexpr auto fields = std::tuple{
        field("kind", &S::kind),
        field("left", &S::left).nullable_float(),
        field("top", &S::top).nullable_float(),
        field("right", &S::right).nullable_float(),
        field("bottom", &S::bottom).nullable_float(),
        field("path", &S::path),
        field("color", &S::color),
        field("opacity", &S::opacity).nullable_float(),
    };
};

template <>
struct RecordInfo<lettering::LayerIssue> {
    static constexpr std::string_view name = "LayerIssue";
    static constexpr auto fields = std::tuple{
        field("kind", &lettering::LayerIssue::kind),
        field("message", &lettering::LayerIssue::message),
    };
};

template <>
struct RecordInfo<covercmd::LayerOut> {
    using L = covercmd::LayerOut;
    static constexpr std::string_view name = "TypesetLayer";
    static constexpr auto fields = std::tuple{
        field("id", &L::id),
        field("slot", &L::slot),
        field("role", &L::role),
        field("host", &L::host),
        field("order", &L::order),
        field("box", &L::box),
        field("safe", &L::safe),
        field("rotation", &L::rotation).nullable_float(),
        field("pivot", &L::pivot),
        field("lines", &L::lines),
        field("color", &L::color),
        field("opacity", &L::opacity).nullable_float(),
        field("effect", &L::effect),
        field("effectColor", &L::effect_color),
        field("shape", &L::shape),
        field("bounds", &L::bounds),
        field("issues", &L::issues),
        field("echo", &L::echo),
    };
};

template <>
struct RecordInfo<covercmd::LetteringOut> {
    static constexpr std::string_view name = "TypesetLettering";
    static constexpr auto fields = std::tuple{
        field("layers", &covercmd::LetteringOut::layers),
        field("fallback", &covercmd::LetteringOut::fallback),
        field("warnings", &covercmd::LetteringOut::warnings),
    };
};

template <>
struct RecordInfo<covercmd::TitleLayoutOut> {
    static constexpr std::string_view name = "TitleLayout";
    static constexpr auto fields = std::tuple{
        field("text", &covercmd::TitleLayoutOut::text),
        field("reserveIn", &covercmd::TitleLayoutOut::reserve_in).nullable_float(),
        field("lineHeightPt", &covercmd::TitleLayoutOut::line_height_pt).nullable_float(),
    };
};

} // namespace folvyn

namespace folvyn::covercmd {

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
