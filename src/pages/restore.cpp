#include "pages/pages.hpp"

#include "artwork/artwork.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "platform/timestamps.hpp"
#include "store/art_names.hpp"
#include "store/page_pictures.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace folvyn::pages {

namespace {

using Names = std::set<std::string, std::less<>>;

// An existing file (not a folder) of the folder with that plain name.
bool present_in(const std::filesystem::path& folder, std::string_view name)
{
    return !is_blank(name) && store::folder_holds(folder, name);
}

model::PageVersion version_of(std::string file, std::string at, std::string how, const model::Page& from)
{
    model::PageVersion version{std::move(file), std::move(at), std::move(how), 0, 0};
    if (from.metrics) {
        version.width = from.metrics->width;
        version.height = from.metrics->height;
    }
    return version;
}

bool history_has(const model::Page& page, std::string_view file)
{
    return std::ranges::any_of(page.history, [&](const model::PageVersion& v) { return v.file == file; });
}

void take_art_state(model::Page& into, const model::Page& from)
{
    into.file = from.file;
    into.candidates = from.candidates;
    into.metrics = from.metrics;
    into.status = from.status;
    into.mono_traced_with = from.mono_traced_with;
    into.mono_colour_screened = from.mono_colour_screened;
}

class Merge {
public:
    Merge(model::Project& result, const model::Project& current, const std::filesystem::path& book_folder,
        bool keep_stored_art, pageart::FileChanges& files)
        : r(result)
        , c(current)
        , art(book_folder / "art")
        , cover(book_folder / "cover")
        , folder(book_folder)
        , keep(keep_stored_art)
        , files(files)
    {
    }

    void run()
    {
        r.id = c.id;
        r.created_at = c.created_at;
        r.last_interior = c.last_interior;
        r.last_cover = c.last_cover;
        blank_replacement();
        surviving_pages();
        for (model::Page& page : r.pages)
            page_art(page);
        trash();
        monochrome_flags();
        cover_pictures();
    }

private:
    bool in_art(std::string_view name) const { return present_in(art, name); }

    // Whether the picture is one the book has: in "art", or named by the
    // current book while its file is only away. The names are gathered only
    // when a picture is missing from "art".
    bool book_has(const std::string& name)
    {
        if (in_art(name))
            return true;
        if (!current_names)
            current_names = store::art_names_of(c);
        return current_names->contains(name);
    }

    void keep_candidates_the_book_has(model::Page& page)
    {
        std::erase_if(page.candidates, [&](const std::string& name) { return !book_has(name); });
    }

    void blank_replacement()
    {
        model::Page& rb = r.pdf.blank_replacement.page;
        const model::Page& cb = c.pdf.blank_replacement.page;
        if (!keep || !(is_blank(rb.file) || in_art(rb.file))) {
            rb.file = cb.file;
            rb.candidates = cb.candidates;
            rb.metrics = cb.metrics;
        }
        // The current book's drawings are its own whether "art" holds their
        // files now or they are only away.
        for (const model::PageVersion& version : cb.history) {
            if (!is_blank(version.file) && version.file != rb.file && !history_has(rb, version.file))
                rb.history.push_back(version);
        }
        if (!is_blank(cb.file) && cb.file != rb.file && !history_has(rb, cb.file))
            rb.history.push_back(version_of(cb.file, c.updated_at, "saved before undo", cb));
    }

    // The record of the page that the current book holds, listed or in its
    // trash, when it names that file: the file may be only away for now.
    const model::Page* holding(const model::Page& page) const
    {
        for (const model::Page& listed : c.pages) {
            if (listed.id == page.id)
                return listed.file == page.file ? &listed : nullptr;
        }
        for (const model::TrashedPage& entry : c.trash) {
            if (entry.page.id == page.id)
                return entry.page.file == page.file ? &entry.page : nullptr;
        }
        return nullptr;
    }

