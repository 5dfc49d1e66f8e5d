#pragma once

// What the print report's picture checks need from the book folder: each
// drawn page's art size and the box it is placed in, the chosen cover
// pictures' sizes and boxes, and, where a black-ink interior would turn it
// grey, whether the art carries colour. Pages the book has not measured
// yet are measured here (kept in memory, not saved), so the resolution
// checks never trust a picture's paper for its ink. Unreadable pictures are
// left out: other checks and the export report them.

#include "kdp/preflight.hpp"
#include "lettering/records.hpp"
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

// Fills the facts' share of the barcode zone under art (a back picture
// shown) and the lettering layers on art of their own tone: the title,
// subtitle and author without a shape behind them, dark letters on dark
// art and light ones on light art, unless an outline or shadow contrasts. Reads the cover as
// it prints without its lettering; kept in memory while the cover's inputs
// and pictures stay the same. A cover that cannot be drawn adds nothing.
// The typesetting is lent for painting and comes back as it was.
void read_cover_art_facts(const model::Project& project, const std::filesystem::path& book_folder,
    std::optional<lettering::TypesetLettering>& lettering, kdp::PictureFacts& facts);

} // namespace folvyn::covercmd
