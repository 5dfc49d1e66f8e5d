#include "base/files.hpp"
#include "json/json_parse.hpp"
#include "store/book_document.hpp"
#include "store/book_merge.hpp"
#include "store/books.hpp"
#include "store_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace folvyn;
using folvyn::test::Library;

namespace {

std::optional<Json> parsed(std::string_view text)
{
    return text.empty() ? std::nullopt : std::optional<Json>(parse_json_value(text));
}

model::Page named_page(std::string id, std::string name)
{
    model::Page page;
    page.id = std::move(id);
    page.name = std::move(name);
    return page;
}

std::string page_names(const model::Project& book)
{
    std::string out;
    for (const model::Page& page : book.pages)
        out += (out.empty() ? "" : ",") + page.name;
    return out;
}

} // namespace

TEST(BookMerge, ChangesOfOneSideAreAppliedToTheOther)
{
    struct Case {
        const char* what;
        const char* base;
        const char* ours;
        const char* theirs;
        store::Prefer prefer;
        const char* merged; // "" for absent
    };
    const Case cases[] = {
        {"ours unchanged takes theirs", R"({"a":1,"b":1})", R"({"a":1,"b":1})", R"({"a":2,"b":1})", store::Prefer::ours,
            R"({"a":2,"b":1})"},
        {"each side's own member", R"({"a":1,"b":1})", R"({"a":1,"b":3})", R"({"a":2,"b":1})", store::Prefer::ours,
            R"({"a":2,"b":3})"},
        {"a member both changed, ours preferred", R"({"a":1})", R"({"a":3})", R"({"a":2})", store::Prefer::ours,
            R"({"a":3})"},
        {"a member both changed, theirs preferred", R"({"a":1})", R"({"a":3})", R"({"a":2})", store::Prefer::theirs,
            R"({"a":2})"},
        {"nested objects member by member", R"({"t":{"w":8,"h":11}})", R"({"t":{"w":6,"h":11}})",
            R"({"t":{"w":8,"h":9}})", store::Prefer::ours, R"({"t":{"w":6,"h":9}})"},
        {"a member ours removed goes, one theirs added stays", R"({"a":1})", R"({})", R"({"a":1,"n":5})",
            store::Prefer::ours, R"({"n":5})"},
        {"lists without ids are whole values", R"({"l":[1,2]})", R"({"l":[1,2,3]})", R"({"l":[0,1,2]})",
            store::Prefer::ours, R"({"l":[1,2,3]})"},
        {"texts both sides added stay, in the preferred side's order", R"({"k":["a"]})", R"({"k":["a","birds"]})",
            R"({"k":["fish","a"]})", store::Prefer::ours, R"({"k":["a","birds","fish"]})"},
        {"texts either side removed go", R"({"k":["a","b"]})", R"({"k":["b","c"]})", R"({"k":["a","b","d"]})",
            store::Prefer::theirs, R"({"k":["b","d","c"]})"},
        {"trash entries by their page's id", R"([{"page":{"id":"a"}},{"page":{"id":"b"}}])", R"([{"page":{"id":"b"}}])",
            R"([{"page":{"id":"a"}},{"page":{"id":"b"}},{"page":{"id":"c"}}])", store::Prefer::ours,
            R"([{"page":{"id":"b"}},{"page":{"id":"c"}}])"},
        {"entries by id: a rename on each side", R"([{"id":"a","n":"A"},{"id":"b","n":"B"}])",
            R"([{"id":"a","n":"A"},{"id":"b","n":"B2"}])", R"([{"id":"a","n":"A2"},{"id":"b","n":"B"}])",
            store::Prefer::ours, R"([{"id":"a","n":"A2"},{"id":"b","n":"B2"}])"},
        {"an entry theirs added stays after the one it follows", R"([{"id":"a"},{"id":"b"}])",
            R"([{"id":"a","x":1},{"id":"b"}])", R"([{"id":"a"},{"id":"new"},{"id":"b"}])", store::Prefer::ours,
            R"([{"id":"a","x":1},{"id":"new"},{"id":"b"}])"},
        {"entries both sides added, at the front and the end", R"([{"id":"a"}])", R"([{"id":"a"},{"id":"o"}])",
            R"([{"id":"t"},{"id":"a"}])", store::Prefer::ours, R"([{"id":"t"},{"id":"a"},{"id":"o"}])"},
        {"an entry ours removed goes though theirs changed it", R"([{"id":"a"},{"id":"b"}])", R"([{"id":"a"}])",
            R"([{"id":"a"},{"id":"b","f":"x.png"}])", store::Prefer::ours, R"([{"id":"a"}])"},
        {"an entry theirs removed stays gone though ours changed it", R"([{"id":"a"},{"id":"b"}])",
            R"([{"id":"a"},{"id":"b","n":1}])", R"([{"id":"a"}])", store::Prefer::ours, R"([{"id":"a"}])"},
        {"ours moved entries: its order, theirs' new entry before the one that follows it there",
            R"([{"id":"a"},{"id":"b"},{"id":"c"}])", R"([{"id":"c"},{"id":"a"},{"id":"b"}])",
            R"([{"id":"a"},{"id":"b"},{"id":"n"},{"id":"c"}])", store::Prefer::ours,
            R"([{"id":"n"},{"id":"c"},{"id":"a"},{"id":"b"}])"},
        {"theirs moved entries: its order kept", R"([{"id":"a"},{"id":"b"}])", R"([{"id":"a","x":1},{"id":"b"}])",
            R"([{"id":"b"},{"id":"a"}])", store::Prefer::ours, R"([{"id":"b"},{"id":"a","x":1}])"},
        {"repeated ids make a whole value", R"([{"id":"a"}])", R"([{"id":"a"},{"id":"a"}])",
            R"([{"id":"a"},{"id":"b"}])", store::Prefer::ours, R"([{"id":"a"},{"id":"a"}])"},
        {"absent base: ours against theirs", "", R"({"a":1,"b":2})", R"({"a":1,"c":3})", store::Prefer::ours,
            R"({"a":1,"b":2,"c":3})"},
        {"both removed it", R"({"a":1})", "", "", store::Prefer::ours, ""},
    };
    for (const Case& c : cases) {
        const std::optional<Json> base = parsed(c.base);
        const std::optional<Json> ours = parsed(c.ours);
        const std::optional<Json> theirs = parsed(c.theirs);
        const std::optional<Json> merged = store::merge_changes(
            base ? &*base : nullptr, ours ? &*ours : nullptr, theirs ? &*theirs : nullptr, c.prefer);
        EXPECT_EQ(merged, parsed(c.merged)) << c.what << ": " << (merged ? merged->dump() : "absent");
    }
}

