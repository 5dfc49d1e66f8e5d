#pragma once

// The last step for a placed stack: its layer records, with automatic
// colours that read well on what lies under the stack (sampled from the
// cover picture or the spine and back colours), the missing-letter check,
// and the outline of the host's shape as an SVG path.

#include "lettering/layers.hpp"
#include "lettering/placement.hpp"
#include "lettering/records.hpp"
#include "lettering/stack.hpp"

#include <optional>
#include <string>
#include <vector>

namespace folvyn::lettering {

// "#" and the 3 or 6 hex digits as typed, after trimming white space and one
// leading "#"; none for anything else.
std::optional<std::string> normalize_hex_color(std::string_view text);

// The dominant hue's average colour of a picture, none for a picture of
// greys.
std::optional<PackedRgb> picture_accent(const imgops::RgbImage& picture);

// The characters of `text` that the face has no glyph for, each once in the
// order met; white space and what prints nothing are not counted.
std::string letters_missing(const CoverFont& font, std::string_view text);

// The SVG path of a shape rectangle, numbers with one decimal.
std::string shape_path(model::TextShape kind, const Rect& rect);

struct StackLayersInput {
    const LetteringStack& stack;
    model::TextSlot slot = model::TextSlot::front;
    const Placement& placement;
    PixelRect area;
    double rotation = 0;
    std::vector<LayerIssue> stack_issues;
    std::vector<std::vector<LayerIssue>> own_issues; // per member: font, fallback and left-off notes
};

// One layer per member, in stack order, with the member's text position.
std::vector<std::pair<std::size_t, TypesetLayer>> build_stack_layers(
    const StackLayersInput& input, LetteringPictures& pictures);

} // namespace folvyn::lettering
