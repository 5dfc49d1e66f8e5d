/*
 * Turns a project's cover texts into finished layers, together with the fonts they use and the
 * warnings and checks they give rise to. The texts are grouped into stacks, and each stack goes
 * through font resolution, size search, placement and layer building before the next one starts.
 * The stacks share one font table, one picture record and the list of stacks already placed, so
 * the order of the groups matters. Sorting and the collection of warnings come last, once every
 * layer exists.
 */
#include "lettering/typeset.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "cover/cards.hpp"
#include "fonts/fonts.hpp"
#include "lettering/colours.hpp"
#include "lettering/layers.hpp"
#include "lettering/placement.hpp"
#include "lettering/search.hpp"
#include "page_numbers/builtin_fonts.hpp"
#include "stamp/stamp.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_map>

namespace folvyn::lettering {

using model::CoverText;
using model::TextAnchor;
using model::TextSlot;

namespace {

// What a requested font came to. After a successful load `actual` equals the requested key and
// `note` is empty; otherwise `actual` is the fallback's key and `note` is set.
struct Resolution {
    FontKey actual;
    std::optional<LayerIssue> note; // the stand-in face, and why
};

// The run's fonts: each requested key is loaded at most once, a failing key
// is tried once and its note reused.
class RunFonts {
public:
    RunFonts(const std::filesystem::path& book_folder, bool remember)
        : m_book(book_folder)
        , m_remember(remember)
    {
    }

    // Fills `table` under the actual key and m_resolved under the requested one. The returned
    // reference survives later calls, because an unordered_map does not move its elements when it
    // grows.
    const Resolution& resolve(const std::string& family, std::uint32_t weight)
    {
        const FontKey requested{family, weight};
        if (auto it = m_resolved.find(requested); it != m_resolved.end())
            return it->second;
        Resolution r;
        try {
            fonts::LoadedFont loaded = fonts::load_font(
                m_book, family, weight, m_remember ? fonts::RememberFailures::yes : fonts::RememberFailures::no);
            table.insert_or_assign(requested, new_cover_font(std::move(loaded), family, weight));
            r.actual = requested;
        } catch (const std::exception& error) {
            std::cerr << "cover font \"" << family << "\" " << weight << ": " << error_chain_text(error) << std::endl;
            const std::string reason = error.what();
            r.note = LayerIssue{"\"" + family + "\" is not downloaded yet (" + reason +
                    ") — the cover words are set in Lato until it is. Connect to the internet and retry.",
                IssueKind::fallback, "font-not-downloaded", {{"family", family}, {"reason", reason}}};
            r.actual = fallback_font_key();
            // Families that fail share one fallback entry, built at the first failure. An
            // exception thrown in here is not caught by this function and ends the run.
            if (!table.contains(r.actual)) {
                const auto bytes = page_numbers::lato_bold_ttf();
                auto owned = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
                table.insert_or_assign(r.actual,
                    new_cover_font(
                        fonts::load_font_bytes(std::move(owned), "Lato-Bold.ttf"), r.actual.family, r.actual.weight));
            }
        }
        // Failures are stored too, which is what keeps a second text in the same family from
        // trying the load again.
        return m_resolved.insert_or_assign(requested, std::move(r)).first->second;
    }

