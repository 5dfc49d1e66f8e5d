/*
 * Checks how a stack of cover texts is sized, broken into lines, placed and kept inside its area.
 * Member sizes, gaps and line heights feed set_stack, which makes a candidate or refuses;
 * search_stack_size looks for a size that holds; place_stack, layer_bounds and place_and_check
 * turn the candidate into positions and issues. Widths can be worked out by hand, since an o is
 * 0.6 of the font size wide. Stacks read texts and words from the fixture, so edits made after a
 * stack is built count in the next call.
 */
#include "lettering/layers.hpp"
#include "lettering/placement.hpp"
#include "lettering/search.hpp"
#include "lettering/stack.hpp"

#include "fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvyn::lettering {
namespace {

using model::TextEffect;
using model::TextRole;
using model::TextSize;
using test::StackFixture;

// As a height limit this switches the height check off and leaves set_stack to judge the width
// alone.
constexpr double inf = std::numeric_limits<double>::infinity();

// Sizes come out of products of decimal constants, so they are compared
// within a relative tolerance: a harmless reordering may move the last bit.
void expect_close(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::abs(expected)));
}

TEST(StackSizes, MembersEffectsAndGaps)
{
    StackFixture f;
    f.add(TextRole::title, "oo").effect = TextEffect::outline;
    f.add(TextRole::subtitle, "oo").effect = TextEffect::outline;
    f.add(TextRole::author, "oo").size = TextSize::points(1);
    f.add(TextRole::badge, "oo").size = TextSize::points(1000);
    f.add(TextRole::tagline, "oo").size = TextSize::points(std::nan(""));
    f.add(TextRole::author, "oo").effect = TextEffect::shadow;
    f.add(TextRole::custom, "oo").effect = TextEffect::glow;
    const LetteringStack s = f.stack({0, 1, 2, 3, 4, 5, 6}, 1000);

    struct SizeCase {
        std::size_t member;
        double base, scale, px;
        const char* why;
    };
    // 48 pt is 200 px, so 12 pt is 50 px, 24 pt is 100 px and 30 pt is 125 px. The scale is
    // applied after the fallback for a bad size: 100 x 0.5 = 50.
    for (const SizeCase& c : std::initializer_list<SizeCase>{
             {0, 200, 0.5, 100, "the host is the base, scaled"},
             {1, 200, 1, 84, "subtitle: min(0.7 x 200, 0.42 x 200)"},
             {1, 100, 1, 50, "subtitle: 42 raised to 12 pt"},
             {2, 200, 1, 4 * px_per_pt, "1 pt raised to 4 pt"},
             {3, 200, 1, 400 * px_per_pt, "1000 pt held to 400 pt"},
             {4, 200, 0.5, 50, "a size that is not a number: 100 px, scaled"},
             {5, 1000, 1, 24 * px_per_pt, "author held to 24 pt"},
             {6, 1000, 1, 30 * px_per_pt, "others held to 30 pt"},
         }) {
        SCOPED_TRACE(c.why);
        expect_close(member_size_px(s, c.member, c.base, c.scale), c.px);
    }

    struct EffectCase {
        std::size_t member;
        double size;
        EffectWidths widths;
        const char* why;
    };
    // Widths are whole pixels in the order stroke, shadow, glow. An outline is 5.5 % of the size
    // on the host and 7.5 % on a member, so 7.5 becomes 8 at size 100. At size 10 the member's
    // 0.75 is lifted to the minimum of 2.
    for (const EffectCase& c : std::initializer_list<EffectCase>{
             {0, 100, {6, 0, 0}, "host outline 5.5, away from zero"},
             {1, 100, {8, 0, 0}, "member outline 7.5"},
             {1, 10, {2, 0, 0}, "at least 2"},
             {5, 20, {0, 2, 0}, "shadow"},
             {6, 20, {0, 0, 3}, "glow"},
             {2, 100, {0, 0, 0}, "no effect"},
         }) {
        SCOPED_TRACE(c.why);
        const EffectWidths w = effect_widths(s, c.member, c.size);
        EXPECT_EQ(w.stroke, c.widths.stroke);
        EXPECT_EQ(w.shadow, c.widths.shadow);
        EXPECT_EQ(w.glow, c.widths.glow);
    }
    EXPECT_DOUBLE_EQ(glow_spread(8), 3 * 4 + 4);
    EXPECT_DOUBLE_EQ(effect_padding(s, 100), 6 + 2);

    struct GapCase {
        std::size_t member;
        double px;
    };
    // Automatic gaps at a host size of 100: 16 for the subtitle, 22 for the author, 18 for the
    // badge. An explicit stack_gap counts in host sizes, so the 9 set below would be 900 px
    // without its limit.
    for (const GapCase& c : std::initializer_list<GapCase>{{1, 16}, {2, 22}, {3, 18}}) {
        SCOPED_TRACE(c.member);
        expect_close(stack_gap_px(s, c.member, 100), c.px);
    }
    f.texts[3].stack_gap = 9; // held to 3 host sizes
    EXPECT_DOUBLE_EQ(stack_gap_px(s, 3, 100), 300);
}

