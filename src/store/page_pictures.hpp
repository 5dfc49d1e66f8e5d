#pragma once

#include "model/project.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace folvyn::store {

// The rule for the picture names of the pages a book keeps, listed or
// trashed: each is a plain file name of the book's "art" folder. A name with
// a folder in it, "..", or an absolute path could reach a picture anywhere on
// the disk, and the book's archives refuse it, so no such name enters a book
// and none that an older version stored is ever read.

// Whether the folder holds a regular file of that name, and the name is a
// plain file name (is_plain_file_name).
bool folder_holds(const std::filesystem::path& folder, std::string_view name);

// The repair of a trash that an older version stored without checking its
// entries: an entry whose file is not a plain file name is dropped, and the
// history versions and candidates of the others that are not plain file
// names are removed. A book stored so opens without them, so restoring the
// entry, the window's undo and the book's backups are never refused for them.
void drop_unplain_trash(std::vector<model::TrashedPage>& trash);

// Settles the picture names of a page record that enters a book from
// outside the back end (a window save, a window undo, an assistant edit).
// The back end owns them: a record the stored book knows (`known`) takes its
// file, history, candidates, metrics and trace settings, and its status too
// when the files differ; one it does not know keeps only the history versions
// and candidates that the art folder holds. Answers whether the record may
// enter at all: its file is blank, or a plain file name that, for an artwork
// page, the art folder holds.
bool settle_entering_pictures(model::Page& page, const model::Page* known, const std::filesystem::path& art);

// The trash of a document entering the book, settled entry by entry as
// settle_entering_pictures says, with the record the stored book keeps for
// the entry's page (its trash entry, else its listed page) as the known one;
// an entry that may not enter is dropped. Without a stored book every entry
// counts as unknown.
void settle_entering_trash(
    std::vector<model::TrashedPage>& trash, const model::Project* stored, const std::filesystem::path& art);

} // namespace folvyn::store
