#pragma once

// The preflight of a book's pictures: how sharply each page's art and each
// cover picture prints at its placed size, and colour art that a black-ink
// interior turns grey. A pure function of the document and of the picture
// facts its caller reads from the book folder; it never fails.

#include "json/enum_text.hpp"
#include "json/record.hpp"
#include "model/check.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace folvyn::kdp {

// What the store asks of every picture, and below what a print looks soft.
inline constexpr double store_ppi = 300;
inline constexpr double soft_ppi = 200;

// How a picture fills its box. `width`: scaled to the box's width (framed
// pages without a title), unless that would cut into its ink, when it is
// fitted whole as below a title; `contain`: whole inside the box, keeping
// its shape (below a title, cover panels); `whole`: the same for a page
// without a frame or a title; `stretch`: scaled to the box's width and
// height each on its own.
enum class ArtFit : std::uint8_t { width, contain, stretch, whole };

// What of a page's picture is placed: with `trim` (the book's whitespace
// trim) and a measured ink box, `contain`, `whole` and the fallback of
// `width` place the ink box alone, and the fill of `width` the picture less
// the ink box's smallest margin on every side. Without an ink box the whole
// picture is placed and `width` always fills.
struct ArtInk {
    std::optional<model::InkBox> ink; // fractions of the picture
    bool trim = false;
};

// `upscaled`: from 200 up to 300 ppi; `low`: below 200.
enum class ResolutionGrade : std::uint8_t { fine, upscaled, low };

struct PrintResolution {
    double ppi = 0;
    ResolutionGrade grade = ResolutionGrade::fine;
    bool operator==(const PrintResolution&) const = default;
};

// The pixels per inch a w x h picture prints at in a box of the given
// inches, taken along its weaker axis; none when any size is not above 0.
std::optional<PrintResolution> print_resolution(std::uint32_t width_px, std::uint32_t height_px, double box_width_in,
    double box_height_in, ArtFit fit, const ArtInk& ink = {});

ResolutionGrade resolution_grade(double ppi);

// A picture as it is placed: what the report cannot read from the document.
struct PlacedPicture {
    std::uint32_t width_px = 0;
    std::uint32_t height_px = 0;
    double box_width_in = 0;
    double box_height_in = 0;
    ArtFit fit = ArtFit::contain;
    bool colour = false; // it carries colour (read only where it matters)
    ArtInk ink;
    double zoom = 1; // the frame's zoom: above 1 the art is scaled past its fit
};

// Art as lettering on it reads: `dark` and `light` hide letters of their own tone.
enum class ArtTone : std::uint8_t { dark, light };

// The share of a cover lettering layer's glyph pixels that lie on art of
// the letters' own tone (their colour, and their outline's or shadow's).
struct HiddenLettering {
    model::TextRole role = model::TextRole::title;
    model::TextSlot slot = model::TextSlot::front;
    ArtTone tone = ArtTone::dark;
    double share = 0; // 0 to 1
};

// By page id, for the pages whose art could be measured; the cover panels'
// pictures when chosen and readable.
// `barcode_art`: the share of the back cover's barcode zone that art
// covers, when a back picture is shown; `hidden_lettering`: the lettering
// layers that lie partly on art of their own tone.
struct PictureFacts {
    std::map<std::string, PlacedPicture> pages;
    std::optional<PlacedPicture> front;
    std::optional<PlacedPicture> back;
    std::optional<double> barcode_art;
    std::vector<HiddenLettering> hidden_lettering;
    // The drawn pages whose picture is not in the book's folder (nor, for a
    // page that prints its trace, the trace): they cannot print.
    std::set<std::string> away;
    // The cover's sides whose picture is not in the book's folder, the front first.
    std::vector<model::CoverSide> cover_away;
};

// Art darker than the first luminance (0 to 255) hides dark lettering
// printed on it; art lighter than the second, light lettering.
inline constexpr double dark_art_luma = 60;
inline constexpr double light_art_luma = 255 - dark_art_luma;
// Below these shares nothing is said: a stray pixel or a letter's tip.
inline constexpr double barcode_art_share = 0.01;
inline constexpr double hidden_lettering_share = 0.05;

// Whether a frame zoom above 1 pushes the picture's ink past the box it is
// placed in (the frame's inner box, or the space below a title).
bool zoom_cuts_ink(const PlacedPicture& art);

enum class PreflightKind : std::uint8_t {
    resolution,
    colour_art,
    lettering_overlap,
    zoom_cut,
    barcode_art,
    lettering_contrast,
    empty_trace,
    picture_missing
};
// `strong`: the print will visibly suffer (below 200 ppi, overprinted words).
enum class PreflightSeverity : std::uint8_t { warning, strong };

