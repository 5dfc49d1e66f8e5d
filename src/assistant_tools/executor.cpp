/*
 * Routes a tool call by name. The name is looked up in a fixed table, the matching row's switch is
 * tested against the conversation's powers, and the arm is run with the arguments, book and
 * context. A name that does not settle there may still be a research tool when browsing is on;
 * otherwise the call is refused with a list of the tools on offer.
 */
#include "assistant_tools/catalogue.hpp"

#include "assistant_tools/arms.hpp"
#include "base/error.hpp"
#include "research_tools/catalogue.hpp"
#include "research_tools/executor.hpp"
#include "settings/browser_launch.hpp"
#include "settings/first_profile.hpp"
#include "settings/settings.hpp"

#include <array>
#include <utility>

namespace folvyn::assistant_tools {

namespace {

// The switch a tool depends on: none is open in every conversation, look and draw follow the power
// of the same name.
enum class Gate { none, look, draw };

using Arm = ToolResult (*)(ToolCall);

struct ArmRow {
    std::string_view name;
    Gate gate;
    Arm arm;
};

// The size must equal the number of rows. More rows do not compile, but a size left too large adds
// rows with an empty name and a null function, which a call with an empty name would match.
constexpr std::array<ArmRow, 19> arms{{
    {"book_overview", Gate::none, book_overview_arm},
    {"page_prompt", Gate::none, page_prompt_arm},
    {"style_library", Gate::none, style_library_arm},
    {"search_fonts", Gate::none, search_fonts_arm},
    {"cost_estimate", Gate::none, cost_estimate_arm},
    {"update_settings", Gate::none, update_settings_arm},
    {"add_pages", Gate::none, add_pages_arm},
    {"update_pages", Gate::none, update_pages_arm},
    {"replace_blank_after", Gate::none, replace_blank_after_arm},
    {"remove_pages", Gate::none, remove_pages_arm},
    {"reorder_pages", Gate::none, reorder_pages_arm},
    {"page_versions", Gate::none, page_versions_arm},
    {"restore_page_version", Gate::none, restore_page_version_arm},
    {"apply_style", Gate::none, apply_style_arm},
    {"look_at_pages", Gate::look, look_at_pages_arm},
    {"describe_page", Gate::look, describe_page_arm},
    {"draw_pages", Gate::draw, draw_pages_arm},
    {"draw_cover", Gate::draw, draw_cover_arm},
    {"refine_page", Gate::draw, refine_page_arm},
}};

constexpr std::string_view draw_off_text =
    "drawing is switched off for this conversation. Ask the user to turn on Draw in the assistant panel — it costs "
    "money per image, which is why it is off by default.";
constexpr std::string_view describe_off_text =
    "looking is switched off for this conversation, so describe_page cannot read the page. Ask the user to turn on "
    "Look in the assistant panel.";

// Lists the tools defined for the current powers, so the text follows the switches. It always
// throws, which is why run_book_tool may end with this call and no return.
[[noreturn]] void refuse_unknown(std::string_view name, const Powers& powers)
{
    std::string text = "no tool named " + std::string(name) + ". Available: ";
    bool first = true;
    for (const ToolDescriptor& tool : book_tool_definitions(powers)) {
        if (!first)
            text += ", ";
        first = false;
        text += tool.name;
    }
    throw Error(text);
}

} // namespace

void send_note(const app::TaskContext& context, std::string_view note)
{
    // The callback is optional; calling an empty one would throw, so the note is dropped instead.
    if (context.note)
        context.note(note);
}

ToolResult run_book_tool(Json arguments, std::string_view book_id, std::string_view name,
    const app::TaskContext& context, const Powers& powers)
{
    for (const ArmRow& row : arms) {
        if (row.name != name)
            continue;
        // A switched-off looking tool is not offered, so look_at_pages
        // answers as an unknown name; describe_page says why instead.
        if (row.gate == Gate::draw && !powers.draw)
            throw Error(std::string(draw_off_text));
        if (row.gate == Gate::look && !powers.look) {
            if (name == "describe_page")
                throw Error(std::string(describe_off_text));
            // Leaves the loop, not just this row: the name goes on to the research test and,
            // failing that, to the refusal.
            break;
        }
        // Arguments are moved only in the branch that returns, so they are still whole if the loop
        // ends and the research branch needs them.
        return row.arm(ToolCall{std::move(arguments), book_id, context, powers});
    }
    if (powers.browse && research_tools::is_research_tool(name)) {
        // The store is read in the first browser profile, as the research
        // screen reads it.
        const settings::FirstProfile saved = settings::read_first_profile(context.app_data);
        // The second member is empty: a research call changes nothing in the book that would need
        // showing.
        return ToolResult{
            research_tools::run_research_tool(saved.launch, saved.settings.amazon_domain, name, std::move(arguments)),
            {}};
    }
    refuse_unknown(name, powers);
}

} // namespace folvyn::assistant_tools
