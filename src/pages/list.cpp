/*
 * Changes the page list and the trash of a book held in memory; saving it is left to the caller.
 * Pages are linked by id: a back page names its front in back_of, and skip_blank_after on the
 * front stands for the automatic blank it replaces, so removing and restoring handle the two
 * together. Removed pages wait in the trash with the index they had. Inserting and erasing
 * invalidate iterators, so ids are copied and looked up again where such a change lies in between.
 */
#include "pages/pages.hpp"

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "page_numbers/interior.hpp"
#include "platform/timestamps.hpp"
#include "store/page_order.hpp"

#include <algorithm>

namespace folvyn::pages {

namespace {

using PageIter = std::vector<model::Page>::iterator;

PageIter find_in_list(model::Project& book, std::string_view page_id)
{
    return std::ranges::find_if(book.pages, [&](const model::Page& p) { return p.id == page_id; });
}

std::string numbered_name(const model::Project& book) { return "Page " + std::to_string(book.pages.size() + 1); }

bool has_white_space_only(std::string_view text) { return trim_white_space(text).empty(); }

void move_to_trash(model::Project& book, std::string_view page_id)
{
    // The ids are collected first, because each call below erases from book.pages and would break
    // a loop over it. Backs go before their front: with A, B and B's back, the back is stored with
    // index 2, then B with index 1.
    std::vector<std::string> backs;
    for (const model::Page& p : book.pages) {
        if (p.back_of == page_id)
            backs.push_back(p.id);
    }
    for (const std::string& back : backs)
        move_to_trash(book, back);
    auto it = find_in_list(book, page_id);
    if (it == book.pages.end())
        return;
    model::TrashedPage entry;
    entry.index = std::uint64_t(it - book.pages.begin());
    entry.page = std::move(*it);
    entry.removed_at = platform::now_timestamp();
    book.pages.erase(it);
    if (entry.page.back_of) {
        auto front = find_in_list(book, *entry.page.back_of);
        // With its back gone, the front may be followed by an automatic blank again.
        if (front != book.pages.end())
            front->skip_blank_after = false;
    }
    book.trash.push_back(std::move(entry));
}

} // namespace

model::Page new_page_record(model::PageKind kind, std::string name)
{
    model::Page page;
    page.id = uuid_v4();
    page.name = std::move(name);
    page.kind = kind;
    if (kind != model::PageKind::artwork) {
        page.status = model::PageStatus::done;
        page.border_enabled = false;
    }
    return page;
}

void append_new_page(model::Project& book, const std::optional<std::string>& name)
{
    std::string chosen = name && !has_white_space_only(*name) ? *name : numbered_name(book);
    book.pages.push_back(new_page_record(model::PageKind::artwork, std::move(chosen)));
}

void insert_page(model::Project& book, model::PageKind kind, const std::optional<std::string>& before_page_id,
    const std::string& copyright_text, const std::optional<std::string>& name)
{
    std::size_t index = book.pages.size();
    if (before_page_id) {
        auto it = find_in_list(book, *before_page_id);
        if (it == book.pages.end())
            throw Error("The insertion page no longer exists");
        index = std::size_t(it - book.pages.begin());
    }
    std::string chosen = name && !has_white_space_only(*name) ? *name
        : kind == model::PageKind::artwork                    ? numbered_name(book)
        : kind == model::PageKind::blank                      ? "Blank page"
                                                              : "Copyright";
    model::Page page = new_page_record(kind, std::move(chosen));
    if (kind != model::PageKind::artwork)
        page.copyright_text = copyright_text;

    // Taken before the insertion, while index still means the page about to be pushed back; that
    // page's slot is the place the new one takes.
    const std::vector<page_numbers::InteriorSlot> slots = page_numbers::interior_slots(book);
    auto slot = std::ranges::find_if(slots, [&](const page_numbers::InteriorSlot& s) { return s.page == index; });
    const std::uint64_t position = std::uint64_t(slot - slots.begin()) + 1; // 1-based; past the end when appended

    book.pages.insert(book.pages.begin() + std::ptrdiff_t(index), std::move(page));
    // The new page brings an automatic blank along when the book uses them and has another page.
    // Inserting at position 3 with a blank moves a number range of 5 to 9 to 7 to 11; a range
    // starting at 2 keeps its start.
    const std::uint32_t added = book.pdf.blank_page_between && book.pages.size() >= 2 ? 2 : 1;
    model::BorderSpec& border = book.border;
    if (border.number_start_page >= position)
        border.number_start_page += added;
    if (border.number_end_page && *border.number_end_page >= position)
        *border.number_end_page += added;
}

void reorder_pages(model::Project& book, const std::vector<std::string>& order)
{
    std::vector<model::Page> rest = std::move(book.pages);
    std::vector<model::Page> sorted;
    // Flags are needed because a page that was moved out no longer has a dependable id. Ids that
    // match nothing are passed over, and a repeated id cannot take the same page twice.
    std::vector<bool> moved(rest.size(), false);
    for (const std::string& id : order) {
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (!moved[i] && rest[i].id == id) {
                moved[i] = true;
                sorted.push_back(std::move(rest[i]));
                break;
            }
        }
    }
    // Pages the order left out follow in their old sequence, so none is lost: A B C D with the
    // order C A gives C A B D.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (!moved[i])
            sorted.push_back(std::move(rest[i]));
    }
    book.pages = std::move(sorted);
}

