#include "app/state.hpp"
#include "app/task_context.hpp"
#include "artwork/artwork.hpp"
#include "assistant_tools/catalogue.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/sqlite.hpp"
#include "base/unicode.hpp"
#include "bookzip/export.hpp"
#include "commands/command_fixture.hpp"
#include "json/json_parse.hpp"
#include "imgops/encode.hpp"
#include "model/project_text_reader.hpp"
#include "model/project_value_reader.hpp"
#include "model/value_writer.hpp"
#include "pageart/pageart.hpp"
#include "pages/pages.hpp"
#include "platform/slug.hpp"
#include "prompts/page_prompt.hpp"
#include "provider_standin.hpp"
#include "settings/settings.hpp"
#include "shell_core/clipboard.hpp"
#include "shell_core/file_editor.hpp"
#include "store/art_names.hpp"
#include "store/books.hpp"
#include "store/catalog.hpp"
#include "support/pdf_check.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

// A PNG of the size: white with one black square in the middle.
std::vector<std::uint8_t> png_bytes(std::uint32_t width, std::uint32_t height)
{
    return imgops::encode_png(
        test::block_picture(width, height, width / 4, height / 4, width * 3 / 4, height * 3 / 4, {0, 0, 0}));
}

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::vector<std::uint8_t>& png)
{
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 |
            png[at + 3];
    };
    return {be32(16), be32(20)};
}

class PageCommands : public test::CommandTest {
protected:
    PageCommands() { m_book = ok("create_project", {{"name", "Book"}})["id"].get<std::string>(); }

    Json book_args(Json more = Json::object())
    {
        more["id"] = m_book;
        return more;
    }

    fs::path folder() const { return m_state->projects / m_book; }
    fs::path art(const std::string& name) const { return folder() / "art" / name; }

    // A picture file outside the book, for picking.
    std::string picture_file(const std::string& name, std::uint32_t w = 40, std::uint32_t h = 30)
    {
        const fs::path path = m_dir.path() / "picked" / name;
        fs::create_directories(path.parent_path());
        write_file_atomic(path, png_bytes(w, h));
        return path.string();
    }

    model::Project stored() const { return store::load_book(m_state->projects, m_book); }

    // Appends `count` artwork pages named prefix0, prefix1, … whose pictures
    // p0.png, p1.png, … are in "art".
    void add_pictured_pages(model::Project& book, int count, const std::string& prefix)
    {
        fs::create_directories(folder() / "art");
        for (int i = 0; i < count; ++i) {
            model::Page page = pages::new_page_record(model::PageKind::artwork, prefix + std::to_string(i));
            page.file = "p" + std::to_string(i) + ".png";
            write_file_atomic(art(page.file), png_bytes(8, 8));
            book.pages.push_back(page);
        }
    }

    // Adds artwork pages from picked pictures; answers their ids.
    std::vector<std::string> add_art_pages(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(picture_file(name));
        Json reply = ok("add_pages", book_args({{"paths", paths}}));
        std::vector<std::string> ids;
        for (const Json& page : reply[0]["pages"])
            ids.push_back(page["id"]);
        return std::vector<std::string>(ids.end() - std::ptrdiff_t(names.size()), ids.end());
    }

    // Every art file is named by the stored book (or is one of `pruned`, the
    // files of trash entries a prune dropped), and every name of a stored
    // page's art points at a file.
    void expect_files_match_book(const std::set<std::string>& pruned = {})
    {
        const model::Project book = stored();
        std::set<std::string> named;
        auto add = [&](const model::Page& p) {
            if (!p.file.empty())
                named.insert(p.file);
            named.insert(p.candidates.begin(), p.candidates.end());
            for (const auto& v : p.history)
                named.insert(v.file);
        };
        for (const auto& p : book.pages)
            add(p);
        for (const auto& t : book.trash)
            add(t.page);
        add(book.pdf.blank_replacement.page);
        std::set<std::string> on_disk;
        if (fs::exists(folder() / "art"))
            for (const auto& entry : fs::directory_iterator(folder() / "art"))
                on_disk.insert(entry.path().filename().string());
        for (const std::string& name : named)
            EXPECT_TRUE(on_disk.contains(name)) << "named but missing: " << name;
        for (const std::string& name : on_disk)
            EXPECT_TRUE(named.contains(name) || pruned.contains(name) || book_draws(book, name))
                << "on disk but not named: " << name;
    }

    // Pictures the save draws itself for blank and copyright pages.
    static bool book_draws(const model::Project& book, const std::string& name)
    {
        return pageart::book_names_file(book, name);
    }

    std::string m_book;
};

std::vector<std::string> names_of(const Json& book)
{
    std::vector<std::string> names;
    for (const Json& page : book["pages"])
        names.push_back(page["name"]);
    return names;
}

TEST_F(PageCommands, NewPageNamesAndInsertShiftsTheNumberedRange)
{
    for (int i = 0; i < 3; ++i)
        ok("new_page", book_args());
    EXPECT_EQ(names_of(ok("new_page", book_args({{"name", "   "}}))).back(), "Page 4");
    EXPECT_EQ(names_of(ok("new_page", book_args({{"name", " Cats "}}))).back(), " Cats ");
    EXPECT_EQ(error("new_page", book_args({{"name", std::string("a\0b", 3)}})),
        "Page name cannot contain control characters");

    struct Case {
        bool blanks;
        std::size_t pages;
        std::optional<std::size_t> before;
        std::uint32_t start, end, want_start, want_end;
    };
    for (const Case& c : std::initializer_list<Case>{{false, 4, 2, 3, 4, 4, 5}, {false, 4, 3, 3, 4, 3, 5},
             {false, 4, {}, 3, 4, 3, 4}, {true, 2, 1, 3, 9, 5, 11}}) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, before " + std::to_string(c.before.value_or(99)));
        model::Project book = model::default_project();
        book.pdf.blank_page_between = c.blanks;
        for (std::size_t i = 0; i < c.pages; ++i)
            book.pages.push_back(pages::new_page_record(model::PageKind::artwork, "p" + std::to_string(i)));
        book.border.number_start_page = c.start;
        book.border.number_end_page = c.end;
        std::optional<std::string> before;
        if (c.before)
            before = book.pages[*c.before].id;
        pages::insert_page(book, model::PageKind::blank, before, "", std::nullopt);
        EXPECT_EQ(book.border.number_start_page, c.want_start);
        EXPECT_EQ(book.border.number_end_page, c.want_end);
        const model::Page& made = book.pages[c.before.value_or(c.pages)];
        EXPECT_EQ(made.name, "Blank page");
        EXPECT_EQ(made.status, model::PageStatus::done);
        EXPECT_EQ(made.border_enabled, false);
    }
    EXPECT_EQ(error("insert_page", book_args({{"kind", "copyright"}, {"beforePageId", "nope"}, {"copyrightText", ""}})),
        "The insertion page no longer exists");

    // The window names a blank or copyright page in its own language; without
    // a name, or with only white space, the kind's own name stays.
    const auto inserted = [&](const char* kind, const Json& name) {
        Json args = book_args({{"kind", kind}, {"beforePageId", nullptr}, {"copyrightText", ""}});
        if (!name.is_null())
            args["name"] = name;
        return names_of(ok("insert_page", args)).back();
    };
    EXPECT_EQ(inserted("copyright", "صفحة الحقوق"), "صفحة الحقوق");
    EXPECT_EQ(inserted("blank", "صفحة فارغة"), "صفحة فارغة");
    EXPECT_EQ(inserted("blank", " \t"), "Blank page");
    EXPECT_EQ(inserted("copyright", nullptr), "Copyright");
    EXPECT_EQ(error("insert_page",
                  book_args({{"kind", "blank"}, {"beforePageId", nullptr}, {"copyrightText", ""},
                      {"name", "Blank\u202e 12"}})),
        store::page_name_direction_refusal);
}

TEST_F(PageCommands, ReorderDuplicateAndBackPagesThroughTrashAndRestore)
{
    const std::vector<std::string> ids = add_art_pages({"a.png", "b.png", "c.png"});
    Json book = ok("reorder_pages", book_args({{"order", Json::array({ids[2], ids[0], ids[0], "x"})}}));
    EXPECT_EQ(names_of(book), (std::vector<std::string>{"c", "a", "b"}));

    // With blanks between pages, "a" gets a back page; a duplicate of "a"
    // goes after the back page and shares a's picture file.
    model::Project doc = stored();
    doc.pdf.blank_page_between = true;
    store::persist_project(m_state->projects, doc);
    ok("replace_blank_after", book_args({{"pageId", ids[0]}}));
    EXPECT_EQ(ok("replace_blank_after", book_args({{"pageId", ids[0]}}))["pages"].size(), 4u); // nothing more
    book = ok("duplicate_page", book_args({{"pageId", ids[0]}}));
    EXPECT_EQ(names_of(book), (std::vector<std::string>{"c", "a", "Back of a", "a (copy)", "b"}));
    EXPECT_EQ(book["pages"][3]["file"], book["pages"][1]["file"]);
    EXPECT_EQ(error("replace_blank_after", book_args({{"pageId", ids[1]}})),
        "There is no automatic blank after this page to replace");

    // Removing "a" takes its back page first; restoring the back page brings
    // "a" back first, both at their positions.
    book = ok("remove_page", book_args({{"pageId", ids[0]}}));
    EXPECT_EQ(names_of(book), (std::vector<std::string>{"c", "a (copy)", "b"}));
    ASSERT_EQ(book["trash"].size(), 2u);
    EXPECT_EQ(book["trash"][0]["page"]["name"], "Back of a");
    EXPECT_EQ(book["trash"][0]["index"], 2);
    EXPECT_EQ(book["trash"][1]["index"], 1);
    const std::string back_id = book["trash"][0]["page"]["id"];
    book = ok("restore_page", book_args({{"pageId", back_id}}));
    EXPECT_EQ(names_of(book), (std::vector<std::string>{"c", "a", "Back of a", "a (copy)", "b"}));
    EXPECT_TRUE(book["trash"].empty());
    EXPECT_EQ(error("restore_page", book_args({{"pageId", back_id}})), "that page is no longer in the trash");
    ok("remove_page", book_args({{"pageId", "no such page"}}));
    expect_files_match_book();
}

