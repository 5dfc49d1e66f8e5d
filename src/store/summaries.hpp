#pragma once

#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::store {

// What the home screen shows of one book.
struct ProjectSummary {
    std::string id;
    std::string name;
    std::string author;
    std::optional<std::string> author_id;
    std::string created_at;
    std::string updated_at;
    std::uint32_t page_count = 0; // every page, of any kind
    std::uint32_t generated_page_count = 0; // artwork pages with a non-blank file
    std::uint32_t needs_work_count = 0; // of those, "needs-refinement"
    std::uint32_t unreviewed_count = 0; // of those, "unreviewed"
    bool all_done = false; // some artwork, all of it drawn and done
    double trim_width = 0;
    double trim_height = 0;
    model::ArtMode art_mode = model::ArtMode::line_art;
    bool has_cover = false;
    bool grayscale_interior = false;
    std::optional<std::string> front_path; // only when the picture file exists

    bool operator==(const ProjectSummary&) const = default;
};

// The summary of a loaded book. Looks only at whether the front cover
// picture exists; a front name that is not a plain file name never reaches
// the file system. Never fails.
ProjectSummary summarize_book(const std::filesystem::path& projects, const model::Project& project);

// The order of the book list for anything with `created_at` and `id`:
// newest createdAt first (byte order of the stamps), equal stamps by id
// ascending.
struct NewestFirst {
    template <class Book>
    bool operator()(const Book& a, const Book& b) const
    {
        if (a.created_at != b.created_at)
            return a.created_at > b.created_at;
        return a.id < b.id;
    }
};

// Sorts by NewestFirst; stable.
void sort_book_summaries(std::vector<ProjectSummary>& summaries);

// The summary as a compact JSON object, members in their fixed order.
void write_project_summary(std::string& out, const ProjectSummary& summary);

} // namespace folvyn::store
