#pragma once

// The book assistant's tools: the catalogue offered to the model for the
// user's three switches, and the executor that runs one tool call by name
// against the book. The executor takes no lock of its own: every operation
// that changes the book holds the context's edit lock around its own load,
// change and save, and the arms' own reads are unlocked copies.

#include "agentloop/records.hpp"
#include "app/task_context.hpp"
#include "assistant/records.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant_tools {

// read: only reads; write: changes the book document; costly: calls a paid
// or slow outside service, and may change the book as well.
using ToolEffect = assistant::ToolEffect;

// The assistant panel's switches. In JSON an absent key counts as on; a list
// of up to three booleans (look, draw, browse) is read too.
struct Powers {
    bool look = true;
    bool draw = true;
    bool browse = true;
    bool operator==(const Powers&) const = default;
};

using agentloop::ToolDescriptor;

// What a successful call returns: the value for the model and one note per
// change it made to the book, worded for the user.
struct ToolResult {
    Json value;
    std::vector<std::string> changes;
};

// The schema of one page reference, shared by every tool that names pages.
Json page_ref_schema();

// A book tool (never drives the browser).
ToolDescriptor book_tool_descriptor(
    std::string_view name, ToolEffect effect, std::string_view description, Json parameters);

// The catalogue for the switches, in catalogue order: the fourteen fixed
// tools, then the looking tools (look), the drawing tools (draw) and the
// research tools (browse), each group in its own order. Never fails.
std::vector<ToolDescriptor> book_tool_definitions(const Powers& powers);

// The effect of the named tool in the list; a name the list does not hold
// counts as read.
ToolEffect tool_effect(const std::vector<ToolDescriptor>& tools, std::string_view name);

// What a paid call is expected to cost before it runs.
struct CostQuote {
    std::uint32_t images = 0;
    double per_image_usd = 0; // 0 when the price table has no price for the model
    double total_usd = 0;
};

// The quote of a drawing call (draw_pages, draw_cover, refine_page) whose
// pictures the settings' image provider bills per image, priced from the
// price table; none for every other tool, for pictures that come through a
// chat app or the relay, for a draw_pages call that would draw nothing (its
// pages without a prompt are not counted), and for a drawing call the
// switches refuse (its gate answers it before its arguments are read). A
// cover is priced at the cover panel's picture size. Throws the refusal the
// call itself would give, before anything is drawn, for arguments it cannot
// read or a drawing it cannot make (a blank instruction, a page that does
// not resolve or has no art to refine, a back that has no front to match, a
// front without a prompt).
std::optional<CostQuote> quote_paid_call(const Json& arguments, std::string_view book_id, std::string_view name,
    const app::TaskContext& context, const Powers& powers);

// Runs one tool call: the switch gate first, then the tool's arm. Throws
// folvyn::Error with the text for the model: the argument reader's message,
// the arm's own refusals, or the error of the operation that failed (its
// message and causes unchanged). Waits for drawings, restores and vision
// requests; reads context.stop only in draw_pages. Changes saved before a
// later failure of the same call stay saved.
ToolResult run_book_tool(Json arguments, std::string_view book_id, std::string_view name,
    const app::TaskContext& context, const Powers& powers);

} // namespace folvyn::assistant_tools

namespace folvyn {

template <>
struct RecordInfo<assistant_tools::Powers> {
    using P = assistant_tools::Powers;
    static constexpr std::string_view name = "Powers";
    static constexpr auto fields = std::tuple{
        field("look", &P::look),
        field("draw", &P::draw),
        field("browse", &P::browse),
    };
};

} // namespace folvyn