TEST_F(PageCommands, TrashKeepsFiftyEntriesAndPrunesNoFile)
{
    model::Project book = stored();
    add_pictured_pages(book, 52, "p");
    fs::create_directories(folder() / "mono");
    write_file_atomic(artwork::mono_art_path(folder(), book.pages[1].id), png_bytes(8, 8));
    book.pages[1].history = {model::PageVersion{"p1-old.png", "2026-01-01T00:00:00Z", "drawn", 8, 8}};
    write_file_atomic(art("p1-old.png"), png_bytes(8, 8));
    store::persist_project(m_state->projects, book);
    const std::vector<model::Page> all = book.pages;
    for (int i = 0; i < 51; ++i)
        ok("remove_page", book_args({{"pageId", all[std::size_t(i)].id}}));
    ASSERT_EQ(stored().trash.size(), 50u);
    EXPECT_EQ(stored().trash.front().page.name, "p1");
    ok("remove_page", book_args({{"pageId", all[51].id}}));
    const model::Project after = stored();
    ASSERT_EQ(after.trash.size(), 50u);
    EXPECT_EQ(after.trash.front().page.name, "p2");
    // The entries of p0 and p1 are gone; their pictures, history and trace stay.
    for (const std::string name : {"p0.png", "p1.png", "p1-old.png"})
        EXPECT_TRUE(fs::exists(art(name))) << name;
    EXPECT_TRUE(fs::exists(artwork::mono_art_path(folder(), all[1].id)));
    expect_files_match_book({"p0.png", "p1.png", "p1-old.png"});
}

