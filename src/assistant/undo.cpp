/*
 * Keeps, for an assistant message, what is needed to take its changes to the book back, and does
 * so on request. take_undo_snapshot saves the whole book under the message id, and
 * TurnChanges::write puts the turn's own step in a partner file. undo_book_agent_message needs the
 * snapshot but can do without the step: with it, just the turn's changes are reversed, without it
 * the whole snapshot returns. Both files are then removed and the message is marked through
 * update_session. Old snapshots are pruned, after which drop_pruned_undos withdraws the offer to
 * undo.
 */
#include "assistant/undo.hpp"

#include "assistant/edits.hpp"
#include "assistant/sessions.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_parse.hpp"
#include "model/project_text_reader.hpp"
#include "model/project_value_reader.hpp"
#include "pageart/pageart.hpp"
#include "pages/pages.hpp"
#include "store/book_merge.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>

namespace folvyn::assistant {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kept_snapshots = 20;
constexpr std::string_view undone_mark = "— undone";
constexpr std::string_view no_snapshot_text = "there is no saved snapshot for that message any more";

// Keeps the 20 newest snapshots of one folder, by write time.
void prune_snapshots(const fs::path& folder)
{
    std::error_code code;
    fs::directory_iterator entries(folder, code);
    if (code)
        return;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(code)) {
        if (code)
            break;
        // A separate error code, so a file whose time cannot be read is left out of the count and
        // stays, while the walk goes on.
        std::error_code time_code;
        const fs::file_time_type time = it->last_write_time(time_code);
        if (!time_code)
            files.emplace_back(time, it->path());
    }
    if (files.size() <= kept_snapshots)
        return;
    // Pairs sort by time first and path second, which puts the oldest in front. With 23 files the
    // loop below removes indexes 0, 1 and 2.
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i + kept_snapshots < files.size(); ++i) {
        std::error_code ignored;
        fs::remove(files[i].second, ignored);
        // The partner file goes with its snapshot; this walk sees just the snapshot folder and
        // would not come across it later.
        fs::remove(turn_changes_path(files[i].second), ignored);
    }
}

// The turn's own step as TurnChanges wrote it: {"before": book, "after":
// book}. A file of an earlier version holds the book after the turn alone,
// and the snapshot stands for the book before it.
struct TurnStep {
    std::optional<model::Project> before;
    model::Project after;
};

std::optional<TurnStep> read_turn_changes(const fs::path& path)
{
    std::error_code code;
    if (!fs::is_regular_file(path, code))
        return std::nullopt;
    try {
        const std::string text = read_file_text(path);
        Json value = parse_json_value(text);
        // Tells the two forms apart: exactly the two keys "before" and "after" make a step, and
        // anything else is read as one whole book from the same text.
        if (value.is_object() && value.size() == 2 && value.contains("before") && value.contains("after"))
            return TurnStep{model::deserialize_project(std::move(value["before"])),
                model::deserialize_project(std::move(value["after"]))};
        return TurnStep{std::nullopt, model::project_from_json_text(text)};
    } catch (const std::exception&) {
        return std::nullopt; // the whole snapshot is put back
    }
}

} // namespace

model::Project take_undo_snapshot(const fs::path& projects, std::string_view book_id, std::string_view message_id)
{
    const fs::path path = undo_snapshot_path(projects, book_id, message_id);
    // The catalog's document, not the "project.json" mirror: a mirror that
    // lags behind its row would make the undo restore an older book.
    model::Project book = store::load_book(projects, book_id);
    fs::create_directories(path.parent_path());
    // Written before pruning, so the new snapshot already counts among the 20 kept.
    write_file_atomic(path, store::project_pretty_text(book));
    prune_snapshots(path.parent_path());
    return book;
}

