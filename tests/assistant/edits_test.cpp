/*
 * Checks the edits that can be made to a stored book by page reference or by a JSON patch, and the
 * small JSON lists that describe the outcome. Most tests build a fresh library, call one tool with
 * its context and the book's id, then load the book again, so that what was saved is compared and
 * not only what was returned. The notes in the result tell what changed and are empty when an edit
 * has no effect. A refused edit must leave the stored book as it was.
 */
#include "assistant/edits.hpp"

#include "base/error.hpp"
#include "library.hpp"
#include "platform/book_paths.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::assistant;
using Refs = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Reduces a book to its page order, which lets a whole arrangement be compared in one line.
Refs page_ids(const model::Project& book)
{
    Refs ids;
    for (const model::Page& page : book.pages)
        ids.push_back(page.id);
    return ids;
}

} // namespace

TEST(PageRef, ResolvesIdsNumbersAndNames)
{
    std::vector<model::Page> pages(4);
    pages[0].id = "a";
    pages[0].name = "Lion";
    // The second page has the id "3", which could also mean the third page. The case "3" relies on
    // this clash.
    pages[1].id = "3";
    pages[1].name = " Tiger ";
    pages[2].id = "c";
    pages[2].name = "ÉCLAIR";
    pages[3].id = "d";
    pages[3].name = "lion";
    struct Case {
        std::string reference;
        std::string answer; // the page's id, or the error
    };
    // A reference is trimmed and tried as an id, then as a page number from 1, then as a name
    // regardless of case, accents included. "LION" fits pages 1 and 4 and is refused as ambiguous.
    // "-1" and the twenty nines, too large for 64 bits, do not pass as numbers and are looked up
    // as names.
    const std::vector<Case> cases{
        {" a ", "a"},
        {"3", "3"}, // an id wins over a number
        {"+04", "d"},
        {"0004", "d"},
        {"tiger", "3"},
        {"éclair", "c"},
        {"5", "there is no page 5 — this book has 4 page(s)"},
        {"0", "there is no page 0 — this book has 4 page(s)"},
        {"  ", "no page given"},
        {"LION", "2 pages are called \"LION\" — use the id or the page number instead"},
        {"-1", "no page called \"-1\" — use the id or the page number from book_overview"},
        {"99999999999999999999", "no page called \"99999999999999999999\" — use the id or the page number from book_overview"},
    };
    for (const Case& c : cases) {
        std::string answer;
        try {
            answer = pages[resolve_page_ref(pages, c.reference)].id;
        } catch (const Error& error) {
            answer = error.what();
        }
        EXPECT_EQ(answer, c.answer) << c.reference;
    }
}

TEST(BookEdits, ReorderMovesNamedPagesFirstAndSavesOnlyAChange)
{
    // Named pages come first in the order given and the rest follow in their old order. A page
    // named twice is moved once.
    const struct {
        Refs order;
        Refs expected;
    } cases[]{
        {{"4", "2"}, {"p4", "p2", "p1", "p3", "p5"}},
        {{"2", "2"}, {"p2", "p1", "p3", "p4", "p5"}},
        {{}, {"p1", "p2", "p3", "p4", "p5"}},
    };
    for (const auto& c : cases) {
        test::AgentLibrary lib;
        lib.add_book(5);
        // The stored time of the last save shows whether the tool wrote the book at all; equal
        // content alone would not.
        const std::string saved_at = lib.load().updated_at;
        EditResult result = reorder_pages_tool(lib.context(), lib.id, c.order);
        EXPECT_EQ(page_ids(lib.load()), c.expected);
        EXPECT_EQ(page_ids(result.book), c.expected);
        if (c.order.empty()) {
            EXPECT_TRUE(result.notes.empty());
            EXPECT_EQ(lib.load().updated_at, saved_at) << "nothing changed, nothing saved";
        } else {
            EXPECT_FALSE(result.notes.empty());
        }
    }
    test::AgentLibrary lib;
    lib.add_book(5);
    // Page 2 exists and page 9 does not. The book stays in order because one bad reference refuses
    // the whole request.
    EXPECT_EQ(test::error_of([&] { reorder_pages_tool(lib.context(), lib.id, Refs{"2", "9"}); }),
        "there is no page 9 — this book has 5 page(s)");
    EXPECT_EQ(page_ids(lib.load()), (Refs{"p1", "p2", "p3", "p4", "p5"}));
}