// Removals in any order, or at the same time, never take a picture away
// from an Undo the window still offers: each of the window's Undos, taken
// back newest first as the header does, brings every page of its step back
// in its place with its picture, however many removals pruned the trash
// since. A bulk remove is one undo entry; a removal that landed while it ran
// splits it in two steps, taken back last first.
TEST_F(PageCommands, EveryUndoTheWindowOffersBringsItsRemovedPagesBackWithTheirPictures)
{
    struct Removal {
        std::vector<int> pages; // one undo entry: indexes into the book's pages
        std::vector<int> split_after; // the pages after which another entry's removal lands
    };
    struct Row {
        std::string label;
        int pages;
        std::vector<Removal> removals; // in the order they start
    };
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i)
            v.push_back(i);
        return v;
    };
    std::vector<Removal> fifty_singles;
    for (int i = 0; i < 50; ++i)
        fifty_singles.push_back({{i}, {}});
    std::vector<Removal> singles_then_bulk = fifty_singles;
    singles_then_bulk.push_back({range(50, 110), {}});
    const std::vector<Row> rows{
        {"one more removal after a bulk remove of 60", 61, {{range(0, 60), {}}, {{60}, {}}}},
        {"fifty single removals, then a bulk remove of 60", 110, singles_then_bulk},
        // The single removal lands between the bulk's 55th and 56th.
        {"a single removal while a bulk remove of 60 runs", 61, {{range(0, 60), {54}}, {{60}, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        m_book = ok("create_project", {{"name", "Book"}})["id"].get<std::string>();
        model::Project book = stored();
        add_pictured_pages(book, row.pages, "P");
        store::persist_project(m_state->projects, book);
        const std::vector<model::Page> all = book.pages;

        // The undo entries as the window records them: each a list of steps
        // {before, after}; the single removal of the third row lands inside
        // the bulk's run and so splits its entry.
        std::vector<std::vector<std::pair<Json, Json>>> entries(row.removals.size());
        Json last = ok("load_project", book_args());
        auto remove = [&](std::size_t entry, int page) {
            const Json before = last;
            last = ok("remove_page", book_args({{"pageId", all[std::size_t(page)].id}}));
            auto& steps = entries[entry];
            if (!steps.empty() && steps.back().second == before)
                steps.back().second = last;
            else
                steps.emplace_back(before, last);
        };
        for (std::size_t e = 0; e < row.removals.size(); ++e) {
            const Removal& removal = row.removals[e];
            if (e > 0 && !row.removals[e - 1].split_after.empty())
                continue; // it landed inside the previous one
            for (int page : removal.pages) {
                remove(e, page);
                if (std::ranges::find(removal.split_after, page) != removal.split_after.end())
                    for (int other : row.removals[e + 1].pages)
                        remove(e + 1, other);
            }
        }
        ASSERT_EQ(stored().trash.size(), 50u);

        // The header's Undo takes back the running action's entry first (the
        // bulk, in the third row), else the newest.
        std::vector<std::size_t> order;
        for (std::size_t e = entries.size(); e-- > 0;)
            order.push_back(e);
        if (!row.removals[0].split_after.empty())
            std::swap(order[0], order[1]);
        std::set<int> removed;
        for (const Removal& removal : row.removals)
            removed.insert(removal.pages.begin(), removal.pages.end());
        for (std::size_t e : order) {
            for (auto step = entries[e].rbegin(); step != entries[e].rend(); ++step)
                ok("restore_document", book_args({{"document", step->first}, {"base", step->second}}));
            for (int page : row.removals[e].pages)
                removed.erase(page);
            std::vector<std::string> expected;
            for (int i = 0; i < row.pages; ++i) {
                if (!removed.contains(i))
                    expected.push_back("P" + std::to_string(i));
            }
            const model::Project now = stored();
            std::vector<std::string> names;
            for (const model::Page& page : now.pages) {
                names.push_back(page.name);
                EXPECT_TRUE(fs::exists(art(page.file))) << page.name;
            }
            EXPECT_EQ(names, expected) << "after the undo of entry " << e;
        }
        for (int i = 0; i < row.pages; ++i)
            EXPECT_TRUE(fs::exists(art("p" + std::to_string(i) + ".png"))) << i;
    }
}

TEST_F(PageCommands, FailedChangeDeletesNothingOldAndLeavesNothingNew)
{
    const std::string page_id = add_art_pages({"keep.png"})[0];
    const std::string before = stored().pages[0].file;
    // A change that fails after writing a file and marking the old art unneeded.
    EXPECT_THROW(pageart::edit_book(m_state->projects, m_book,
                     [&](model::Project& book, const fs::path& f, pageart::FileChanges& files) {
                         files.art_unneeded(book.pages[0].file);
                         write_file_atomic(f / "art" / "new.png", png_bytes(4, 4));
                         files.created(f / "art" / "new.png");
                         throw Error("boom");
                     }),
        Error);
    EXPECT_TRUE(fs::exists(art(before)));
    EXPECT_FALSE(fs::exists(art("new.png")));
    // A name that is not plain never reaches the disk: the book forgets it
    // when it opens.
    model::Project book = stored();
    book.pages[0].history.push_back({"../../escape.png", "", "", 0, 0});
    store::persist_project(m_state->projects, book);
    EXPECT_EQ(error("restore_page_version", book_args({{"pageId", page_id}, {"file", "../../escape.png"}})),
        "that drawing is not one this page has had");
}

TEST_F(PageCommands, APageNotDrawnYetNeverTakesAPictureAnotherPageHoldsOrHeld)
{
    // The pages a row adds without pictures, each with the file it must have
    // once the book opens ("" for none); the pictures of other pages that
    // must stay as they were; and what else the row checks after the book
    // opened (the bulk Remove's Undo).
    struct Made {
        std::vector<std::pair<std::string, std::string>> pages;
        std::vector<std::string> others;
        std::function<void()> then;
    };
    const auto add_page = [&](const std::string& name) {
        return ok("new_page", book_args({{"name", name}}))["pages"].back()["id"].get<std::string>();
    };
    // Removes the page, then adds and removes 51 blank pages: the prune of
    // the trash drops the page's entry and keeps its picture.
    const auto remove_and_prune = [&](const std::string& page_id) {
        ok("remove_page", book_args({{"pageId", page_id}}));
        for (int i = 0; i < 51; ++i)
            ok("remove_page", book_args({{"pageId", add_page("Filler")}}));
        const model::Project book = stored();
        ASSERT_EQ(book.trash.size(), 50u);
        ASSERT_TRUE(std::ranges::none_of(book.trash, [&](const auto& entry) { return entry.page.id == page_id; }));
    };
    const auto rename = [&](const std::string& page_id, const std::string& name) {
        const Json opened = ok("load_project", book_args());
        Json edited = opened;
        for (Json& page : edited["pages"]) {
            if (page["id"] == page_id)
                page["name"] = name;
        }
        ok("save_project", {{"project", edited}, {"base", opened}});
    };
    // A removed "Page 1" that the prune dropped, its picture kept.
    const auto prune_page_1 = [&] { remove_and_prune(add_art_pages({"Page 1.png"})[0]); };
    const auto insert_page = [&](const std::string& name) {
        const Json page = ok("insert_page", book_args({{"kind", "artwork"}, {"copyrightText", ""}}))["pages"].back();
        EXPECT_EQ(page["name"], name);
        return page["id"].get<std::string>();
    };
    const fs::path catalog = m_state->projects / std::string(store::catalog_file_name);
    const std::vector<std::pair<std::string, std::function<Made()>>> rows{
        {"a new page named as a removed page the prune dropped",
            [&] {
                remove_and_prune(add_art_pages({"Page 1.png"})[0]);
                return Made{{{add_page("Page 1"), ""}}, {"page-1.png"}, {}};
            }},
        {"a page renamed to the name of a removed page the prune dropped",
            [&] {
                remove_and_prune(add_art_pages({"Page 1.png"})[0]);
                const std::string page_id = add_page("Other");
                rename(page_id, "Page 1");
                return Made{{{page_id, ""}}, {"page-1.png"}, {}};
            }},
        {"new pages named as pages of a bulk Remove of 60, whose Undo then brings them back",
            [&] {
                std::vector<std::string> names;
                for (int i = 1; i <= 60; ++i)
                    names.push_back((i < 10 ? "Design 0" : "Design ") + std::to_string(i) + ".png");
                const std::vector<std::string> removed = add_art_pages(names);
                const Json before = ok("load_project", book_args());
                Json after;
                for (const std::string& page_id : removed)
                    after = ok("remove_page", book_args({{"pageId", page_id}}));
                Made made{{}, {"design-01.png", "design-02.png", "design-03.png"}, {}};
                for (const char* name : {"Design 01", "Design 02", "Design 03"})
                    made.pages.emplace_back(add_page(name), "");
                made.then = [&, before, after] {
                    ok("restore_document", book_args({{"document", before}, {"base", after}}));
                    const model::Project book = stored();
                    ASSERT_EQ(book.pages.size(), 63u);
                    std::set<std::string> files;
                    for (const model::Page& page : book.pages) {
                        if (!page.file.empty()) {
                            EXPECT_TRUE(files.insert(page.file).second) << page.file << " is held twice";
                        }
                    }
                    EXPECT_EQ(files.size(), 60u);
                    for (const model::Page& page : book.pages) {
                        if (!page.file.empty()) {
                            EXPECT_EQ(page.file, platform::slugify(page.name) + ".png");
                        }
                    }
                };
                return made;
            }},
        {"a new page named as a live page whose earlier drawing has that name",
            [&] {
                const std::string lion = add_art_pages({"Lion.png"})[0];
                ok("replace_page_art", book_args({{"pageId", lion}, {"path", picture_file("other.png")}}));
                EXPECT_EQ(stored().pages[0].file, "lion-2.png");
                return Made{{{add_page("Lion"), ""}}, {"lion.png", "lion-2.png"}, {}};
            }},
        {"new pages of the grayscale copy of a book whose removed pages' pictures stay",
            [&] {
                std::vector<std::string> names;
                for (int i = 1; i <= 60; ++i)
                    names.push_back("Page " + std::to_string(i) + ".png");
                const std::vector<std::string> ids = add_art_pages(names);
                for (int i = 0; i < 59; ++i)
                    ok("remove_page", book_args({{"pageId", ids[std::size_t(i)]}}));
                EXPECT_TRUE(fs::exists(art("page-2.png")));
                m_book = ok("copy_book_grayscale", book_args())["id"];
                return Made{
                    {{insert_page("Page 2"), ""}, {insert_page("Page 3"), ""}}, {"page-2.png", "page-3.png"}, {}};
            }},
        {"a new page named as a pruned page, the catalog damaged and rebuilt at the next start",
            [&] {
                prune_page_1();
                const std::string page_id = add_page("Page 1");
                write_file_atomic(catalog, std::string(8192, 'x'));
                store::recover_library(m_state->projects);
                return Made{{{page_id, ""}}, {"page-1.png"}, {}};
            }},
        {"a new page named as a pruned page after the catalog was deleted",
            [&] {
                prune_page_1();
                fs::remove(catalog);
                return Made{{{add_page("Page 1"), ""}}, {"page-1.png"}, {}};
            }},
        {"a new page named as a pruned page in a book folder copied in by hand",
            [&] {
                prune_page_1();
                const std::string page_id = add_page("Page 1");
                const std::string copy = uuid_v4();
                fs::copy(folder(), m_state->projects / copy, fs::copy_options::recursive);
                m_book = copy;
                ok("list_projects", {{"page", 0}, {"pageSize", 100}});
                return Made{{{page_id, ""}}, {"page-1.png"}, {}};
            }},
        {"a new page named as a pruned page in a book whose record never started",
            [&] {
                prune_page_1();
                sqlite::Database db(catalog);
                db.prepare("DELETE FROM book_art_names WHERE book_id=?1").bind(1, std::string_view(m_book)).run();
                db.prepare("DELETE FROM book_art_records WHERE book_id=?1").bind(1, std::string_view(m_book)).run();
                return Made{{{add_page("Page 1"), ""}}, {"page-1.png"}, {}};
            }},
        {"a new page named as a pruned page, the art folder away during one new page",
            [&] {
                prune_page_1();
                add_art_pages({"Zebra.png"});
                const fs::path away = m_dir.path() / "art-away";
                fs::rename(folder() / "art", away);
                add_page("Other");
                fs::rename(away, folder() / "art");
                return Made{{{add_page("Page 1"), ""}}, {"page-1.png", "zebra.png"}, {}};
            }},
        {"a new page named as a pruned page in a book folder copied in whose art arrives after its first opening",
            [&] {
                prune_page_1();
                add_art_pages({"Zebra.png"});
                const fs::path source = folder();
                m_book = uuid_v4();
                fs::create_directories(folder());
                fs::copy(source / "project.json", folder() / "project.json");
                ok("load_project", book_args());
                fs::copy(source / "art", folder() / "art", fs::copy_options::recursive);
                return Made{{{add_page("Page 1"), ""}}, {"page-1.png", "zebra.png"}, {}};
            }},
        {"pictures written for pages that no save named are theirs, one page each",
            [&] {
                Made made{{{add_page("Sea Turtle!"), "sea-turtle.png"}, {add_page("Sea Turtle!"), ""}}, {}, {}};
                fs::create_directories(folder() / "art");
                write_file_atomic(art("sea-turtle.png"), png_bytes(8, 8));
                return made;
            }},
    };
    for (const auto& [label, make] : rows) {
        SCOPED_TRACE(label);
        m_book = ok("create_project", {{"name", "Book"}})["id"].get<std::string>();
        const Made made = make();
        std::map<std::string, std::string> pictures;
        for (const std::string& name : made.others)
            pictures[name] = read_file_text(art(name));

        // The book as it opens, then as its ZIP brings it into the library.
        const auto expect_new_pages = [&](const Json& book) {
            for (const auto& [page_id, file] : made.pages) {
                const auto page =
                    std::ranges::find_if(book["pages"], [&](const Json& p) { return p["id"] == page_id; });
                ASSERT_NE(page, book["pages"].end()) << page_id;
                EXPECT_EQ((*page)["file"], file) << (*page)["name"];
            }
        };
        expect_new_pages(ok("load_project", book_args()));
        for (const auto& [name, bytes] : pictures)
            EXPECT_EQ(read_file_text(art(name)), bytes) << name;
        expect_new_pages(ok("load_project", book_args()));

        // The archive carries the pictures the document names, no others.
        const test::TempDir outside;
        const fs::path zip = outside.path() / "book.zip";
        ok("export_book_zip", book_args({{"path", zip.string()}}));
        std::set<std::string> carried;
        std::istringstream listing(test::command_output("zipinfo -1 " + zip.string()));
        for (std::string line; std::getline(listing, line);) {
            if (line.starts_with("art/"))
                carried.insert(line.substr(4));
        }
        const std::unordered_set<std::string> named = store::art_names_of(stored());
        EXPECT_EQ(carried, std::set<std::string>(named.begin(), named.end()));
        const std::string imported = ok("import_book_zip", {{"path", zip.string()}})["id"];
        expect_new_pages(ok("load_project", {{"id", imported}}));

        if (made.then)
            made.then();
    }
}

TEST_F(PageCommands, ImportWarnsAndNamesCopies)
{
    const std::string text = (m_dir.path() / "picked" / "notes.txt").string();
    const std::string a = picture_file("Lion.PNG");
    write_file_atomic(text, std::string("not a picture"));
    const std::string b = picture_file("other/Lion.PNG");
    const fs::path bare = m_dir.path() / "picked" / "bare";
    write_file_atomic(bare, png_bytes(5, 5));
    Json reply = ok("add_pages", book_args({{"paths", Json::array({a, text, b, bare.string()})}}));
    EXPECT_EQ(names_of(reply[0]), (std::vector<std::string>{"Lion", "Lion", "bare"}));
    EXPECT_EQ(reply[0]["pages"][0]["file"], "lion.png");
    EXPECT_EQ(reply[0]["pages"][1]["file"], "lion-2.png");
    EXPECT_EQ(reply[0]["pages"][2]["file"], "bare.png");
    EXPECT_TRUE(reply[0]["pages"][0]["metrics"].is_object()); // measured to warn, and kept
    EXPECT_EQ(read_file_bytes(art("bare.png")), read_file_bytes(bare));
    ASSERT_EQ(reply[1].size(), 2u) << reply[1].dump();
    EXPECT_EQ(reply[1][0], text + ": cannot read " + text + " (unsupported or corrupt image)");
    // After the files that could not be used, what the new pages will print like.
    EXPECT_EQ(reply[1][1].get<std::string>().rfind(
                  "3 pages print below 200 ppi and will look soft or blocky: \u201cLion\u201d (", 0),
        0u)
        << reply[1][1];
    EXPECT_EQ(ok("add_pages", book_args({{"paths", Json::array()}}))[1], Json::array());

    // An art folder that cannot take the copy: the warning carries the system's reason.
    fs::remove_all(folder() / "art");
    write_file_atomic(folder() / "art", std::string("in the way"));
    reply = ok("add_pages", book_args({{"paths", Json::array({a})}}));
    ASSERT_EQ(reply[1].size(), 1u) << reply[1].dump();
    EXPECT_EQ(reply[1][0], a + ": cannot create " + (folder() / "art").string() + ": Not a directory");
}

TEST_F(PageCommands, ImportSaysAPictureIsTooLargeNotCorrupt)
{
    const std::string wide = picture_file("wide.png", 30001, 1);
    Json reply = ok("add_pages", book_args({{"paths", Json::array({wide})}}));
    EXPECT_TRUE(reply[0]["pages"].empty());
    ASSERT_EQ(reply[1].size(), 1u) << reply[1].dump();
    EXPECT_EQ(reply[1][0],
        wide + ": cannot read " + wide +
            " (too large to decode: the image is 30001 x 1 px; at most 30000 px per side can be decoded)");
}

TEST_F(PageCommands, HistoryKeepsThirtyAndRestoreAndCandidatesSwitchArt)
{
    const std::string page_id = add_art_pages({"Lion & Cub!.png"})[0];
    const std::string first = stored().pages[0].file;
    const std::string picked = picture_file("next.png");
    Json book;
    for (int i = 0; i < 31; ++i)
        book = ok("replace_page_art", book_args({{"pageId", page_id}, {"path", picked}}));
    const Json& page = book["pages"][0];
    EXPECT_EQ(page["history"].size(), 30u);
    EXPECT_EQ(page["history"][0]["how"], "replaced by hand");
    EXPECT_EQ(page["file"], "lion-cub-32.png");
    EXPECT_FALSE(fs::exists(art(first))); // the 31st entry's file is gone
    EXPECT_TRUE(page.contains("metrics"));

    // Restore an older drawing: the current one goes to the history, the
    // restored one leaves it.
    const std::string older = page["history"][5]["file"];
    book = ok("restore_page_version", book_args({{"pageId", page_id}, {"file", older}}));
    EXPECT_EQ(book["pages"][0]["file"], older);
    EXPECT_EQ(book["pages"][0]["history"][0]["how"], "replaced by a restore");
    EXPECT_EQ(book["pages"][0]["history"].size(), 30u);
    for (const Json& v : book["pages"][0]["history"])
        EXPECT_NE(v["file"], older);
    struct Case {
        std::string command, file, message;
    };
    for (const Case& c :
        std::vector<Case>{{"restore_page_version", " " + older, "that drawing is not one this page has had"},
            {"choose_page_candidate", older, "that image is not one of this page's alternatives"}}) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(error(c.command, book_args({{"pageId", page_id}, {"file", c.file}})), c.message);
    }
    const std::string gone = book["pages"][0]["history"][1]["file"];
    const std::vector<std::uint8_t> kept = read_file_bytes(art(gone));
    fs::remove(art(gone));
    EXPECT_EQ(error("restore_page_version", book_args({{"pageId", page_id}, {"file", gone}})),
        "that drawing is no longer in the book folder");
    write_file_atomic(art(gone), kept);

    // Candidates: an unreadable picture is left out; choosing switches the art.
    app::TaskContext context = app::task_context(*m_state);
    const model::Project with = pageart::store_page_candidates(
        context, m_book, page_id, {png_bytes(9, 9), {1, 2, 3}, png_bytes(7, 7)}, "generated");
    ASSERT_EQ(with.pages[0].candidates.size(), 2u);
    EXPECT_EQ(with.pages[0].file, with.pages[0].candidates[0]);
    book = ok("choose_page_candidate", book_args({{"pageId", page_id}, {"file", with.pages[0].candidates[1]}}));
    EXPECT_EQ(book["pages"][0]["file"], with.pages[0].candidates[1]);
    EXPECT_EQ(book["pages"][0]["metrics"]["width"], 7);
    EXPECT_EQ(book["pages"][0]["history"].size(), 30u);
    EXPECT_THROW(pageart::store_page_candidates(context, m_book, page_id, {{1}, {2}}, "generated"), Error);
    expect_files_match_book();
}

TEST_F(PageCommands, MonochromeTraceGoesStaleWithNewArt)
{
    const std::string page_id = add_art_pages({"sun.png"})[0];
    Json reply = ok("process_monochrome_page", book_args({{"pageId", page_id}}));
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0]["artMode"], "monochrome");
    EXPECT_EQ(reply[0]["pages"][0]["monoProcessed"], true);
    EXPECT_EQ(reply[1]["width"], 40);
    const fs::path trace = artwork::mono_art_path(folder(), page_id);
    EXPECT_TRUE(fs::exists(trace));

    Json book = ok("replace_page_art", book_args({{"pageId", page_id}, {"path", picture_file("moon.png")}}));
    EXPECT_EQ(book["pages"][0]["monoProcessed"], false);
    EXPECT_TRUE(book["pages"][0]["metrics"].value("monoInk", Json()).is_null());
    EXPECT_EQ(book["pages"][0]["metrics"]["width"], 40);
    EXPECT_FALSE(fs::exists(trace));

    ok("process_monochrome_page", book_args({{"pageId", page_id}}));
    book = ok("refresh_page_art", book_args({{"pageId", page_id}}));
    EXPECT_EQ(book["pages"][0]["monoProcessed"], true);
    EXPECT_TRUE(fs::exists(trace));
    book = ok("clear_monochrome", book_args());
    EXPECT_EQ(book["artMode"], "line-art");
    EXPECT_FALSE(fs::exists(trace));

    // A trace that fails during a refresh is told, not dropped.
    ok("process_monochrome_page", book_args({{"pageId", page_id}}));
    write_file_atomic(art(stored().pages[0].file), std::string("edited into garbage"));
    book = ok("refresh_page_art", book_args({{"pageId", page_id}}));
    EXPECT_EQ(book["pages"][0]["monoProcessed"], false);
    EXPECT_TRUE(book["pages"][0].value("metrics", Json()).is_null());
    EXPECT_FALSE(fs::exists(trace));
    const auto note = m_harness.window().wait_for("book-agent-note", std::chrono::seconds(5));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->json.rfind("\"Could not trace \\\"sun\\\" again: ", 0), 0u) << note->json;

    const std::string blank =
        ok("insert_page", book_args({{"kind", "blank"}, {"copyrightText", ""}}))["pages"][1]["id"];
    EXPECT_EQ(error("process_monochrome_page", book_args({{"pageId", blank}})),
        "page \"Blank page\" is not set to be traced");
    EXPECT_EQ(error("process_monochrome_page", book_args({{"pageId", "blank-replacement"}})), "page not found");
}

