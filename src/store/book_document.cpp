#include "store/book_document.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/sqlite.hpp"
#include "base/unicode.hpp"
#include "artwork/artwork.hpp"
#include "model/value_writer.hpp"
#include "model/writers.hpp"
#include "platform/book_paths.hpp"
#include "platform/slug.hpp"
#include "store/art_names.hpp"
#include "store/book_merge.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"
#include "store/made_pages.hpp"
#include "store/page_pictures.hpp"

#include <iostream>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

// Links blank-file pages to an art file named after them; returns how many.
// A picture the book has given out, now or before, belongs to another page
// (store/art_names.hpp), and one page's relinked file is not another's; a
// book whose record has not started, or whose art folder is not whole,
// relinks nothing. The catalog's record is read only once a candidate is on
// disk.
std::size_t relink_page_files(const fs::path& projects, model::Project& project, const fs::path& art)
{
    std::optional<std::unordered_set<std::string>> claimed;
    std::size_t relinked = 0;
    for (model::Page& page : project.pages) {
        if (!is_blank(page.file))
            continue;
        std::string candidate = platform::slugify(page.name) + ".png";
        if (!regular_file_exists(art / candidate))
            continue;
        if (!claimed) {
            sqlite::Database db = open_catalog(projects);
            claimed = art_names_given_out(db, project.id);
            if (!claimed || !art_folder_whole(art, project))
                return 0;
            claimed->merge(art_names_of(project));
        }
        if (!claimed->insert(candidate).second)
            continue;
        page.file = std::move(candidate);
        model::forget_trace(page);
        page.metrics.reset();
        ++relinked;
    }
    return relinked;
}

void keep_back_end_fields(model::Project& sent, const model::Project& stored)
{
    sent.created_at = stored.created_at;
    sent.last_interior = stored.last_interior;
    sent.last_cover = stored.last_cover;
    sent.cover.front = stored.cover.front;
    sent.cover.back = stored.cover.back;
    sent.cover.versions = stored.cover.versions;
    model::Page& blank = sent.pdf.blank_replacement.page;
    const model::Page& stored_blank = stored.pdf.blank_replacement.page;
    blank.file = stored_blank.file;
    blank.candidates = stored_blank.candidates;
    blank.history = stored_blank.history;
    blank.metrics = stored_blank.metrics;
}

// The pictures of the listed pages and of the trash as the store keeps
// them (settle_entering_pictures): a page the stored book lists keeps its
// stored pictures, a trash entry those of the stored book's record of its
// page, whether their files are there now or only away; a page it does not
// list whose file "art" does not hold enters without it; records that may
// not enter (a file name the archives refuse) are dropped.
void settle_sent_pictures(model::Project& sent, const model::Project& stored, const fs::path& art)
{
    std::unordered_map<std::string_view, const model::Page*> first_by_id;
    for (const model::Page& page : stored.pages)
        first_by_id.emplace(page.id, &page);
    std::vector<model::Page> kept;
    kept.reserve(sent.pages.size());
    for (model::Page& page : sent.pages) {
        auto found = first_by_id.find(page.id);
        if (settle_entering_pictures(page, found == first_by_id.end() ? nullptr : found->second, art))
            kept.push_back(std::move(page));
    }
    sent.pages = std::move(kept);
    settle_entering_trash(sent.trash, &stored, art);
}

std::string pages_text(const model::Project& project)
{
    std::string out;
    model::write_pages_member(out, project.pages);
    return out;
}

// A page that skips tracing loses its trace; every page's monoProcessed
// tells whether a trace is on disk.
void settle_monochrome(std::vector<model::Page>& pages, const fs::path& folder)
{
    for (model::Page& page : pages) {
        const fs::path trace = artwork::mono_art_path(folder, page.id);
        if (page.mono_skip) {
            artwork::remove_file_quiet(trace);
            page.mono_traced_with.reset();
            if (page.metrics)
                model::forget_trace_metrics(*page.metrics);
        }
        page.mono_processed = path_exists(trace);
        if (!page.mono_processed)
            page.mono_colour_screened = false;
    }
}

} // namespace