TEST(StackSizes, LineHeights)
{
    StackFixture f;
    f.add(TextRole::title, "oo");
    f.add(TextRole::subtitle, "oo");
    const LetteringStack s = f.stack({0, 1}, 1000);
    EXPECT_NEAR(line_height_px(s, 0, 100), 100, 1e-4); // ascent 80 + descent 20
    // The line height is a multiple of the font size and is capped at 3, so 5 gives 300 px. The -1
    // set next counts as automatic, like the default 0.
    f.texts[0].line_height = 5;
    EXPECT_DOUBLE_EQ(line_height_px(s, 0, 100), 300);
    f.texts[0].line_height = -1;
    // An uppercase host is measured by its capital H, and the line tightens from 100 to 88 px.
    f.texts[0].uppercase = true; // "H" falls back to glyph 0, 70 px tall at 100 px
    EXPECT_NEAR(line_height_px(s, 0, 100), 88, 1e-4);
    f.texts[1].uppercase = true; // only the host tightens
    EXPECT_NEAR(line_height_px(s, 1, 100), 100, 1e-4);
}

TEST(SetStack, WidthHeightAndBlankHost)
{
    StackFixture f;
    f.add(TextRole::title, "oooooooooo"); // 600 px at 100 px
    const LetteringStack s = f.stack({0}, 600);
    // No break can split a single word, so both ways of filling lines refuse it even with three
    // lines allowed. The margin takes 4 px from the width in total, but 4 px at the top and 4 at
    // the bottom from the height: 604 wide just fits 600, while 107 high is short of 108.
    for (bool balanced : {true, false})
        EXPECT_FALSE(set_stack(s, 100, {true}, balanced, 3, inf)) << balanced; // 600 > 600 - 4
    const LetteringStack wide = f.stack({0}, 604);
    auto c = set_stack(wide, 100, {true}, true, 3, inf);
    ASSERT_TRUE(c);
    EXPECT_NEAR(stack_block_height(wide, *c, 1), 100, 1e-4);
    EXPECT_FALSE(set_stack(wide, 100, {true}, true, 3, 107)); // 100 + 2 * 4 margin
    EXPECT_TRUE(set_stack(wide, 100, {true}, true, 3, 108.01));

    // A blank host is no failure: the candidate has an empty list of lines, and place_stack must
    // accept that without reading a first line.
    f.words[0] = "  ";
    c = set_stack(wide, 100, {true}, true, 3, inf);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->lines[0].empty());
    EXPECT_TRUE(place_stack(wide, *c, 1, {0, 0, 604, 400}, 0, 400, 0.5, true)[0].empty());
}

TEST(SetStack, GreedyFillKeepsExplicitLines)
{
    StackFixture f;
    f.add(TextRole::title, "oo oo oo\noo");
    const LetteringStack s = f.stack({0}, 34); // usable width 30: two words a line
    // At 10 px two words fit in 30, but three need more than 36. The last word stays alone
    // although it would fit beside the third, because the text breaks there. Greedy filling goes
    // past the limit of one line passed here; balanced setting obeys it and gives up.
    auto c = set_stack(s, 10, {true}, false, 1, inf);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->lines[0], (std::vector<std::string>{"oo oo", "oo", "oo"}));
    EXPECT_FALSE(set_stack(s, 10, {true}, true, 1, inf));
}