// A colour picture whose colour areas the trace's tint covers is marked so on
// its page; the mark goes with line art in its place, traced again or new.
TEST_F(PageCommands, ColourAreasTracedIntoScreensAreMarked)
{
    const imgops::RgbImage colour = test::block_picture(40, 30, 10, 8, 30, 22, {200, 30, 30});
    imgops::RgbImage lines = test::block_picture(40, 30, 10, 8, 30, 22, {0, 0, 0});
    imgops::paste(lines, imgops::solid_rgb_image(18, 12, imgops::white), 11, 9);
    const fs::path picked = m_dir.path() / "picked" / "rose.png";
    test::write_png(picked, colour);
    Json book = ok("add_pages", book_args({{"paths", {picked.string()}}}))[0];
    const std::string page_id = book["pages"][0]["id"];
    const auto marked = [](const Json& book) { return book["pages"][0].value("monoColourScreened", false); };

    Json reply = ok("process_monochrome_page", book_args({{"pageId", page_id}}));
    EXPECT_TRUE(marked(reply[0]));
    EXPECT_TRUE(stored().pages[0].mono_colour_screened);

    // The drawing redrawn as line art in its own file, then traced again.
    const fs::path drawing = art(stored().pages[0].file);
    test::write_png(drawing, lines);
    book = ok("refresh_page_art", book_args({{"pageId", page_id}}));
    EXPECT_EQ(book["pages"][0]["monoProcessed"], true);
    EXPECT_FALSE(marked(book));
    EXPECT_FALSE(stored().pages[0].mono_colour_screened);

    test::write_png(drawing, colour);
    EXPECT_TRUE(marked(ok("refresh_page_art", book_args({{"pageId", page_id}}))));
    // New line art drops the trace and the mark with it; its own trace leaves none.
    test::write_png(picked, lines);
    book = ok("replace_page_art", book_args({{"pageId", page_id}, {"path", picked.string()}}));
    EXPECT_EQ(book["pages"][0]["monoProcessed"], false);
    EXPECT_FALSE(marked(book));
    EXPECT_FALSE(marked(ok("process_monochrome_page", book_args({{"pageId", page_id}}))[0]));
}

