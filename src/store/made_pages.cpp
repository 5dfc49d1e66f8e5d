/*
 * Draws a book's made pages through the frontmatter functions. Saving draws at once and lets
 * errors through; opening checks the page size first and turns a refused size into a logged line
 * and false.
 */
#include "store/made_pages.hpp"

#include "frontmatter/copyright.hpp"
#include "imgops/image.hpp"

#include <iostream>

namespace folvyn::store {

void draw_made_pages(model::Project& project, const std::filesystem::path& book_folder)
{
    frontmatter::regenerate_copyright_pages(project, book_folder);
}

bool draw_made_pages_for_opening(model::Project& project, const std::filesystem::path& book_folder)
{
    try {
        frontmatter::check_made_page_size(project);
    } catch (const imgops::RasterTooLarge& error) {
        std::cerr << "Book " << project.id << " opened without its copyright and blank page pictures: " << error.what()
                  << std::endl;
        return false;
    } catch (const frontmatter::BadTrim& error) {
        std::cerr << "Book " << project.id << " opened without its copyright and blank page pictures: " << error.what()
                  << std::endl;
        return false;
    }
    // Outside the try, so an error thrown while drawing reaches the caller instead of becoming
    // false.
    draw_made_pages(project, book_folder);
    return true;
}

} // namespace folvyn::store
