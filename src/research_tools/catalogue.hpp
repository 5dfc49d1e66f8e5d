#pragma once

// The four research tools a model may call to study the store: their names,
// the prose that steers the model's research and their argument schemas.
// The research agent offers exactly these; the book assistant appends them
// when browsing is on; agent_tools lists them for the window.

#include "agentloop/records.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace folvyn::research_tools {

using agentloop::ToolDescriptor;

inline constexpr std::array<std::string_view, 4> research_tool_names{
    "amazon_search", "amazon_product", "amazon_listing", "amazon_suggest"};

// A new list on every call, in the order of research_tool_names; every tool
// drives the browser and is costly (each call is a real page load).
std::vector<ToolDescriptor> research_tool_definitions();

// Whether the name is one of the four, compared exactly.
bool is_research_tool(std::string_view name);

} // namespace folvyn::research_tools
