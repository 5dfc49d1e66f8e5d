#pragma once

// One call of a research tool by name, with its arguments as a model (or the
// window) produced them: the arguments are read before the browser is
// touched, the work is done in the profile's browser by the store readers,
// and the whole record comes back as a JSON value. Shortening it for a model
// is the caller's business.

#include "json/json_text.hpp"
#include "settings/browser_launch.hpp"

#include <string_view>

namespace folvyn::research_tools {

// Throws "no tool named <name>. Available: <the four names>" for any other
// name, "<tool> arguments: <reader's message>" for arguments that do not
// read, and the store reader's own error (with its causes) otherwise. A
// verification page is no error: the report says "blocked".
Json run_research_tool(
    const settings::BrowserLaunch& launch, std::string_view domain, std::string_view name, Json arguments);

} // namespace folvyn::research_tools
