#pragma once

#include "artwork/artwork.hpp"
#include "base/sqlite.hpp"
#include "model/project.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace folvyn::store {

// A book's "art" folder keeps pictures its document no longer names: the
// prune of the trash leaves the pictures of the entries it drops for the
// Undo that can still bring their pages back, and a window undo, a removal
// or a save that takes a page out of the list leave theirs. Opening a book
// gives a page without a picture the file named after it (relinking), and
// must never give it one of those: they are another page's drawing; nor may
// a new picture take the name of one whose file is only away, since the
// file's return would overwrite it. So the catalog keeps, beside each book's
// row, every art name the book has given out, for as long as the book is
// there: a file that is gone from the folder cannot be told from one that is
// away.
//
// A record starts from the book's folder: when a book without one is loaded
// or saved (a book an older version saved, a folder copied in, a copy made
// from another book's folder), or a catalog is made again from the folders,
// every file its "art" folder holds counts as given out, since nothing can
// tell which of them its pages once held. Only a picture written after that,
// for a page no save named, is relinked.
//
// The program judges only an art folder it sees whole: one that is there,
// can be listed, and holds every picture the document names. A folder that
// is away (a sync client that has not brought it yet, a hand that moved it)
// or still arriving would read as one that let its pictures go. While it is
// so, no record starts from it and nothing is relinked in the book; both
// resume once the folder is whole.

// Every picture name of the art folder the document names: the file,
// candidates and history of its listed pages, its trash entries and its
// blank-page replacement page. Blank names are left out.
std::unordered_set<std::string> art_names_of(const model::Project& book);

// Whether the art folder is there, can be listed, and holds every picture
// the document names (art_names_of).
bool art_folder_whole(const std::filesystem::path& art, const model::Project& book);

// Whether the book's record has started.
bool art_record_started(sqlite::Database& db, std::string_view id);

// Starts the record of a book the catalog holds from its art folder, if it
// never was, inside the caller's write transaction; `book` is the document
// the catalog holds or is saving. Answers whether the book has a record now:
// not when the catalog no longer holds the book, nor while the folder is not
// whole (art_folder_whole; a folder that cannot be listed is said on
// standard error).
bool start_art_record(
    sqlite::Database& db, std::string_view id, const std::filesystem::path& art, const model::Project& book);

// Brings the book's record up to the document it is saving (inside the
// save's transaction, so that it never disagrees with the row), starting it
// from the folder first if it never was: the names the document names are
// recorded, and a recorded name it no longer names stays recorded for good.
// Its file may be only away (a sync client that has not brought it yet, a
// second computer that keeps old files online only) and come back, so no
// later picture may take its name. A save reads and writes only the names
// its document names and those the last save named, so it costs the same
// however many pictures the book let go. The cover pictures the document
// names are kept the same way, in a list of their own.
void record_art_names(sqlite::Database& db, const model::Project& saved, const std::filesystem::path& art);

// Every art name the book has given out, whether its last save named it or
// not. None for a book whose record has not started: nothing may be
// relinked in it.
std::optional<std::unordered_set<std::string>> art_names_given_out(sqlite::Database& db, std::string_view id);

// The names a new picture of the book's art folder may not take, beside the
// files the folder holds: every name the document names (art_names_of) and
// every name its record keeps, started or not. Their files may be only away,
// and come back. Reads the catalog once: a change that writes many pictures
// takes it once for all of them.
artwork::TakenNames art_names_taken(const std::filesystem::path& projects, const model::Project& book);

// The pictures the document names in its "cover" folder: its front, its
// back and the cover's history.
std::unordered_set<std::string> cover_names_of(const model::Project& book);

// The names a new picture of the book's "cover" folder may not take, beside
// the files the folder holds: those the document names (cover_names_of) and
// every cover picture an earlier save named, whose file may be only away.
artwork::TakenNames cover_names_taken(const std::filesystem::path& projects, const model::Project& book);

} // namespace folvyn::store
