#pragma once

// The size search of one stack: the base size it is set at and which of its
// texts are kept, or the decision to leave it off. A point size asked for is
// honoured when every word fits the box's width; a fitted size starts at half
// the box height; texts are dropped in a fixed order before the host is set
// alone at any size. Every compromise becomes an issue.

#include "lettering/records.hpp"
#include "lettering/stack.hpp"

#include <optional>
#include <string>
#include <vector>

namespace folvyn::lettering {

struct SearchInput {
    const LetteringStack& stack;
    model::TextSlot slot = model::TextSlot::front;
    PixelRect box;
    PixelRect area; // the slot's text area
    LayerName label; // the host's layer_label
};

struct SearchResult {
    std::optional<StackCandidate> candidate; // none: leave the stack off
    std::vector<LayerIssue> stack_issues;
    std::vector<std::vector<LayerIssue>> member_issues; // per member: "left off the cover" notes
};

SearchResult search_stack_size(const SearchInput& input);

// The layers of a stack left off: every text without lines, the host's layer
// alone carrying "{label} was left off: it does not fit its box at any size".
// Positions are those of the stack's texts (host first).
std::vector<std::pair<std::size_t, TypesetLayer>> left_off_layers(const LetteringStack& stack, const LayerName& label);

// "{:.0}" and "{:.1}" of a pixel size in points.
std::string points_text(double px, int decimals);

// Spine lettering set below this many pixels is too small to read.
inline constexpr double small_spine_px = 25;

// "{label} sets at only {pt} pt to fit the spine; shorten it", for a stack
// set at `px` pixels.
LayerIssue spine_size_issue(const LayerName& label, double px);

} // namespace folvyn::lettering