    FontTable table;

private:
    std::filesystem::path m_book;
    bool m_remember = false;
    std::unordered_map<FontKey, Resolution, FontKeyHash> m_resolved;
};

// Degrees for the whole stack, taken from its host. The finite test must come before the clamp:
// NaN would pass through it and infinity would become 15. A tilt of 40 gives 15, one of -20 gives
// -15.
double stack_rotation(TextSlot slot, double rotation)
{
    if (slot == TextSlot::spine)
        return 90;
    if (!std::isfinite(rotation))
        return 0;
    return std::clamp(rotation, -15.0, 15.0);
}

// Where the lines sit in the box's height, as a fraction: 0 at the top, 0.5 in the middle, 1 at
// the bottom. The horizontal half of the anchor plays no part here, so top_left and top_right give
// the same value.
double vertical_anchor(TextSlot slot, TextAnchor anchor)
{
    if (slot == TextSlot::spine)
        return 0.5;
    switch (anchor) {
    case TextAnchor::top_left:
    case TextAnchor::top:
    case TextAnchor::top_right:
        return 0;
    case TextAnchor::bottom_left:
    case TextAnchor::bottom:
    case TextAnchor::bottom_right:
        return 1;
    default:
        return 0.5;
    }
}

std::string slot_word(TextSlot slot)
{
    return slot == TextSlot::spine ? "spine" : slot == TextSlot::back ? "back" : "front";
}

} // namespace

FontKey fallback_font_key() { return {"KdpPageNumbers", 700}; }

TypesetLettering typeset_cover_lettering(
    const model::Project& project, const std::filesystem::path& book_folder, bool remember_failures)
{
    const model::CoverSpec& cover = project.cover;
    if (!cover.include_title || cover.lettering.mode != model::LetteringMode::typeset)
        throw Error(std::string(not_typeset_message));

    const std::vector<CoverText> texts = fonts::effective_cover_texts(cover);
    std::vector<std::string> words;
    words.reserve(texts.size());
    // `words` runs parallel to `texts`; a StackMember's single index reads both, so no text may be
    // skipped here.
    for (const CoverText& text : texts)
        words.push_back(stamp::resolved_cover_text(project, text));
    const fontnames::CuratedFont& main = fonts::main_cover_font(texts);
    const std::optional<PixelRect> barcode = cover::barcode_box_px(project);
    const cover::CoverSize size = cover::cover_size(project);
    std::optional<Rect> samples;
    // The sample cards matter only on a full wrap. The grid comes as origin and size and is turned
    // into edges: an origin of 100 and a width of 400 give a right edge of 500.
    if (cover.layout == model::CoverLayout::full_wrap) {
        const cover::CoverPanels panels = cover::cover_panels(project, size);
        if (auto grid = cover::sample_card_grid(project, panels.back_trim))
            samples = Rect{double(grid->origin_x), double(grid->origin_y), double(grid->origin_x + grid->grid_width),
                double(grid->origin_y + grid->grid_height)};
    }

    TypesetLettering result;
    RunFonts run_fonts(book_folder, remember_failures);
    LetteringPictures pictures{project, book_folder, {}, {}, {}, {}, {}};
    std::vector<PlacedStack> placed;
    std::vector<std::pair<std::size_t, TypesetLayer>> out;

    for (const StackGroup& group : stack_groups(texts, words)) {
        // The host goes first, so index 0 means the host in `positions`, `own` and the stack's
        // members alike.
        std::vector<std::size_t> positions{group.host};
        positions.insert(positions.end(), group.members.begin(), group.members.end());
        const CoverText& host = texts.at(group.host);
        const TextSlot slot = host.slot;
        const LayerName label = layer_label(slot, host.role, words.at(group.host));

        const std::optional<PixelRect> area = slot_text_area(project, slot);
        // Without an area every text of the stack still gets a layer, but only the host carries
        // the issue, so the reason is reported once per stack.
        if (!area) {
            for (std::size_t i = 0; i < positions.size(); ++i) {
                std::optional<LayerIssue> issue;
                if (i == 0) {
                    if (slot == TextSlot::spine && cover.layout == model::CoverLayout::full_wrap) {
                        const std::string min = std::to_string(cover::spine_text_min_pages);
                        const std::string pages = std::to_string(size.page_count);
                        issue = named_issue(IssueKind::spine, "lettering-spine-too-thin", label,
                            " was left off: KDP prints spine text only on books of " + min +
                                " pages or more, and this book has " + pages,
                            {{"min", min}, {"pages", pages}});
                    } else {
                        issue = named_issue(IssueKind::spine, "lettering-no-panel", label,
                            " was left off: a front-only cover has no " + slot_word(slot));
                    }
                }
                out.emplace_back(positions[i], unplaced_layer(texts, positions[i], group.host, host, std::move(issue)));
            }
            continue;
        }

        const PixelRect box = layer_box(*area, host);
        // The rotation turns about the centre of the box, not of the words: a box with left 100
        // and width 400 has its pivot at x = 300.
        const Point pivot{double(box.left) + 0.5 * double(box.width), double(box.top) + 0.5 * double(box.height)};
        const double rotation = stack_rotation(slot, host.rotation);
        const double anchor = vertical_anchor(slot, host.anchor);

        std::vector<std::vector<LayerIssue>> own(positions.size());
        std::vector<StackMember> members;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const CoverText& text = texts.at(positions[i]);
            const fontnames::ResolvedFont r = fonts::cover_text_font(text, main);
            // This note concerns the choice of the family, the one below its loading; a text can
            // collect both.
            if (r.note)
                own[i].push_back({*r.note, IssueKind::font,
                    r.substitution == fontnames::FontSubstitution::prefix ? "font-listed-as" : "font-not-curated",
                    {{"font", std::string(trim_white_space(text.font))}, {"family", r.family}}});
            const Resolution& res = run_fonts.resolve(r.family, r.weight);
            if (res.note) {
                own[i].push_back(*res.note);
                result.fallback = true;
            }
            // The member carries the actual key, since a family that failed to load has no entry
            // of its own in the table.
            members.push_back({res.actual, positions[i], r.caps_only});
        }

        LetteringStack stack{run_fonts.table, texts, words, std::move(members), double(box.width)};
        SearchResult search = search_stack_size({stack, slot, box, *area, label});
        // A stack that fits at no size still yields layers, with the font issues put ahead of
        // those already there. It never enters `placed`, so later stacks are checked without it.
        if (!search.candidate) {
            auto left = left_off_layers(stack, label);
            for (std::size_t i = 0; i < left.size(); ++i) {
                auto& issues = left[i].second.issues;
                issues.insert(issues.begin(), own[i].begin(), own[i].end());
            }
            std::move(left.begin(), left.end(), std::back_inserter(out));
            continue;
        }
        for (std::size_t i = 0; i < own.size() && i < search.member_issues.size(); ++i)
            own[i].insert(own[i].end(), search.member_issues[i].begin(), search.member_issues[i].end());

        std::vector<LayerIssue> stack_issues = std::move(search.stack_issues);
        const Placement placement = place_and_check(
            {stack, *search.candidate, box, *area, pivot, rotation, anchor, slot, label, barcode, samples, placed},
            stack_issues);

        // Taken before the append, so it is the index of this stack's first layer: 3 when three
        // layers are already out. It holds only until sort_layers reorders the list.
        const std::size_t first = out.size();
        auto layers = build_stack_layers(
            {stack, slot, placement, *area, rotation, std::move(stack_issues), std::move(own)}, pictures);
        std::move(layers.begin(), layers.end(), std::back_inserter(out));
        placed.push_back({placement.bounds, slot, first, label});
    }

    // Sorting comes before the loop so that warnings and checks follow the final layer order.
    sort_layers(out);
    for (auto& [position, layer] : out) {
        for (const LayerIssue& issue : layer.issues) {
            // Messages are reported once: two texts in the same missing family give one warning
            // and one check, while both layers keep their issue. An issue without a code becomes a
            // warning only.
            if (std::find(result.warnings.begin(), result.warnings.end(), issue.message) != result.warnings.end())
                continue;
            result.warnings.push_back(issue.message);
            if (!issue.code.empty())
                result.checks.push_back({issue.code, issue.figures, issue.message});
        }
        result.layers.push_back(std::move(layer));
    }
    // Moved out only after the last stack, because each stack refers to this table while it is
    // being set.
    result.fonts = std::move(run_fonts.table);
    return result;
}

} // namespace folvyn::lettering
