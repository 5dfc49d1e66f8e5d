#pragma once

// The exact image prompt of an interior page and the picture size it asks
// for, composed from the book's style, the page's description and the page
// geometry. build_page_prompt is pure: it reads no files and cannot fail;
// compose_page_prompt lays out the page title first.

#include "json/record.hpp"
#include "kdp/preflight.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::prompts {

// The drawing area of a page in inches, each side at least 0.5.
struct ArtArea {
    double width_in = 0.5;
    double height_in = 0.5;
    std::string_view name; // "frame" or "live-area"
};

// An image prompt and the picture it asks for (also the cover panels').
struct ComposedPrompt {
    std::string text;
    double width_in = 0;
    double height_in = 0;
    std::uint32_t width_px = 0;
    std::uint32_t height_px = 0;
    std::string aspect; // the standard aspect label of widthPx : heightPx
    double ratio = 0; // widthIn / heightIn
    bool empty = false; // the page has no description of its own
    std::string target; // "frame", "live-area", "front-panel" or "back-panel"
    std::vector<model::ElementKind> elements;
    bool operator==(const ComposedPrompt&) const = default;
};

struct AspectPhrase {
    std::string phrase; // "SQUARE (1:1)" or "PORTRAIT (about 3:4)"
    std::string_view orientation; // "PORTRAIT", "LANDSCAPE" or "SQUARE"
    std::string_view label; // "3:4"
};

ArtArea art_area_inches(const model::Project& project, const model::Page& page);

// The box a page's art prints in (no picture size yet) and how the art
// fills it: framed art without a title fills the frame's width (unless that
// cuts its ink), art below a title (title_block_in, 0 without one) and art
// on a page with neither fits whole.
kdp::PlacedPicture page_art_box(const model::Project& project, const model::Page& page, double title_block_in);

// A picture side in inches to pixels: 300 dpi on a 16-pixel grid (halves away
// from zero), held within 256 and 3840.
std::uint32_t picture_side_px(double inches);

AspectPhrase aspect_phrase(double ratio);

// Trimmed, with "." added unless it already ends a sentence or a quotation.
std::string ensure_sentence_end(std::string_view text);

// title_block_in: the height the page's title takes at the top of the
// drawing area, when the page has a title.
ComposedPrompt build_page_prompt(
    const model::Project& project, const model::Page& page, std::optional<double> title_block_in);

// As build_page_prompt, with the title laid out for the page first; throws
// the title layout's errors.
ComposedPrompt compose_page_prompt(
    const model::Project& project, const model::Page& page, const std::filesystem::path& book_folder);

} // namespace folvyn::prompts

namespace folvyn {

template <>
struct RecordInfo<prompts::ComposedPrompt> {
    using P = prompts::ComposedPrompt;
    static constexpr std::string_view name = "ComposedPrompt";
    static constexpr auto fields = std::tuple{
        field("text", &P::text),
        field("widthIn", &P::width_in).nullable_float(),
        field("heightIn", &P::height_in).nullable_float(),
        field("widthPx", &P::width_px),
        field("heightPx", &P::height_px),
        field("aspect", &P::aspect),
        field("ratio", &P::ratio).nullable_float(),
        field("empty", &P::empty),
        field("target", &P::target),
        field("elements", &P::elements),
    };
};

} // namespace folvyn
