#pragma once

#include "json/json_text.hpp"
#include "model/project.hpp"
#include "store/author_rules.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace folvyn::store {

// How save_book settles a book's author.
struct ExistingAuthor {
    std::string id; // must already be in the catalog
};
struct NamedAuthor {
    std::string name; // entered by the user: the strict name rules apply
};
struct LegacyAuthor {
    std::string name; // from an older or imported document: trimmed only, blank means none
};
using AuthorChoice = std::variant<ExistingAuthor, NamedAuthor, LegacyAuthor>;

// Callers that change a book take the store's edit lock, load_book, change
// the Project, persist_project (or save_book), and release the lock. These
// functions never take the lock themselves; each opens its own catalog
// connection.

// The book with this id. A book folder that the catalog does not know yet is
// imported from its "project.json" first. Repairs in memory only: the id is
// the requested one, a page whose id a page before it has (the listed pages
// first, then the trash's) gets a fresh id, the same at every read, a legacy
// `verified` "unreviewed" page becomes "done" and `verified` is cleared on
// every page, the picture names the archives refuse are forgotten, of the
// pages, the trash, the blank-page replacement and the cover alike
// (drop_unplain_picture_names: an older version, or a hand, could store one),
// every page name is as kept_page_name keeps it, the book's own texts and
// its author's name are as model::keep_book_texts keeps them, and an empty cover text list
// is filled from typeset lettering.
// Throws "invalid project id", "project ID not found" (the read error as
// cause), the parser's or the reader's error.
model::Project load_book(const std::filesystem::path& projects, std::string_view id);

// Fails as load_book fails for an id without a book ("invalid project id",
// "project ID not found" with the read error as cause), without reading the
// document; a book folder the catalog does not know yet is imported as
// load_book imports it. What a command that works on a book checks before it
// writes anything.
void check_book_exists(const std::filesystem::path& projects, std::string_view id);

// The in-memory repairs of load_book, for a document read from the catalog
// by other means.
void repair_loaded_book(model::Project& project, std::string_view id);

// Stores the book: settles the author from the choice (none: no author),
// orders back pages, fixes the blank replacement page, stamps updatedAt,
// draws the copyright and blank pages (draw_made_pages: a trim too large to
// draw is refused), refuses more than max_book_pages pages and a document
// whose "project.json" would be over max_project_json_bytes (the program
// could not read it back: "This book is too large to save: its document
// would be over 8 MiB"), writes the row in one BEGIN IMMEDIATE
// transaction, then the "project.json" mirror. The Project ends in its stored form. A failure before the commit
// rolls back and is thrown; a mirror that cannot be written is reported on
// standard error only ("Book saved; portable JSON mirror pending: ...").
void save_book(
    const std::filesystem::path& projects, model::Project& project, const std::optional<AuthorChoice>& choice);

// While it lives, every save_book of an existing book that this thread makes
// is reported to the sink once it is committed: the document as its row held
// it just before the save, read in the save's own transaction (so no other
// writer's change can fall in between), and the document as saved. Work that
// runs on other threads meanwhile is not reported. Watches nest: the newest
// one hears. The sink must not throw.
class SaveWatch {
public:
    using Sink = std::function<void(const Json& before, const model::Project& after)>;
    explicit SaveWatch(Sink sink);
    ~SaveWatch();
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    // The watch this thread's saves are reported to, or null.
    static const SaveWatch* current();
    void report(const Json& before, const model::Project& after) const { m_sink(before, after); }

private:
    Sink m_sink;
    const SaveWatch* m_outer;
};

// Book names the interface sends are at most this many characters.
inline constexpr std::size_t max_book_name_chars = 500;

// The most pages a book holds; every save refuses more ("A book holds at most
// 2,000 pages; this one has N"). A printable book has at most 828.
inline constexpr std::size_t max_book_pages = 2'000;

// Throws "Book name must be 500 characters or fewer" for a longer name and,
// unless the rule is lenient (a book folder the catalog is taking in as it
// was stored), "Book name cannot contain control characters" and
// book_name_direction_refusal.
void check_book_name(std::string_view name, NameRule rule = NameRule::strict);

// A book's own texts (its name, its subtitle, the cover's title, author line
// and text layers) hold no direction control either, for the page names'
// reason: the interface shows them inside its sentences and lists, and the
// cover prints them, where the face draws a control as a missing glyph. A
// document that sends one is refused with the sentence of its field; a book
// that comes from a catalog row, a book ZIP, a backup or a plan has them
// left out (model::keep_book_texts).
inline constexpr std::string_view book_name_direction_refusal =
    "Book name cannot contain text direction controls (U+202A to U+202E, U+2066 to U+2069)";
inline constexpr std::string_view subtitle_direction_refusal =
    "Subtitle cannot contain text direction controls (U+202A to U+202E, U+2066 to U+2069)";
inline constexpr std::string_view cover_text_direction_refusal =
    "Cover text cannot contain text direction controls (U+202A to U+202E, U+2066 to U+2069)";

// Page names follow the rule of book names: at most this many characters
// ("Page name must be 500 characters or fewer") and no control characters
// ("Page name cannot contain control characters"). Nor do they hold direction
// controls (page_name_direction_refusal): the interface shows names inside its
// sentences and lists, where one would reorder or mirror the figures and words
// that follow it. Every save checks the names of all pages, the trashed and
// the blank replacement included; a book stored with a name that breaks the
// rule loads with the name as kept_page_name keeps it.
inline constexpr std::size_t max_page_name_chars = max_book_name_chars;
inline constexpr std::string_view page_name_direction_refusal =
    "Page name cannot contain text direction controls (U+202A to U+202E, U+2066 to U+2069)";
void check_page_name(std::string_view name);

// A name that did not pass check_page_name (a stored book's, a picked file's)
// as a page keeps it: a name that passes as it is; else without its direction
// controls and, where it holds control characters or is too long, with each
// control character a space, cut to the limit with "…".
std::string kept_page_name(std::string_view name);

// The checks a whole document passes before it is saved from the interface,
// restored or brought in by an import: check_book_name, no control
// characters in the subtitle ("Subtitle cannot contain control characters"),
// no direction control in the subtitle or a cover text (the refusals above),
// at most max_book_pages pages and check_page_name for every page.
void check_book_document(const model::Project& project);

// Throws "Duplicate or empty page id" unless every page has its own id.
void check_page_ids(const std::vector<model::Page>& pages);

// Brings the book's "project.json" in line with its catalog row (after a
// crash between a commit and the mirror write, or a torn mirror): rewrites
// it when its text differs from the row's pretty form. A book whose folder is
// missing gets no mirror. Returns whether it wrote. Throws the catalog's and
// the write's errors.
bool sync_project_mirror(const std::filesystem::path& projects, std::string_view id);

// save_book with the document's own authorId as an existing author (or none).
void persist_project(const std::filesystem::path& projects, model::Project& project);

// Writes the document as pretty JSON into "project.json" of the book folder
// (created when missing) through write_file_atomic.
void write_project_mirror(const std::filesystem::path& projects, std::string_view id, const Json& document);

// The whole document as pretty JSON text with a two-space indent.
std::string project_pretty_text(const model::Project& project);

} // namespace folvyn::store
