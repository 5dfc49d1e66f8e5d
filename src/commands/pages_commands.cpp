/*
 * Registers the commands that change a book's pages: adding, inserting, ordering, trashing and
 * restoring them, picking picture versions, and taking back a whole edit. Most handlers hand a
 * small lambda to edit, which loads the book, runs the change and saves it under the shared edit
 * lock, then returns the result. Handlers that deal with picture versions or imports pass the
 * projects folder and the lock down instead. Restoring a document checks it before the lock is
 * taken and merges it under the lock, so that what others saved meanwhile is kept.
 */
#include "app/state.hpp"
#include "base/unicode.hpp"
#include "bookzip/export.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/typed_command.hpp"
#include "covercmd/picture_facts.hpp"
#include "kdp/preflight.hpp"
#include "model/fields.hpp"
#include "pageart/pageart.hpp"
#include "pages/fields.hpp"
#include "pages/pages.hpp"
#include "platform/book_paths.hpp"
#include "store/book_document.hpp"
#include "store/book_merge.hpp"
#include "store/books.hpp"
#include "store/page_pictures.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct NewPageArgs {
    std::string id;
    std::optional<std::string> name;
};

struct InsertPageArgs {
    std::string id;
    // Artwork unless the message names another kind.
    model::PageKind kind = model::PageKind::artwork;
    std::optional<std::string> before_page_id;
    std::string copyright_text;
    // The new page's name in the window's language; the kind's own without one.
    std::optional<std::string> name;
};

struct RemovePageArgs {
    std::string id;
    std::string page_id;
};

struct ReorderArgs {
    std::string id;
    std::vector<std::string> order;
};

struct DocumentArgs {
    std::string id;
    model::Project document;
    // The document the step being taken back led to (see save_edited_book).
    std::optional<model::Project> base;
};

struct PageFileArgs {
    std::string id;
    std::string page_id;
    std::string file;
};

struct AddPagesArgs {
    std::string id;
    std::vector<std::string> paths;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::NewPageArgs> {
    using R = commands::NewPageArgs;
    static constexpr std::string_view name = "NewPageArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("name", &R::name)};
};

// A member left out of this list would not be filled from the message and would keep its default:
// without "kind", each inserted page would be artwork.
template <>
struct RecordInfo<commands::InsertPageArgs> {
    using R = commands::InsertPageArgs;
    static constexpr std::string_view name = "InsertPageArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("kind", &R::kind),
        field("beforePageId", &R::before_page_id),
        field("copyrightText", &R::copyright_text),
        field("name", &R::name),
    };
};

template <>
struct RecordInfo<commands::RemovePageArgs> {
    using R = commands::RemovePageArgs;
    static constexpr std::string_view name = "RemovePageArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("pageId", &R::page_id)};
};

template <>
struct RecordInfo<commands::ReorderArgs> {
    using R = commands::ReorderArgs;
    static constexpr std::string_view name = "ReorderArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("order", &R::order)};
};

template <>
struct RecordInfo<commands::DocumentArgs> {
    using R = commands::DocumentArgs;
    static constexpr std::string_view name = "DocumentArgs";
    static constexpr auto fields =
        std::tuple{field("id", &R::id), field("document", &R::document), field("base", &R::base)};
};

template <>
struct RecordInfo<commands::PageFileArgs> {
    using R = commands::PageFileArgs;
    static constexpr std::string_view name = "PageFileArgs";
    static constexpr auto fields =
        std::tuple{field("id", &R::id), field("pageId", &R::page_id), field("file", &R::file)};
};

