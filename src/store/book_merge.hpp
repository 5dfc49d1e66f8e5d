#pragma once

// Two writers of one book, the window and the assistant, each change a copy
// of the document they read. A change is applied to the book as it stands
// now rather than taking its copy whole, so that neither loses what the
// other saved meanwhile.

#include "json/json_text.hpp"
#include "model/project.hpp"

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

// merge_changes over whole book documents. Then every page that `ours` or
// `theirs` holds is in one place, the page list or the trash, never both: the
// place the side that moved it chose (`prefer` when both did). A page one
// side dropped from both goes to the trash, unless it was in the trash and
// the other side left that entry as it was.
model::Project merge_book_changes(
    const model::Project& base, const model::Project& ours, const model::Project& theirs, Prefer prefer);

} // namespace folvyn::store
