#include "app/args.hpp"
#include "commands/replies.hpp"
#include "app/state.hpp"
#include "bookzip/export.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "covercmd/picture_facts.hpp"
#include "json/record_text_writer.hpp"
#include "kdp/preflight.hpp"
#include "base/unicode.hpp"
#include "model/project_arguments.hpp"
#include "model/project_value_reader.hpp"
#include "model/writers.hpp"
#include "pageart/pageart.hpp"
#include "pages/fields.hpp"
#include "pages/pages.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

namespace folvyn::commands {

namespace {

// One locked load, change and save of the book named by "id".
std::string edit_command(App& app, const CommandMessage& message,
    const std::function<pageart::BookChange(const CommandMessage&)>& read_change)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const pageart::BookChange change = read_change(message);
    return project_text(pageart::edit_book_locked(state->projects, *state->edit_lock, id, change));
}

std::string new_page(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage& m) -> pageart::BookChange {
        return [name = app::optional_string_arg(m, "name")](
                   model::Project& book, const auto&, auto&) { pages::append_new_page(book, name); };
    });
}

std::string insert_page(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage& m) -> pageart::BookChange {
        const model::PageKind kind = app::record_arg(m, "kind", model::deserialize_page_kind);
        std::optional<std::string> before = app::optional_string_arg(m, "beforePageId");
        std::string text = app::string_arg(m, "copyrightText");
        return [=](model::Project& book, const auto&, auto&) { pages::insert_page(book, kind, before, text); };
    });
}

std::string remove_page(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage& m) -> pageart::BookChange {
        return [page_id = app::string_arg(m, "pageId")](model::Project& book, const auto&,
                   pageart::FileChanges& files) { pages::remove_page_to_trash(book, page_id, files); };
    });
}

std::string reorder_pages(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage& m) -> pageart::BookChange {
        return [order = app::string_list_arg(m, "order")](
                   model::Project& book, const auto&, auto&) { pages::reorder_pages(book, order); };
    });
}

std::string replace_blank_after(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage& m) -> pageart::BookChange {
        return [page_id = app::string_arg(m, "pageId")](
                   model::Project& book, const auto&, auto&) { pages::replace_automatic_blank(book, page_id); };
    });
}

std::string clear_monochrome(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage&) -> pageart::BookChange {
        return [](model::Project& book, const auto&, pageart::FileChanges& files) {
            pages::clear_monochrome(book, files);
        };
    });
}

std::string duplicate_page(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage& m) -> pageart::BookChange {
        return [page_id = app::string_arg(m, "pageId")](
                   model::Project& book, const auto&, auto&) { pages::duplicate_page(book, page_id); };
    });
}

std::string restore_page(App& app, const CommandMessage& message)
{
    return edit_command(app, message, [](const CommandMessage& m) -> pageart::BookChange {
        return [page_id = app::string_arg(m, "pageId")](model::Project& book, const auto&, auto&) {
            if (!pages::restore_trashed_page(book, page_id))
                throw Error("that page is no longer in the trash");
        };
    });
}

std::string restore_document(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    model::Project document = model::project_argument(message.name, "document", message.payload);
    if (document.id != id)
        throw Error("that document belongs to another book");
    store::check_book_document(document);
    store::check_page_ids(document.pages);
    // A name the archives refuse would stop every later export, backup and
    // copy of the book, so the document is refused before it is kept.
    try {
        bookzip::check_asset_names(document);
    } catch (...) {
        rethrow_with_context("that document cannot be restored");
    }
    return project_text(pageart::edit_book_locked(state->projects, *state->edit_lock, id,
        [&](model::Project& book, const std::filesystem::path& folder, pageart::FileChanges& files) {
            book = pages::restore_undo_snapshot(std::move(document), book, folder, true, files);
        }));
}

std::string page_versions(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    std::vector<pages::PageVersionRow> rows = pages::list_page_versions(state->projects, id, page_id);
    for (pages::PageVersionRow& row : rows) {
        if (row.path)
            row.path = to_valid_utf8(*row.path);
    }
    return to_json_compact(rows);
}

std::string project_folder(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    return json_compact(Json(platform::project_dir(state->projects, id).string()));
}

std::string restore_page_version(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const std::string file = app::string_arg(message, "file");
    return project_text(pages::restore_page_version(state->projects, *state->edit_lock, id, page_id, file));
}

std::string choose_page_candidate(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const std::string file = app::string_arg(message, "file");
    return project_text(pages::choose_page_candidate(state->projects, *state->edit_lock, id, page_id, file));
}

std::string add_pages(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::vector<std::string> paths = app::string_list_arg(message, "paths");
    pages::AddedPages result =
        pages::add_pages(state->projects, state->app_data / "imports", *state->edit_lock, id, paths);
    // Imported pictures are often too small for print: say so while the
    // user still remembers where they came from. New pages have no title.
    const kdp::PictureFacts facts = covercmd::read_picture_facts(
        result.book, platform::project_dir(state->projects, id), {}, std::move(result.added));
    for (const kdp::PreflightWarning& warning : kdp::picture_preflight(result.book, facts))
        result.warnings.push_back(warning.text);
    return to_json_compact(PairReply{std::move(result.book), std::move(result.warnings)});
}

} // namespace

void register_pages_commands(Dispatcher& dispatcher)
{
    dispatcher.add("new_page", Kind::synchronous, new_page);
    dispatcher.add("insert_page", Kind::synchronous, insert_page);
    dispatcher.add("remove_page", Kind::synchronous, remove_page);
    dispatcher.add("reorder_pages", Kind::synchronous, reorder_pages);
    dispatcher.add("replace_blank_after", Kind::synchronous, replace_blank_after);
    dispatcher.add("clear_monochrome", Kind::synchronous, clear_monochrome);
    dispatcher.add("duplicate_page", Kind::synchronous, duplicate_page);
    dispatcher.add("restore_page", Kind::synchronous, restore_page);
    dispatcher.add("restore_document", Kind::synchronous, restore_document);
    dispatcher.add("project_folder", Kind::synchronous, project_folder);
    dispatcher.add("page_versions", Kind::synchronous, page_versions);
    dispatcher.add("restore_page_version", Kind::task, restore_page_version);
    dispatcher.add("choose_page_candidate", Kind::task, choose_page_candidate);
    dispatcher.add("add_pages", Kind::task, add_pages);
}

} // namespace folvyn::commands
