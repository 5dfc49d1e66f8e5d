/*
 * Defines the answers of the book tools as plain structs, followed by a description of each that
 * pairs JSON keys with members. Tools fill a struct, and the generic JSON writer turns it into a
 * value by walking the description. A new member therefore needs two changes, one in the struct
 * and one in its field list. Several structs are filled by position in the tools, so the order of
 * members matters as well as their names.
 */
#pragma once

// What the book tools answer the model: one described record per tool
// (json/record.hpp), written into the call's value by the tool and read back
// through the same description by whoever summarises the call, so a key is
// named in one place. The model reads the value's compact JSON, keys in byte
// order. Members that are JSON already (a document's settings, the lists
// the assistant's edits write) are carried as they are.

#include "json/json_member.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::assistant_tools {

// book_overview, also the start of the model's briefing.
struct ArtTarget {
    // Holds the target text of the composed prompt, the same value page_prompt answers under
    // "target".
    std::string box;
    // Inches and pixels describe the same picture; inches may fail to be a finite number, pixels
    // are whole counts.
    double height_in = 0;
    std::uint32_t height_px = 0;
    double width_in = 0;
    std::uint32_t width_px = 0;
};
// The full set of print figures, for the overview. Its members stand in the byte order of their
// keys and are filled by position from the KDP report, so a new one must be added at the same
// place in both.
struct PrintGeometry {
    double colour_min_list_usd = 0;
    double cover_height_in = 0;
    double cover_width_in = 0;
    std::uint32_t design_count = 0;
    double gutter_in = 0;
    std::uint32_t interior_page_count = 0;
    double min_list_usd = 0;
    double outer_margin_in = 0;
    double print_cost_usd = 0;
    double spine_in = 0;
    // Taken over from the print report as they are; an empty list means the report had none.
    std::vector<std::string> warnings;
};
struct PageRow {
    // Empty for a page that has no such value, which keeps "not set" apart from an empty text.
    std::optional<std::string> back_of;
    // Three states: on, off, or not set on the page itself.
    std::optional<bool> border_enabled;
    // The number of candidates only; their files are not listed in the overview.
    std::uint64_t candidates = 0;
    // Says that the page names a file, not that the file could be read. look_at_pages can still
    // report such a page as not seen.
    bool has_art = false;
    bool has_text = false;
    std::string id;
    bool ink_darkness_skip = false;
    bool mono_processed = false;
    std::uint64_t n = 0; // from 1
    std::string name;
    // The page's own prompt, before the composer adds anything to it; page_prompt gives the
    // composed text.
    std::string prompt;
    std::string status;
    std::string title;
};
// Counts over all pages, each made independently, so their sum can exceed the number of pages.
struct Progress {
    std::uint64_t drawn = 0;
    std::uint64_t needs_refinement = 0;
    std::uint64_t pages = 0;
    // Pages whose status is done, whether or not they have artwork.
    std::uint64_t reviewed = 0;
    // Derived as pages minus drawn, so it cannot go below zero.
    std::uint64_t undrawn = 0;
    std::uint64_t without_prompt = 0;
};
// Where pictures and texts come from, as the text forms of the settings. The model named is the
// image provider's.
struct Sources {
    std::string image;
    std::string image_model;
    std::string text;
};
struct BookOverview {
    std::optional<ArtTarget> art_target; // none when it could not be worked out
    // The message of the failure that left art_target empty; the two are never both set.
    std::optional<std::string> art_target_error;
    Json book; // the settable settings, null for one the document lacks
    PrintGeometry geometry;
    std::vector<PageRow> pages;
    // Computed from the same pages as the rows above, so the two agree within one answer.
    Progress progress;
    Sources sources;
};

