/*
 * Tries sizes from large to small, each 4% below the last, and takes the first at which set_stack
 * can lay out the stack. search_stack_size picks one of three searches, for a point size, the
 * spine or a fitted size; each returns a candidate or nothing and puts its compromises into the
 * shared SearchResult. Notes on many lines and on dropped texts are added afterwards from the
 * candidate itself. For a stack without a candidate, left_off_layers builds layers for the same
 * texts.
 */
#include "lettering/search.hpp"

#include "lettering/layers.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace folvyn::lettering {

namespace {

using model::TextRole;

// Passed as the available height, this switches off the height test in set_stack, which leaves
// width and line count to reject a size.
constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr double step = 0.96;
constexpr double min_pt_px = 16.666666666666668;
constexpr double max_pt_px = 1666.6666666666667;
constexpr double pt_search_floor_px = 4;
constexpr double title_readable_px = 91.66666666666667;
constexpr double readable_px = 50;
constexpr double title_floor_px = 58.333333333333336;
constexpr double text_floor_px = 33.333333333333336;
constexpr double smallest_px = 1;

bool is_title(const LetteringStack& stack) { return member_layer(stack, 0).role == TextRole::title; }

// The title of a stack that hosts it, as the sentences about its length name it.
const LayerName cover_title{"The cover title", {}};

// Holds the requested size to 4 to 400 points and shrinks it for the width alone; too much height
// is reported, not cured. Every trial includes all members, so no text is dropped here. A size
// that is not finite becomes 100 pixels.
std::optional<StackCandidate> search_point_size(const SearchInput& in, SearchResult& out)
{
    const LetteringStack& stack = in.stack;
    const model::CoverText& host = member_layer(stack, 0);
    const bool spine = in.slot == model::TextSlot::spine;
    const double requested = std::isfinite(host.size.pt) ? std::clamp(host.size.pt, 4.0, 400.0) * px_per_pt : 100;
    const std::vector<bool> all(stack.members.size(), true);
    // Balanced lines come first. Where they fail off the spine, the host is filled word by word
    // without a line limit, so a long text keeps its size instead of shrinking. The spine has to
    // stay on one line.
    auto trial = [&](double s) {
        auto c = set_stack(stack, s, all, true, spine ? 1 : 3, infinite);
        if (!c && !spine)
            c = set_stack(stack, s, all, false, 3, infinite);
        return c;
    };
    double s = requested;
    auto c = trial(s);
    // The floor is tested before the step, so the last trial can lie just below it: 4.1 is
    // followed by 3.936.
    while (!c && s > pt_search_floor_px) {
        s *= step;
        c = trial(s);
    }
    if (!c)
        return c;
    // One step already gives 0.96 of the request, so any shrinking is reported and a first trial
    // that succeeds is not.
    if (c->base < 0.999 * requested) {
        const std::string set = points_text(c->base, 0);
        const std::string asked = points_text(requested, 0);
        out.stack_issues.push_back(named_issue(IssueKind::too_long, "lettering-set-smaller", in.label,
            " was set at " + set + " pt instead of " + asked + " pt so every word fits its box's width",
            {{"size", set}, {"asked", asked}}));
    }
    // The margin counts above and below the block, and an excess of up to one pixel is tolerated.
    if (!spine && stack_block_height(stack, *c, 1) + 2 * outer_margin(stack, c->base) > double(in.box.height) + 1)
        out.stack_issues.push_back(named_issue(IssueKind::too_long, "lettering-taller-than-box", in.label,
            " is taller than its box; make the box taller or the size smaller"));
    return c;
}

// Members after the host in the order they are dropped.
std::vector<std::size_t> drop_order(const LetteringStack& stack)
{
    std::vector<std::size_t> positions;
    for (std::size_t i = 1; i < stack.members.size(); ++i)
        positions.push_back(stack.members[i].index);
    // The sort works on positions in stack.texts, but the flags of set_stack go by member, so the
    // sorted positions are mapped back to members below.
    sort_members_by_role(positions, stack);
    std::vector<std::size_t> order;
    std::vector<bool> used(stack.members.size(), false);
    for (std::size_t position : positions) {
        for (std::size_t i = 1; i < stack.members.size(); ++i) {
            if (!used[i] && stack.members[i].index == position) {
                used[i] = true;
                order.push_back(i);
                break;
            }
        }
    }
    return order;
}

// Gives way in stages: all texts at a readable size, then smaller sizes with fewer texts, then the
// host with or without its authors at any size down to one pixel.
std::optional<StackCandidate> search_fit(const SearchInput& in, SearchResult& out)
{
    const LetteringStack& stack = in.stack;
    const bool title = is_title(stack);
    const double readable = title ? title_readable_px : readable_px;
    const double lowest = title ? title_floor_px : text_floor_px;
    const double box_height = double(in.box.height);
    const std::size_t n = stack.members.size();

    std::vector<bool> flags(n, true);
    // A low box skips this loop: at a height of 150 the start is 75, below the 91.67 a title
    // needs, and the issue below is raised without a trial.
    for (double s = 0.5 * box_height; s >= readable; s *= step) {
        if (auto c = set_stack(stack, s, flags, true, 3, box_height))
            return c;
    }
    out.stack_issues.push_back(title
            ? named_issue(IssueKind::too_long, "cover-title-too-long", cover_title,
                  " is too long to set at a size that reads at thumbnail size; shorten it, drop the subtitle, or move "
                  "it to the middle")
            : named_issue(IssueKind::too_long, "lettering-too-long", in.label,
                  " is too long for its box at a readable size; shorten it or make its box bigger"));

    // The variants are cumulative. With three members they are all three, then one dropped, then
    // the host alone.
    std::vector<std::vector<bool>> variants{flags};
    for (std::size_t i : drop_order(stack)) {
        flags[i] = false;
        variants.push_back(flags);
    }
    for (const auto& variant : variants) {
        // A variant runs through its sizes down to the floor before the next text is dropped, so
        // size yields before content. For a title that is twelve sizes, from 91.67 to about 58.5.
        double s = readable;
        for (;;) {
            if (auto c = set_stack(stack, s, variant, true, 3, box_height))
                return c;
            s *= step;
            if (!(s >= lowest))
                break;
        }
    }

    std::vector<bool> with_authors(n, false);
    std::vector<bool> host_alone(n, false);
    with_authors[0] = host_alone[0] = true;
    for (std::size_t i = 1; i < n; ++i)
        with_authors[i] = member_layer(stack, i).role == TextRole::author;
    // The last stage measures against the slot's text area instead of the box, and fills the
    // host's lines without a limit. At each size the authors get a chance before the host is tried
    // alone.
    const double area_height = double(in.area.height);
    for (double s = readable; s >= smallest_px; s *= step) {
        auto c = set_stack(stack, s, with_authors, false, 3, area_height);
        if (!c)
            c = set_stack(stack, s, host_alone, false, 3, area_height);
        if (c)
            return c;
    }
    return std::nullopt;
}

// Starts at the full box height and keeps all texts, the host on a single line; nothing is dropped
// to gain size.
std::optional<StackCandidate> search_spine(const SearchInput& in, SearchResult& out)
{
    const double box_height = double(in.box.height);
    if (!(box_height > 0))
        return std::nullopt;
    const std::vector<bool> all(in.stack.members.size(), true);
    for (double s = box_height; s >= smallest_px; s *= step) {
        if (auto c = set_stack(in.stack, s, all, true, 1, box_height)) {
            if (c->base < small_spine_px)
                out.stack_issues.push_back(spine_size_issue(in.label, c->base));
            return c;
        }
    }
    return std::nullopt;
}

LayerName left_off_name(const LetteringStack& stack, std::size_t i)
{
    const model::CoverText& layer = member_layer(stack, i);
    const auto by_role = [&](std::string text) {
        return LayerName{std::move(text), {{"slot", ""}, {"role", std::string(to_text(layer.role))}, {"words", ""}}};
    };
    if (layer.role == TextRole::subtitle)
        return by_role("The subtitle");
    if (layer.role == TextRole::author)
        return by_role("The author name");
    return layer_label(layer.slot, layer.role, member_text(stack, i));
}

} // namespace