TEST(PlaceStack, VerticalAnchorAndClamp)
{
    StackFixture f;
    f.add(TextRole::title, "oo");
    const LetteringStack s = f.stack({0}, 200);
    const StackCandidate c{{{"oo"}}, {true}, 100};
    const PixelRect box{10, 1000, 200, 400};
    auto top_of = [&](double anchor, std::int64_t range_top, std::int64_t range_height, bool clamp) {
        return place_stack(s, c, 1, box, range_top, range_height, anchor, clamp)[0][0].top;
    };
    // An anchor of 0.2 aligns to the top, 0.25 and 0.75 both centre, and 0.8 aligns to the bottom,
    // so the position is not interpolated. Centred is 1000 + (400 - 100) / 2 = 1150. With clamp
    // off the range is ignored, hence the zeros.
    EXPECT_EQ(top_of(0.2, 0, 0, false), 1004); // top + margin 4
    EXPECT_EQ(top_of(0.25, 0, 0, false), 1150); // centred
    EXPECT_EQ(top_of(0.75, 0, 0, false), 1150);
    EXPECT_EQ(top_of(0.8, 0, 0, false), 1400 - 100 - 4); // bottom
    EXPECT_EQ(top_of(0.2, 1100, 50, true), 1104); // range too short: its top wins
    // Two letters of 60 px make a line of 120, centred in 200 at x = 50. The second letter's ink
    // ends at 60 + 55 = 115, so the ink runs from 55 to 165 and is narrower than the line.
    const TypesetLine line = place_stack(s, c, 1, box, 0, 0, 0.5, false)[0][0];
    EXPECT_DOUBLE_EQ(line.x, 10 + (200 - 120) * 0.5);
    EXPECT_NEAR(line.ascent_px, 80, 1e-4);
    EXPECT_DOUBLE_EQ(line.ink_left, line.x + 5); // boxes start 50 units in
    EXPECT_DOUBLE_EQ(line.ink_right, line.x + 115);
}

TEST(LayerBounds, ShapesAndRotation)
{
    StackFixture f;
    f.add(TextRole::title, "oo").shape = model::TextShape::circle;
    const LetteringStack s = f.stack({0}, 200);
    const StackCandidate c{{{"oo"}}, {true}, 100};
    const StackLines lines = place_stack(s, c, 1, {0, 0, 400, 400}, 0, 400, 0.5, false);
    const StackBounds b = layer_bounds(s, lines, 100, {200, 200}, 0, {0, 0, 400, 400});
    ASSERT_TRUE(b.shape);
    EXPECT_NEAR(b.shape->rect.width(), b.shape->rect.height(), 1e-9);
    // A quarter turn about the origin takes (x, y) to (-y, x), so the old bottom edge becomes the
    // new left edge with its sign changed.
    const StackBounds turned = layer_bounds(s, lines, 100, {0, 0}, 90, {0, 0, 400, 400});
    // A circle keeps its size and turns its centre about the pivot.
    EXPECT_NEAR(turned.shape->rect.width(), b.shape->rect.width(), 1e-9);
    EXPECT_NEAR(turned.bounds.left, -b.shape->rect.bottom, 1e-6);
    // Without lines there is nothing to measure: the given box comes back, and no shape, though
    // the text asks for one. The box's size of 7 x 8 turns into right and bottom edges at 12 and
    // 14.
    const StackBounds none = layer_bounds(s, StackLines(1), 100, {0, 0}, 0, {5, 6, 7, 8});
    EXPECT_EQ(none.bounds, (Rect{5, 6, 12, 14}));
    EXPECT_FALSE(none.shape);
}

SearchInput search_input(const LetteringStack& s, model::TextSlot slot, PixelRect box, std::string label = "The title")
{
    return {s, slot, box, {0, 0, 3000, 3000}, {std::move(label), {}}};
}