// A page the warning names; `ppi` is not a number unless it is about resolution.
struct PreflightPage {
    std::string id;
    double ppi = 0;
    bool operator==(const PreflightPage&) const = default;
};

struct PreflightPanel {
    model::TextSlot panel = model::TextSlot::front;
    double ppi = 0;
    bool operator==(const PreflightPanel&) const = default;
};

// One problem, said once: its kind, how bad it is, the pages and cover
// panels it concerns (pages in book order), the sentence for it, and the
// other figures that sentence names (the share of the barcode zone under
// art; the lettering's role, the art's tone and the share of letters on it;
// the lettering that overprints, as its sentence names it).
struct PreflightWarning {
    PreflightKind kind = PreflightKind::resolution;
    PreflightSeverity severity = PreflightSeverity::warning;
    std::vector<PreflightPage> pages;
    std::vector<PreflightPanel> panels;
    std::string text;
    std::vector<model::Figure> figures;
    bool operator==(const PreflightWarning&) const = default;
};

// The effective resolution of each chosen cover picture, fine ones too.
struct PanelResolution {
    model::CoverSide panel = model::CoverSide::front;
    double ppi = 0;
    bool operator==(const PanelResolution&) const = default;
};

// Whether the page's own colours would reach a black-ink press that prints
// them grey: black-ink paper, no grey interior or grey art mode, and no
// trace printed in the art's place.
bool colour_turns_grey(const model::Project& project, const model::Page& page);

// What the page's art is placed by: the ink box of what prints (its trace
// in a monochrome book, once traced) from its metrics, and the book's
// whitespace trim.
ArtInk page_art_ink(const model::Project& project, const model::Page& page);

// Pages whose picture is away (said of nothing else: they have no print
// resolution, colour or zoom while the file is away), the cover's sides
// whose picture is away (one warning a side, its panel named), traces that kept
// (almost) nothing and print empty pages, resolution warnings (below 200 ppi
// first, then below 300), the cover pictures', the colour-art note for a
// black-ink interior, frame zooms that cut the art, art under the barcode and
// lettering on art of its own tone, in that order.
std::vector<PreflightWarning> picture_preflight(const model::Project& project, const PictureFacts& facts);

std::vector<PanelResolution> panel_resolutions(const PictureFacts& facts);

// "1 page" or "3 pages".
std::string counted_pages(std::size_t count);

} // namespace folvyn::kdp

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 8> enum_texts<kdp::PreflightKind>{"resolution", "colour-art",
    "lettering-overlap", "zoom-cut", "barcode-art", "lettering-contrast", "empty-trace", "picture-missing"};
template <>
inline constexpr std::array<std::string_view, 2> enum_texts<kdp::PreflightSeverity>{"warning", "strong"};
template <>
inline constexpr std::array<std::string_view, 4> enum_texts<kdp::ArtFit>{"width", "contain", "stretch", "whole"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<kdp::ResolutionGrade>{"fine", "upscaled", "low"};

template <>
struct RecordInfo<kdp::PreflightPage> {
    static constexpr std::string_view name = "PreflightPage";
    static constexpr auto fields = std::tuple{
        field("id", &kdp::PreflightPage::id),
        field("ppi", &kdp::PreflightPage::ppi).nullable_float(),
    };
};

template <>
struct RecordInfo<kdp::PreflightPanel> {
    static constexpr std::string_view name = "PreflightPanel";
    static constexpr auto fields = std::tuple{
        field("panel", &kdp::PreflightPanel::panel),
        field("ppi", &kdp::PreflightPanel::ppi).nullable_float(),
    };
};

template <>
struct RecordInfo<kdp::PreflightWarning> {
    static constexpr std::string_view name = "PreflightWarning";
    static constexpr auto fields = std::tuple{
        field("kind", &kdp::PreflightWarning::kind),
        field("severity", &kdp::PreflightWarning::severity),
        field("pages", &kdp::PreflightWarning::pages),
        field("panels", &kdp::PreflightWarning::panels),
        field("text", &kdp::PreflightWarning::text),
        field("figures", &kdp::PreflightWarning::figures),
    };
};

template <>
struct RecordInfo<kdp::PanelResolution> {
    static constexpr std::string_view name = "PanelResolution";
    static constexpr auto fields = std::tuple{
        field("panel", &kdp::PanelResolution::panel),
        field("ppi", &kdp::PanelResolution::ppi).nullable_float(),
    };
};

} // namespace folvyn