// The reading tools.
struct PagePromptResult {
    // The whole text built for the page, of which subject is the part stored on the page.
    std::string composed;
    // False when subject is empty or only white space; the composed text is returned either way.
    bool has_subject = false;
    std::uint32_t height_px = 0;
    std::string id;
    std::string page;
    std::string subject;
    std::string target;
    std::uint32_t width_px = 0;
};
struct StyleLibraryResult {
    // Already JSON, written by the assistant's style list function, so the keys of a single style
    // are not described here.
    Json styles;
};
struct FontSearchResult {
    Json fonts;
};
struct PageVersionsResult {
    std::string page;
    // JSON made from the version list of the pages module, through that module's own descriptions.
    Json versions;
};

// The writing tools.
struct PrintFacts {
    std::uint32_t interior_page_count = 0;
    double min_list_usd = 0;
    double print_cost_usd = 0;
    double spine_in = 0;
    std::vector<std::string> warnings;
};
struct SettingsUpdated {
    // The edit's own notes on what it changed, in this and the other records with a member of this
    // name.
    std::vector<std::string> changed;
    // Worked out from the book after the change, so it shows the effect of the new settings on
    // page count, cost and spine.
    PrintFacts geometry;
};
struct PagesAdded {
    // Counts the new pages, while total below counts the whole book after the edit.
    std::uint64_t added = 0;
    std::string note;
    // Only the added pages, gathered from the edited book by their ids.
    Json pages;
    std::uint64_t total = 0;
};
struct PagesUpdated {
    std::vector<std::string> changed;
    // The number of updates in the request, not of distinct pages or of fields that changed: two
    // updates to one page count as 2.
    std::uint64_t updated = 0;
};
struct BlankReplaced {
    std::vector<std::string> changed;
    // The id of the page now standing in the blank's place; unlike n, it does not depend on the
    // page's position.
    std::string id;
    // Position in the edited book, counted from 1 as in PageRow. It goes stale once pages are
    // added, removed or reordered.
    std::uint64_t n = 0;
    std::string name;
};
struct PagesRemoved {
    std::vector<std::string> changed;
    // Pages left in the book after the removal, not the number removed.
    std::uint64_t remaining = 0;
};
struct PagesReordered {
    // The order of the whole book after the edit, as JSON from the assistant's order function.
    Json order;
};
struct VersionRestored {
    std::string page;
    // The version's file name as given in the request, echoed so that the answer says which
    // drawing was brought back.
    std::string restored;
};
struct StyleApplied {
    // The style's name, although the request gives its id.
    std::string applied;
    // The art mode of the applied style in its text form; the tool converts it, so the record does
    // not depend on the enum.
    std::string art_mode;
    std::vector<std::string> changed;
};

// The looking tools.
struct LookAnswer {
    // The vision model's reply, unchanged. The note below tells the reading model to treat it as
    // such.
    std::string answer;
    // Names of pages that were tried and gave no picture. References beyond the limit for one call
    // appear in neither this list nor looked_at.
    std::vector<std::string> could_not_see;
    std::vector<std::string> looked_at;
    std::string note;
    // The question after trimming, as it was put to the vision model.
    std::string question;
};
struct PageDescribed {
    std::string page;
    // The prompt found on the page after the description was saved; empty when the page is no
    // longer in that book.
    std::string prompt;
};

// The drawing tools.
struct DrawFailure {
    std::string error;
    std::string page;
};
// Sorts the pages of one drawing request by outcome, one list per outcome, so a partly successful
// call can still be answered in full.
struct PagesDrawn {
    std::vector<std::string> drawn;
    std::vector<DrawFailure> failed;
    // Pictures that arrived after Stop for pages with art: kept among the
    // pages' earlier drawings, the pages unchanged.
    std::vector<std::string> kept_as_version;
    std::uint64_t left_in_this_request = 0;
    std::string note;
    std::uint64_t still_undrawn = 0;
    std::vector<std::string> stopped_before_drawing;
};
// The flags start false, so a side that is not marked otherwise is reported as not set.
struct CoverDrawn {
    bool back_set = false;
    std::string drew;
    bool front_set = false;
    bool matched_front = false;
    std::string note;
};
// Echoes the instruction next to the page it was applied to, so the answer can be read without the
// request.
struct PageRefined {
    std::string instruction;
    std::string note;
    std::string refined;
};

} // namespace folvyn::assistant_tools

