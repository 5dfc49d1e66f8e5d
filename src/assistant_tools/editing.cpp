/*
 * Carries out the tool calls that change a book. Each arm reads its JSON arguments into a typed
 * record, tests what it can before the edit, and hands the change to an assistant edit function
 * or, for restoring a drawing, to the pages module. The edited book that comes back supplies the
 * figures in the answer, so they describe the state after the change. Refusals are thrown as Error
 * with text the model can act on. Settings get an extra check, because some fields inside the
 * settable objects belong to other operations.
 */
#include "assistant_tools/arms.hpp"

#include "assistant/edits.hpp"
#include "assistant_tools/args.hpp"
#include "base/join.hpp"
#include "kdp/kdp.hpp"
#include "model/project.hpp"
#include "pages/pages.hpp"
#include "platform/book_paths.hpp"
#include "settings/styles.hpp"
#include "store/books.hpp"

#include <algorithm>

namespace folvyn::assistant_tools {

namespace {

// One field that update_settings refuses. The reason is appended to the error text, so it must
// read on naturally after "cannot be set here: ".
struct ReservedField {
    std::string_view object; // its path from the settings object, keys joined by "."
    std::string_view field;
    std::string_view reason;
};

// Fields other operations own, in the order they are tested.
constexpr std::array<ReservedField, 6> reserved_fields{{
    {"cover", "front", "the front cover image is a file the user picks on the Cover tab"},
    {"cover", "back", "the back cover image is a file the user picks on the Cover tab"},
    {"cover", "versions", "the cover history is written by generating and importing, not by hand"},
    {"style", "preset", "the preset id is set by applying a style, not by hand — use apply_style"},
    {"pdf.blankReplacement.page", "file",
        "the blank page's artwork is a file the user draws or picks for it, not set by hand"},
    {"pdf.blankReplacement.page", "candidates",
        "the blank page's artwork is a file the user draws or picks for it, not set by hand"},
}};

// The object at the dotted path inside the settings, when every step is one.
const Json* object_at(const Json& settings, std::string_view path)
{
    // Points into the caller's settings and moves one level deeper per step; the result is usable
    // only as long as those settings live.
    const Json* at = &settings;
    while (!path.empty()) {
        // For "pdf.blankReplacement.page" the first dot is at 3, so "pdf" is looked up and
        // "blankReplacement.page" remains. For "cover" there is no dot: the whole text is the key,
        // the path becomes empty and the loop ends.
        const std::size_t dot = path.find('.');
        const auto found = at->find(path.substr(0, dot));
        if (found == at->end() || !found->is_object())
            return nullptr;
        at = &*found;
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return at;
}

// Refuses, before the book is touched, a key outside the settable ones
// (the first in key order) and then a reserved field.
void check_settings_keys(const Json& settings)
{
    // Tested first, since the key loop and the path lookups below both expect an object.
    if (!settings.is_object())
        throw Error("`settings` must be an object of the fields to change");
    // Only top-level keys are compared here. With both an unknown key "zoom" and a "cover.front",
    // the call is refused for "zoom", because the reserved fields are tested after this loop.
    for (const auto& [key, value] : settings.items()) {
        if (std::find(settable_keys.begin(), settable_keys.end(), key) == settable_keys.end())
            throw Error(key + " is not a setting this tool can change. Settable: " +
                join_texts(std::vector<std::string>(settable_keys.begin(), settable_keys.end()), ", "));
    }
    for (const ReservedField& reserved : reserved_fields) {
        const Json* object = object_at(settings, reserved.object);
        // The presence of the key is enough: a reserved field is refused whatever its value, null
        // included. Where the enclosing object is absent, the row does not apply.
        if (object && object->contains(reserved.field)) {
            throw Error(std::string(reserved.object) + "." + std::string(reserved.field) +
                " cannot be set here: " + std::string(reserved.reason));
        }
    }
}

// Recomputes the print report for the book as it stands after the edit, and keeps the few figures
// a settings change is answered with.
PrintFacts print_facts(const model::Project& book)
{
    kdp::PrintReport report = kdp::kdp_print_report(book);
    return PrintFacts{report.interior_page_count, report.min_list_usd, report.print_cost_usd, report.cover.spine_in,
        std::move(report.warnings)};
}

// Lists id and name together, as "id (name)", because apply_style looks a style up by what the
// model sends as its id, while the name is what the user knows.
std::string style_choices(const std::vector<settings::Style>& styles)
{
    std::vector<std::string> choices;
    for (const settings::Style& style : styles)
        choices.push_back(style.id + " (" + style.name + ")");
    return join_texts(choices, ", ");
}

} // namespace

ToolResult update_settings_arm(ToolCall call)
{
    const SettingsArg arg = read_tool_args<SettingsArg>("update_settings", std::move(call.arguments));
    // Must come before the edit: a refusal here leaves the book as it was, so one bad key stops
    // the whole call and not just its own field.
    check_settings_keys(arg.settings.value);
    assistant::EditResult edit = assistant::update_settings_tool(call.context, call.book_id, arg.settings.value);
    return answer(SettingsUpdated{edit.notes, print_facts(edit.book)}, edit.shown);
}

ToolResult add_pages_arm(ToolCall call)
{
    AddPagesArg arg = read_tool_args<AddPagesArg>("add_pages", std::move(call.arguments));
    if (arg.pages.items.empty())
        throw Error("no pages given");
    std::vector<model::Page> pages = assistant::build_new_pages(arg.pages.items);
    // The ids are taken while the pages are still here; the next call moves the pages away, and
    // the ids are then the means of finding them in the edited book.
    const std::vector<std::string> ids = assistant::new_page_ids(pages);
    assistant::EditResult edit = assistant::add_pages_tool(call.context, call.book_id, arg.at, std::move(pages));
    // "added" counts the new pages and "total" the whole book: 3 pages added to a book of 20 give
    // 3 and 23. Moving the shown lines out does not disturb edit.book, which is a separate member.
    return answer(PagesAdded{ids.size(), "The pages have no artwork yet.",
                      assistant::collect_added_pages(edit.book.pages, ids), edit.book.pages.size()},
        std::move(edit.shown));
}

ToolResult update_pages_arm(ToolCall call)
{
    const UpdatePagesArg arg = read_tool_args<UpdatePagesArg>("update_pages", std::move(call.arguments));
    if (arg.updates.items.empty())
        throw Error("no updates given");
    assistant::EditResult edit = assistant::update_pages_tool(call.context, call.book_id, arg.updates.items);
    return answer(PagesUpdated{edit.notes, arg.updates.items.size()}, edit.shown);
}

ToolResult replace_blank_after_arm(ToolCall call)
{
    const PageArg arg = read_tool_args<PageArg>("replace_blank_after", std::move(call.arguments));
    // Filled in by the edit with the id of the page that takes the blank's place.
    std::string back_id;
    assistant::EditResult edit = assistant::replace_blank_after_tool(call.context, call.book_id, arg.page, back_id);
    const auto& pages = edit.book.pages;
    // Found by id in the edited book, since an insertion shifts positions and those known before
    // the call no longer hold.
    const auto back = std::find_if(pages.begin(), pages.end(), [&](const model::Page& p) { return p.id == back_id; });
    if (back == pages.end())
        throw Error("page not found");
    // Pages are numbered from 1 for the model: the page at index 4 is reported as 5.
    const auto n = static_cast<std::uint64_t>(back - pages.begin() + 1);
    return answer(BlankReplaced{edit.notes, back->id, n, back->name}, edit.shown);
}

ToolResult remove_pages_arm(ToolCall call)
{
    const PageListArg arg = read_tool_args<PageListArg>("remove_pages", std::move(call.arguments));
    if (arg.pages.empty())
        throw Error("no pages given");
    // The book's own folder, which the removal is given alongside the page list.
    const std::filesystem::path folder = platform::project_dir(call.context.projects, call.book_id);
    assistant::EditResult edit = assistant::remove_pages_tool(call.context, call.book_id, arg.pages, folder);
    return answer(PagesRemoved{edit.notes, edit.book.pages.size()}, edit.shown);
}

ToolResult reorder_pages_arm(ToolCall call)
{
    const OrderArg arg = read_tool_args<OrderArg>("reorder_pages", std::move(call.arguments));
    assistant::EditResult edit = assistant::reorder_pages_tool(call.context, call.book_id, arg.order);
    return answer(PagesReordered{assistant::page_order_to_value(edit.book.pages)}, std::move(edit.shown));
}

ToolResult restore_page_version_arm(ToolCall call)
{
    const RestoreArg arg = read_tool_args<RestoreArg>("restore_page_version", std::move(call.arguments));
    const model::Project book = store::load_book(call.context.projects, call.book_id);
    // A reference into the loaded book, which therefore has to stay alive until the answer has
    // used the page's name.
    const model::Page& page = book.pages[assistant::resolve_page_ref(book.pages, arg.page)];
    // The restore takes the edit lock and the page's id, not the book loaded above; that copy
    // serves only to resolve the reference and to name the page.
    pages::restore_page_version(call.context.projects, *call.context.edit_lock, call.book_id, page.id, arg.file);
    // No EditResult comes back from a restore, so the line shown for it is written here.
    return answer(VersionRestored{page.name, arg.file}, {"restored an earlier drawing of " + page.name});
}

ToolResult apply_style_arm(ToolCall call)
{
    const StyleArg arg = read_tool_args<StyleArg>("apply_style", std::move(call.arguments));
    const std::vector<settings::Style> styles = settings::load_styles(call.context.app_data);
    const std::optional<settings::Style> style = assistant::find_named_entry(styles, arg.style_id);
    // The refusal names the available styles, so the model can choose again without another call
    // to style_library.
    if (!style)
        throw Error("no style with id " + arg.style_id + ". Available: " + style_choices(styles));
    assistant::EditResult edit = assistant::apply_style_tool(call.context, call.book_id, *style);
    return answer(StyleApplied{style->name, std::string(to_text(style->art_mode)), edit.notes}, edit.shown);
}

} // namespace folvyn::assistant_tools