// The window edited the book as it loaded it while another writer saved a
// renamed page, a subtitle, a trim and a new page with its picture: the
// window's save keeps all of that and adds its own rename.
TEST(BookMerge, AWindowSaveFromAnOlderDocumentKeepsWhatWasSavedSince)
{
    Library lib;
    model::Project book;
    book.id = "book";
    book.pages = {named_page("p1", "Cat 1"), named_page("p2", "Cat 2"), named_page("p3", "Cat 3")};
    store::save_book(lib.projects(), book, std::nullopt);
    const model::Project base = store::load_book(lib.projects(), "book");

    model::Project other = base;
    other.pages[1].name = "Tabby";
    other.subtitle = "Purring Pages";
    other.trim.width = 6;
    model::Page drawn = named_page("p4", "Kitten");
    drawn.file = "kitten.png";
    std::filesystem::create_directories(lib.projects() / "book" / "art");
    write_file_atomic(lib.projects() / "book" / "art" / "kitten.png", "picture bytes");
    other.pages.push_back(drawn);
    store::persist_project(lib.projects(), other);

    model::Project window = base;
    window.pages[2].name = "Lion";
    const model::Project saved = store::save_edited_book(lib.projects(), window, base);
    EXPECT_EQ(page_names(saved), "Cat 1,Tabby,Lion,Kitten");
    EXPECT_EQ(saved.subtitle, "Purring Pages");
    EXPECT_EQ(saved.trim.width, 6);
    EXPECT_EQ(saved.pages[3].file, "kitten.png");
    EXPECT_EQ(page_names(store::load_book(lib.projects(), "book")), "Cat 1,Tabby,Lion,Kitten");

    // The window's own change of a value the other writer changed wins.
    model::Project again = saved;
    again.subtitle = "Roaring Pages";
    again.pages.erase(again.pages.begin());
    model::Project moved = saved;
    moved.pages[3].name = "Kitty";
    moved.subtitle = "Mewing Pages";
    store::persist_project(lib.projects(), moved);
    const model::Project second = store::save_edited_book(lib.projects(), again, saved);
    EXPECT_EQ(page_names(second), "Tabby,Lion,Kitty");
    EXPECT_EQ(second.subtitle, "Roaring Pages");

    // Without the document it started from, a save is taken whole, as before.
    model::Project whole = base;
    whole.pages[0].name = "Only";
    EXPECT_EQ(page_names(store::save_edited_book(lib.projects(), whole)), "Only,Cat 2,Cat 3");
}