namespace folvyn {

// Figures that cannot be worked out are written as null.
template <>
struct RecordInfo<assistant_tools::ArtTarget> {
    using R = assistant_tools::ArtTarget;
    static constexpr std::string_view name = "ArtTarget";
    // The text is the key the model sees, the pointer the member it is read from. Renaming a
    // member leaves the JSON alone; renaming a key changes it for every reader.
    static constexpr auto fields = std::tuple{
        field("box", &R::box),
        field("heightIn", &R::height_in).nullable_float(),
        field("heightPx", &R::height_px),
        field("widthIn", &R::width_in).nullable_float(),
        field("widthPx", &R::width_px),
    };
};

template <>
struct RecordInfo<assistant_tools::PrintGeometry> {
    using R = assistant_tools::PrintGeometry;
    static constexpr std::string_view name = "PrintGeometry";
    // All floating figures are marked nullable, since JSON has no number for NaN or infinity. The
    // whole counts need no such mark.
    static constexpr auto fields = std::tuple{
        field("colourMinListUsd", &R::colour_min_list_usd).nullable_float(),
        field("coverHeightIn", &R::cover_height_in).nullable_float(),
        field("coverWidthIn", &R::cover_width_in).nullable_float(),
        field("designCount", &R::design_count),
        field("gutterIn", &R::gutter_in).nullable_float(),
        field("interiorPageCount", &R::interior_page_count),
        field("minListUsd", &R::min_list_usd).nullable_float(),
        field("outerMarginIn", &R::outer_margin_in).nullable_float(),
        field("printCostUsd", &R::print_cost_usd).nullable_float(),
        field("spineIn", &R::spine_in).nullable_float(),
        field("warnings", &R::warnings),
    };
};

template <>
struct RecordInfo<assistant_tools::PageRow> {
    using R = assistant_tools::PageRow;
    // Differs from the struct's name, so a search for the described name does not lead to PageRow
    // by itself.
    static constexpr std::string_view name = "OverviewPage";
    static constexpr auto fields = std::tuple{
        field("backOf", &R::back_of),
        field("borderEnabled", &R::border_enabled),
        field("candidates", &R::candidates),
        field("hasArt", &R::has_art),
        field("hasText", &R::has_text),
        field("id", &R::id),
        field("inkDarknessSkip", &R::ink_darkness_skip),
        field("monoProcessed", &R::mono_processed),
        field("n", &R::n),
        field("name", &R::name),
        field("prompt", &R::prompt),
        field("status", &R::status),
        field("title", &R::title),
    };
};

template <>
struct RecordInfo<assistant_tools::Progress> {
    using R = assistant_tools::Progress;
    static constexpr std::string_view name = "Progress";
    // The keys follow the byte order of their text, as the members do; keeping both lists in that
    // order makes it easy to compare them.
    static constexpr auto fields = std::tuple{
        field("drawn", &R::drawn),
        field("needsRefinement", &R::needs_refinement),
        field("pages", &R::pages),
        field("reviewed", &R::reviewed),
        field("undrawn", &R::undrawn),
        field("withoutPrompt", &R::without_prompt),
    };
};

template <>
struct RecordInfo<assistant_tools::Sources> {
    using R = assistant_tools::Sources;
    static constexpr std::string_view name = "Sources";
    static constexpr auto fields = std::tuple{
        field("image", &R::image),
        field("imageModel", &R::image_model),
        field("text", &R::text),
    };
};

template <>
struct RecordInfo<assistant_tools::BookOverview> {
    using R = assistant_tools::BookOverview;
    static constexpr std::string_view name = "BookOverview";
    // Nested records such as geometry and sources are written through their own descriptions, so a
    // key inside them is changed there and not here.
    static constexpr auto fields = std::tuple{
        field("artTarget", &R::art_target),
        field("artTargetError", &R::art_target_error),
        field("book", &R::book),
        field("geometry", &R::geometry),
        field("pages", &R::pages),
        field("progress", &R::progress),
        field("sources", &R::sources),
    };
};

template <>
struct RecordInfo<assistant_tools::PagePromptResult> {
    using R = assistant_tools::PagePromptResult;
    static constexpr std::string_view name = "PagePromptResult";
    // "page" is the page's name and "id" its stable id; the overview's rows put the name under
    // "name" instead.
    static constexpr auto fields = std::tuple{
        field("composed", &R::composed),
        field("hasSubject", &R::has_subject),
        field("heightPx", &R::height_px),
        field("id", &R::id),
        field("page", &R::page),
        field("subject", &R::subject),
        field("target", &R::target),
        field("widthPx", &R::width_px),
    };
};

template <>
struct RecordInfo<assistant_tools::StyleLibraryResult> {
    static constexpr std::string_view name = "StyleLibraryResult";
    static constexpr auto fields = std::tuple{field("styles", &assistant_tools::StyleLibraryResult::styles)};
};

template <>
struct RecordInfo<assistant_tools::FontSearchResult> {
    static constexpr std::string_view name = "FontSearchResult";
    static constexpr auto fields = std::tuple{field("fonts", &assistant_tools::FontSearchResult::fonts)};
};

template <>
struct RecordInfo<assistant_tools::PageVersionsResult> {
    using R = assistant_tools::PageVersionsResult;
    static constexpr std::string_view name = "PageVersionsResult";
    static constexpr auto fields = std::tuple{field("page", &R::page), field("versions", &R::versions)};
};

template <>
struct RecordInfo<assistant_tools::PrintFacts> {
    using R = assistant_tools::PrintFacts;
    static constexpr std::string_view name = "PrintFacts";
    // These keys repeat those of PrintGeometry on purpose of comparison: a key renamed in one must
    // be renamed in the other to stay comparable.
    static constexpr auto fields = std::tuple{
        field("interiorPageCount", &R::interior_page_count),
        field("minListUsd", &R::min_list_usd).nullable_float(),
        field("printCostUsd", &R::print_cost_usd).nullable_float(),
        field("spineIn", &R::spine_in).nullable_float(),
        field("warnings", &R::warnings),
    };
};

template <>
struct RecordInfo<assistant_tools::SettingsUpdated> {
    using R = assistant_tools::SettingsUpdated;
    static constexpr std::string_view name = "SettingsUpdated";
    // The key "geometry" is also used in the overview, but here it holds the shorter PrintFacts,
    // without cover size, gutter and margins.
    static constexpr auto fields = std::tuple{field("changed", &R::changed), field("geometry", &R::geometry)};
};

template <>
struct RecordInfo<assistant_tools::PagesAdded> {
    using R = assistant_tools::PagesAdded;
    static constexpr std::string_view name = "PagesAdded";
    static constexpr auto fields = std::tuple{
        field("added", &R::added),
        field("note", &R::note),
        field("pages", &R::pages),
        field("total", &R::total),
    };
};

template <>
struct RecordInfo<assistant_tools::PagesUpdated> {
    using R = assistant_tools::PagesUpdated;
    static constexpr std::string_view name = "PagesUpdated";
    static constexpr auto fields = std::tuple{field("changed", &R::changed), field("updated", &R::updated)};
};

template <>
struct RecordInfo<assistant_tools::BlankReplaced> {
    using R = assistant_tools::BlankReplaced;
    static constexpr std::string_view name = "BlankReplaced";
    // Uses the keys "id", "n" and "name" with the same meaning as in an overview row, so the model
    // can refer to the new page in the same way.
    static constexpr auto fields = std::tuple{
        field("changed", &R::changed),
        field("id", &R::id),
        field("n", &R::n),
        field("name", &R::name),
    };
};

template <>
struct RecordInfo<assistant_tools::PagesRemoved> {
    using R = assistant_tools::PagesRemoved;
    static constexpr std::string_view name = "PagesRemoved";
    static constexpr auto fields = std::tuple{field("changed", &R::changed), field("remaining", &R::remaining)};
};

template <>
struct RecordInfo<assistant_tools::PagesReordered> {
    static constexpr std::string_view name = "PagesReordered";
    static constexpr auto fields = std::tuple{field("order", &assistant_tools::PagesReordered::order)};
};

template <>
struct RecordInfo<assistant_tools::VersionRestored> {
    using R = assistant_tools::VersionRestored;
    static constexpr std::string_view name = "VersionRestored";
    static constexpr auto fields = std::tuple{field("page", &R::page), field("restored", &R::restored)};
};

template <>
struct RecordInfo<assistant_tools::StyleApplied> {
    using R = assistant_tools::StyleApplied;
    static constexpr std::string_view name = "StyleApplied";
    static constexpr auto fields = std::tuple{
        field("applied", &R::applied),
        field("artMode", &R::art_mode),
        field("changed", &R::changed),
    };
};

template <>
struct RecordInfo<assistant_tools::LookAnswer> {
    using R = assistant_tools::LookAnswer;
    static constexpr std::string_view name = "LookAnswer";
    // "couldNotSee" and "lookedAt" hold page names, not ids or numbers.
    static constexpr auto fields = std::tuple{
        field("answer", &R::answer),
        field("couldNotSee", &R::could_not_see),
        field("lookedAt", &R::looked_at),
        field("note", &R::note),
        field("question", &R::question),
    };
};

template <>
struct RecordInfo<assistant_tools::PageDescribed> {
    using R = assistant_tools::PageDescribed;
    static constexpr std::string_view name = "PageDescribed";
    static constexpr auto fields = std::tuple{field("page", &R::page), field("prompt", &R::prompt)};
};

template <>
struct RecordInfo<assistant_tools::DrawFailure> {
    using R = assistant_tools::DrawFailure;
    static constexpr std::string_view name = "DrawFailure";
    static constexpr auto fields = std::tuple{field("error", &R::error), field("page", &R::page)};
};

template <>
struct RecordInfo<assistant_tools::PagesDrawn> {
    using R = assistant_tools::PagesDrawn;
    static constexpr std::string_view name = "PagesDrawn";
    // "failed" is a list of objects with "error" and "page"; the other lists hold plain texts. A
    // reader of this value has to treat them differently.
    static constexpr auto fields = std::tuple{
        field("drawn", &R::drawn),
        field("failed", &R::failed),
        field("keptAsVersion", &R::kept_as_version),
        field("leftInThisRequest", &R::left_in_this_request),
        field("note", &R::note),
        field("stillUndrawn", &R::still_undrawn),
        field("stoppedBeforeDrawing", &R::stopped_before_drawing),
    };
};

template <>
struct RecordInfo<assistant_tools::CoverDrawn> {
    using R = assistant_tools::CoverDrawn;
    static constexpr std::string_view name = "CoverDrawn";
    static constexpr auto fields = std::tuple{
        field("backSet", &R::back_set),
        field("drew", &R::drew),
        field("frontSet", &R::front_set),
        field("matchedFront", &R::matched_front),
        field("note", &R::note),
    };
};

template <>
struct RecordInfo<assistant_tools::PageRefined> {
    using R = assistant_tools::PageRefined;
    static constexpr std::string_view name = "PageRefined";
    // "refined" carries text, not a flag, unlike "backSet" and "frontSet" in the cover's answer.
    static constexpr auto fields = std::tuple{
        field("instruction", &R::instruction),
        field("note", &R::note),
        field("refined", &R::refined),
    };
};

} // namespace folvyn
