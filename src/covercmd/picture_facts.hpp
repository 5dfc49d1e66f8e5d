#pragma once

// What the print report's picture checks need from the book folder: each
// drawn page's art size and the box it is placed in, the chosen cover
// pictures' sizes and boxes, and, where a black-ink interior would turn it
// grey, whether the art carries colour. Unreadable pictures are left out:
// other checks and the export report them.

#include "kdp/preflight.hpp"
#include "model/project.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace folvyn::covercmd {

// `title_blocks`: the height in inches the title takes above a page's art,
// by page id. `only`: when given, the pages read (the cover is then skipped).
kdp::PictureFacts read_picture_facts(const model::Project& project, const std::filesystem::path& book_folder,
    const std::map<std::string, double>& title_blocks, const std::optional<std::set<std::string>>& only = std::nullopt);

} // namespace folvyn::covercmd