TEST(BookEdits, AddPagesInsertsAtItsPlaceUpToTheCeiling)
{
    // The place counts from 1, so 3 means index 2. 0 is treated like 1, while a place past the
    // end, or none at all, appends after the three pages.
    const struct {
        std::optional<std::uint64_t> at;
        std::size_t first; // where the first new page lands
    } cases[]{{0, 0}, {1, 0}, {3, 2}, {99, 3}, {std::nullopt, 3}};
    for (const auto& c : cases) {
        test::AgentLibrary lib;
        lib.add_book(3);
        std::vector<model::Page> pages = build_new_pages(std::vector<NewPage>{{"  "}, {" Owl ", " an owl "}});
        // The ids are noted now because the pages are moved into the tool on the next line and
        // cannot be read afterwards.
        const Refs ids = new_page_ids(pages);
        EditResult result = add_pages_tool(lib.context(), lib.id, c.at, std::move(pages));
        const model::Project book = lib.load();
        ASSERT_EQ(book.pages.size(), 5u);
        EXPECT_EQ(book.pages[c.first].id, ids[0]);
        // A blank name is filled from the page's place among the new ones, not in the book: it is
        // "Page 1" even when the page lands fourth.
        EXPECT_EQ(book.pages[c.first].name, "Page 1");
        EXPECT_EQ(book.pages[c.first + 1].name, "Owl");
        EXPECT_EQ(book.pages[c.first + 1].prompt, "an owl");
        EXPECT_EQ(result.notes, Refs{"pages: 3 → 5 items"});
        EXPECT_EQ(collect_added_pages(book.pages, ids),
            Json::parse(R"([{"n":)" + std::to_string(c.first + 1) + R"(,"id":")" + ids[0] + R"(","name":"Page 1"},)" +
                R"({"n":)" + std::to_string(c.first + 2) + R"(,"id":")" + ids[1] + R"(","name":"Owl"}])"));
    }
    test::AgentLibrary lib;
    lib.add_book(298);
    // 298 and 3 make 301, so none of the three is added, not even the two that would fit. Exactly
    // 300 is allowed, as the next call shows.
    EXPECT_EQ(test::error_of([&] { add_pages_tool(lib.context(), lib.id, {}, build_new_pages(std::vector<NewPage>(3))); }),
        "that would take the book to 301 pages; the ceiling is 300");
    EXPECT_EQ(lib.load().pages.size(), 298u);
    add_pages_tool(lib.context(), lib.id, {}, build_new_pages(std::vector<NewPage>(2)));
    EXPECT_EQ(lib.load().pages.size(), 300u);
}

TEST(BookEdits, UpdatePagesAppliesOnlyTheGivenFields)
{
    test::AgentLibrary lib;
    model::Project book = lib.add_book(3);
    book.pages[0].title = "Old title";
    book.pages[0].border_zoom = 2;
    book.pages[0].complexity = model::Complexity::rich;
    store::persist_project(lib.store.projects, book);

    // Covers the ways a field can arrive. A blank name is ignored but an empty title clears the
    // old one; an unknown complexity or a null zoom empties the field. The array form goes by
    // position, with status eighth and zoom eleventh. The last two updates both concern p3: the
    // later status wins, and the zoom it does not mention stays.
    std::vector<PageUpdate> updates{
        deserialize_page_update(Json::parse(
            R"({"page":"1","name":"   ","title":"","complexity":"wobbly","status":null,"borderZoom":null})")),
        deserialize_page_update(Json::parse(R"({"page":"Page 2","borderZoom":10,"borderEnabled":false,"prompt":" x "})")),
        deserialize_page_update(Json::parse(R"(["p3", null, null, null, null, null, null, "done", null, null, 0.05])")),
        deserialize_page_update(Json::parse(R"({"page":"p3","status":"needs-refinement"})")),
    };
    EditResult result = update_pages_tool(lib.context(), lib.id, updates);
    const model::Project after = lib.load();
    EXPECT_EQ(after.pages[0].name, "Page 1");
    EXPECT_EQ(after.pages[0].title, "");
    EXPECT_EQ(after.pages[0].complexity, std::nullopt);
    EXPECT_EQ(after.pages[0].status, model::PageStatus::unreviewed);
    EXPECT_EQ(after.pages[0].border_zoom, std::nullopt);
    // The zoom is held between 0.2 and 4: 10 becomes 4 here, and 0.05 becomes 0.2 on the third
    // page.
    EXPECT_EQ(after.pages[1].border_zoom, 4.0);
    EXPECT_EQ(after.pages[1].border_enabled, false);
    EXPECT_EQ(after.pages[1].prompt, "x");
    EXPECT_EQ(after.pages[2].border_zoom, 0.2);
    EXPECT_EQ(after.pages[2].border_enabled, std::nullopt);
    EXPECT_EQ(after.pages[2].status, model::PageStatus::needs_refinement);
    EXPECT_FALSE(result.notes.empty());

    const std::string saved_at = after.updated_at;
    // On the way p3 turns "done" and back again, yet nothing is reported, so it is the final state
    // that is compared with the stored book.
    EXPECT_TRUE(update_pages_tool(lib.context(), lib.id, updates).notes.empty()) << "the same values again change nothing";
    EXPECT_EQ(lib.load().updated_at, saved_at);

    EXPECT_THROW(deserialize_page_update(Json::parse(R"({"name":"x"})")), Error);
    // An unknown status is an error, unlike the unknown complexity above, which only empties its
    // field.
    EXPECT_THROW(deserialize_page_update(Json::parse(R"({"page":"1","status":"finished"})")), Error);
    EXPECT_THROW(deserialize_new_page(Json::parse(R"({"hasText":"yes"})")), Error);
}

