#include "store/summaries.hpp"

#include "base/files.hpp"
#include "base/path_type.hpp"
#include "json/json_object.hpp"
#include "json/json_text.hpp"
#include "base/unicode.hpp"
#include "model/writers.hpp"
#include "platform/book_paths.hpp"
#include "store/folders.hpp"

#include <algorithm>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

bool has_picture(const model::Page& page) { return !trim_white_space(page.file).empty(); }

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
    for (const model::Page& page : project.pages) {
        if (page.kind != model::PageKind::artwork)
            continue;
        any_artwork = true;
        const bool drawn = has_picture(page);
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
    summary.trim_width = project.trim.width;
    summary.trim_height = project.trim.height;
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

void write_project_summary(std::string& out, const ProjectSummary& summary)
{
    JsonObjectText o(out);
    o.text("id", summary.id)
        .text("name", summary.name)
        .text("author", summary.author)
        .optional_text("authorId", summary.author_id)
        .text("createdAt", summary.created_at)
        .text("updatedAt", summary.updated_at)
        .number("pageCount", summary.page_count)
        .number("generatedPageCount", summary.generated_page_count)
        .number("needsWorkCount", summary.needs_work_count)
        .number("unreviewedCount", summary.unreviewed_count)
        .boolean("allDone", summary.all_done);
    // The trim and art mode are written by the document's own member writers.
    model::ObjectOut object{out, true};
    model::write_trim_member(object, summary.trim_width, summary.trim_height);
    model::write_art_mode_member(object, summary.art_mode);
    o.boolean("hasCover", summary.has_cover)
        .boolean("grayscaleInterior", summary.grayscale_interior)
        .optional_text("frontPath", summary.front_path)
        .close();
}

} // namespace folvyn::store