namespace {

// A book written as "A B C | X Y": its pages, then its trash, by id.
model::Project book_of(std::string_view text)
{
    model::Project book;
    book.id = "book";
    bool trash = false;
    std::size_t index = 0;
    std::string word;
    std::istringstream words{std::string(text)};
    while (words >> word) {
        if (word == "|") {
            trash = true;
            continue;
        }
        // "B=B-w" is page B named "B-w".
        const std::size_t equals = word.find('=');
        model::Page page = equals == std::string::npos ? named_page(word, word)
                                                       : named_page(word.substr(0, equals), word.substr(equals + 1));
        if (trash)
            book.trash.push_back(model::TrashedPage{std::move(page), index++, "2026-01-01T00:00:00Z"});
        else
            book.pages.push_back(std::move(page));
    }
    return book;
}

std::string text_of(const model::Project& book)
{
    std::string out = page_names(book);
    std::ranges::replace(out, ',', ' ');
    out += " |";
    for (const model::TrashedPage& entry : book.trash)
        out += " " + entry.page.name;
    return out;
}

} // namespace

// The trash is merged entry by entry, and a page ends in one place, live or
// trashed: the cases two writers met in, the window's undo (ours, preferred),
// the undo of an assistant's turn (ours the book before the turn, theirs the
// book now, theirs preferred) and a reorder beside another writer's new page.
TEST(BookMerge, EveryPageEndsInOnePlaceAndNewPagesWhereTheyWerePut)
{
    struct Case {
        const char* what;
        const char* base;
        const char* ours;
        const char* theirs;
        store::Prefer prefer;
        const char* merged;
    };
    const Case cases[] = {
        {"the window undoes removing A after another writer removed B", "B C | A", "A B C |", "C | A B",
            store::Prefer::ours, "A C | B"},
        {"the window undoes removing A after another writer restored X", "B | X A", "A B | X", "B X | A",
            store::Prefer::ours, "A B X |"},
        {"a turn that removed B is undone after the window removed A", "A C | B", "A B C |", "C | B A",
            store::Prefer::theirs, "B C | A"},
        {"a page one side restored and removed again, the other restored", "A | X", "A | X2", "A X |",
            store::Prefer::ours, "A | X2"},
        {"the same, the other side preferred", "A | X", "A | X2", "A X |", store::Prefer::theirs, "A X |"},
        {"a page one side dropped altogether goes to the trash", "A B |", "A |", "A B |", store::Prefer::ours, "A | B"},
        {"an entry one side took out of the trash stays out", "A | X Y", "A | Y", "A | X Y", store::Prefer::ours,
            "A | Y"},
        {"the window reordered, another writer appended E", "A B C D |", "D B A C |", "A B C D E |",
            store::Prefer::ours, "D B A C E |"},
        {"the window reordered, another writer put N before B", "A B C D |", "D B A C |", "A N B C D |",
            store::Prefer::ours, "D N B A C |"},
        {"the window redoes removing A after another writer renamed A", "A B |", "B | A", "A=A-o B |",
            store::Prefer::ours, "B | A-o"},
        {"the window undoes renaming B after another writer trashed B", "A B=B-w |", "A B |", "A | B=B-w",
            store::Prefer::ours, "A | B"},
        {"the window renamed B while another writer trashed it", "A B |", "A B=B-w |", "A | B", store::Prefer::ours,
            "A | B-w"},
        {"a turn that trashed P is undone after the prune dropped P", "A | P", "A P |", "A |", store::Prefer::theirs,
            "A P |"},
        {"the book as stored dropped X, which the other side left as it was", "A X |", "A=A-w X |", "A |",
            store::Prefer::ours, "A-w |"},
        {"a turn's undo after the prune took out X, which the turn never touched", "A=A-t X |", "A X |",
            "A=A-t | P1 P2", store::Prefer::theirs, "A | P1 P2"},
        {"the book as stored dropped X, which the other side renamed", "A X |", "A X=X-w |", "A |", store::Prefer::ours,
            "A | X-w"},
        {"an undo of a page the step created, beside a trash of two", "A N |", "A |", "A N | T1 T2",
            store::Prefer::ours, "A | T1 T2 N"},
        // Q's removal pruned P's entry; since, an undo brought P back: taking
        // back Q's removal brings Q, and P stays listed.
        {"the window undoes a removal whose prune took an entry now listed", "A | Q", "A Q | P", "A P | Q",
            store::Prefer::ours, "A P Q |"},
        {"the same in a turn's undo", "A | Q", "A Q | P", "A P | Q", store::Prefer::theirs, "A P Q |"},
    };
    for (const Case& c : cases) {
        model::Project ours = book_of(c.ours);
        // "X2" is X removed again: the same page, another trash entry.
        for (model::TrashedPage& entry : ours.trash) {
            if (entry.page.id == "X2") {
                entry.page = named_page("X", "X");
                entry.removed_at = "2026-02-02T00:00:00Z";
            }
        }
        const model::Project merged = store::merge_book_changes(book_of(c.base), ours, book_of(c.theirs), c.prefer);
        std::string expected = c.merged;
        if (auto at = expected.find("X2"); at != std::string::npos)
            expected.erase(at + 1, 1);
        EXPECT_EQ(text_of(merged), expected) << c.what;
        if (std::string_view(c.merged).find("X2") != std::string_view::npos) {
            ASSERT_EQ(merged.trash.size(), 1u) << c.what;
            EXPECT_EQ(merged.trash[0].removed_at, "2026-02-02T00:00:00Z") << c.what;
        }
    }
}

