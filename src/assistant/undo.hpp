#pragma once

// Undo of one assistant turn: the book document as the catalog held it
// before the turn's first changing tool, put back over the current one
// without losing any drawing made since.

#include "app/state.hpp"
#include "assistant/records.hpp"
#include "model/project.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace folvyn::assistant {

// Writes the book's document, as the catalog holds it now, to the message's
// undo snapshot, keeps the 20 newest snapshots of the book and answers the
// document. Throws when the snapshot cannot be written.
model::Project take_undo_snapshot(
    const std::filesystem::path& projects, std::string_view book_id, std::string_view message_id);

// The book as one turn's own changes left it, written beside its undo
// snapshot (turn_changes_path) so that the undo puts back what the turn
// changed and nothing else. Each changing tool's change, from the book just
// before it to the book just after it, is applied to the snapshot's book, so
// an edit the window saved between two tools is not counted as the turn's
// (one saved while a tool runs is).
// When a change cannot be read or written the file is removed, and the undo
// puts back the whole snapshot.
class TurnChanges {
public:
    // From the snapshot's book.
    void start(model::Project snapshot) { m_book = std::move(snapshot); }
    // Around each changing tool, once the snapshot is taken.
    void before_tool(const std::filesystem::path& projects, std::string_view book_id);
    void after_tool(const std::filesystem::path& projects, std::string_view book_id, std::string_view message_id);

private:
    std::optional<model::Project> m_book;
    std::optional<model::Project> m_before;
};

// Marks the turns whose snapshot is gone (pruned, or lost) as not undoable,
// so the window does not offer an undo that can only fail.
void drop_pruned_undos(const std::filesystem::path& projects, std::string_view book_id, Session& session);

// Restores the snapshot under the store's edit lock, deletes it, marks the
// message undone in its conversation and answers the restored book. Throws
// "there is no saved snapshot for that message any more" (no path with it)
// or "that snapshot cannot be read" (with the reason as cause) and the load
// and save errors.
model::Project undo_book_agent_message(
    const app::Store& store, std::string_view book_id, std::string_view session_id, std::string_view message_id);

} // namespace folvyn::assistant