TEST_F(PageCommands, PreviewSizesAndMetricsProgress)
{
    const std::string wide = picture_file("wide.png", 3000, 6);
    ok("add_pages", book_args({{"paths", Json::array({wide})}}));
    add_art_pages({"one.png", "two.png"});
    const std::string page_id = stored().pages[0].id;
    for (auto [size, longest] :
        std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 64}, {64, 64}, {10000, 2400}}) {
        SCOPED_TRACE(size);
        const std::string url = ok("page_preview", book_args({{"pageId", page_id}, {"size", size}, {"raw", true}}));
        ASSERT_EQ(url.rfind("data:image/png;base64,", 0), 0u);
        EXPECT_EQ((url.size() - 22) % 4, 0u);
        EXPECT_EQ(png_size(*base64_decode(url.substr(22))).first, longest);
    }
    Json mono = ok("mono_preview", book_args({{"pageId", page_id}, {"size", 100}}));
    EXPECT_EQ(mono[1]["width"], 3000);

    ok("ensure_page_metrics", book_args({{"force", false}}));
    const std::size_t before = m_harness.window().events().size();
    ok("ensure_page_metrics", book_args({{"force", true}}));
    std::vector<std::string> payloads;
    const auto events = m_harness.window().events();
    for (std::size_t i = before; i < events.size(); ++i)
        if (events[i].name == "metrics-progress")
            payloads.push_back(events[i].json);
    EXPECT_EQ(payloads,
        (std::vector<std::string>{R"({"done":0,"label":"wide","total":3})", R"({"done":1,"label":"one","total":3})",
            R"({"done":2,"label":"two","total":3})", R"({"done":3,"label":"done","total":3})"}));
}

TEST_F(PageCommands, ConcurrentPageCommandsAndSavesLoseNothing)
{
    const std::vector<std::string> seed = add_art_pages({"s1.png", "s2.png"});
    const std::string picked = picture_file("new.png");
    constexpr int rounds = 6;
    std::vector<std::thread> threads;
    // Page list changes, art changes and long passes that merge under the lock.
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("add_pages", book_args({{"paths", Json::array({picked})}}));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("new_page", book_args());
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("insert_page", book_args({{"kind", "blank"}, {"copyrightText", ""}, {"beforePageId", seed[1]}}));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("replace_page_art", book_args({{"pageId", seed[0]}, {"path", picked}}));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("ensure_page_metrics", book_args({{"force", true}}));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("refresh_page_art", book_args({{"pageId", seed[1]}}));
    });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(stored().pages.size(), 2u + 3 * rounds);
    EXPECT_EQ(stored().pages[0].history.size(), std::size_t(rounds));

    // Saves of the interface's document beside art and metrics changes: the
    // saved subtitle and every page survive.
    threads.clear();
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            Json doc = ok("load_project", book_args());
            doc["subtitle"] = "v" + std::to_string(i);
            ok("save_project", {{"project", doc}});
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("replace_page_art", book_args({{"pageId", seed[1]}, {"path", picked}}));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("ensure_page_metrics", book_args({{"force", true}}));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            ok("process_monochrome_page", book_args({{"pageId", seed[0]}}));
    });
    for (std::thread& t : threads)
        t.join();
    const model::Project book = stored();
    EXPECT_EQ(book.subtitle, "v" + std::to_string(rounds - 1));
    EXPECT_EQ(book.pages.size(), 2u + 3 * rounds);
    expect_files_match_book();
}

TEST_F(PageCommands, ArtStampPathAndAssets)
{
    Json assets = ok("page_assets", book_args());
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]["pageId"], "blank-replacement");
    EXPECT_TRUE(assets[0]["artPath"].is_null());

    const std::string page_id = add_art_pages({"ten.png"})[0];
    const fs::path file = art(stored().pages[0].file);
    write_file_atomic(file, std::string("0123456789"));
    fs::last_write_time(file,
        std::chrono::file_clock::from_sys(
            std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(500))));
    EXPECT_EQ(ok("page_art_stamp", book_args({{"pageId", page_id}})), "10:500");
    EXPECT_EQ(ok("page_art_path", book_args({{"pageId", page_id}})), file.string());
    assets = ok("page_assets", book_args());
    EXPECT_EQ(assets[0]["artPath"], file.string());
    EXPECT_TRUE(assets[0]["monoPath"].is_null());
    fs::remove(file);
    for (const std::string& id : {page_id, std::string("nope")})
        EXPECT_EQ(ok("page_art_stamp", book_args({{"pageId", id}})), "");
    EXPECT_EQ(
        error("page_art_path", book_args({{"pageId", page_id}})), "the artwork file is missing from the book folder");
    EXPECT_EQ(
        error("page_art_path", book_args({{"pageId", "blank-replacement"}})), "this page has no artwork to edit yet");
}

// The ratio itself is the print report's (tests/kdp); the history names its grades.
TEST(PageVersionResolution, VerdictByGrade)
{
    EXPECT_EQ(pages::resolution_verdict(kdp::ResolutionGrade::low), "low resolution for KDP");
    EXPECT_EQ(pages::resolution_verdict(kdp::ResolutionGrade::upscaled), "upscaled to 300 DPI on export");
    EXPECT_EQ(pages::resolution_verdict(kdp::ResolutionGrade::fine), std::nullopt);
}