    // Of the pages the current book does not list, only those whose art is
    // in "art" come back; the others go to the trash (trash()).
    void surviving_pages()
    {
        for (const model::Page& page : c.pages)
            current_ids.insert(page.id);
        for (std::size_t i = 0; i < r.pages.size(); ++i) {
            if (!page_art_present(current_ids, art, r.pages[i]) && left_out.insert(r.pages[i].id).second)
                left_out_pages.push_back({r.pages[i], i, now});
        }
        if (!left_out.empty())
            std::erase_if(r.pages, [&](const model::Page& page) { return left_out.contains(page.id); });
    }

    const model::Page* current_page(std::string_view id) const
    {
        auto found = std::ranges::find_if(c.pages, [&](const model::Page& p) { return p.id == id; });
        return found == c.pages.end() ? nullptr : &*found;
    }

    void page_art(model::Page& page)
    {
        const model::Page* q = current_page(page.id);
        if (!q) {
            keep_candidates_the_book_has(page);
            return;
        }
        if (keep && in_art(page.file)) {
            keep_candidates_the_book_has(page);
            if (page.file == q->file) {
                page.mono_traced_with = q->mono_traced_with;
                page.mono_colour_screened = q->mono_colour_screened;
            } else {
                // The trace was made from the current drawing, not this one.
                model::forget_trace(page);
                dropped_traces.insert(page.id);
                files.trace_unneeded(page.id);
            }
        } else {
            take_art_state(page, *q);
        }

        Names names{page.file};
        names.insert(page.candidates.begin(), page.candidates.end());
        for (const model::PageVersion& version : page.history)
            names.insert(version.file);
        // The drawings the current page holds stay the book's whether "art"
        // holds their files now or they are only away (a sync client that
        // has not brought them yet): they come back with their files.
        if (!is_blank(q->file) && !names.contains(q->file)) {
            page.history.insert(page.history.begin(), version_of(q->file, now, "replaced by undo", *q));
            names.insert(q->file);
        }
        for (const model::PageVersion& version : q->history) {
            if (!is_blank(version.file) && !names.contains(version.file)) {
                page.history.push_back(version);
                names.insert(version.file);
            }
        }
        std::erase_if(page.history, [&](const model::PageVersion& v) { return v.file == page.file; });
    }

    void trash()
    {
        // An entry keeps the file the book holds for its page, there or
        // away, and any other only while the book has it, as a listed page
        // does; of its history and candidates those the book has stay: in
        // "art", or named by the current book while their files are away.
        model::Project held;
        for (const model::TrashedPage& entry : r.trash) {
            if (const model::Page* page = holding(entry.page); page && !is_blank(page->file) && !in_art(page->file))
                held.trash.push_back({*page, 0, {}});
        }
        if (!current_names)
            current_names = store::art_names_of(c);
        store::settle_entering_trash(r.trash, &held, art, &*current_names);
        // An entry whose page the current book lists (the undo of its
        // return) keeps that page's drawings as a listed page does.
        for (model::TrashedPage& entry : r.trash) {
            if (current_page(entry.page.id))
                page_art(entry.page);
        }
        std::unordered_set<std::string_view> kept;
        for (const model::Page& page : r.pages)
            kept.insert(page.id);
        for (const model::TrashedPage& entry : r.trash)
            kept.insert(entry.page.id);
        // A page that could not come back because its picture is away stays
        // in the trash the book keeps it in, so it is never lost for a file
        // that is only away; one the book keeps nowhere (the prune of the
        // trash dropped its entry) goes to the trash as the undone document
        // had it.
        std::vector<model::TrashedPage> added;
        for (const model::TrashedPage& entry : c.trash) {
            if (left_out.contains(entry.page.id) && kept.insert(entry.page.id).second)
                added.push_back(entry);
        }
        for (model::TrashedPage& entry : left_out_pages) {
            // Copied, not moved: `kept` looks at the ids where they lie.
            if (kept.insert(entry.page.id).second) {
                keep_candidates_the_book_has(entry.page);
                added.push_back(entry);
            }
        }
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            if (!kept.contains(c.pages[i].id))
                added.push_back(model::TrashedPage{c.pages[i], i, now});
        }
        // No prune here: an undo or a restore evicts no entry, so the trash
        // may hold more than it keeps until the next removal prunes it.
        for (model::TrashedPage& entry : added)
            r.trash.push_back(std::move(entry));
    }