TEST(BookEdits, RemovePagesTrashesEachPageOnceAndAlwaysSaves)
{
    test::AgentLibrary lib;
    lib.add_book(4);
    // "2" and "p2" are the same page, given by number and by id, so three references remove two
    // pages and put two in the trash.
    EditResult result = remove_pages_tool(lib.context(), lib.id, Refs{"2", "p2", "Page 4"}, lib.folder());
    const model::Project book = lib.load();
    EXPECT_EQ(page_ids(book), (Refs{"p1", "p3"}));
    ASSERT_EQ(book.trash.size(), 2u);
    ASSERT_EQ(result.notes.size(), 3u);
    EXPECT_EQ(result.notes[0], "pages: 4 → 2 items");
    EXPECT_EQ(result.notes[1].rfind("trash: null → [{", 0), 0u);
    EXPECT_EQ(result.notes[2], "removed: Page 2, Page 4");
    // The shown form wraps each name in the Unicode isolate marks U+2068 and U+2069, so a
    // right-to-left name cannot reorder the text around it. The plain notes go without them.
    EXPECT_EQ(result.shown[2], "removed: \u2068Page 2\u2069, \u2068Page 4\u2069");
    // "1" is valid, but the unknown name after it stops the request before any page is removed.
    EXPECT_EQ(test::error_of([&] { remove_pages_tool(lib.context(), lib.id, Refs{"1", "nope"}, lib.folder()); }),
        "no page called \"nope\" — use the id or the page number from book_overview");
    EXPECT_EQ(lib.load().pages.size(), 2u);
}

TEST(BookEdits, UpdateSettingsMergesRepairsAndRefuses)
{
    test::AgentLibrary lib;
    lib.add_book(2);
    EditResult result =
        update_settings_tool(lib.context(), lib.id, Json::parse(R"({"trim":{"width":30},"listing":{"keywords":["a"]}})"));
    // The change is noted with the value after repair, 24.0, and a further note tells that 30 was
    // asked for.
    EXPECT_EQ(result.notes,
        (Refs{"listing.keywords: 0 → 1 items", "trim.width: 8.5 → 24.0", "trim.width was 30, clamped to 24"}));
    const model::Project book = lib.load();
    EXPECT_EQ(book.trim.width, 24);
    EXPECT_EQ(book.trim.height, 11) << "the rest of the trim stays";

    EXPECT_EQ(test::error_of([&] { update_settings_tool(lib.context(), lib.id, Json::parse(R"({"paper":"papyrus"})")); }).rfind(
                  "those settings do not fit the project document: ", 0),
        0u);
    // Comparing the whole book also covers its save time, so the refused patch was not written.
    EXPECT_EQ(lib.load(), book);
}

TEST(BookEdits, ApplyStyleAndReplaceBlank)
{
    const std::vector<settings::Style> styles{{"kawaii", "Kawaii", "cute", model::ArtMode::color, true}};
    // The lookup goes by id, trimmed but with case kept: "Kawaii" is only the style's name and
    // finds nothing.
    EXPECT_TRUE(find_named_entry(styles, "  kawaii \n"));
    EXPECT_FALSE(find_named_entry(styles, "Kawaii"));

    test::AgentLibrary lib;
    lib.add_book(2);
    EditResult applied = apply_style_tool(lib.context(), lib.id, styles[0]);
    EXPECT_EQ(lib.load().style.preset, "kawaii");
    EXPECT_EQ(lib.load().art_mode, model::ArtMode::color);
    EXPECT_FALSE(applied.notes.empty());
    EXPECT_TRUE(apply_style_tool(lib.context(), lib.id, styles[0]).notes.empty());

    model::Project book = lib.load();
    book.pdf.blank_page_between = true;
    // The tool is given just the book's id, so the setting has to be stored before the call to
    // have any effect.
    store::persist_project(lib.store.projects, book);
    std::string back;
    EditResult replaced = replace_blank_after_tool(lib.context(), lib.id, "1", back);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(lib.load().pages[1].id, back);
    std::string again;
    // Asked again, the tool finds the page already in place: it hands back the same id and adds no
    // second page.
    EXPECT_TRUE(replace_blank_after_tool(lib.context(), lib.id, "1", again).notes.empty());
    EXPECT_EQ(again, back);
}

TEST(BookEdits, RowWriters)
{
    std::vector<model::Page> pages(2);
    pages[0].name = "A";
    pages[1].name = "B";
    // The number is the place in the list counted from 1, and the keys come out in alphabetical
    // order, which the exact text comparison depends on.
    EXPECT_EQ(json_compact(page_order_to_value(pages)), R"([{"n":1,"name":"A"},{"n":2,"name":"B"}])");
    const std::vector<settings::Style> styles{{"s", "S", "p", model::ArtMode::line_art, false}};
    EXPECT_EQ(json_compact(style_list_to_value(styles)),
        R"([{"artMode":"line-art","builtin":false,"id":"s","name":"S","prompt":"p"}])");
    const std::vector<fonts::WebFontEntry> fonts{{"Lora", "serif", {"400", "700"}}};
    EXPECT_EQ(json_compact(font_list_to_value(fonts)), R"([{"category":"serif","family":"Lora","weights":["400","700"]}])");
}
