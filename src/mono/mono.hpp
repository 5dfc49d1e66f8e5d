#pragma once

// Monochrome line art: a page picture traced into clean black lines on
// paper. Thin ink stays black, thick ink shapes become outlines of bounded
// width whose insides take a tint, a dot pattern or paper.

#include "json/record.hpp"
#include "imgops/image.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace folvyn::mono {

// The tracer keeps about 20 bytes per pixel (shape numbers, two depth maps,
// the picture); above this many pixels it refuses rather than take gigabytes.
// 64 Mpx is four 300-dpi letter pages side by side, about 1.3 GB of work.
inline constexpr std::uint64_t trace_pixel_budget = 64ull * 1024 * 1024;

struct MonoSummary {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double stroke_px = 2; // the outline width actually used
    std::uint32_t outlined_shapes = 0;
    std::uint32_t solid_shapes = 0;
    double colorable_fraction = 0; // share of all pixels inside outlined shapes
    bool operator==(const MonoSummary&) const = default;
};

struct MonoResult {
    imgops::RgbImage picture; // the traced picture, the input's size
    MonoSummary summary;
};

// Throws Error naming the size when a picture is over trace_pixel_budget.
void check_trace_size(std::uint32_t width, std::uint32_t height);

// Traces a picture already flattened onto the paper colour, painting the
// trace in the picture's own memory (pass a copy to keep the picture).
// Touches no file. Throws Error only for a picture over trace_pixel_budget.
MonoResult make_mono_art(imgops::RgbImage picture, const model::MonoOptions& options, imgops::Color paper);

// A picture to trace, or a trace: one grey sample a pixel or RGB.
using TracePicture = std::variant<imgops::GreyImage, imgops::RgbImage>;

// How much of a picture's drawing a trace kept: of the points of an even
// sample of the picture that are drawn (clearly darker than the paper, or
// coloured), how many the trace keeps, in an ink shape (as line or inside
// it) or in paper that its lines close off. A drawn area too light to be
// ink is lost unless a line closes it; a colour fill inside a black
// outline is kept, a soft belly with no line of its own is not.
struct DrawingKept {
    std::uint64_t drawn = 0;
    std::uint64_t kept = 0;
    bool operator==(const DrawingKept&) const = default;
};

struct MonoTrace {
    TracePicture picture; // the input's size
    MonoSummary summary;
    DrawingKept drawing;
};

// Whether every colour a trace with these options paints (the paper, black
// lines, and the inside tint or its dots) is grey.
bool paints_grey(const model::MonoOptions& options, imgops::Color paper);

// make_mono_art of a picture in either form: the trace has the pixels
// make_mono_art gives the picture's RGB form, one grey sample a pixel when
// paints_grey, else RGB, and tells what it kept of the drawing. It is
// painted in the picture's own memory unless grey art takes a coloured tint
// or dots. Throws as make_mono_art does.
MonoTrace make_mono_trace(TracePicture picture, const model::MonoOptions& options, imgops::Color paper);

// How a picture's ink, as a trace with this threshold sees it, is coloured,
// from an even sample of at most about a quarter of a million pixels.
struct InkColour {
    double ink_fraction = 0; // share of the picture that is ink
    double coloured_share = 0; // share of that ink that is clearly coloured
};
InkColour sample_ink_colour(const imgops::RgbImage& picture, std::uint8_t threshold);

// Whether a trace laid its tint or dots over a colour picture's colour
// areas: the tint is on, most of the ink is clearly coloured, and a
// quarter of the ink or more came out inside outlined shapes. A colour
// illustration traced so reads as dot screens or flat shades, not as a
// colouring page.
bool screens_colour(const InkColour& ink, const MonoSummary& summary, const model::MonoOptions& options);

// Whether a trace kept little of the picture's drawing: less than half of
// its drawn points. Line art, colour fills inside black lines and solid
// shapes traced to outlines keep nearly all; a drawing whose areas are too
// light to be ink and have no closed line around them keeps little.
bool keeps_little_drawing(const DrawingKept& drawing);

// The share of the picture's drawn points that the trace kept; none when
// nothing in the picture is drawn.
std::optional<double> kept_share(const DrawingKept& drawing);

// Below this share of its drawn points a trace has lost most of the drawing.
inline constexpr double kept_little_share = 0.5;

// Below this share of its drawn points a trace has kept (almost) nothing:
// at most a few specks or a stray line, so the page prints as blank paper.
// A picture whose drawing is all too light to be ink (a mid-green shape on
// white) keeps none; the traces that lose much but still print a drawing
// (a soft belly lost beside a black back) keep about two fifths.
inline constexpr double kept_nothing_share = 0.05;

// Whether a trace that kept this share of the drawing prints empty.
bool keeps_nothing(double share);

// The page's own options when it has them, else the book's.
model::MonoOptions effective_mono_options(const model::Project& project, const model::Page& page);

struct PageTrace {
    MonoSummary summary;
    // What artwork::measure_page_metrics would read from the artwork and
    // the written trace, measured from the pictures already in memory, and
    // the share of the drawing the trace kept.
    model::PageMetrics metrics;
    // screens_colour of a colour picture, or keeps_little_drawing
    bool colour_screened = false;
};

// Traces the page's artwork and writes the result to mono_art_path for the
// page id (creating the "mono" folder), replacing an earlier trace: as an
// 8-bit grey PNG when the trace has no colour, else RGB. The artwork is
// decoded once, and art without colour is traced in grey whenever the
// trace paints only grey. Fails with `page "NAME" has no artwork to trace yet`, with
// the decoder's error under the context `page "NAME"`, or with the write's
// error; nothing is written before the trace has succeeded.
PageTrace make_mono_for_page(
    const model::Project& project, const std::filesystem::path& book_folder, const model::Page& page);

// PNG bytes of the picture, first shrunk (triangle filter) so its longer
// side is at most longest_side when it is larger.
std::vector<std::uint8_t> encode_png_preview(const imgops::RgbImage& picture, std::uint32_t longest_side);

} // namespace folvyn::mono

namespace folvyn {

// Written as {"width","height","strokePx","outlinedShapes","solidShapes",
// "colorableFraction"}; a fraction or width that is not finite as null.
template <>
struct RecordInfo<mono::MonoSummary> {
    using R = mono::MonoSummary;
    static constexpr std::string_view name = "MonoSummary";
    static constexpr auto fields = std::tuple{
        field("width", &R::width),
        field("height", &R::height),
        field("strokePx", &R::stroke_px).nullable_float(),
        field("outlinedShapes", &R::outlined_shapes),
        field("solidShapes", &R::solid_shapes),
        field("colorableFraction", &R::colorable_fraction).nullable_float(),
    };
};

} // namespace folvyn
