/*
 * Looks up the art files of a saved book without changing them. Each public call loads the book
 * afresh, finds the page or pages, and turns stored names into paths inside the book folder
 * through named_art. The calls differ in how they treat trouble: page_art_path throws,
 * page_art_stamp returns an empty text, and page_assets leaves optional paths unset.
 */
#include "pageart/assets.hpp"

#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

#include <chrono>

namespace folvyn::pageart {

namespace {

std::optional<std::filesystem::path> named_art(const std::filesystem::path& book_folder, const model::Page& page)
{
    // A name of nothing but white space counts as no art. Other names go to art_file, which may
    // throw, so callers that must not fail have to catch it.
    if (trim_white_space(page.file).empty())
        return std::nullopt;
    return art_file(book_folder, page.file);
}

std::optional<platform::PathMetadata> metadata_or_none(const std::filesystem::path& path)
{
    // A missing file and one whose metadata cannot be read both end as nullopt, so callers cannot
    // tell them apart.
    try {
        return platform::path_metadata(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::filesystem::path page_art_path(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id)
{
    const model::Project book = store::load_book(projects, id);
    const model::Page* page = model::find_page(book, page_id);
    if (!page)
        throw Error("page not found");
    const std::optional<std::filesystem::path> path = named_art(platform::project_dir(projects, id), *page);
    if (!path)
        throw Error("this page has no artwork to edit yet");
    if (!metadata_or_none(*path))
        throw Error("the artwork file is missing from the book folder");
    return *path;
}

std::string page_art_stamp(const std::filesystem::path& projects, std::string_view id, std::string_view page_id)
{
    const model::Project book = store::load_book(projects, id);
    const model::Page* page = model::find_page(book, page_id);
    if (!page)
        return "";
    std::optional<std::filesystem::path> path;
    // Covers only the name lookup: a failure to load the book still reaches the caller.
    try {
        path = named_art(platform::project_dir(projects, id), *page);
    } catch (const Error&) {
        return ""; // a name that is not plain names no file of the book
    }
    if (!path)
        return "";
    const std::optional<platform::PathMetadata> meta = metadata_or_none(*path);
    if (!meta)
        return "";
    // The epoch of file_clock depends on the standard library, so the time is moved to the system
    // clock before counting from 1970.
    const auto since_epoch = std::chrono::file_clock::to_sys(meta->modified).time_since_epoch();
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    // A file of 2048 bytes modified 1.5 seconds after the epoch gives "2048:1500". Times before
    // 1970 count as 0.
    return std::to_string(meta->size) + ":" + std::to_string(ms < 0 ? 0 : ms);
}

std::vector<PageAssetEntry> page_assets(const std::filesystem::path& projects, std::string_view id)
{
    const model::Project book = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    std::vector<PageAssetEntry> entries;
    auto add = [&](const model::Page& page) {
        PageAssetEntry entry;
        entry.page_id = page.id;
        // The art path is listed without checking that the file exists, while the trace below is
        // listed only when its metadata can be read.
        if (std::optional<std::filesystem::path> art = named_art(folder, page))
            entry.art_path = art->string();
        const std::filesystem::path trace = artwork::mono_art_path(folder, page.id);
        if (metadata_or_none(trace))
            entry.mono_path = trace.string();
        for (const std::string& candidate : page.candidates)
            entry.candidate_paths.push_back(art_file(folder, candidate).string());
        entries.push_back(std::move(entry));
    };
    for (const model::Page& page : book.pages)
        add(page);
    add(book.pdf.blank_replacement.page);
    return entries;
}

} // namespace folvyn::pageart
