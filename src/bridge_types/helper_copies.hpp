#pragma once

// The browser helper's copies of the app's hand-off tables
// (publishing/handoff_tables.hpp). The helper is plain JavaScript loaded as
// it stands, so each module that needs a table holds it in a marked part,
// between the start and end markers below, which the bridge types program
// rewrites and its test checks.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::bridge_types {

inline constexpr std::string_view helper_copy_start =
    "// Written by the bridge types program from the app's hand-off tables: do not edit.";
inline constexpr std::string_view helper_copy_end = "// End of the part written from the app's hand-off tables.";

struct HelperCopy {
    std::string_view file; // relative to extension/
    std::string constants; // the declarations between the markers, unindented
};

// Every marked part of the helper, in the order of its files.
std::vector<HelperCopy> helper_copies();

// `text` with the lines between its markers replaced by `constants`, each
// line indented as the start marker is. Throws "<file> has no part written
// from the app's hand-off tables" when a marker is missing or doubled.
std::string with_helper_copy(std::string_view text, const HelperCopy& copy);

// Rewrites the marked part of each helper module in the extension folder
// whose part differs.
void write_helper_copies(const std::filesystem::path& extension);

} // namespace folvyn::bridge_types