TEST_F(PageCommands, VersionsListTheCurrentDrawingThenItsHistory)
{
    EXPECT_EQ(ok("page_versions", book_args({{"pageId", "blank-replacement"}})), Json::array());
    EXPECT_EQ(error("page_versions", book_args({{"pageId", "nope"}})), "page not found");

    const std::string page_id = add_art_pages({"cat.png"})[0];
    model::Project book = stored();
    book.border.enabled = true;
    model::Page& page = book.pages[0];
    page.metrics = model::PageMetrics{};
    const double area_w = prompts::art_area_inches(book, page).width_in;
    auto px = [&](double dpi) { return std::uint32_t(std::lround(dpi * area_w)); };
    page.metrics->width = px(350);
    page.metrics->height = 10;
    write_file_atomic(art("kept.png"), png_bytes(4, 4));
    page.history = {{"kept.png", "2026-01-02T03:04:05Z", "replaced by hand", px(199.7), 10},
        {"gone.png", "2026-01-01T00:00:00Z", "generated", px(250), 10}, {"../x.png", "", "odd", 0, 0}};
    store::persist_project(m_state->projects, book);

    // "../x.png" is not a name of the book: forgotten when the book opens.
    const Json rows = ok("page_versions", book_args({{"pageId", page_id}}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["file"], page.file);
    EXPECT_EQ(rows[0]["how"], "in the book now");
    EXPECT_EQ(rows[0]["current"], true);
    EXPECT_EQ(rows[0]["path"], art(page.file).string());
    EXPECT_EQ(rows[0]["at"].get<std::string>().size(), 20u); // "YYYY-MM-DDTHH:MM:SSZ"
    EXPECT_EQ(rows[0]["dpi"], 350);
    EXPECT_TRUE(rows[0]["resolution"].is_null());

    EXPECT_EQ(rows[1]["at"], "2026-01-02T03:04:05Z");
    EXPECT_EQ(rows[1]["how"], "replaced by hand");
    EXPECT_EQ(rows[1]["current"], false);
    EXPECT_EQ(rows[1]["path"], art("kept.png").string());
    EXPECT_EQ(rows[1]["resolution"], "low resolution for KDP");
    EXPECT_EQ(rows[2]["resolution"], "upscaled to 300 DPI on export");
    EXPECT_TRUE(rows[2]["path"].is_null()); // no such file
    const std::vector<std::string> keys{"file", "at", "how", "width", "height", "dpi", "resolution", "path", "current"};
    std::vector<std::string> written;
    for (const auto& [key, value] : rows[0].items())
        written.push_back(key);
    std::ranges::sort(written);
    std::vector<std::string> sorted = keys;
    std::ranges::sort(sorted);
    EXPECT_EQ(written, sorted);
}

// An earlier drawing's resolution is the one the page prints at once it is
// chosen: its own ink box placed as the whitespace trim places it, not the
// whole picture (which, with white margins, read twice as sharp).
TEST_F(PageCommands, AnEarlierDrawingIsStatedAtTheResolutionThePagePrintsAtOnceChosen)
{
    const std::string page_id = add_art_pages({"cat.png"})[0];
    model::Project book = stored();
    ASSERT_TRUE(book.pdf.trim_whitespace);
    write_file_atomic(art("wide.png"), png_bytes(80, 60)); // the ink is the middle half
    book.pages[0].history = {{"wide.png", "2026-01-02T03:04:05Z", "replaced by hand", 80, 60}};
    store::persist_project(m_state->projects, book);

    const Json rows = ok("page_versions", book_args({{"pageId", page_id}}));
    ASSERT_EQ(rows.size(), 2u);
    ok("restore_page_version", book_args({{"pageId", page_id}, {"file", "wide.png"}}));
    const Json report = ok("geometry", book_args());
    std::optional<double> printed;
    for (const Json& warning : report["preflight"])
        for (const Json& page : warning["pages"])
            if (page["id"] == page_id && page["ppi"].is_number())
                printed = page["ppi"].get<double>();
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(rows[1]["dpi"], std::lround(*printed));
    // And chosen, it is the drawing in the book, at the same figure.
    EXPECT_EQ(ok("page_versions", book_args({{"pageId", page_id}}))[0]["dpi"], std::lround(*printed));
}

TEST_F(PageCommands, RestoreDocumentPutsAnEarlierBookBackAndKeepsEveryDrawing)
{
    const std::vector<std::string> ids = add_art_pages({"a.png", "b.png"});
    Json earlier = ok("load_project", {{"id", m_book}});
    const std::string a1 = earlier["pages"][0]["file"];
    earlier["name"] = "Earlier name";
    Json ghost = earlier["pages"][1];
    ghost["id"] = "ghost";
    ghost["file"] = "ghost.png"; // its drawing is not in the folder
    earlier["pages"].push_back(ghost);

    // Since then: A redrawn and traced, B removed, C added.
    ok("replace_page_art", book_args({{"pageId", ids[0]}, {"path", picture_file("a2.png")}}));
    ok("process_monochrome_page", book_args({{"pageId", ids[0]}}));
    ok("remove_page", book_args({{"pageId", ids[1]}}));
    const std::string c_id = add_art_pages({"c.png"})[0];
    const model::Project before = stored();
    const std::string a2 = before.pages[0].file;
    ASSERT_TRUE(fs::exists(artwork::mono_art_path(folder(), ids[0])));

    Json other = earlier;
    other["id"] = "another-book";
    EXPECT_EQ(error("restore_document", book_args({{"document", other}})), "that document belongs to another book");
    EXPECT_EQ(stored(), before);
    // Every name a restored document brings must be one the archives carry,
    // or the book could never be exported, backed up or copied again.
    struct Refused {
        std::string label;
        std::function<void(Json&)> change;
        std::string error;
    };
    const std::vector<Refused> refused{
        {"history outside the book",
            [](Json& d) {
                d["pages"][0]["history"] = {{{"file", "../../../../canary.png"}}};
            },
            "that document cannot be restored: Unsafe archive path: ../../../../canary.png"},
        {"candidate in a folder", [](Json& d) { d["pages"][0]["candidates"] = {"art/x.png"}; },
            "that document cannot be restored: Expected an asset filename: art/x.png"},
        {"cover version ending in a dot",
            [](Json& d) {
                d["cover"]["versions"] = {{{"slot", "front"}, {"file", "x."}, {"at", ""}}};
            },
            "that document cannot be restored: Unsafe archive path: x."},
        {"page id that is a path", [](Json& d) { d["pages"][0]["id"] = "../p"; },
            "that document cannot be restored: Unsafe archive path: ../p"},
        {"control character in the name", [](Json& d) { d["name"] = "Bell\a"; },
            "Book name cannot contain control characters"},
        {"NUL in a page's name", [](Json& d) { d["pages"][0]["name"] = std::string("a\0b", 3); },
            "Page name cannot contain control characters"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.label);
        Json hostile = earlier;
        r.change(hostile);
        EXPECT_EQ(error("restore_document", book_args({{"document", hostile}})), r.error);
        EXPECT_EQ(stored(), before);
    }

    const Json book = ok("restore_document", book_args({{"document", earlier}}));
    EXPECT_EQ(book["name"], "Earlier name");
    EXPECT_EQ(book["createdAt"], before.created_at);
    ASSERT_EQ(book["pages"].size(), 2u); // A and B; the ghost page stays out
    const Json& a = book["pages"][0];
    EXPECT_EQ(a["id"], ids[0]);
    EXPECT_EQ(a["file"], a1); // the earlier drawing still exists and wins
    ASSERT_FALSE(a["history"].empty());
    EXPECT_EQ(a["history"][0]["file"], a2);
    EXPECT_EQ(a["history"][0]["how"], "replaced by undo");
    for (const Json& v : a["history"])
        EXPECT_NE(v["file"], a1);
    EXPECT_EQ(a["monoProcessed"], false); // the trace was of the newer drawing
    EXPECT_FALSE(fs::exists(artwork::mono_art_path(folder(), ids[0])));
    EXPECT_EQ(book["pages"][1]["id"], ids[1]);
    // The ghost page, which the book keeps nowhere else, waits in the trash
    // with its picture's name, which may be only away; C goes there at its
    // former position.
    ASSERT_EQ(book["trash"].size(), 2u);
    EXPECT_EQ(book["trash"][0]["page"]["id"], "ghost");
    EXPECT_EQ(book["trash"][0]["page"]["file"], "ghost.png");
    EXPECT_EQ(book["trash"][0]["index"], 2);
    EXPECT_EQ(book["trash"][1]["page"]["id"], c_id);
    EXPECT_EQ(book["trash"][1]["index"], 1);
    EXPECT_EQ(book, ok("load_project", {{"id", m_book}}));
    write_file_atomic(art("ghost.png"), png_bytes(4, 4)); // the ghost's drawing is back
    expect_files_match_book();
}

TEST_F(PageCommands, OpenInEditorTakesOnlyFilesOfTheProjectsFolder)
{
    auto editor = std::make_shared<shell_core::RecordingFileEditor>();
    m_harness.app().manage<shell_core::FileEditor>(editor);
    add_art_pages({"edit.png"});
    const fs::path file = art(stored().pages[0].file);
    fs::create_directories(m_dir.path() / "projects2");
    write_file_atomic(m_dir.path() / "projects2" / "x.png", png_bytes(2, 2));
    write_file_atomic(m_dir.path() / "secret.png", png_bytes(2, 2));
    fs::create_symlink(m_dir.path() / "secret.png", folder() / "art" / "link.png");
    for (const fs::path& refused : {m_dir.path() / "projects2" / "x.png", m_state->projects / ".." / "secret.png",
             folder() / "art" / "link.png", fs::path("projects/x.png")}) {
        EXPECT_EQ(error("open_in_editor", {{"path", refused.string()}}),
            "only this app's own files can be opened for editing")
            << refused;
    }
    fs::remove(folder() / "art" / "link.png");
    EXPECT_TRUE(editor->opened().empty());
    EXPECT_EQ(ok("open_in_editor", {{"path", file.string()}}), Json());
    EXPECT_EQ(editor->opened(), std::vector<fs::path>{fs::canonical(file)});
}

TEST_F(PageCommands, PasteAndCopyPicturesThroughTheClipboard)
{
    auto clipboard = std::make_shared<shell_core::MemoryClipboard>();
    m_harness.app().manage<shell_core::Clipboard>(clipboard);
    const std::string page_id = add_art_pages({"paste.png"})[0];
    const std::string first = stored().pages[0].file;

    EXPECT_EQ(error("paste_page_art", book_args({{"pageId", page_id}})),
        "The clipboard has no picture \u2014 copy an image (not a file), then press Paste picture again");
    clipboard->set_png(png_bytes(20, 10));
    EXPECT_EQ(error("paste_page_art", book_args({{"pageId", "nope"}})), "page not found");
    const Json book = ok("paste_page_art", book_args({{"pageId", page_id}}));
    const Json& page = book["pages"][0];
    EXPECT_NE(page["file"], first);
    EXPECT_EQ(page["history"][0]["file"], first);
    EXPECT_EQ(page["history"][0]["how"], "pasted from the clipboard");
    EXPECT_EQ(page["metrics"]["width"], 20);

    clipboard->set_text("something else");
    ok("copy_page_image", book_args({{"pageId", page_id}, {"original", true}}));
    ASSERT_TRUE(clipboard->png());
    EXPECT_EQ(png_size(*clipboard->png()), std::pair(20u, 10u));

    // A failure leaves the clipboard as it was.
    struct Case {
        std::string page_id;
        bool original;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"blank-replacement", true, "This page has no original artwork"}, {"nope", false, "page not found"}}) {
        EXPECT_EQ(error("copy_page_image", book_args({{"pageId", c.page_id}, {"original", c.original}})), c.message);
        EXPECT_EQ(png_size(*clipboard->png()), std::pair(20u, 10u));
    }

    // The printed page at 300 pixels per inch of the trim.
    ok("copy_page_image", book_args({{"pageId", page_id}, {"original", false}}));
    const model::Project stored_book = stored();
    EXPECT_EQ(png_size(*clipboard->png()),
        std::pair(std::uint32_t(std::lround(stored_book.trim.width * 300)),
            std::uint32_t(std::lround(stored_book.trim.height * 300))));
    expect_files_match_book();

    // A picture that is away is refused by the page's name in both views, with no path.
    fs::remove(art(stored_book.pages[0].file));
    for (const bool original : {true, false})
        EXPECT_EQ(error("copy_page_image", book_args({{"pageId", page_id}, {"original", original}})),
            "The picture of page \"" + stored_book.pages[0].name +
                "\" is not in the book's folder, so it cannot be copied. Put it back, or draw or import the page again.");
}

