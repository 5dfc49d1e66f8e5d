#pragma once

// Two writers of one book, the window and the assistant, each change a copy
// of the document they read. A change is applied to the book as it stands
// now rather than taking its copy whole, so that neither loses what the
// other saved meanwhile.

#include "json/json_text.hpp"
#include "model/project.hpp"
#include "store/books.hpp"

#include <optional>

namespace folvyn::store {

// Which side keeps a value that both sides changed.
enum class Prefer { ours, theirs };

// `theirs` with the changes that turn `base` into `ours`. Objects are merged
// member by member. A list whose entries are all objects named by a text
// "id" (or, in the trash, by their "page"'s "id"), each name once, is merged
// entry by entry: entries either side removed go, an entry in both is
// merged, the order is the one of `ours` when it moved entries of `base`,
// else the one of `theirs`, and an entry the other side added comes in
// before the entry that follows it on that side (at the end when none
// does). A list of texts keeps what either side added and drops what either
// removed, in the order of the side preferred with the other's additions
// after. Any other value is taken from the side that changed it; a value
// both changed differently from `prefer`. A null pointer is a member that
// is absent, and an absent result is nullopt.
std::optional<Json> merge_changes(const Json* base, const Json* ours, const Json* theirs, Prefer prefer);

// What becomes of a page one side dropped altogether (from its list and its
// trash) where the other side left it as the base had it.
enum class Dropped {
    // Where `ours` dropped it, it goes to the trash: a document sent without
    // a page loses none. Where `theirs` did, it stays out (below).
    to_trash_from_ours,
    // It stays out, whichever side dropped it.
    stays_out,
};

// merge_changes over whole book documents. Then every page that `ours` or
// `theirs` holds is in one place, the page list or the trash, never both: the
// place the side that moved it chose (`prefer` when both did). A page one
// side dropped from both goes to the trash, unless it was in the trash: then
// it stays out where the other side left that entry as it was, and goes back
// into the list where the other side put it there. `theirs` is the book as
// stored now: a page it dropped altogether stays out where `ours` left it as
// it was. A page is one record wherever it ends: its members are merged as
// those of a listed page are.
model::Project merge_book_changes(const model::Project& base, const model::Project& ours, const model::Project& theirs,
    Prefer prefer, Dropped dropped = Dropped::to_trash_from_ours);

// What one piece of work (a command, a job, an assistant's turn) changed in
// one book through its own saves, as two documents that differ by those
// saves alone: `after` is the book as the work's last save left it, and
// `before` the book as stored just before its first save (or as `start` gave
// it) with what other writers saved between two of the work's saves. A
// member the work changed has in `before` its value just before the save
// that changed it, so putting `before` back over the book with `after` as
// the base takes back the work's change and nothing else.
class OwnChanges {
public:
    // Counts from this book, and only the saves of this book; otherwise from
    // the first save, and a save of a second book loses the change.
    void start(model::Project from);
    // Counts the saves this thread makes while the watch lives.
    [[nodiscard]] SaveWatch watch();

    // Both are set once a save was counted (or `start` called) and every
    // save since could be applied; none when a change was lost.
    const std::optional<model::Project>& before() const { return m_before; }
    const std::optional<model::Project>& after() const { return m_after; }
    bool lost() const { return m_lost; }
    // The step as the window reads it, {"before": book, "after": book} in
    // compact JSON; empty while there is none.
    std::string step_json() const;

private:
    void saved(const Json& before, const model::Project& after) noexcept;

    std::optional<model::Project> m_before;
    std::optional<model::Project> m_after;
    bool m_one_book = false;
    bool m_lost = false;
};

} // namespace folvyn::store