TEST(SizeSearch, PointSizes)
{
    StackFixture f;
    f.add(TextRole::title, "o");
    const LetteringStack s = f.stack({0}, 10000);
    struct Case {
        double pt;
        double base;
    };
    // At 400 pt the o is 1667 px high and 1000 px wide and still fits the box, so nothing has to
    // shrink. Holding a size to its limits or replacing NaN by 100 px raises no issue.
    for (const Case& c :
        std::initializer_list<Case>{{2, 4 * px_per_pt}, {1000, 400 * px_per_pt}, {std::nan(""), 100}, {48, 200}}) {
        SCOPED_TRACE(c.pt);
        f.texts[0].size = TextSize::points(c.pt);
        const SearchResult r = search_stack_size(search_input(s, model::TextSlot::front, {0, 0, 10000, 3000}));
        ASSERT_TRUE(r.candidate);
        expect_close(r.candidate->base, c.base);
        EXPECT_TRUE(r.stack_issues.empty());
    }
}

TEST(SizeSearch, PointSizeShrinksToFitTheWidth)
{
    StackFixture f;
    f.add(TextRole::title, "oooooooooo").size = TextSize::points(48);
    // Usable width 780: the word first fits at 200 * 0.96^11 = 127.65 px.
    const LetteringStack s = f.stack({0}, 784);
    // Ten letters are 6 times the size wide. After 10 steps of 0.96 the size is 132.97 px and the
    // word 798 px, too wide for 780; the 11th step gives 766. The message rounds 127.65 px, or
    // 30.6 pt, to 31.
    SearchResult r = search_stack_size(search_input(s, model::TextSlot::front, {0, 0, 784, 1000}));
    ASSERT_TRUE(r.candidate);
    EXPECT_NEAR(r.candidate->base, 200 * std::pow(0.96, 11), 1e-9);
    ASSERT_EQ(r.stack_issues.size(), 1u);
    EXPECT_EQ(
        r.stack_issues[0].message, "The title was set at 31 pt instead of 48 pt so every word fits its box's width");

    // Too low a box: reported, but never on the spine.
    r = search_stack_size(search_input(s, model::TextSlot::front, {0, 0, 784, 100}));
    ASSERT_EQ(r.stack_issues.size(), 2u);
    EXPECT_EQ(r.stack_issues[1].message, "The title is taller than its box; make the box taller or the size smaller");
    r = search_stack_size(search_input(s, model::TextSlot::spine, {0, 0, 784, 100}));
    EXPECT_EQ(r.stack_issues.size(), 1u);
}

TEST(SizeSearch, FitTitleInALowBoxRaisesTheThumbnailIssue)
{
    StackFixture f;
    f.add(TextRole::title, "oo");
    const LetteringStack s = f.stack({0}, 1000);
    // The title has no point size, so it is fitted. The search ends at 22 pt, 22 x 200 / 48 = 91.7
    // px, and raises an issue in place of a smaller title.
    const SearchResult r = search_stack_size(search_input(s, model::TextSlot::front, {0, 0, 1000, 183}));
    ASSERT_TRUE(r.candidate);
    expect_close(r.candidate->base, 22 * px_per_pt); // the smallest title that reads at thumbnail size
    ASSERT_EQ(r.stack_issues.size(), 1u);
    EXPECT_EQ(r.stack_issues[0].message,
        "The cover title is too long to set at a size that reads at thumbnail size; shorten it, drop the subtitle, or "
        "move it to the middle");
    EXPECT_EQ(r.stack_issues[0].kind, IssueKind::too_long);
}

TEST(SizeSearch, DropsSubtitlesBeforeAuthors)
{
    StackFixture f;
    f.add(TextRole::title, "oo");
    f.add(TextRole::author, "oo").order = 0;
    // Sixty letters at the subtitle's minimum of 12 pt, or 50 px, are 1800 px wide against 996
    // usable.
    f.add(TextRole::subtitle, std::string(60, 'o')); // too wide even at the floor
    f.add(TextRole::subtitle, std::string(60, 'o'));
    const LetteringStack s = f.stack({0, 1, 2, 3}, 1000);
    const SearchResult r = search_stack_size(search_input(s, model::TextSlot::front, {0, 0, 1000, 300}));
    ASSERT_TRUE(r.candidate);
    // The flags follow the order of the stack's members. Dropping one subtitle does not help while
    // the other stays, so both go, each with an issue of its own, and the author is kept.
    EXPECT_EQ(r.candidate->included, (std::vector<bool>{true, true, false, false}));
    expect_close(r.candidate->base, 22 * px_per_pt); // the smallest title that reads at thumbnail size
    EXPECT_TRUE(r.member_issues[1].empty());
    ASSERT_EQ(r.member_issues[2].size(), 1u);
    EXPECT_EQ(
        r.member_issues[2][0].message, "The subtitle was left off the cover: with this title there is no room for it");
    EXPECT_EQ(r.member_issues[3].size(), 1u);
}