// The window's save and undo name the document they started from: a page
// added and drawn, and a page renamed, by another writer since then stay.
TEST_F(PageCommands, SaveAndRestoreFromAnOlderDocumentKeepWhatWasSavedSince)
{
    add_art_pages({"a.png", "b.png"});
    const Json opened = ok("load_project", book_args());
    const std::string drawn = add_art_pages({"c.png"})[0];
    Json other = ok("load_project", book_args());
    other["pages"][0]["name"] = "Renamed elsewhere";
    ok("save_project", {{"project", other}});

    Json edited = opened;
    edited["subtitle"] = "Mine";
    const Json saved = ok("save_project", {{"project", edited}, {"base", opened}});
    EXPECT_EQ(names_of(saved), (std::vector<std::string>{"Renamed elsewhere", "b", "c"}));
    EXPECT_EQ(saved["pages"][2]["id"], drawn);
    EXPECT_EQ(saved["subtitle"], "Mine");

    other = saved;
    other["pages"][1]["name"] = "Renamed again";
    ok("save_project", {{"project", other}});
    // Undoing the window's step takes back its subtitle only.
    const Json restored = ok("restore_document", book_args({{"document", opened}, {"base", edited}}));
    EXPECT_EQ(names_of(restored), (std::vector<std::string>{"Renamed elsewhere", "Renamed again", "c"}));
    EXPECT_EQ(restored["subtitle"], "");
    expect_files_match_book();
}

// The window's undo after another writer restored a page brings its own page
// back beside that one; a page both listed and trashed (twice), as an older
// merge wrote, is not restored a second time, and its trashed copies open
// with ids of their own, so that the book exports and each copy can be
// restored; a book stored with two pages of one id opens and saves again.
TEST_F(PageCommands, APageIsNeverListedTwiceAfterUndoRestoreOrLoad)
{
    const std::vector<std::string> ids = add_art_pages({"a.png", "b.png", "x.png"});
    const Json s0 = ok("remove_page", book_args({{"pageId", ids[2]}}));
    const Json s1 = ok("remove_page", book_args({{"pageId", ids[0]}}));
    ok("restore_page", book_args({{"pageId", ids[2]}})); // another writer
    Json book = ok("restore_document", book_args({{"document", s0}, {"base", s1}}));
    EXPECT_EQ(names_of(book), (std::vector<std::string>{"a", "b", "x"}));
    EXPECT_TRUE(book["trash"].empty());

    model::Project broken = stored();
    const model::TrashedPage stale{broken.pages[2], 2, "2026-01-01T00:00:00Z"};
    broken.trash = {stale, stale};
    store::persist_project(m_state->projects, broken);
    const Json trash = ok("load_project", book_args())["trash"];
    ASSERT_EQ(trash.size(), 2u);
    const Json first_copy = trash[0]["page"]["id"];
    EXPECT_NE(first_copy, ids[2]);
    EXPECT_NE(trash[1]["page"]["id"], ids[2]);
    EXPECT_NE(trash[1]["page"]["id"], first_copy);
    EXPECT_EQ(ok("load_project", book_args())["trash"], trash);
    const model::Project before = stored();
    EXPECT_EQ(error("restore_page", book_args({{"pageId", ids[2]}})), "that page is no longer in the trash");
    EXPECT_EQ(stored(), before);
    bookzip::export_book_zip_blocking(m_state->projects, m_book, (m_dir.path() / "broken.zip").string());
    book = ok("restore_page", book_args({{"pageId", first_copy}}));
    EXPECT_EQ(names_of(book), (std::vector<std::string>{"a", "b", "x", "x"}));
    EXPECT_EQ(book["trash"].size(), 1u);

    broken = stored();

    broken.trash.clear();
    broken.pages.resize(3);
    broken.pages.push_back(broken.pages[0]);
    broken.pages.back().name = "a again";
    store::persist_project(m_state->projects, broken);
    const Json opened = ok("load_project", book_args());
    ASSERT_EQ(opened["pages"].size(), 4u);
    EXPECT_EQ(opened["pages"][0]["id"], ids[0]);
    EXPECT_NE(opened["pages"][3]["id"], ids[0]);
    EXPECT_EQ(ok("load_project", book_args())["pages"][3]["id"], opened["pages"][3]["id"]);
    Json edited = opened;
    edited["pages"][1]["name"] = "b renamed";
    book = ok("save_project", {{"project", edited}, {"base", opened}});
    EXPECT_EQ(names_of(book), (std::vector<std::string>{"a", "b renamed", "x", "a again"}));
    EXPECT_EQ(book["pages"][3]["id"], opened["pages"][3]["id"]);
}

// A base must be a whole document of the book saved: a member left out would
// read as its default and be taken for the window's change.
TEST_F(PageCommands, ABaseFromAnotherBookOrNotWholeIsRefusedAndWritesNothing)
{
    add_art_pages({"a.png", "b.png"});
    const Json opened = ok("load_project", book_args());
    Json edited = opened;
    edited["name"] = "Mine";
    Json foreign = opened;
    foreign["id"] = "another-book";
    Json partial = opened;
    partial.erase("pdf");
    const model::Project before = stored();
    struct Case {
        Json base;
        const char* message;
    };
    const Case cases[] = {
        {foreign, "the copy this change started from belongs to another book"},
        {Json{{"id", m_book}}, "the copy this change started from is not a whole book document"},
        {partial, "the copy this change started from is not a whole book document"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error("save_project", {{"project", edited}, {"base", c.base}}), c.message);
        EXPECT_EQ(error("restore_document", book_args({{"document", edited}, {"base", c.base}})), c.message);
        EXPECT_EQ(stored(), before);
    }
}

// A page command answers, beside the book, the step it made: the book as
// stored just before it (with what another writer saved before it) and the
// book it stored. The window's own saves and restores answer none.
TEST_F(PageCommands, APageCommandAnswersTheStepItMadeBesideTheBook)
{
    const std::vector<std::string> ids = add_art_pages({"a.png", "b.png"});
    model::Project elsewhere = stored();
    elsewhere.pages[1].name = "Renamed elsewhere";
    store::persist_project(projects(), elsewhere);

    const commands::Harness::Answer removed =
        m_harness.call("remove_page", json_compact(book_args({{"pageId", ids[0]}})));
    ASSERT_TRUE(removed.ok) << removed.json;
    ASSERT_FALSE(removed.step.empty());
    const Json step = parse_json_value(removed.step);
    EXPECT_TRUE(model::deserialize_project_ref(step["before"]) == elsewhere);
    EXPECT_TRUE(model::deserialize_project_ref(step["after"]) == model::project_from_json_text(removed.json));

    const commands::Harness::Answer restored = m_harness.call(
        "restore_document", json_compact(Json{{"id", m_book}, {"document", step["before"]}, {"base", step["after"]}}));
    ASSERT_TRUE(restored.ok) << restored.json;
    EXPECT_TRUE(restored.step.empty());
    const model::Project back = stored();
    ASSERT_EQ(back.pages.size(), 2u);
    EXPECT_EQ(back.pages[1].name, "Renamed elsewhere");
    EXPECT_TRUE(back.trash.empty());
}

// With the trash full, the undo of a new page puts that page into the trash
// beside the fifty it holds, and its redo takes it out again: neither evicts
// an entry the step did not put there.
TEST_F(PageCommands, AnUndoOrRedoBesideAFullTrashEvictsNoEntry)
{
    model::Project full = stored();
    for (int i = 0; i < 50; ++i) {
        model::TrashedPage entry{
            pages::new_page_record(model::PageKind::artwork, "T" + std::to_string(i)), 0, "2026-01-01T00:00:00Z"};
        full.trash.push_back(std::move(entry));
    }
    store::persist_project(projects(), full);

    const commands::Harness::Answer added = m_harness.call("new_page", json_compact(book_args({{"name", "N"}})));
    ASSERT_TRUE(added.ok) << added.json;
    const Json step = parse_json_value(added.step);
    auto restore = [&](const Json& document, const Json& base) {
        const commands::Harness::Answer answer = m_harness.call(
            "restore_document", json_compact(Json{{"id", m_book}, {"document", document}, {"base", base}}));
        ASSERT_TRUE(answer.ok) << answer.json;
    };
    auto trash_names = [&] {
        std::vector<std::string> names;
        for (const model::TrashedPage& entry : stored().trash)
            names.push_back(entry.page.name);
        return names;
    };
    std::vector<std::string> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back("T" + std::to_string(i));

    restore(step["before"], step["after"]);
    std::vector<std::string> with_new = fifty;
    with_new.push_back("N");
    EXPECT_EQ(trash_names(), with_new);
    EXPECT_TRUE(stored().pages.empty());

    restore(step["after"], step["before"]);
    EXPECT_EQ(trash_names(), fifty);
    ASSERT_EQ(stored().pages.size(), 1u);
    EXPECT_EQ(stored().pages[0].name, "N");
}

