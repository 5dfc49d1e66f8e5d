#pragma once

// The executor's arms, one per book tool. Each takes the call's arguments
// (which it reads into its record first, or drops when the tool takes none),
// the book id, the context and the switches, and returns the value for the
// model with the call's change notes, or throws the text for the model.

#include "assistant_tools/catalogue.hpp"
#include "assistant_tools/results.hpp"
#include "json/record_value_writer.hpp"
#include "settings/estimate.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace folvyn::assistant_tools {

struct ToolCall {
    Json arguments;
    std::string_view book_id;
    const app::TaskContext& context;
    const Powers& powers;
};

// The settings update_settings may change, in the order its refusal lists
// them; the overview shows the same keys.
inline constexpr std::array<std::string_view, 15> settable_keys{"name", "subtitle", "trim", "paper", "artMode",
    "inkDarkness", "pageCountOverride", "pdf", "border", "style", "textStyles", "mono", "cover", "export", "listing"};

// The call's value written from its tool's result record, with its change
// notes.
template <class R>
ToolResult answer(const R& result, std::vector<std::string> changes = {})
{
    return ToolResult{to_json_value(result), std::move(changes)};
}

// The pixel size a page's picture is asked for, as the cost estimate prices it.
settings::PixelSize page_picture_size(
    const model::Project& book, const model::Page& page, const std::filesystem::path& folder);

// Sends a progress note through the context's sink, when it has one.
void send_note(const app::TaskContext& context, std::string_view note);

ToolResult book_overview_arm(ToolCall call);
ToolResult page_prompt_arm(ToolCall call);
ToolResult style_library_arm(ToolCall call);
ToolResult search_fonts_arm(ToolCall call);
ToolResult cost_estimate_arm(ToolCall call);
ToolResult page_versions_arm(ToolCall call);

ToolResult update_settings_arm(ToolCall call);
ToolResult add_pages_arm(ToolCall call);
ToolResult update_pages_arm(ToolCall call);
ToolResult replace_blank_after_arm(ToolCall call);
ToolResult remove_pages_arm(ToolCall call);
ToolResult reorder_pages_arm(ToolCall call);
ToolResult restore_page_version_arm(ToolCall call);
ToolResult apply_style_arm(ToolCall call);

ToolResult look_at_pages_arm(ToolCall call);
ToolResult describe_page_arm(ToolCall call);

ToolResult draw_pages_arm(ToolCall call);
ToolResult draw_cover_arm(ToolCall call);
ToolResult refine_page_arm(ToolCall call);

} // namespace folvyn::assistant_tools
