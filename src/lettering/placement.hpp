#pragma once

// Placing a stack's lines in its box and keeping the stack, with its effects,
// shape and rotation, inside the slot's text area: first scaled down, then
// moved by whole pixels, never clipped. Collisions with the barcode zone, the
// sample cards and the stacks placed before are reported, not corrected.

#include "lettering/records.hpp"
#include "lettering/stack.hpp"

#include <optional>
#include <string>
#include <vector>

namespace folvyn::lettering {

// A stack already placed in this run, for the overlap check of later ones.
struct PlacedStack {
    Rect bounds;
    model::TextSlot slot = model::TextSlot::front;
    std::size_t first_layer = 0; // output position of its first layer
    LayerName label;
};

struct PlacementInput {
    const LetteringStack& stack;
    const StackCandidate& candidate;
    PixelRect box;
    PixelRect area;
    Point pivot;
    double rotation = 0;
    double vertical_anchor = 0.5;
    model::TextSlot slot = model::TextSlot::front;
    LayerName label;
    std::optional<PixelRect> barcode;
    std::optional<Rect> samples;
    const std::vector<PlacedStack>& placed;
};

struct Placement {
    StackLines lines;
    double scale = 1;
    PixelRect box;
    Point pivot;
    Rect bounds;
    std::optional<ShapeRect> shape;
    PixelRect pixel_bounds;
};

// Appends the stack's issues to `issues` in their order; a "spine" issue
// already there is not raised twice.
Placement place_and_check(const PlacementInput& input, std::vector<LayerIssue>& issues);

double intersection_area(const Rect& a, const Rect& b);
// Away from zero to a whole number: 0.2 gives 1, -0.2 gives -1.
double round_away(double v);

} // namespace folvyn::lettering
