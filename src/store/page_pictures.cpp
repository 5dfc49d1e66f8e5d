/*
 * Keeps the picture names and page ids of a book to those its archives can carry. One group of
 * functions repairs a stored book in place by names alone, without looking at the disk. The other
 * settles records entering a book: what the stored book knows of a page overrides the record, and
 * names of unknown pages are checked against the art folder and the held names. Both treat an
 * empty file name as a page without a picture.
 */
#include "store/page_pictures.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace folvyn::store {

namespace {

// A picture name of white space only names no picture, and is kept as none.
void clear_blank_file(model::Page& page)
{
    if (is_blank(page.file))
        page.file.clear();
}

void forget_unplain_names(model::Page& page)
{
    std::erase_if(page.candidates, [](const std::string& name) { return !is_archive_file_name(name); });
    std::erase_if(page.history, [](const model::PageVersion& version) { return !is_archive_file_name(version.file); });
}

void take_known_pictures(model::Page& page, const model::Page& known)
{
    // Compared before the file is overwritten below; with equal files the entering record keeps
    // its own status.
    if (page.file != known.file)
        page.status = known.status;
    page.file = known.file;
    page.history = known.history;
    page.candidates = known.candidates;
    page.metrics = known.metrics;
    page.mono_traced_with = known.mono_traced_with;
    page.mono_colour_screened = known.mono_colour_screened;
}

} // namespace

bool folder_holds(const std::filesystem::path& folder, std::string_view name)
{
    // The name is checked first, so a refused one is never joined to the folder or looked up on
    // disk.
    return is_archive_file_name(name) && regular_file_exists(join_plain_name(folder, name));
}

void drop_unplain_picture_names(model::Project& book)
{
    // A listed page stays in the book when its file name is refused and only loses the name,
    // whereas a trash entry is dropped whole.
    const auto settle_page = [](model::Page& page) {
        clear_blank_file(page);
        if (!is_archive_file_name(page.file))
            page.file.clear();
        forget_unplain_names(page);
    };
    for (model::Page& page : book.pages)
        settle_page(page);
    settle_page(book.pdf.blank_replacement.page);

    drop_unplain_trash_entries(book.trash);

    model::CoverSpec& cover = book.cover;
    for (std::optional<std::string>* side : {&cover.front, &cover.back}) {
        if (*side && !is_archive_file_name(**side))
            side->reset();
    }
    std::erase_if(
        cover.versions, [](const model::CoverVersion& version) { return !is_archive_file_name(version.file); });
}

bool settle_entering_pictures(model::Page& page, const model::Page* known, const std::filesystem::path& art,
    const std::unordered_set<std::string>* held)
{
    const auto has = [&](const std::string& name) {
        // Held names skip the disk but not the name check, which folder_holds makes for the
        // others.
        return folder_holds(art, name) || (held && held->contains(name) && is_archive_file_name(name));
    };
    if (known) {
        take_known_pictures(page, *known);
        // The stored record may itself carry refused names, so they are filtered after the copy.
        forget_unplain_names(page);
    } else {
        std::erase_if(page.candidates, [&](const std::string& name) { return !has(name); });
        std::erase_if(page.history, [&](const model::PageVersion& version) { return !has(version.file); });
    }
    clear_blank_file(page);
    // No picture is a valid state, so the record enters before the name check below can refuse it.
    if (page.file.empty())
        return true;
    if (!is_archive_file_name(page.file))
        return false;
    // Only an unknown artwork page loses a missing file, and its metrics and trace go too because
    // they describe that picture. A known page, or one of another kind, keeps the name.
    if (!known && page.kind == model::PageKind::artwork && !has(page.file)) {
        page.file.clear();
        page.metrics.reset();
        model::forget_trace(page);
    }
    return true;
}

void drop_unplain_trash_entries(std::vector<model::TrashedPage>& trash)
{
    // Blank names are cleared before the filter, so such an entry stays as one without a picture
    // instead of being dropped for its name.
    for (model::TrashedPage& entry : trash)
        clear_blank_file(entry.page);
    std::erase_if(trash, [](const model::TrashedPage& entry) {
        return !is_archive_file_name(entry.page.id) ||
            (!entry.page.file.empty() && !is_archive_file_name(entry.page.file));
    });
    for (model::TrashedPage& entry : trash)
        forget_unplain_names(entry.page);
}

void check_listed_page_ids(const std::vector<model::Page>& pages)
{
    for (const model::Page& page : pages) {
        if (!is_archive_file_name(page.id))
            throw Error("A page id must be usable as a file name of the book: " + page.id);
    }
}

void settle_entering_trash(std::vector<model::TrashedPage>& trash, const model::Project* stored,
    const std::filesystem::path& art, const std::unordered_set<std::string>* held)
{
    // The keys are views into the stored book's ids, so that book must stay unchanged while the
    // map is used.
    std::unordered_map<std::string_view, const model::Page*> known;
    if (stored) {
        // Trash entries go in first and emplace keeps the first of equal ids, so for a page both
        // trashed and listed the trash entry is the known record.
        for (const model::TrashedPage& entry : stored->trash)
            known.emplace(entry.page.id, &entry.page);
        for (const model::Page& page : stored->pages)
            known.emplace(page.id, &page);
    }
    std::vector<model::TrashedPage> kept;
    kept.reserve(trash.size());
    for (model::TrashedPage& entry : trash) {
        if (!is_archive_file_name(entry.page.id))
            continue;
        auto found = known.find(entry.page.id);
        // Settles the entry in place; one that is refused is left behind when the kept list
        // replaces the trash.
        if (settle_entering_pictures(entry.page, found == known.end() ? nullptr : found->second, art, held))
            kept.push_back(std::move(entry));
    }
    trash = std::move(kept);
}

} // namespace folvyn::store
