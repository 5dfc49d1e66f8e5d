#pragma once

#include "json/record.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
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
    std::uint32_t design_count = 0; // artwork pages, drawn or not
    std::uint32_t generated_page_count = 0; // artwork pages whose picture is in the book's folder
    std::uint32_t needs_work_count = 0; // of those, "needs-refinement"
    std::uint32_t unreviewed_count = 0; // of those, "unreviewed"
    bool all_done = false; // some artwork, all of it drawn and done
    model::Trim trim{0, 0};
    model::ArtMode art_mode = model::ArtMode::line_art;
    bool has_cover = false;
    bool grayscale_interior = false;
    std::optional<std::string> front_path; // only when the picture file exists

    bool operator==(const ProjectSummary&) const = default;
};

// The summary of a loaded book. Looks only at whether the front cover
// picture and the pages' pictures exist; a name that is not a plain file
// name never reaches the file system. Never fails.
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

} // namespace folvyn::store

namespace folvyn {

// One row of the book list; its trim is written as the document's own trim
// record (model/fields.hpp), {"width", "height"}.
template <>
struct RecordInfo<store::ProjectSummary> {
    using R = store::ProjectSummary;
    static constexpr std::string_view name = "ProjectSummary";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("name", &R::name),
        field("author", &R::author),
        field("authorId", &R::author_id),
        field("createdAt", &R::created_at),
        field("updatedAt", &R::updated_at),
        field("pageCount", &R::page_count),
        field("designCount", &R::design_count),
        field("generatedPageCount", &R::generated_page_count),
        field("needsWorkCount", &R::needs_work_count),
        field("unreviewedCount", &R::unreviewed_count),
        field("allDone", &R::all_done),
        field("trim", &R::trim),
        field("artMode", &R::art_mode),
        field("hasCover", &R::has_cover),
        field("grayscaleInterior", &R::grayscale_interior),
        field("frontPath", &R::front_path),
    };
};

} // namespace folvyn