// A window save that takes a page out of the list moves it to the trash in
// that same write, whether or not another writer saved the book since: the
// book as stored never holds the page nowhere while only the window's undo
// remembers it.
TEST(BookMerge, AWindowSaveThatTakesAPageOutTrashesItInTheSameWrite)
{
    struct Case {
        const char* what;
        const char* renamed; // A's new name, saved by another writer after the window loaded the book
        const char* saved;
    };
    const Case cases[] = {
        {"nobody saved since", nullptr, "A B | P"},
        {"another writer renamed A since", "A-o", "A-o B | P"},
    };
    for (const Case& c : cases) {
        Library lib;
        model::Project book = book_of("A P B");
        store::save_book(lib.projects(), book, std::nullopt);
        const model::Project base = store::load_book(lib.projects(), "book");
        if (c.renamed) {
            model::Project other = base;
            other.pages[0].name = c.renamed;
            store::persist_project(lib.projects(), other);
        }

        model::Project window = base;
        std::erase_if(window.pages, [](const model::Page& page) { return page.id == "P"; });
        const model::Project saved = store::save_edited_book(lib.projects(), window, base);
        EXPECT_EQ(text_of(saved), c.saved) << c.what;
        EXPECT_EQ(text_of(store::load_book(lib.projects(), "book")), c.saved) << c.what;
        ASSERT_EQ(saved.trash.size(), 1u) << c.what;
        EXPECT_EQ(saved.trash[0].index, 1u) << c.what;
    }
}

// A piece of work renames A and adds N; another writer renames C and drops
// X (the prune took it); the work then renames C too. Its step's `before`
// holds C as the other writer left it, without X, and `after` is the book as
// stored: the two differ by the work's saves alone, so taking the step back
// keeps that writer's edits.
TEST(OwnChanges, BeforeHoldsWhatAnotherWriterSavedBetweenTwoSaves)
{
    Library lib;
    model::Project book = book_of("A B C X");
    store::save_book(lib.projects(), book, std::nullopt);
    auto change = [&](const std::function<void(model::Project&)>& edit) {
        model::Project book = store::load_book(lib.projects(), "book");
        edit(book);
        store::persist_project(lib.projects(), book);
    };
    auto rename = [&](std::string_view id, std::string name) {
        change([&](model::Project& book) { std::ranges::find(book.pages, id, &model::Page::id)->name = name; });
    };
    store::OwnChanges changes;
    changes.start(store::load_book(lib.projects(), "book"));
    {
        const store::SaveWatch watch = changes.watch();
        rename("A", "A-1");
        change([](model::Project& book) { book.pages.push_back(named_page("N", "N")); });
    }
    rename("C", "C-o");
    change([](model::Project& book) { book.pages.erase(book.pages.begin() + 3); });
    ASSERT_EQ(text_of(store::load_book(lib.projects(), "book")), "A-1 B C-o N |");
    {
        const store::SaveWatch watch = changes.watch();
        rename("C", "C-2");
    }
    ASSERT_TRUE(changes.before() && changes.after());
    EXPECT_EQ(text_of(*changes.before()), "A B C-o |");
    EXPECT_EQ(text_of(*changes.after()), "A-1 B C-2 N |");
    EXPECT_TRUE(*changes.after() == store::load_book(lib.projects(), "book"));
}