// A trash entry that names a picture outside the book, by an absolute path or
// by climbing out of "art", never makes the book read that picture: whether a
// window save, a window undo or an older version of the program put it there,
// restoring it gives no page showing it, the assistant's look sends the vision
// model only the book's own pictures, and the book still undoes and backs up.
// The same holds for a picture name or page id the archives refuse, even where
// "art" holds a file of that name: such an entry is dropped (a picture name of
// white space only is kept as no picture), and a window save listing a page
// with such an id is refused.
TEST_F(PageCommands, ATrashEntryNamingAPictureOutsideTheBookIsNeverRead)
{
    test::ProviderStandIn api;
    settings::AppSettings keys = settings::default_settings();
    keys.gemini_key = "AIza-gemini-test-key-0123456789";
    settings::write_settings(m_state->app_data, keys);
    const std::string absolute = picture_file("secret.png");
    write_file_atomic(projects() / "x.png", png_bytes(40, 30)); // what "../../x.png" reaches from a book's "art"
    const test::TempDir backups;

    enum class Entry {
        window_save,
        window_undo,
        stored_earlier,
        listed_by_window_save,
        listed_stored_earlier,
        // The name stored earlier as a listed page's pictures, as the blank-page
        // replacement page's, or as the cover's front, back and versions.
        listed_pictures_stored_earlier,
        blank_replacement_stored_earlier,
        cover_stored_earlier,
    };
    struct Row {
        std::string label;
        std::string name;
        Entry entry;
        model::PageKind kind = model::PageKind::artwork;
        bool is_id = false; // the name is the page's id, not its picture
    };
    std::vector<Row> rows{
        {"absolute path by a window save", absolute, Entry::window_save},
        {"climbing path by a window save", "../../x.png", Entry::window_save},
        {"absolute path by a window undo", absolute, Entry::window_undo},
        {"climbing path by a window undo", "../../x.png", Entry::window_undo},
        {"absolute path stored earlier", absolute, Entry::stored_earlier},
        {"climbing path stored earlier", "../../x.png", Entry::stored_earlier},
        {"listed page id with a colon by a window save", "a:b", Entry::listed_by_window_save, model::PageKind::blank,
            true},
        {"listed page id with a colon stored earlier", "a:b", Entry::listed_stored_earlier, model::PageKind::artwork,
            true},
        {"listed page pictures by an absolute path stored earlier", absolute, Entry::listed_pictures_stored_earlier},
        {"blank-page replacement by an absolute path stored earlier", absolute,
            Entry::blank_replacement_stored_earlier},
        {"blank-page replacement by a climbing path stored earlier", "../../x.png",
            Entry::blank_replacement_stored_earlier},
        {"cover pictures by an absolute path stored earlier", absolute, Entry::cover_stored_earlier},
        {"cover pictures by a climbing path stored earlier", "../../x.png", Entry::cover_stored_earlier},
    };
    const std::vector<std::pair<std::string, Entry>> entries{
        {"window save", Entry::window_save},
        {"window undo", Entry::window_undo},
        {"stored earlier", Entry::stored_earlier},
    };
    for (const auto& [how, entry] : entries) {
        for (const std::string name : {" ", "x.", "x "}) {
            rows.push_back({"artwork picture '" + name + "' by " + how, name, entry});
            rows.push_back({"blank page picture '" + name + "' by " + how, name, entry, model::PageKind::blank});
        }
        for (const std::string id : {"a:b", "../e", "/abs", "x.", "."})
            rows.push_back({"trash id '" + id + "' by " + how, id, entry, model::PageKind::blank, true});
    }
    auto archived_or_empty = [](const model::Page& page) {
        auto fine = [](const std::string& name) { return name.empty() || is_archive_file_name(name); };
        return is_archive_file_name(page.id) && fine(page.file) && std::ranges::all_of(page.candidates, fine) &&
            std::ranges::all_of(page.history, [&](const model::PageVersion& v) { return fine(v.file); });
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        m_book = ok("create_project", {{"name", "Book"}})["id"].get<std::string>();
        add_art_pages({"a.png"});
        model::Page intruder = pages::new_page_record(row.kind, "Intruder");
        if (row.is_id) {
            intruder.id = row.name;
        } else {
            intruder.file = row.name;
            intruder.candidates = {row.name};
            intruder.history = {model::PageVersion{row.name, "2026-01-01T00:00:00Z", "drawn", 40, 30}};
            // A file of that very name in "art" must not let the name in.
            if (is_plain_file_name(row.name))
                write_file_atomic(art(row.name), png_bytes(40, 30));
        }
        const model::TrashedPage entry{intruder, 1, "2026-01-01T00:00:00Z"};
        Json document = ok("load_project", book_args());
        document["trash"].push_back(
            {{"page", model::page_to_value(intruder)}, {"index", entry.index}, {"removedAt", entry.removed_at}});
        switch (row.entry) {
        case Entry::window_save:
            ok("save_project", {{"project", document}});
            break;
        case Entry::window_undo:
            ok("restore_document", book_args({{"document", document}}));
            break;
        case Entry::stored_earlier: {
            model::Project book = stored();
            book.trash.push_back(entry);
            store::persist_project(projects(), book);
            break;
        }
        case Entry::listed_by_window_save: {
            const model::Project before = stored();
            Json listing = ok("load_project", book_args());
            listing["pages"].push_back(model::page_to_value(intruder));
            EXPECT_EQ(error("save_project", {{"project", listing}}),
                "A page id must be usable as a file name of the book: " + row.name);
            EXPECT_EQ(stored(), before);
            break;
        }
        case Entry::listed_stored_earlier:
        case Entry::listed_pictures_stored_earlier: {
            model::Project book = stored();
            book.pages.push_back(intruder);
            store::persist_project(projects(), book);
            break;
        }
        case Entry::blank_replacement_stored_earlier: {
            model::Project book = stored();
            model::Page& blank = book.pdf.blank_replacement.page;
            blank.file = intruder.file;
            blank.candidates = intruder.candidates;
            blank.history = intruder.history;
            store::persist_project(projects(), book);
            break;
        }
        case Entry::cover_stored_earlier: {
            model::Project book = stored();
            book.cover.front = row.name;
            book.cover.back = row.name;
            book.cover.versions = {
                model::CoverVersion{model::CoverSide::front, row.name, "2026-01-01T00:00:00Z", "drawn", 40, 30}};
            store::persist_project(projects(), book);
            break;
        }
        }
        // An archive of the book carries every file of "art", so the file
        // that tempted the entry goes before the book is archived.
        if (!row.is_id && is_plain_file_name(row.name))
            fs::remove(art(row.name));
        m_harness.call("restore_page", json_compact(book_args({{"pageId", intruder.id}})));
        const model::Project book = stored();
        EXPECT_TRUE(std::ranges::all_of(book.pages, archived_or_empty));
        // A picture name of white space only is no picture: the entry stays,
        // and restoring it gives a page without one (a blank page then gets
        // its drawn picture, which the look sees too).
        Json own_pictures{"a"};
        if (!row.is_id && trim_white_space(row.name).empty()) {
            EXPECT_EQ(book.pages.size(), 2u);
            if (row.kind == model::PageKind::artwork)
                EXPECT_EQ(book.pages.back().file, "");
            else
                own_pictures.push_back("Intruder");
        }

        Json every_page = Json::array();
        for (std::size_t n = 1; n <= book.pages.size(); ++n)
            every_page.push_back(std::to_string(n));
        api.reply(Json{{"candidates", {{{"content", {{"parts", {{{"text", "A page."}}}}}}}}}});
        const assistant_tools::ToolResult looked =
            assistant_tools::run_book_tool(Json{{"pages", every_page}, {"question", "What is drawn?"}}, m_book,
                "look_at_pages", app::task_context(*m_state), {true, false, false});
        EXPECT_EQ(looked.value["lookedAt"], own_pictures);

        // The window's undo of a later step, and a backup of the book.
        const Json opened = ok("load_project", book_args());
        Json edited = opened;
        edited["subtitle"] = "Later";
        ok("save_project", {{"project", edited}, {"base", opened}});
        EXPECT_EQ(ok("restore_document", book_args({{"document", opened}, {"base", edited}}))["subtitle"], "");
        const fs::path zip = backups.path() / (m_book + ".zip");
        EXPECT_EQ(ok("export_book_zip", book_args({{"path", zip.string()}})), zip.string());
        // What these saves stored names no picture outside the book either.
        const model::Project written = model::project_from_json_text(read_file_text(folder() / "project.json"));
        EXPECT_TRUE(std::ranges::all_of(written.pages, archived_or_empty));
        EXPECT_TRUE(
            std::ranges::all_of(written.trash, [&](const model::TrashedPage& t) { return archived_or_empty(t.page); }));
        EXPECT_TRUE(archived_or_empty(written.pdf.blank_replacement.page));
        for (const std::optional<std::string>& side : {written.cover.front, written.cover.back})
            EXPECT_TRUE(!side || is_archive_file_name(*side)) << *side;
        EXPECT_TRUE(std::ranges::all_of(
            written.cover.versions, [](const model::CoverVersion& v) { return is_archive_file_name(v.file); }));
    }
}

// A trash entry the book already holds keeps the picture names stored with
// it, whatever names a window save sends for it.
TEST_F(PageCommands, AWindowSaveKeepsTheStoredPicturesOfATrashedPage)
{
    const std::vector<std::string> ids = add_art_pages({"a.png", "b.png"});
    ok("remove_page", book_args({{"pageId", ids[1]}}));
    const model::TrashedPage before = stored().trash.at(0);
    Json document = ok("load_project", book_args());
    document["trash"][0]["page"]["file"] = "a.png";
    document["trash"][0]["page"]["candidates"] = {"../../x.png"};
    document["trash"][0]["page"]["name"] = "b renamed";
    const Json saved = ok("save_project", {{"project", document}});
    ASSERT_EQ(saved["trash"].size(), 1u);
    model::Page expected = before.page;
    expected.name = "b renamed";
    EXPECT_EQ(model::page_to_value(stored().trash.at(0).page), model::page_to_value(expected));
}

} // namespace
