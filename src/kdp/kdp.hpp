#pragma once

// The paperback print report: the figures that printing a book depends on
// (interior page count, margins and live areas, the full-wrap cover size and
// panels, the barcode zone, the print cost and the lowest list prices) and
// the preflight warnings. A pure function of the document and of the
// picture facts its caller read (kdp/preflight.hpp): it reads no files,
// changes nothing and never fails; every problem is a warning.

#include "json/record.hpp"
#include "cover/geometry.hpp"
#include "kdp/print_cost.hpp"
#include "kdp/preflight.hpp"
#include "model/check.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::kdp {

inline constexpr std::uint32_t min_pages = 24;
inline constexpr std::uint32_t max_pages = 828;

// A check of the report that the interface words itself: its code, the
// figures its sentence names, and the sentence, which is also in `warnings`.
using Figure = model::Figure;
using PrintCheck = model::Check;

// The command that carries the report adds the page-title layouts and the
// typeset cover layers in front of these members.
struct PrintReport {
    std::optional<cover::PixelRect> barcode;
    std::uint32_t interior_page_count = 0;
    std::uint32_t design_count = 0;
    double gutter_in = 0;
    double outer_margin_in = 0;
    std::vector<double> live_box_recto; // x, y, width, height in inches
    std::vector<double> live_box_verso;
    std::vector<bool> design_sides; // true: the page prints on a right-hand page
    cover::CoverSize cover;
    cover::CoverPanels panels;
    double print_cost_usd = 0;
    double min_list_usd = 0;
    double colour_min_list_usd = 0;
    std::vector<std::string> warnings; // every preflight sentence, the pictures' included
    std::vector<PreflightWarning> preflight; // the pictures' and the lettering's, with what they concern
    std::vector<PanelResolution> cover_resolutions;
    std::vector<PrintCheck> checks; // the sentences of `warnings` that carry a code
};

// Without picture facts the pictures' checks find nothing.
PrintReport kdp_print_report(const model::Project& project, const PictureFacts& pictures = {});

// Appends a warning to both the structured list and the sentences.
void add_preflight(PrintReport& report, PreflightWarning warning);

} // namespace folvyn::kdp

namespace folvyn {

template <>
struct RecordInfo<cover::PixelRect> {
    static constexpr std::string_view name = "PixelRect";
    static constexpr auto fields = std::tuple{
        field("left", &cover::PixelRect::left),
        field("top", &cover::PixelRect::top),
        field("width", &cover::PixelRect::width),
        field("height", &cover::PixelRect::height),
    };
};

template <>
struct RecordInfo<cover::CoverSize> {
    static constexpr std::string_view name = "CoverSize";
    static constexpr auto fields = std::tuple{
        field("pageCount", &cover::CoverSize::page_count),
        field("spineIn", &cover::CoverSize::spine_in).nullable_float(),
        field("widthIn", &cover::CoverSize::width_in).nullable_float(),
        field("heightIn", &cover::CoverSize::height_in).nullable_float(),
        field("widthPx", &cover::CoverSize::width_px),
        field("heightPx", &cover::CoverSize::height_px),
        field("spineTextAllowed", &cover::CoverSize::spine_text_allowed),
    };
};

template <>
struct RecordInfo<cover::CoverPanels> {
    static constexpr std::string_view name = "CoverPanels";
    static constexpr auto fields = std::tuple{
        field("width", &cover::CoverPanels::width),
        field("height", &cover::CoverPanels::height),
        field("bleedPx", &cover::CoverPanels::bleed_px),
        field("safePx", &cover::CoverPanels::safe_px),
        field("back", &cover::CoverPanels::back),
        field("spine", &cover::CoverPanels::spine),
        field("front", &cover::CoverPanels::front),
        field("backTrim", &cover::CoverPanels::back_trim),
        field("backSafe", &cover::CoverPanels::back_safe),
        field("frontTrim", &cover::CoverPanels::front_trim),
        field("frontSafe", &cover::CoverPanels::front_safe),
        field("spineSafe", &cover::CoverPanels::spine_safe),
    };
};

template <>
struct RecordInfo<kdp::PrintReport> {
    static constexpr std::string_view name = "PrintReport";
    static constexpr auto fields = std::tuple{
        field("barcode", &kdp::PrintReport::barcode),
        field("interiorPageCount", &kdp::PrintReport::interior_page_count),
        field("designCount", &kdp::PrintReport::design_count),
        field("gutterIn", &kdp::PrintReport::gutter_in).nullable_float(),
        field("outerMarginIn", &kdp::PrintReport::outer_margin_in).nullable_float(),
        field("liveBoxRecto", &kdp::PrintReport::live_box_recto),
        field("liveBoxVerso", &kdp::PrintReport::live_box_verso),
        field("designSides", &kdp::PrintReport::design_sides),
        field("cover", &kdp::PrintReport::cover),
        field("panels", &kdp::PrintReport::panels),
        field("printCostUsd", &kdp::PrintReport::print_cost_usd).nullable_float(),
        field("minListUsd", &kdp::PrintReport::min_list_usd).nullable_float(),
        field("colourMinListUsd", &kdp::PrintReport::colour_min_list_usd).nullable_float(),
        field("warnings", &kdp::PrintReport::warnings),
        field("preflight", &kdp::PrintReport::preflight),
        field("coverResolutions", &kdp::PrintReport::cover_resolutions),
        field("checks", &kdp::PrintReport::checks),
    };
};

} // namespace folvyn