void duplicate_page(model::Project& book, std::string_view page_id)
{
    auto it = find_in_list(book, page_id);
    if (it == book.pages.end())
        throw Error("page not found");
    // Copied by value before the insertion, which may move the vector's storage. The copy names
    // the same art files as the original, so a file may go only when neither uses it.
    model::Page copy = *it;
    copy.id = uuid_v4();
    copy.name += " (copy)";
    // A trace file is found by page id, and the new id has none.
    model::forget_trace(copy);
    copy.back_of.reset();
    copy.skip_blank_after = false;
    // Steps over the page's back so that the copy does not come between the two: a front at 3 with
    // its back at 4 puts the copy at 5.
    std::size_t at = std::size_t(it - book.pages.begin()) + 1;
    if (at < book.pages.size() && book.pages[at].back_of == page_id)
        ++at;
    book.pages.insert(book.pages.begin() + std::ptrdiff_t(at), std::move(copy));
}

std::string replace_automatic_blank(model::Project& book, std::string_view page_id)
{
    auto it = find_in_list(book, page_id);
    if (it == book.pages.end())
        throw Error("The page no longer exists");
    // Repeating the call returns the back already made instead of adding a second one.
    for (const model::Page& p : book.pages) {
        if (p.back_of == page_id)
            return p.id;
    }
    const bool last = it + 1 == book.pages.end();
    if (!book.pdf.blank_page_between || last || it->skip_blank_after || it->back_of)
        throw Error("There is no automatic blank after this page to replace");
    model::Page back = new_page_record(model::PageKind::artwork, "Back of " + it->name);
    back.back_of = std::string(page_id);
    // The back gets no automatic blank after itself, and the same flag on the front below drops
    // the blank that this page replaces.
    back.skip_blank_after = true;
    back.ink_darkness_skip = true;
    back.border_enabled = false;
    std::string back_id = back.id;
    it->skip_blank_after = true;
    book.pages.insert(it + 1, std::move(back));
    return back_id;
}

bool art_file_in_use_by_page(const model::Page& page, std::string_view name)
{
    return page.file == name || std::ranges::find(page.candidates, name) != page.candidates.end() ||
        std::ranges::any_of(page.history, [&](const model::PageVersion& v) { return v.file == name; });
}

bool art_file_in_use(const model::Project& book, std::string_view name)
{
    // Trashed pages count too, since restoring one needs its pictures. The cover is not looked at
    // here.
    return std::ranges::any_of(book.pages, [&](const model::Page& p) { return art_file_in_use_by_page(p, name); }) ||
        art_file_in_use_by_page(book.pdf.blank_replacement.page, name) ||
        std::ranges::any_of(
            book.trash, [&](const model::TrashedPage& t) { return art_file_in_use_by_page(t.page, name); });
}

void remove_page_to_trash(model::Project& book, std::string_view page_id)
{
    store::normalize_document_pages(book);
    move_to_trash(book, page_id);
    // The page and its back pages are the newest entries, so the oldest go.
    // Their files stay in the book folder (the Remove question promises it),
    // and so do their traces.
    if (book.trash.size() > trash_limit)
        book.trash.erase(book.trash.begin(), book.trash.end() - std::ptrdiff_t(trash_limit));
}

bool restore_trashed_page(model::Project& book, std::string_view page_id)
{
    // A page that is in the list is not in the trash, whatever an entry says:
    // bringing it back would give two pages one id.
    if (find_in_list(book, page_id) != book.pages.end())
        return false;
    auto entry = std::ranges::find_if(book.trash, [&](const model::TrashedPage& t) { return t.page.id == page_id; });
    if (entry == book.trash.end())
        return false;
    // A back whose front is also in the trash returns through that front, which then fetches it
    // below. Requiring a front without back_of keeps the two from calling each other endlessly.
    // The id is a copy because the call erases from the trash.
    if (const std::optional<std::string> front_id = entry->page.back_of;
        front_id && find_in_list(book, *front_id) == book.pages.end()) {
        auto front = std::ranges::find_if(
            book.trash, [&](const model::TrashedPage& t) { return t.page.id == *front_id && !t.page.back_of; });
        if (front != book.trash.end())
            return restore_trashed_page(book, *front_id);
    }
    model::TrashedPage taken = std::move(*entry);
    book.trash.erase(entry);
    const std::string restored_id = taken.page.id;
    // The list may have shrunk since the removal: index 7 with four pages left becomes 4, the end.
    const std::size_t at = std::min<std::uint64_t>(taken.index, book.pages.size());
    book.pages.insert(book.pages.begin() + std::ptrdiff_t(at), std::move(taken.page));
    auto back =
        std::ranges::find_if(book.trash, [&](const model::TrashedPage& t) { return t.page.back_of == restored_id; });
    if (back != book.trash.end()) {
        // Copied, as the call erases the entry that holds the id.
        const std::string back_id = back->page.id;
        restore_trashed_page(book, back_id);
    }
    store::normalize_document_pages(book);
    return true;
}

void clear_monochrome(model::Project& book, pageart::FileChanges& files)
{
    // Only listed pages are cleared, not those in the trash. Their metrics are not measured again;
    // just the part that came from the trace is forgotten.
    for (model::Page& page : book.pages) {
        pageart::drop_trace(page, files);
        if (page.metrics)
            model::forget_trace_metrics(*page.metrics);
    }
    book.art_mode = model::ArtMode::line_art;
}

} // namespace folvyn::pages
