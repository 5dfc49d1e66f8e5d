#pragma once

// Undo of one assistant turn: the book document as the catalog held it
// before the turn's first changing tool, put back over the current one
// without losing any drawing made since.

#include "app/state.hpp"
#include "assistant/records.hpp"
#include "model/project.hpp"
#include "store/book_merge.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant {

// Writes the book's document, as the catalog holds it now, to the message's
// undo snapshot, keeps the 20 newest snapshots of the book and answers the
// document. Throws when the book cannot be loaded (nothing is written then)
// or the snapshot cannot be written. The caller holds the store's edit lock,
// so that a book deleted meanwhile is not brought back as a folder.
model::Project take_undo_snapshot(
    const std::filesystem::path& projects, std::string_view book_id, std::string_view message_id);

// One turn's own change, written beside its undo snapshot
// (turn_changes_path) as two books, before and after the turn's saves
// (store::OwnChanges), so that the undo puts back what the turn changed and
// nothing else. An edit the window saved meanwhile, between two tools or
// while a tool waited for a picture, is not counted as the turn's, and is
// kept where a later tool changed the same member again.
// When a change cannot be applied or written the file is removed, and the
// undo puts back the whole snapshot.
class TurnChanges {
public:
    // From the snapshot's book.
    void start(model::Project snapshot) { m_changes.start(std::move(snapshot)); }
    // Counts the saves of the book that this thread makes while the watch
    // lives: held around each changing tool once the snapshot is taken.
    [[nodiscard]] store::SaveWatch watch_saves() { return m_changes.watch(); }
    // Writes the book as the changes so far left it (or removes the file of
    // a turn whose change could not be applied). The caller holds the
    // store's edit lock and knows that the book is still there.
    void write(const std::filesystem::path& projects, std::string_view book_id, std::string_view message_id);

private:
    store::OwnChanges m_changes;
    bool m_given_up = false; // the file is gone: the undo puts back the whole snapshot
};

// Marks the turns whose snapshot is gone (pruned, or lost) as not undoable,
// so the window does not offer an undo that can only fail.
void drop_pruned_undos(const std::filesystem::path& projects, std::string_view book_id, Session& session);

// Restores the snapshot under the store's edit lock, deletes it, marks the
// message undone in its conversation and answers the restored book. The
// names of the pages it should have brought back into the list and could
// not (their pictures left the book since: a later removal pruned them from
// the trash) go to not_back, when given. Throws
// "there is no saved snapshot for that message any more" (no path with it)
// or "that snapshot cannot be read" (with the reason as cause) and the load
// and save errors.
model::Project undo_book_agent_message(const app::Store& store, std::string_view book_id, std::string_view session_id,
    std::string_view message_id, std::vector<std::string>* not_back = nullptr);

} // namespace folvyn::assistant
