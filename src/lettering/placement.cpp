/*
 * Sets one lettering stack into its area and collects the issues found on the way. The stack is
 * placed, measured with its rotation, set smaller until its bounds fit, and then shifted by whole
 * pixels if it still crosses an edge. The checks for spine size, barcode, sample cards and overlap
 * run last, because they judge the final size and position.
 */
#include "lettering/placement.hpp"

#include "lettering/search.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace folvyn::lettering {

namespace {

// Upper limit on shrinking; the loop ends sooner once the bounds fit. Whatever the last round
// gives is used.
constexpr int shrink_rounds = 8;

Rect moved(const Rect& r, double dx, double dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

Rect rect_of(const PixelRect& r)
{
    return {double(r.left), double(r.top), double(r.left + r.width), double(r.top + r.height)};
}

// An inverted rectangle counts as zero area instead of a negative one.
double area_of(const Rect& r) { return std::max(r.right - r.left, 0.0) * std::max(r.bottom - r.top, 0.0); }

// For a label used mid-sentence. The space is part of the match, so a label starting with "Theme"
// is left as it is.
std::string lower_first_the(std::string label)
{
    if (label.rfind("The ", 0) == 0)
        label.replace(0, 4, "the ");
    return label;
}

// The figures of the layer a sentence names second, as "otherSlot" and so on.
std::vector<model::Figure> other_figures(const LayerName& other)
{
    std::vector<model::Figure> out;
    for (const model::Figure& figure : other.figures) {
        std::string name = "other" + figure.name;
        name[5] = char(std::toupper(static_cast<unsigned char>(name[5])));
        out.push_back({std::move(name), figure.value});
    }
    return out;
}

} // namespace

// Each side is held at zero separately; otherwise two rectangles apart in both directions would
// multiply two negatives into a positive area. Rectangles that only touch give 0.
double intersection_area(const Rect& a, const Rect& b)
{
    return std::max(std::min(a.right, b.right) - std::max(a.left, b.left), 0.0) *
        std::max(std::min(a.bottom, b.bottom) - std::max(a.top, b.top), 0.0);
}

// 2.1 becomes 3 and -2.1 becomes -3, so a shift rounded this way never stops a fraction short of
// the edge it has to reach.
double round_away(double v) { return v > 0 ? std::ceil(v) : std::floor(v); }

// Appends to `issues` and also reads it, so entries already there on the call count for the spine
// check below.
Placement place_and_check(const PlacementInput& in, std::vector<LayerIssue>& issues)
{
    const LetteringStack& stack = in.stack;
    const double base = in.candidate.base;
    const bool spine = in.slot == model::TextSlot::spine;
    const bool clamp = !spine && std::abs(in.rotation) < 0.000001;
    const PixelRect& area = in.area;
    auto place = [&](double scale) {
        return place_stack(stack, in.candidate, scale, in.box, area.top, area.height, in.vertical_anchor, clamp);
    };

    Placement out;
    out.box = in.box;
    out.pivot = in.pivot;
    out.lines = place(1);
    bool shrunk = false;
    for (int round = 0; round < shrink_rounds; ++round) {
        const StackBounds b = layer_bounds(stack, out.lines, out.scale * base, in.pivot, in.rotation, in.box);
        const double by_width = double(area.width) / b.bounds.width();
        const double by_height = double(area.height) / b.bounds.height();
        // A NaN comes from 0 / 0, when the area and the bounds are both empty in one direction;
        // the other direction then decides alone. If both are NaN, the test below ends the loop.
        const double ratio = std::isnan(by_width) ? by_height
            : std::isnan(by_height)               ? by_width
                                                  : std::min(by_width, by_height);
        if (!(ratio < 1))
            break;
        // The extra 1% absorbs rounding in the new placement. Bounds of 1000 in an area of 900
        // give a ratio of 0.9 and a scale of 0.891; the stack is then placed afresh, not just
        // multiplied.
        out.scale *= ratio * 0.99;
        out.lines = place(out.scale);
        shrunk = true;
    }
    // Measured again because the last round may have changed the lines after its own measurement.
    StackBounds b = layer_bounds(stack, out.lines, out.scale * base, in.pivot, in.rotation, in.box);

    const Rect a = rect_of(area);
    // Crossing the left edge gives a positive term and crossing the right edge a negative one.
    // Bounds starting at 40.4 in an area starting at 50 need 9.6, so they move by 10. If both
    // edges are crossed, the terms partly cancel.
    const double dx = round_away(std::max(a.left - b.bounds.left, 0.0) + std::min(a.right - b.bounds.right, 0.0));
    const double dy = round_away(std::max(a.top - b.bounds.top, 0.0) + std::min(a.bottom - b.bounds.bottom, 0.0));
    if (dx != 0 || dy != 0) {
        // Everything positional moves by the same whole number of pixels, so the integer and
        // fractional coordinates stay in step and the bounds need no new measurement. A new
        // positional field on the line has to be shifted here too.
        for (auto& member : out.lines) {
            for (TypesetLine& line : member) {
                line.left += std::int64_t(dx);
                line.x += dx;
                line.ink_left += dx;
                line.ink_right += dx;
                line.top += std::int64_t(dy);
            }
        }
        out.box.left += std::int64_t(dx);
        out.box.top += std::int64_t(dy);
        out.pivot = {out.pivot.x + dx, out.pivot.y + dy};
        b.bounds = moved(b.bounds, dx, dy);
        if (b.shape)
            b.shape->rect = moved(b.shape->rect, dx, dy);
    }
    out.bounds = b.bounds;
    out.shape = b.shape;

    if (shrunk)
        issues.push_back(named_issue(
            IssueKind::safe, "lettering-shrunk", in.label, " was set smaller so it stays inside the safe area"));
    const double final_size = out.scale * base;
    // Skipped when a spine issue is already listed, so the layer does not get a second one.
    if (spine && final_size < small_spine_px &&
        std::none_of(issues.begin(), issues.end(), [](const LayerIssue& i) { return i.kind == IssueKind::spine; }))
        issues.push_back(spine_size_issue(in.label, final_size));
    // Shifts of up to 2 px are made without a message. The fold is at the right of the back and
    // the left of the front, so -5 on the back is reported as a fold crossing but -5 on the front
    // is not.
    if (std::abs(dx) > 2 || std::abs(dy) > 2) {
        const bool fold =
            spine || (in.slot == model::TextSlot::back && dx < 0) || (in.slot == model::TextSlot::front && dx > 0);
        issues.push_back(fold ? named_issue(IssueKind::safe, "lettering-moved-from-fold", in.label,
                                    " crossed into the spine fold and was moved back inside the safe area")
                              : named_issue(IssueKind::safe, "lettering-moved-inside", in.label,
                                    " crossed the safe area and was moved back inside it"));
    }
    if (in.slot == model::TextSlot::back) {
        if (in.barcode && intersection_area(out.bounds, rect_of(*in.barcode)) > 0)
            issues.push_back(named_issue(IssueKind::barcode, "lettering-over-barcode", in.label,
                " sits over the barcode KDP prints in the bottom-right corner of the back"));
        if (in.samples && intersection_area(out.bounds, *in.samples) > 0)
            issues.push_back(named_issue(
                IssueKind::samples, "lettering-over-samples", in.label, " sits over the sample-page cards"));
    }
    for (const PlacedStack& other : in.placed) {
        if (other.slot != in.slot)
            continue;
        // More than half of the smaller box must be covered: for areas of 10,000 and 4,000 that
        // means over 2,000. Only the first such neighbour is reported.
        if (intersection_area(out.bounds, other.bounds) > 0.5 * std::min(area_of(out.bounds), area_of(other.bounds))) {
            issues.push_back(named_issue(IssueKind::overlap, "lettering-overlap", in.label,
                " sits over " + lower_first_the(other.label.text), other_figures(other.label)));
            break;
        }
    }

    // Rounds outwards to whole pixels: 10.2 to 20.1 becomes left 10 and width 11.
    const double left = std::floor(out.bounds.left);
    const double top = std::floor(out.bounds.top);
    out.pixel_bounds = {cover::saturate_i64(left), cover::saturate_i64(top),
        cover::saturate_i64(std::max(std::ceil(out.bounds.right) - left, 0.0)),
        cover::saturate_i64(std::max(std::ceil(out.bounds.bottom) - top, 0.0))};
    return out;
}

} // namespace folvyn::lettering