TEST(SizeSearch, LastResortAndLeavingOff)
{
    StackFixture f;
    f.add(TextRole::tagline, "oooo oooo oooo oooo oooo");
    f.add(TextRole::author, "oo");
    const LetteringStack s = f.stack({0, 1}, 100);
    // Usable width 96: one word a line only below the floor, so the last resort sets five lines.
    SearchInput in = search_input(s, model::TextSlot::front, {0, 0, 100, 60}, "The tagline \"oooo oooo oooo oooo…\"");
    SearchResult r = search_stack_size(in);
    ASSERT_TRUE(r.candidate);
    EXPECT_EQ(r.candidate->lines[0].size(), 5u);
    EXPECT_EQ(r.candidate->included, (std::vector<bool>{true, true}));
    ASSERT_EQ(r.stack_issues.size(), 2u);
    EXPECT_EQ(r.stack_issues[0].message,
        "The tagline \"oooo oooo oooo oooo…\" is too long for its box at a readable size; shorten it or make its box "
        "bigger");
    EXPECT_EQ(r.stack_issues[1].message,
        "The tagline \"oooo oooo oooo oooo…\" needed 5 lines at a small size to stay inside the safe area; shorten it");

    // 200 letters at 1 px are 120 px, wider than the usable 96, so the search returns no
    // candidate. The new words reach it although the input was built before the change.
    f.words[0] = std::string(200, 'o'); // one word wider than the box at 1 px
    r = search_stack_size(in);
    EXPECT_FALSE(r.candidate);
    // Texts that could not be set still get layers, which gives the issue a place to appear. The
    // host carries the message; the member has just its link to the host.
    const auto layers = left_off_layers(s, in.label);
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_EQ(layers[0].second.issues.size(), 1u);
    EXPECT_EQ(layers[0].second.issues[0].message,
        "The tagline \"oooo oooo oooo oooo…\" was left off: it does not fit its box at any size");
    EXPECT_TRUE(layers[1].second.issues.empty());
    EXPECT_EQ(layers[1].second.host, "t0");
}

TEST(SizeSearch, SpineSetsSmallWithAnIssue)
{
    StackFixture f;
    f.add(TextRole::title, "oooooooooo");
    // A ten-letter word needs a size of at most 20 px here. Starting from the spine's height of
    // 82, 34 steps give 20.5 and 35 give 19.65, which is 4.7 pt. The spine is set this small with
    // an issue, where the fitted front title stops at 22 pt.
    const LetteringStack s = f.stack({0}, 124); // usable 120: fits first at 82 * 0.96^35
    const SearchResult r =
        search_stack_size(search_input(s, model::TextSlot::spine, {0, 0, 124, 82}, "The spine title"));
    ASSERT_TRUE(r.candidate);
    EXPECT_NEAR(r.candidate->base, 82 * std::pow(0.96, 35), 1e-9);
    ASSERT_EQ(r.stack_issues.size(), 1u);
    EXPECT_EQ(r.stack_issues[0].message, "The spine title sets at only 4.7 pt to fit the spine; shorten it");
    EXPECT_EQ(r.stack_issues[0].kind, IssueKind::spine);
    EXPECT_FALSE(search_stack_size(search_input(s, model::TextSlot::spine, {0, 0, 124, 0})).candidate);
}

struct PlacementCase {
    // Has to stand before stack: members are initialised in the order of declaration, and
    // with_title fills this fixture to build the stack.
    StackFixture f;
    LetteringStack stack;
    StackCandidate candidate{{{"oo"}}, {true}, 100};
    PixelRect box{1000, 1000, 400, 400};
    std::vector<PlacedStack> placed;

