#include "pages/pages.hpp"

#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "base/path_type.hpp"

#include <algorithm>

namespace folvyn::pages {

namespace {

model::Page& page_for_change(model::Project& book, std::string_view page_id)
{
    model::Page* page = model::find_page_mut(book, page_id);
    if (!page)
        throw Error("page not found");
    return *page;
}

bool regular_file_exists(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// The art changed under the page: its trace goes and it is measured again.
void after_new_file(
    model::Project& book, const std::filesystem::path& folder, model::Page& page, pageart::FileChanges& files)
{
    pageart::drop_trace(page, files);
    page.metrics = pageart::measure_or_none(book, folder, page);
}

} // namespace

model::Project restore_page_version(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    std::string_view page_id, std::string_view file)
{
    return pageart::edit_book_locked(projects, edit_lock, id,
        [&](model::Project& book, const std::filesystem::path& folder, pageart::FileChanges& files) {
            model::Page& page = page_for_change(book, page_id);
            if (std::ranges::none_of(page.history, [&](const model::PageVersion& v) { return v.file == file; }))
                throw Error("that drawing is not one this page has had");
            if (!regular_file_exists(pageart::art_file(folder, file)))
                throw Error("that drawing is no longer in the book folder");
            artwork::record_page_version(page, "replaced by a restore");
            std::erase_if(page.history, [&](const model::PageVersion& v) { return v.file == file; });
            page.file = std::string(file);
            page.status = model::PageStatus::unreviewed;
            after_new_file(book, folder, page, files);
        });
}

model::Project choose_page_candidate(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    std::string_view page_id, std::string_view file)
{
    return pageart::edit_book_locked(projects, edit_lock, id,
        [&](model::Project& book, const std::filesystem::path& folder, pageart::FileChanges& files) {
            model::Page& page = page_for_change(book, page_id);
            if (std::ranges::find(page.candidates, file) == page.candidates.end())
                throw Error("that image is not one of this page's alternatives");
            page.file = std::string(file);
            after_new_file(book, folder, page, files);
        });
}

} // namespace folvyn::pages
