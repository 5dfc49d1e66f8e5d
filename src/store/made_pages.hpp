#pragma once

#include "model/project.hpp"

#include <filesystem>

namespace folvyn::store {

// The save step for the pages the program draws itself (copyright and blank
// pages): fills their placeholders and renders their missing pictures into
// the book's "art" folder. A trim whose page raster is over the raster
// limits is refused (imgops::RasterTooLarge, naming the size) before anything
// changes; other errors are thrown as they come.
void draw_made_pages(model::Project& project, const std::filesystem::path& book_folder);

// The same for a book being opened, which must open even when its trim is too
// large to draw: then nothing changes, a line goes to standard error, and
// false is returned. Other errors are thrown.
bool draw_made_pages_for_opening(model::Project& project, const std::filesystem::path& book_folder);

} // namespace folvyn::store