    PlacementCase()
        : stack(with_title(f))
    {
    }
    static LetteringStack with_title(StackFixture& fixture)
    {
        fixture.add(TextRole::title, "oo");
        return fixture.stack({0}, 400);
    }
    // The unmoved bounds of the stack.
    Rect bounds()
    {
        // Uses the same anchor and rotation as run and no clamping, so these are the bounds to
        // expect when the area forces no change.
        return layer_bounds(stack, place_stack(stack, candidate, 1, box, 0, 5000, 0.5, false), 100, centre(), 0, box)
            .bounds;
    }
    Point centre() const { return {1200, 1200}; }
    std::pair<Placement, std::vector<LayerIssue>> run(
        PixelRect area, model::TextSlot slot, std::string label = "The title", std::optional<PixelRect> barcode = {})
    {
        return run(area, slot, LayerName{std::move(label), {}}, barcode);
    }
    std::pair<Placement, std::vector<LayerIssue>> run(
        PixelRect area, model::TextSlot slot, LayerName label, std::optional<PixelRect> barcode = {})
    {
        std::vector<LayerIssue> issues;
        PlacementInput in{stack, candidate, box, area, centre(), 0, 0.5, slot, std::move(label), barcode, {}, placed};
        Placement p = place_and_check(in, issues);
        return {std::move(p), std::move(issues)};
    }
};

TEST(Placement, MovesByWholePixelsAndNamesTheEdge)
{
    PlacementCase c;
    const Rect b = c.bounds();
    struct Case {
        double overshoot_left; // > 0: the area starts right of the stack
        double dx;
        const char* message;
        model::TextSlot slot;
    };
    // A front stack pushed right had crossed its left edge, the fold; pushed left, it had crossed
    // the outer edge. On the back a push to the left means the fold, and the spine names the fold
    // as well. Moves of up to 2 px are made without an issue, hence the null message in the first
    // case.
    for (const Case& k : std::initializer_list<Case>{
             {1.5, 2, nullptr, model::TextSlot::front},
             {2.5, 3, "The title crossed into the spine fold and was moved back inside the safe area",
                 model::TextSlot::front},
             {-10, -10, "The title crossed the safe area and was moved back inside it", model::TextSlot::front},
             {-10, -10, "The title crossed into the spine fold and was moved back inside the safe area",
                 model::TextSlot::back},
             {10, 10, "The title crossed into the spine fold and was moved back inside the safe area",
                 model::TextSlot::spine},
         }) {
        SCOPED_TRACE(k.overshoot_left);
        // Areas are whole pixels, so the overshoot is the nearest one past the asked distance.
        const double target_left = b.left + k.overshoot_left;
        PixelRect area;
        // A positive overshoot starts the area to the right of the stack's left edge; a negative
        // one ends it left of the right edge. Both areas are much wider than the stack, so it has
        // to move, not shrink.
        if (k.overshoot_left > 0)
            area = {std::int64_t(std::ceil(target_left)), 0, 2000, 5000};
        else
            area = {0, 0, std::int64_t(std::floor(b.right + k.overshoot_left)), 5000};
        const double real = k.overshoot_left > 0 ? double(area.left) - b.left : double(area.right()) - b.right;
        auto [p, issues] = c.run(area, k.slot);
        // The move is rounded away from zero, since rounding toward it would leave part of a pixel
        // outside. Box, bounds and lines must shift by the same amount, or they would no longer
        // describe the same layer.
        const double expected = real > 0 ? std::ceil(real) : std::floor(real);
        EXPECT_DOUBLE_EQ(double(p.box.left - c.box.left), expected);
        EXPECT_DOUBLE_EQ(p.bounds.left, b.left + expected);
        const double unmoved_x = place_stack(c.stack, c.candidate, 1, c.box, 0, 5000, 0.5, false)[0][0].x;
        EXPECT_DOUBLE_EQ(p.lines[0][0].x, unmoved_x + expected);
        const bool reported = std::abs(expected) > 2;
        ASSERT_EQ(issues.size(), reported ? 1u : 0u);
        if (reported) {
            EXPECT_EQ(issues[0].message, k.message);
        }
    }
}