    void monochrome_flags()
    {
        for (model::Page& page : r.pages) {
            std::error_code ignored;
            page.mono_processed = !dropped_traces.contains(page.id) &&
                std::filesystem::is_regular_file(artwork::mono_art_path(folder, page.id), ignored);
            if (!page.mono_processed)
                model::forget_trace(page);
        }
    }

    void cover_pictures()
    {
        model::CoverSpec& rc = r.cover;
        const model::CoverSpec& cc = c.cover;
        // A cover picture is the book's while the "cover" folder holds it,
        // and while the current book names it though its file is only away.
        Names held;
        for (const std::optional<std::string>& slot : {cc.front, cc.back}) {
            if (slot && !is_blank(*slot))
                held.insert(*slot);
        }
        for (const model::CoverVersion& version : cc.versions) {
            if (!is_blank(version.file))
                held.insert(version.file);
        }
        auto has = [&](const std::string& name) { return held.contains(name) || present_in(cover, name); };
        auto in_cover = [&](const std::optional<std::string>& name) { return name && has(*name); };
        auto settle_slot = [&](std::optional<std::string>& slot, const std::optional<std::string>& now_there) {
            if (slot && !in_cover(slot))
                slot = in_cover(now_there) ? now_there : std::nullopt;
        };
        settle_slot(rc.front, cc.front);
        settle_slot(rc.back, cc.back);
        std::erase_if(rc.versions, [&](const model::CoverVersion& v) { return !has(v.file); });
        Names names;
        if (rc.front)
            names.insert(*rc.front);
        if (rc.back)
            names.insert(*rc.back);
        for (const model::CoverVersion& version : rc.versions)
            names.insert(version.file);
        auto keep_current = [&](const std::optional<std::string>& slot, model::CoverSide side) {
            if (!in_cover(slot) || names.contains(*slot))
                return;
            rc.versions.insert(rc.versions.begin(), model::CoverVersion{side, *slot, now, "replaced by undo", 0, 0});
            names.insert(*slot);
        };
        keep_current(cc.front, model::CoverSide::front);
        keep_current(cc.back, model::CoverSide::back);
        for (const model::CoverVersion& version : cc.versions) {
            if (!is_blank(version.file) && !names.contains(version.file)) {
                rc.versions.push_back(version);
                names.insert(version.file);
            }
        }
    }

    model::Project& r;
    const model::Project& c;
    const std::filesystem::path art;
    const std::filesystem::path cover;
    const std::filesystem::path folder;
    const bool keep;
    pageart::FileChanges& files;
    const std::string now = platform::now_timestamp();
    std::set<std::string, std::less<>> current_ids;
    std::set<std::string, std::less<>> left_out; // pages whose art is not in "art"
    std::vector<model::TrashedPage> left_out_pages; // their records, at their places in the list
    std::set<std::string, std::less<>> dropped_traces;
    std::optional<std::unordered_set<std::string>> current_names; // store::art_names_of(c), once needed
};

} // namespace

bool page_art_present(const std::set<std::string, std::less<>>& current_ids, const std::filesystem::path& art_folder,
    const model::Page& page)
{
    if (is_blank(page.file) || current_ids.contains(page.id))
        return true;
    return present_in(art_folder, page.file);
}

model::Project restore_undo_snapshot(model::Project stored, const model::Project& current,
    const std::filesystem::path& book_folder, bool keep_stored_art, pageart::FileChanges& files)
{
    Merge(stored, current, book_folder, keep_stored_art, files).run();
    return stored;
}

} // namespace folvyn::pages
