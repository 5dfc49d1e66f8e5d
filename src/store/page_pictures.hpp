#pragma once

#include "model/project.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace folvyn::store {

// The rule for the picture names and ids of the pages a book keeps, listed
// or trashed: each is a name the book's archives carry
// (is_archive_file_name), a picture name one of the book's "art" folder. A
// name with a folder in it, "..", or an absolute path could reach a picture
// anywhere on the disk, and a name the archives refuse would stop every later
// export, backup and undo of the book, so no such name enters a book and none
// that an older version stored in its trash is ever read. A picture name of
// white space only is kept as no picture.

// Whether the folder holds a regular file of that name, and the name is one
// the archives carry (is_archive_file_name).
bool folder_holds(const std::filesystem::path& folder, std::string_view name);

// The repair of the picture names of a book that an older version, or a
// hand, stored without checking them: the names of its listed pages, its
// blank-page replacement page and its cover that the archives refuse are
// forgotten (a page's file becomes none, its history versions and candidates
// and the cover's versions go, a cover side keeps no picture), a file of white
// space only becomes none, and a trash entry whose id or file the archives
// refuse is dropped. A book stored so opens without them, so restoring a page,
// the window's undo, the book ZIP and its backups are never refused for them.
void drop_unplain_picture_names(model::Project& book);

// Settles the picture names of a page record that enters a book from
// outside the back end (a window save, a window undo, an assistant edit).
// The back end owns them: a record the stored book knows (`known`) takes its
// file, history, candidates, metrics and trace settings, and its status too
// when the files differ, whether or not the art folder holds those files
// now (a file only away, as a sync client or an image editor leaves it,
// shows again once it is back). One it does not know keeps only the history
// versions and candidates that the art folder holds; an artwork page's file
// that the art folder does not hold is cleared with what was measured and
// traced of it, so the page enters not drawn. A name among `held` (the
// pictures the current book names, whose files may be only away) counts as
// one the art folder holds. Answers whether the record may enter at all: not
// when its file is a name the archives refuse.
bool settle_entering_pictures(model::Page& page, const model::Page* known, const std::filesystem::path& art,
    const std::unordered_set<std::string>* held = nullptr);

// Refuses a list of pages with a page id the archives refuse ("A page id
// must be usable as a file name of the book: ID"), before a window save keeps
// it. Its picture names need no such check: settle_entering_pictures leaves
// only names the archives carry, so a book an older version stored with
// another name still saves.
void check_listed_page_ids(const std::vector<model::Page>& pages);

// The trash entries whose page id or file the archives refuse are dropped,
// a file of white space only becomes none, and the history versions and
// candidates they refuse are forgotten. Files only away stay named.
void drop_unplain_trash_entries(std::vector<model::TrashedPage>& trash);

// The trash of a document entering the book, settled entry by entry as
// settle_entering_pictures says, with the record the stored book keeps for
// the entry's page (its trash entry, else its listed page) as the known one;
// an entry that may not enter, or whose page id the archives refuse, is
// dropped. Without a stored book every entry counts as unknown.
void settle_entering_trash(std::vector<model::TrashedPage>& trash, const model::Project* stored,
    const std::filesystem::path& art, const std::unordered_set<std::string>* held = nullptr);

} // namespace folvyn::store