template <>
struct RecordInfo<commands::AddPagesArgs> {
    using R = commands::AddPagesArgs;
    static constexpr std::string_view name = "AddPagesArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("paths", &R::paths)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// One locked load, change and save of the book named by "id".
model::Project edit(const StoreCall& call, std::string_view id, const pageart::BookChange& change)
{
    // The change gets the loaded book, the book's folder and a FileChanges. Lambdas that need only
    // the book take the other two as unnamed parameters.
    return pageart::edit_book_locked(call.store->projects, *call.store->edit_lock, id, change);
}

model::Project new_page(const StoreCall& call, const NewPageArgs& args)
{
    // Capturing by reference is sound here and in the handlers below, because edit runs the change
    // before it returns and args outlives that call.
    return edit(
        call, args.id, [&](model::Project& book, const auto&, auto&) { pages::append_new_page(book, args.name); });
}

model::Project insert_page(const StoreCall& call, const InsertPageArgs& args)
{
    return edit(call, args.id, [&](model::Project& book, const auto&, auto&) {
        pages::insert_page(book, args.kind, args.before_page_id, args.copyright_text, args.name);
    });
}

model::Project remove_page(const StoreCall& call, const RemovePageArgs& args)
{
    // The page goes to the book's trash, which is where restore_page looks for it later.
    return edit(call, args.id,
        [&](model::Project& book, const auto&, auto&) { pages::remove_page_to_trash(book, args.page_id); });
}

model::Project reorder_pages(const StoreCall& call, const ReorderArgs& args)
{
    return edit(
        call, args.id, [&](model::Project& book, const auto&, auto&) { pages::reorder_pages(book, args.order); });
}

model::Project replace_blank_after(const StoreCall& call, const PageArgs& args)
{
    return edit(call, args.id,
        [&](model::Project& book, const auto&, auto&) { pages::replace_automatic_blank(book, args.page_id); });
}

model::Project clear_monochrome(const StoreCall& call, const BookArgs& args)
{
    // Nothing but the id is needed from args, so the lambda captures nothing. It does hand on the
    // FileChanges, which the edits of the document alone leave unused.
    return edit(call, args.id,
        [](model::Project& book, const auto&, pageart::FileChanges& files) { pages::clear_monochrome(book, files); });
}

model::Project duplicate_page(const StoreCall& call, const PageArgs& args)
{
    return edit(
        call, args.id, [&](model::Project& book, const auto&, auto&) { pages::duplicate_page(book, args.page_id); });
}

model::Project restore_page(const StoreCall& call, const PageArgs& args)
{
    return edit(call, args.id, [&](model::Project& book, const auto&, auto&) {
        // False means the trash holds no page with this id. Throwing from inside the change tells
        // the user so, where a plain return would hand back an unchanged book as if the restore
        // had worked.
        if (!pages::restore_trashed_page(book, args.page_id))
            throw Error("that page is no longer in the trash");
    });
}

model::Project restore_document(const StoreCall& call, const DocumentArgs& args)
{
    // A copy, because args is const while the document is trimmed, perhaps merged, and at last
    // moved from below.
    model::Project document = args.document;
    // Without this test the pages of one book could be written over another, since the edit below
    // loads its book by args.id.
    if (document.id != args.id)
        throw Error("that document belongs to another book");
    // The check reads the "base" member as it came in the message, not the parsed args.base. A set
    // args.base means the member was there, which is why the optional can be dereferenced.
    if (args.base)
        store::check_edit_base(*app::optional_member(call.message, "base"), args.id);
    // These checks need only the document itself, so they run before the lock is taken, and a
    // refused document costs no load or save.
    store::check_book_document(document);
    store::check_page_ids(document.pages);
    // A trash entry whose names the archives refuse is dropped, as the undo
    // drops it again under the lock (restore_undo_snapshot), not a reason to
    // refuse the document, so an entry an older version kept cannot stop
    // every later undo. One whose picture is only away stays.
    store::drop_unplain_trash_entries(document.trash);
    // A name the archives refuse would stop every later export, backup and
    // copy of the book, so the document is refused before it is kept.
    try {
        // Runs after the trash has been trimmed, so a trash entry dropped above cannot cause a
        // refusal here. Any exception is passed on with the context below added to it.
        bookzip::check_asset_names(document);
    } catch (...) {
        rethrow_with_context("that document cannot be restored");
    }
    // The lambda moves from the captured document, so it is good for one run only. Say base has
    // pages A and B, document has only A, and someone has since saved a new title: base differs
    // from book, so the merge takes B away and keeps the title. If base equals book, nothing came
    // between, and the document is used as it is. Without a base there is nothing to compare, so
    // no merge is tried.
    return edit(
        call, args.id, [&](model::Project& book, const std::filesystem::path& folder, pageart::FileChanges& files) {
            // Only the step from `document` to `base` is taken back: what
            // others saved since stays.
            if (args.base && *args.base != book)
                document = store::merge_book_changes(*args.base, document, book, store::Prefer::ours);
            book = pages::restore_undo_snapshot(std::move(document), book, folder, true, files);
        });
}

std::vector<pages::PageVersionRow> page_versions(const StoreCall& call, const PageArgs& args)
{
    // No lock is taken for this listing, so it shows the versions as they are at the moment of the
    // call.
    std::vector<pages::PageVersionRow> rows = pages::list_page_versions(call.store->projects, args.id, args.page_id);
    for (pages::PageVersionRow& row : rows) {
        // Rows without a path stay in the list as they are; only a path that is present is made
        // valid UTF-8 for the reply.
        if (row.path)
            row.path = to_valid_utf8(*row.path);
    }
    return rows;
}

std::string project_folder(const StoreCall& call, const BookArgs& args)
{
    return platform::project_dir(call.store->projects, args.id).string();
}

model::Project restore_page_version(const StoreCall& call, const PageFileArgs& args)
{
    // The lock is passed down and not taken here, so the callee decides when to hold it. Wrapping
    // this in edit would risk taking the same lock twice. The same goes for choose_page_candidate.
    return pages::restore_page_version(call.store->projects, *call.store->edit_lock, args.id, args.page_id, args.file);
}

model::Project choose_page_candidate(const StoreCall& call, const PageFileArgs& args)
{
    return pages::choose_page_candidate(call.store->projects, *call.store->edit_lock, args.id, args.page_id, args.file);
}

PairReply<model::Project, std::vector<std::string>> add_pages(const StoreCall& call, const AddPagesArgs& args)
{
    // A reference is enough, since the call owns the store state for as long as the handler runs.
    const auto& state = call.store;
    // Gives back the changed book, the list of added pages and the warnings so far; the steps
    // below build on all three.
    pages::AddedPages result =
        pages::add_pages(state->projects, state->app_data / "imports", *state->edit_lock, args.id, args.paths);
    // Imported pictures are often too small for print: say so while the
    // user still remembers where they came from. New pages have no title;
    // their measurements are kept with them.
    covercmd::measure_and_keep_pages(state->projects, *state->edit_lock, args.id, result.book, result.added);
    // The measuring step above still needs result.added, so the list is moved away only here, at
    // its last use. Swapping the two calls would leave nothing to measure.
    const kdp::PictureFacts facts = covercmd::read_picture_facts(
        result.book, platform::project_dir(state->projects, args.id), {}, std::move(result.added));
    // The print warnings are put after those the import itself gave, so the user gets one list.
    // With no preflight warnings the list stays as it was.
    for (const kdp::PreflightWarning& warning : kdp::picture_preflight(result.book, facts))
        result.warnings.push_back(warning.text);
    // Both are members of a local, which a return does not move by itself; the std::move spares
    // copying the whole book.
    return {std::move(result.book), std::move(result.warnings)};
}

} // namespace