model::Project load_book_for_editing(const fs::path& projects, std::string_view id)
{
    model::Project project = load_book(projects, id);
    const fs::path folder = platform::project_dir(projects, id);
    const std::size_t relinked = relink_page_files(projects, project, folder / "art");
    const std::string before = pages_text(project);
    const bool drawn = draw_made_pages_for_opening(project, folder);
    // Opening a book normally writes nothing but a mirror left behind by a
    // crash. A trim too large to draw opens as stored, so it can be fixed.
    if (drawn && (relinked > 0 || pages_text(project) != before)) {
        persist_project(projects, project);
        return project;
    }
    try {
        sync_project_mirror(projects, id);
    } catch (const std::exception& error) {
        std::cerr << "Book opened; portable JSON mirror pending: " << error_chain_text(error) << std::endl;
    }
    return project;
}

model::Project save_edited_book(
    const fs::path& projects, model::Project sent, const std::optional<model::Project>& base)
{
    check_book_document(sent);
    check_page_ids(sent.pages);
    // A page id the archives refuse would stop every later export, backup
    // and undo of the book, so such a list is refused before it is kept.
    check_listed_page_ids(sent.pages);
    const model::Project stored = load_book(projects, sent.id);
    // Merged even when nobody saved since: the merge is what moves a page the
    // edit took out of the list into the trash in this same write. Without
    // it the page would be kept nowhere but in the window's undo, until an
    // undo saves it again, and a crash in between would lose it.
    if (base) {
        sent = merge_book_changes(*base, sent, stored, Prefer::ours);
        check_book_document(sent);
        check_page_ids(sent.pages);
        check_listed_page_ids(sent.pages);
    }
    const fs::path folder = platform::project_dir(projects, sent.id);
    const fs::path art = folder / "art";
    keep_back_end_fields(sent, stored);
    settle_sent_pictures(sent, stored, art);
    settle_monochrome(sent.pages, folder);
    persist_project(projects, sent);
    return sent;
}

void check_edit_base(const Json& base, std::string_view book_id)
{
    if (!base.is_object())
        throw Error("the copy this change started from is not a whole book document");
    if (auto id = base.find("id"); id != base.end() && !(id->is_string() && *id == book_id))
        throw Error("the copy this change started from belongs to another book");
    static const Json whole = model::project_to_value(model::default_project());
    for (auto member = whole.begin(); member != whole.end(); ++member) {
        if (!base.contains(member.key()))
            throw Error("the copy this change started from is not a whole book document");
    }
}

void delete_book(const fs::path& projects, std::string_view id)
{
    const fs::path folder = platform::project_dir(projects, id);
    const fs::path doomed = projects / (std::string(deleting_prefix) + std::string(id));
    sqlite::Database db = open_catalog(projects);
    sqlite::Transaction transaction(db);
    // The folder is first renamed out of sight, then the row goes, then the
    // folder: a crash at any point leaves either the whole book or a hidden
    // leftover that the next start removes (finish_interrupted_deletes).
    std::error_code error;
    if (!name_free(doomed))
        fs::remove_all(doomed, error); // left by an earlier attempt
    bool moved = false;
    if (!error && !name_free(folder)) {
        fs::rename(folder, doomed, error);
        moved = !error;
    }
    if (error)
        throw_with_cause("cannot delete " + folder.string(), system_error_text(error));
    try {
        db.prepare("DELETE FROM books WHERE id=?1").bind(1, id).run();
        transaction.commit();
    } catch (...) {
        if (moved)
            fs::rename(doomed, folder, error); // the book stays whole; a failure here is finished at the next start
        throw;
    }
    fs::remove_all(doomed, error);
    if (error)
        std::cerr << "Book deleted; its folder " << doomed.string()
                  << " is removed at the next start: " << system_error_text(error) << std::endl;
}

} // namespace folvyn::store
