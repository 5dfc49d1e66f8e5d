#pragma once

// The interface's TypeScript types of every record that crosses the bridge
// (the book document and its parts, the geometry report, export results,
// the settings view, job rows...), with the record defaults and clamping
// ranges the interface uses: the text of "ui/src/api/generated/records.ts".

#include <string>

namespace folvyn::bridge_types {

std::string records_typescript();

} // namespace folvyn::bridge_types