std::string points_text(double px, int decimals)
{
    char buffer[64];
    // std::to_chars ignores the locale and writes no terminator, so the string is cut at the
    // returned end pointer.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, px / px_per_pt, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

LayerIssue spine_size_issue(const LayerName& label, double px)
{
    const std::string size = points_text(px, 1);
    return named_issue(IssueKind::spine, "lettering-spine-small", label,
        " sets at only " + size + " pt to fit the spine; shorten it", {{"size", size}});
}

SearchResult search_stack_size(const SearchInput& in)
{
    SearchResult out;
    out.member_issues.resize(in.stack.members.size());
    const model::CoverText& host = member_layer(in.stack, 0);
    // A point size takes precedence over the slot, so a spine text with one goes through
    // search_point_size too.
    if (!host.size.is_fit())
        out.candidate = search_point_size(in, out);
    else if (in.slot == model::TextSlot::spine)
        out.candidate = search_spine(in, out);
    else
        out.candidate = search_fit(in, out);
    // Issues gathered by the failed search stay in the result; the member notes stay empty, since
    // they need a candidate.
    if (!out.candidate)
        return out;

    // The balanced trials ask for three lines at most, so a count of four or more points to the
    // word by word filling.
    const std::size_t host_lines = out.candidate->lines.at(0).size();
    if (host_lines >= 4) {
        const std::string count = std::to_string(host_lines);
        const bool title = is_title(in.stack);
        out.stack_issues.push_back(named_issue(IssueKind::too_long,
            title ? "cover-title-many-lines" : "lettering-many-lines", title ? cover_title : in.label,
            " needed " + count + " lines at a small size to stay inside the safe area; shorten it",
            {{"count", count}}));
    }
    for (std::size_t i = 1; i < in.stack.members.size(); ++i) {
        // A member can be included and still have no lines; it gets the same note as a dropped
        // one.
        if (!out.candidate->included.at(i) || out.candidate->lines.at(i).empty())
            out.member_issues[i].push_back(named_issue(IssueKind::too_long, "lettering-no-room",
                left_off_name(in.stack, i), " was left off the cover: with this title there is no room for it"));
    }
    return out;
}

std::vector<std::pair<std::size_t, TypesetLayer>> left_off_layers(const LetteringStack& stack, const LayerName& label)
{
    std::vector<std::pair<std::size_t, TypesetLayer>> out;
    const std::size_t host_position = stack.members.at(0).index;
    const model::CoverText& host = stack.texts.at(host_position);
    for (std::size_t i = 0; i < stack.members.size(); ++i) {
        std::optional<LayerIssue> issue;
        if (i == 0)
            issue = named_issue(
                IssueKind::too_long, "lettering-left-off", label, " was left off: it does not fit its box at any size");
        const std::size_t position = stack.members[i].index;
        // The host's text is passed for each member along with its own position; the issue is set
        // for the host and empty for the others.
        out.emplace_back(position, unplaced_layer(stack.texts, position, host_position, host, std::move(issue)));
    }
    return out;
}

} // namespace folvyn::lettering