void TurnChanges::write(const fs::path& projects, std::string_view book_id, std::string_view message_id)
{
    // Nothing is written for a turn without a change to record, nor after an earlier write has
    // failed.
    if (m_given_up || (!m_changes.after() && !m_changes.lost()))
        return;
    fs::path path;
    try {
        path = turn_changes_path(undo_snapshot_path(projects, book_id, message_id));
        std::string step = m_changes.step_json();
        if (step.empty())
            throw Error("a change of the turn could not be applied");
        fs::create_directories(path.parent_path());
        write_file_atomic(path, step);
    } catch (const std::exception&) {
        // A step left from an earlier write would lack later changes and undo just part of the
        // turn. Removing it and refusing further writes makes the undo fall back to the whole
        // snapshot. The path is still empty when building it was what failed.
        m_given_up = true;
        std::error_code ignored;
        if (!path.empty())
            fs::remove(path, ignored);
    }
}

// Changes just the session passed in; saving it is left to the caller. The path is built for
// messages marked undoable alone, and a refused id among those throws.
void drop_pruned_undos(const fs::path& projects, std::string_view book_id, Session& session)
{
    for (Message& message : session.messages) {
        std::error_code code;
        if (message.can_undo && !fs::is_regular_file(undo_snapshot_path(projects, book_id, message.id), code))
            message.can_undo = false;
    }
}

model::Project undo_book_agent_message(const app::Store& store, std::string_view book_id, std::string_view session_id,
    std::string_view message_id, std::vector<std::string>* not_back)
{
    const fs::path path = undo_snapshot_path(store.projects, book_id, message_id);
    // The window hears only that the snapshot is gone, never where it was.
    std::error_code code;
    if (!fs::is_regular_file(path, code))
        throw Error(std::string(no_snapshot_text));
    std::string text;
    try {
        text = read_file_text(path);
    } catch (...) {
        throw Error(std::string(no_snapshot_text));
    }
    model::Project stored;
    try {
        stored = model::project_from_json_text(text);
    } catch (...) {
        rethrow_with_context("that snapshot cannot be read");
    }
    const fs::path changes_path = turn_changes_path(path);
    std::optional<TurnStep> changed = read_turn_changes(changes_path);
    // Held to the end of the function, so update_session below takes its own mutex inside this
    // lock. A callback given to update_session must not take the edit lock, or two threads could
    // wait for each other.
    std::lock_guard lock(*store.edit_lock);
    model::Project restored = pageart::edit_book(store.projects, book_id,
        [&](model::Project& book, const fs::path& folder, pageart::FileChanges& files) {
            // Only what the turn changed goes back: what was changed since,
            // or beside it, stays as it is now.
            if (changed)
                stored = store::merge_book_changes(
                    changed->after, changed->before ? *changed->before : stored, book, store::Prefer::theirs);
            // The pages the undo is to bring back into the list, by id and name.
            std::vector<std::pair<std::string, std::string>> coming;
            for (const model::Page& page : stored.pages) {
                if (std::ranges::none_of(book.pages, [&](const model::Page& p) { return p.id == page.id; }))
                    coming.emplace_back(page.id, page.name);
            }
            book = pages::restore_undo_snapshot(std::move(stored), book, folder, false, files);
            check_saved_document(book);
            if (not_back) {
                not_back->clear();
                for (auto& [id, name] : coming) {
                    // A page that was due back but is still absent is reported by name, so the
                    // caller can say what the undo did not bring back.
                    if (std::ranges::none_of(book.pages, [&](const model::Page& p) { return p.id == id; }))
                        not_back->push_back(std::move(name));
                }
            }
        });
    std::error_code ignored;
    // Reached once edit_book has returned. If it throws, both files remain and the undo can be
    // tried again.
    fs::remove(path, ignored);
    fs::remove(changes_path, ignored);
    try {
        update_session(store.projects, book_id, session_id, [&](Session& session) {
            for (Message& message : session.messages) {
                if (message.id == message_id) {
                    // Should this update fail, drop_pruned_undos can still clear the flag, because
                    // the snapshot file is gone.
                    message.can_undo = false;
                    message.changed.emplace_back(undone_mark);
                }
            }
        });
    } catch (const std::exception&) {
        // The book is back; only the mark in the conversation is missing.
    }
    return restored;
}

} // namespace folvyn::assistant
