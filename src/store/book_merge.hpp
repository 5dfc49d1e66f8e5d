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
// member by member; a list whose entries are all objects with a text "id" is
// merged entry by entry: entries `ours` removed go, entries it added come
// in after the entry they follow in `ours`, an entry in both is merged, and
// the order is the one of `ours` when it moved entries of `base`, else the
// one of `theirs`. Any other value is taken from the side that changed it;
// a value both changed differently from `prefer`. A null pointer is a
// member that is absent, and an absent result is nullopt.
std::optional<Json> merge_changes(const Json* base, const Json* ours, const Json* theirs, Prefer prefer);

// merge_changes over whole book documents.
model::Project merge_book_changes(
    const model::Project& base, const model::Project& ours, const model::Project& theirs, Prefer prefer);

} // namespace folvyn::store
