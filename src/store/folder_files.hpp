#pragma once

#include "store/listed_books.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>

namespace folvyn::store {

// The names of the regular files a folder holds (links followed), from one
// listing of it. The listing is kept while the folder's stamp is settled and
// unchanged, so the book list and the print report, asking again of a book
// whose folders are at rest, cost one look at each folder instead of one per
// picture. A folder with links in it is listed each time, as a link's target
// may go without the folder changing. A folder that is not there, or cannot
// be listed, holds nothing. Thread-safe; at most kept_folder_listings
// listings are kept.
using FolderFiles = std::shared_ptr<const std::unordered_set<std::string>>;
FolderFiles files_in_folder(const std::filesystem::path& folder, WallClock clock = system_wall_clock);

inline constexpr std::size_t kept_folder_listings = 256;

} // namespace folvyn::store
