#include "pages/pages.hpp"

#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "base/parallel.hpp"
#include "base/path_type.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "store/books.hpp"
#include "textout/textout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The file's modification time as a time stamp; empty when it cannot be
// read or is not after 1970-01-01T00:00:00Z.
std::string file_modified_at(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, error);
    if (error)
        return "";
    const auto when = std::chrono::file_clock::to_sys(modified);
    if (when.time_since_epoch().count() <= 0)
        return "";
    return utc_timestamp(std::chrono::floor<std::chrono::seconds>(when));
}

// The art file of a name read from the document; none when the name is not
// a plain file name (it names nothing of the book's).
std::optional<std::filesystem::path> art_path_or_none(const std::filesystem::path& folder, std::string_view name)
{
    try {
        return pageart::art_file(folder, name);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The height the page's title takes; 0 without a title or when it cannot be laid out.
double title_band_in(const model::Project& book, const model::Page& page, const std::filesystem::path& folder)
{
    try {
        const std::optional<textout::TitleLayout> title = textout::layout_page_title(book, page, folder);
        return title ? title->block_height_in : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// The page as it would be with another of its drawings chosen: untraced, with
// that drawing's metrics when known.
model::Page page_with_art(const model::Page& page, std::string_view file, std::optional<model::PageMetrics> metrics)
{
    model::Page chosen = page;
    chosen.file = std::string(file);
    chosen.mono_processed = false;
    chosen.metrics = std::move(metrics);
    return chosen;
}

// An earlier drawing measured as a restore measures it (untraced, so its
// artwork alone); none when its file is not a plain name or cannot be read.
std::optional<model::PageMetrics> measured_version(
    const model::Project& book, const std::filesystem::path& folder, const model::Page& page, std::string_view file)
{
    if (!art_path_or_none(folder, file))
        return std::nullopt;
    try {
        return artwork::measure_art_metrics(book.pdf.background, folder, page_with_art(page, file, std::nullopt));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// measured_version of each drawing of the page's history, in its order. The
// pictures are decoded side by side, as the list answers on the thread that
// runs the window's commands one by one.
std::vector<std::optional<model::PageMetrics>> measured_history(
    const model::Project& book, const std::filesystem::path& folder, const model::Page& page)
{
    const std::vector<model::PageVersion>& history = page.history;
    std::vector<std::optional<model::PageMetrics>> measured(history.size());
    for_each_index_in_parallel(
        history.size(), [&](std::size_t i) { measured[i] = measured_version(book, folder, page, history[i].file); });
    return measured;
}

} // namespace

std::optional<std::string> resolution_verdict(kdp::ResolutionGrade grade)
{
    switch (grade) {
    case kdp::ResolutionGrade::low:
        return "low resolution for KDP";
    case kdp::ResolutionGrade::upscaled:
        return "upscaled to 300 DPI on export";
    case kdp::ResolutionGrade::fine:
        break;
    }
    return std::nullopt;
}

std::vector<PageVersionRow> list_page_versions(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id)
{
    const model::Project book = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    const model::Page* page = model::find_page(book, page_id);
    if (!page)
        throw Error("page not found");
    const kdp::PlacedPicture box = prompts::page_art_box(book, *page, title_band_in(book, *page, folder));

    const std::vector<std::optional<model::PageMetrics>> earlier = measured_history(book, folder, *page);
    std::vector<PageVersionRow> rows;
    auto add = [&](PageVersionRow row, const std::optional<model::PageMetrics>& measured) {
        // The drawing in the book now prints as the page's metrics place it; an
        // earlier one as it would once chosen again: untraced, measured as the
        // restore measures it. One that cannot be read keeps its recorded size.
        kdp::ArtInk ink{std::nullopt, book.pdf.trim_whitespace};
        if (row.current) {
            ink = kdp::page_art_ink(book, *page);
        } else if (measured) {
            row.width = measured->width;
            row.height = measured->height;
            ink = kdp::page_art_ink(book, page_with_art(*page, row.file, *measured));
        }
        if (const auto r =
                kdp::print_resolution(row.width, row.height, box.box_width_in, box.box_height_in, box.fit, ink)) {
            row.resolution = resolution_verdict(r->grade);
            const double rounded = std::round(r->ppi);
            row.dpi = rounded >= double(std::numeric_limits<std::uint32_t>::max())
                ? std::numeric_limits<std::uint32_t>::max()
                : std::uint32_t(rounded);
        }
        const std::optional<std::filesystem::path> path = art_path_or_none(folder, row.file);
        if (path && regular_file_exists(*path))
            row.path = path->string();
        rows.push_back(std::move(row));
    };
    if (!trim_white_space(page->file).empty()) {
        PageVersionRow row;
        row.file = page->file;
        if (const std::optional<std::filesystem::path> path = art_path_or_none(folder, page->file))
            row.at = file_modified_at(*path);
        row.how = "in the book now";
        if (page->metrics) {
            row.width = page->metrics->width;
            row.height = page->metrics->height;
        }
        row.current = true;
        add(std::move(row), std::nullopt);
    }
    for (std::size_t i = 0; i < page->history.size(); ++i) {
        const model::PageVersion& version = page->history[i];
        add(PageVersionRow{version.file, version.at, version.how, version.width, version.height}, earlier[i]);
    }
    return rows;
}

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
