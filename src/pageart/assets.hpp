#pragma once

// Read-only views of a book's page art files for the interface.

#include "pageart/pageart.hpp"

#include <optional>
#include <string>
#include <vector>

namespace folvyn::pageart {

// The absolute path of the page's art file (blank-page replacement page
// included). Throws "page not found", "this page has no artwork to edit
// yet" or "the artwork file is missing from the book folder".
std::filesystem::path page_art_path(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id);

// "<size>:<modified ms since 1970>" of the page's art file; the empty text
// when there is no such page, no art or no readable file.
std::string page_art_stamp(const std::filesystem::path& projects, std::string_view id, std::string_view page_id);

struct PageAssetEntry {
    std::string page_id;
    std::optional<std::string> art_path;
    std::optional<std::string> mono_path;
    std::vector<std::string> candidate_paths;
    bool operator==(const PageAssetEntry&) const = default;
};

// One entry per page, then the blank-page replacement page's.
std::vector<PageAssetEntry> page_assets(const std::filesystem::path& projects, std::string_view id);

} // namespace folvyn::pageart