TEST(Placement, ShrinksIntoTheAreaOnce)
{
    PlacementCase c;
    c.f.words[0] = std::string(100, 'o');
    c.candidate.lines[0] = {c.f.words[0]};
    c.box = {0, 0, 7000, 400};
    const Rect b = c.bounds();
    // Half the ink width calls for a scale near 0.5, and the check below asks for 1 % less than
    // that, 0.495 at most. The shrink is reported first, and a further issue is allowed.
    const PixelRect area{std::int64_t(b.left), 0, std::int64_t(b.width() / 2), 3000};
    auto [p, issues] = c.run(area, model::TextSlot::front);
    EXPECT_LT(p.scale, 0.5 * 0.99 + 1e-9);
    EXPECT_GT(p.scale, 0.45);
    EXPECT_LE(p.bounds.width(), double(area.width));
    ASSERT_GE(issues.size(), 1u);
    EXPECT_EQ(issues[0].message, "The title was set smaller so it stays inside the safe area");
}

TEST(Placement, SpineSizeIssueOnlyOnce)
{
    PlacementCase c;
    // 10 px is 10 x 48 / 200 = 2.4 pt, the figure in the message.
    c.candidate.base = 10;
    std::vector<LayerIssue> issues{
        {"The spine title sets at only 2.4 pt to fit the spine; shorten it", IssueKind::spine}};
    PlacementInput in{c.stack, c.candidate, c.box, {0, 0, 5000, 5000}, c.centre(), 90, 0.5, model::TextSlot::spine,
        {"The spine title", {}}, {}, {}, c.placed};
    // The size search words its spine issue in the same way, and place_and_check adds to the list
    // it is given. It must notice the entry already there, or the line would appear twice; with
    // the list cleared it raises the issue itself.
    place_and_check(in, issues);
    EXPECT_EQ(issues.size(), 1u);
    issues.clear();
    place_and_check(in, issues);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].message, "The spine title sets at only 2.4 pt to fit the spine; shorten it");
}

TEST(Placement, OverlapsBarcodeAndSamples)
{
    PlacementCase c;
    const Rect b = c.bounds();
    const PixelRect area{0, 0, 5000, 5000};
    const double w = b.width();
    // Puts an earlier stack of the same size to the right so that it covers the given fraction of
    // this one: for 0.6 it is shifted by 0.4 of the width. An overlap of 0.4 is tolerated and 0.6
    // is reported, but even a full one passes if the other stack is in another slot.
    auto over = [&](double fraction, model::TextSlot slot) {
        c.placed = {{{b.left + (1 - fraction) * w, b.top, b.right + (1 - fraction) * w, b.bottom}, slot, 0,
            layer_label(slot, TextRole::title, "Owls")}};
        return c.run(area, model::TextSlot::front, layer_label(model::TextSlot::front, TextRole::badge, "New!")).second;
    };
    EXPECT_TRUE(over(0.4, model::TextSlot::front).empty());
    const auto issues = over(0.6, model::TextSlot::front);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].message, "The badge \"New!\" sits over the title");
    EXPECT_EQ(issues[0].kind, IssueKind::overlap);
    // The interface names both layers from their figures.
    EXPECT_EQ(issues[0].code, "lettering-overlap");
    EXPECT_EQ(issues[0].figures,
        (std::vector<model::Figure>{{"slot", "front"}, {"role", "badge"}, {"words", "New!"}, {"otherSlot", "front"},
            {"otherRole", "title"}, {"otherWords", ""}}));
    EXPECT_TRUE(over(1, model::TextSlot::back).empty());

    c.placed.clear();
    // A 50 px square in the stack's top left corner. On the front it is ignored; on the back this
    // much overlap is enough for an issue.
    const PixelRect barcode{std::int64_t(b.left), std::int64_t(b.top), 50, 50};
    EXPECT_TRUE(c.run(area, model::TextSlot::front, "The title", barcode).second.empty());
    const auto back = c.run(area, model::TextSlot::back, "The back title", barcode).second;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(
        back[0].message, "The back title sits over the barcode KDP prints in the bottom-right corner of the back");
}

} // namespace
} // namespace folvyn::lettering
