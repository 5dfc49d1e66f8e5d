/*
 * Builds the book list's rows from loaded books and puts them in display order. One pass over a
 * book's artwork pages asks of each whether its picture is on disk, and counts and the all-done
 * flag follow from that answer. The folder listings behind it are read on first need and kept for
 * the rest of that book. Paths are built only from ids and file names that passed their checks.
 */
#include "store/summaries.hpp"

#include "artwork/artwork.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "json/json_object.hpp"
#include "json/json_text.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "store/folder_files.hpp"

#include <algorithm>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

bool has_picture(const model::Page& page) { return !trim_white_space(page.file).empty(); }

// Whether the book's folder holds what the page prints: its picture, or the
// trace of a page that prints its trace. A page whose picture is away (a sync
// client that has not brought it yet) is not counted as drawn. Each folder
// is looked at once for the whole book.
class PicturesPresent {
public:
    explicit PicturesPresent(fs::path book_folder)
        : m_book_folder(std::move(book_folder))
    {
    }

    bool operator()(const model::Project& project, const model::Page& page)
    {
        // A page that prints its trace but has none on disk falls through and still counts as
        // drawn when its picture is in "art".
        if (model::prints_trace(project.art_mode, page)) {
            if (!m_traces)
                m_traces = files_in_folder(m_book_folder / "mono");
            if (m_traces->contains(artwork::mono_art_path(m_book_folder, page.id).filename().string()))
                return true;
        }
        if (!m_art)
            m_art = files_in_folder(m_book_folder / "art");
        return is_archive_file_name(page.file) && m_art->contains(page.file);
    }

private:
    fs::path m_book_folder;
    FolderFiles m_art;
    FolderFiles m_traces;
};

std::optional<std::string> front_picture_path(const fs::path& projects, const model::Project& project)
{
    const std::optional<std::string>& front = project.cover.front;
    // The order matters: the name is read only once it is known to be set, and the path below is
    // joined only from a valid id and a plain name.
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
    // Starts true and can only be cleared, so a book without artwork pages keeps it; any_artwork
    // corrects that at the end.
    bool all_done = true;
    // Stays empty for an invalid book id, so no folder is looked at and each artwork page counts
    // as not drawn.
    std::optional<PicturesPresent> present;
    if (platform::is_valid_book_id(project.id))
        present.emplace(platform::project_dir(projects, project.id));
    for (const model::Page& page : project.pages) {
        if (page.kind != model::PageKind::artwork)
            continue;
        any_artwork = true;
        ++summary.design_count;
        const bool drawn = has_picture(page) && present && (*present)(project, page);
        // With three artwork pages, one drawn and done, one drawn and needing refinement, one
        // without a file, the result is design_count 3, generated_page_count 2, needs_work_count 1
        // and all_done false.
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
