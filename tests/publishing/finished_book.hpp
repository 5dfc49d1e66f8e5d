#pragma once

// A finished 24-page paperback with a drawn front cover, ready for KDP but
// for its author (which a test enters when it needs one).

#include "model/project.hpp"
#include "store/books.hpp"
#include "support/pictures.hpp"

#include <filesystem>
#include <string>

namespace folvyn::test {

inline model::Project finished_book(const std::string& id = "b1")
{
    model::Project project = model::default_project();
    project.id = id;
    project.name = "Sea Life Colouring";
    project.subtitle = "Waves & whales";
    project.listing.description = "Twenty-four pages of sea creatures.";
    project.listing.keywords = {"ocean", "whales", "colouring"};
    project.listing.categories = {
        "Books / Arts & Photography / Architecture / Criticism", "Children's Books > Animals > Dinosaurs"};
    project.pdf.blank_page_between = false;
    project.pdf.blank_after_last = false;
    project.pdf.pad_to_even = false;
    project.cover.lettering.mode = model::LetteringMode::drawn;
    project.cover.front = "front.png";
    for (int i = 1; i <= 24; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        page.name = "Page " + std::to_string(i);
        page.file = "art.png";
        project.pages.push_back(page);
    }
    return project;
}

// Stores the book with its pictures; with an author when one is named.
inline void save_finished_book(
    const std::filesystem::path& projects, model::Project project, const std::string& author = "")
{
    const std::filesystem::path folder = projects / project.id;
    write_png(folder / "art" / "art.png", block_picture(40, 50, 5, 5, 30, 40, {0, 0, 0}));
    write_png(folder / "cover" / "front.png", imgops::solid_rgb_image(60, 80, {30, 90, 160}));
    if (author.empty())
        store::persist_project(projects, project);
    else
        store::save_book(projects, project, store::NamedAuthor{author});
}

} // namespace folvyn::test