// Edits of the document alone and plain lookups are added as synchronous, while the commands that
// switch or import pictures are added as tasks. Each handler that returns a model::Project gives
// the window the book as saved, so no separate load is needed after an edit.
void register_pages_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "new_page", Kind::synchronous, new_page);
    add_command(dispatcher, "insert_page", Kind::synchronous, insert_page);
    add_command(dispatcher, "remove_page", Kind::synchronous, remove_page);
    add_command(dispatcher, "reorder_pages", Kind::synchronous, reorder_pages);
    add_command(dispatcher, "replace_blank_after", Kind::synchronous, replace_blank_after);
    add_command(dispatcher, "clear_monochrome", Kind::synchronous, clear_monochrome);
    add_command(dispatcher, "duplicate_page", Kind::synchronous, duplicate_page);
    add_command(dispatcher, "restore_page", Kind::synchronous, restore_page);
    add_command(dispatcher, "restore_document", Kind::synchronous, restore_document);
    // The folder a book with this id has or would have.
    add_command(dispatcher, "project_folder", Kind::synchronous, project_folder, BookCheck::none);
    add_command(dispatcher, "page_versions", Kind::synchronous, page_versions);
    add_command(dispatcher, "restore_page_version", Kind::task, restore_page_version);
    add_command(dispatcher, "choose_page_candidate", Kind::task, choose_page_candidate);
    add_command(dispatcher, "add_pages", Kind::task, add_pages);
}

} // namespace folvyn::commands
