#include "store/summaries.hpp"

#include "artwork/artwork.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "json/json_object.hpp"
#include "json/json_text.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "store/folders.hpp"
#include "store/page_pictures.hpp"

#include <algorithm>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

bool has_picture(const model::Page& page) { return !trim_white_space(page.file).empty(); }

// Whether the book's folder holds what the page prints: its picture, or the
// trace of a page that prints its trace. A page whose picture is away (a sync
// client that has not brought it yet) is not counted as drawn.
bool picture_present(const fs::path& book_folder, const model::Project& project, const model::Page& page)
{
    if (model::prints_trace(project.art_mode, page) &&
        regular_file_exists(artwork::mono_art_path(book_folder, page.id)))
        return true;
    return folder_holds(book_folder / "art", page.file);
}

std::optional<std::string> front_picture_path(const fs::path& projects, const model::Project& project)
{
    const std::optional<std::string>& front = project.cover.front;
    if (!front || !platform::is_valid_book_id(project.id) || !is_plain_file_name(*front))
        return std::nullopt;
    fs::path path = platform::project_dir(projects, project.id) / "cover" / *front;
    if (!regular_file_exists(path))
        return std::nullopt;
    return to_valid_utf8(path.string());
}

} // namespace

ProjectSummary summarize_book(const fs::path& projects, const model::Project& project)
{
    ProjectSummary summary;
    summary.id = project.id;
    summary.name = project.name;
    summary.author = project.author;
    summary.author_id = project.author_id;
    summary.created_at = project.created_at;
    summary.updated_at = project.updated_at;
    summary.page_count = static_cast<std::uint32_t>(project.pages.size());
    bool any_artwork = false;
    bool all_done = true;
    const std::optional<fs::path> book_folder = platform::is_valid_book_id(project.id)
        ? std::optional(platform::project_dir(projects, project.id))
        : std::nullopt;
    for (const model::Page& page : project.pages) {
        if (page.kind != model::PageKind::artwork)
            continue;
        any_artwork = true;
        ++summary.design_count;
        const bool drawn = has_picture(page) && book_folder && picture_present(*book_folder, project, page);
        if (!drawn || page.status != model::PageStatus::done)
            all_done = false;
        if (!drawn)
            continue;
        ++summary.generated_page_count;
        if (page.status == model::PageStatus::needs_refinement)
            ++summary.needs_work_count;
        else if (page.status == model::PageStatus::unreviewed)
            ++summary.unreviewed_count;
    }
    summary.all_done = any_artwork && all_done;
    summary.trim = project.trim;
    summary.art_mode = project.art_mode;
    summary.has_cover = project.cover.front.has_value();
    summary.grayscale_interior = project.pdf.grayscale_interior;
    summary.front_path = front_picture_path(projects, project);
    return summary;
}

void sort_book_summaries(std::vector<ProjectSummary>& summaries)
{
    std::stable_sort(summaries.begin(), summaries.end(), NewestFirst{});
}

} // namespace folvyn::store
