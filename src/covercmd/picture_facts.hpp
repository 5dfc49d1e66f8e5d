#pragma once

// What the print report's picture checks need from the book folder: each
// drawn page's art size and the box it is placed in, the chosen cover
// pictures' sizes and boxes, and, where a black-ink interior would turn it
// grey, whether the art carries colour. A page is measured once per
// picture: what is measured here is saved with the page, so the resolution
// checks never trust a picture's paper for its ink and the next start reads
// the measurement instead of the picture. Unreadable pictures are left
// out: other checks and the export report them.

#include "kdp/preflight.hpp"
#include "lettering/records.hpp"
#include "model/project.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace folvyn::covercmd {

// Measures the drawn pages of `project` that have no metrics, or whose
// colour a black-ink interior needs and was never read (of `only`, when
// given), puts the measurements into `project` and saves them with the
// book under the edit lock: a page whose art or metrics changed since
// `project` was loaded keeps its own. A failed save is only logged; the
// pages are then measured again next time.
void measure_and_keep_pages(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    model::Project& project, const std::optional<std::set<std::string>>& only = std::nullopt);

// From the pages' saved metrics (a page without metrics is left out); a
// drawn page with nothing in the book's folder to print is named `away`.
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
