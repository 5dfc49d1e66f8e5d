#pragma once

// Undo of one assistant turn: the book document as the catalog held it
// before the turn's first changing tool, put back over the current one
// without losing any drawing made since.

#include "app/state.hpp"
#include "assistant/records.hpp"
#include "model/project.hpp"

#include <filesystem>
#include <string_view>

namespace folvyn::assistant {

// Writes the book's document, as the catalog holds it now, to the message's
// undo snapshot and keeps the 20 newest snapshots of the book. Throws when
// the snapshot cannot be written.
void take_undo_snapshot(
    const std::filesystem::path& projects, std::string_view book_id, std::string_view message_id);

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
