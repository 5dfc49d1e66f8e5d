/*
 * Runs a book's settings through sanitize_book_settings, which repairs the project in place and
 * answers notes, and pairs of JSON documents through document_change_notes, which answers a line
 * for each difference it reports. The settings test is a table: each case spoils a fresh five-page
 * book, and the book is repaired twice, the second time with no notes expected. The change tests
 * edit copies of one book, or build bare JSON, and compare them with a document taken beforehand.
 * Notes are compared as whole lists of exact strings, so new wording or a new order fails here.
 */
#include "assistant/repair.hpp"

#include "model/value_writer.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace folvyn;
using assistant::document_change_notes;
using assistant::NoteTexts;
using assistant::sanitize_book_settings;
using Notes = std::vector<std::string>;

namespace {

// Names and ids follow the page's position, so the reference "2" in a case can be expected to come
// back as "p2". The prompts stay empty, which is why a change note for one has nothing before its
// arrow.
model::Project five_pages()
{
    model::Project book = model::default_project();
    for (int i = 1; i <= 5; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        page.name = "Page " + std::to_string(i);
        book.pages.push_back(page);
    }
    return book;
}

} // namespace

TEST(SettingsRepair, RepairsEachSettingWithItsNote)
{
    // `change` spoils the book, `notes` is the complete list expected in order, and `check` looks
    // at the repaired value. A null `check` means the notes alone are compared.
    struct Case {
        std::string label;
        std::function<void(model::Project&)> change;
        Notes notes;
        std::function<bool(const model::Project&)> check;
    };
    // Limits are tried on both sides: ink 3 rises to 5 and 250 falls to 100, while 5 itself passes
    // without a note. An empty colour depends on the field: the PDF background goes back to white,
    // the back cover's becomes null, and the lettering's is left alone because empty already means
    // automatic. Blank keywords go before the slots are counted, so nine with two blanks fit the
    // seven slots silently, while ten real ones lose three.
    const std::vector<Case> cases{
        {"trim, repaired trim used by the sample card",
            [](model::Project& b) {
                // The trim has to be repaired before the sample card. The card's 30 equals the
                // unrepaired width and is too wide only against the repaired 24, so the reverse
                // order would lose the third note and leave work for the second repair.
                b.trim = {30, 0.5};
                b.cover.samples.card_width_in = 30;
            },
            {"trim.width was 30, clamped to 24", "trim.height was 0.5, clamped to 1",
                "cover.samples.cardWidthIn was 30, clamped to 24"},
            [](const model::Project& b) { return b.trim.width == 24 && b.trim.height == 1; }},
        {"ink low", [](model::Project& b) { b.ink_darkness = 3; }, {"inkDarkness was 3, clamped to 5"},
            [](const model::Project& b) { return b.ink_darkness == 5; }},
        {"ink high", [](model::Project& b) { b.ink_darkness = 250; }, {"inkDarkness was 250, clamped to 100"},
            [](const model::Project& b) { return b.ink_darkness == 100; }},
        {"ink bounds", [](model::Project& b) { b.ink_darkness = 5; }, {}, nullptr},
        {"override 0", [](model::Project& b) { b.page_count_override = 0; },
            {"pageCountOverride 0 is meaningless, cleared to null"},
            [](const model::Project& b) { return !b.page_count_override; }},
        {"override 1", [](model::Project& b) { b.page_count_override = 1; }, {}, nullptr},
        {"named colour", [](model::Project& b) { b.pdf.background = "navy"; },
            {"pdf.background was not a #rrggbb colour (navy), reset to #ffffff"},
            [](const model::Project& b) { return b.pdf.background == "#ffffff"; }},
        {"colours kept as written",
            [](model::Project& b) {
                // Three digits without a hash and six digits after two hashes both pass, and
                // neither is rewritten. A stored colour therefore need not have the #rrggbb form
                // that the notes speak of.
                b.pdf.background = "FFF";
                b.border.color = "##ffffff";
            },
            {}, [](const model::Project& b) { return b.pdf.background == "FFF" && b.border.color == "##ffffff"; }},
        {"empty background", [](model::Project& b) { b.pdf.background = ""; },
            {"pdf.background was not a #rrggbb colour (), reset to #ffffff"}, nullptr},
        {"zoom fraction", [](model::Project& b) { b.border.zoom = 0.05; }, {"border.zoom was 0.05, clamped to 0.2"},
            nullptr},
        {"empty back colour", [](model::Project& b) { b.cover.back_color = ""; },
            {"cover.backColor was not a #rrggbb colour, cleared to null"},
            [](const model::Project& b) { return !b.cover.back_color; }},
        {"empty lettering colour", [](model::Project& b) { b.cover.lettering.color = ""; }, {}, nullptr},
        {"bad lettering colour", [](model::Project& b) { b.cover.lettering.color = "red"; },
            {"cover.lettering.color was not a #rrggbb colour (red), cleared to automatic"},
            [](const model::Project& b) { return b.cover.lettering.color.empty(); }},
        {"sample pages",
            [](model::Project& b) { b.cover.samples.pages = {"2", "2", "Unicorns"}; },
            {"cover.samples.pages: no page called \"Unicorns\" — use the id or the page number from book_overview; "
             "dropped"},
            [](const model::Project& b) { return b.cover.samples.pages == std::vector<std::string>{"p2"}; }},
        {"eight sample pages",
            [](model::Project& b) {
                // The book needs eight real pages here. With only five, the references 6 to 8
                // would be dropped as unknown pages, with other notes, and the limit of six would
                // never be reached.
                for (int i = 6; i <= 8; ++i) {
                    model::Page page;
                    page.id = "p" + std::to_string(i);
                    page.name = "Page " + std::to_string(i);
                    b.pages.push_back(page);
                }
                // The eight references are all different because a repeated page is merged without
                // a note, as the case before shows. Eight less the six allowed gives the two in
                // the message.
                b.cover.samples.pages = {"1", "2", "3", "4", "5", "6", "7", "8"};
            },
            {"the back shows at most 6 sample pages; the last 2 were dropped"},
            [](const model::Project& b) { return b.cover.samples.pages.size() == 6; }},
        {"rows 0", [](model::Project& b) { b.cover.samples.rows = 0; }, {"cover.samples.rows was 0, clamped to 1-2"},
            [](const model::Project& b) { return b.cover.samples.rows == 1; }},
        {"rows 5", [](model::Project& b) { b.cover.samples.rows = 5; }, {"cover.samples.rows was 5, clamped to 1-2"},
            [](const model::Project& b) { return b.cover.samples.rows == 2; }},
        {"jpeg quality", [](model::Project& b) { b.export_options.jpeg_quality = 0; },
            {"export.jpegQuality clamped to 1-100"},
            [](const model::Project& b) { return b.export_options.jpeg_quality == 1; }},
        {"nine keywords two blank",
            [](model::Project& b) { b.listing.keywords = {"a", " ", "b", "c", "", "d", "e", "f", "g"}; }, {},
            [](const model::Project& b) { return b.listing.keywords.size() == 7; }},
        {"ten keywords",
            [](model::Project& b) { b.listing.keywords = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}; },
            {"KDP has 7 keyword slots; the last 3 were dropped"}, nullptr},
        {"long keyword", [](model::Project& b) { b.listing.keywords = {std::string(51, 'k')}; },
            {"keyword \"" + std::string(51, 'k') + "\" was over 50 characters and was cut"},
            [](const model::Project& b) { return b.listing.keywords[0].size() == 50; }},
        {"four categories", [](model::Project& b) { b.listing.categories = {"a", "b", "c", "d"}; },
            {"KDP allows 3 categories; the rest were dropped"}, nullptr},
        {"description 4000", [](model::Project& b) { b.listing.description = std::string(4000, 'x'); }, {}, nullptr},
        {"description 4001 characters", [](model::Project& b) { b.listing.description = std::string(4001, 'x'); },
            {"the description was over 4000 characters and was cut"},
            [](const model::Project& b) { return b.listing.description.size() == 4000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Repairs change the book in place, so each case starts from a new one.
        model::Project book = five_pages();
        c.change(book);
        EXPECT_EQ(sanitize_book_settings(book), c.notes);
        // Calling an empty std::function throws, so cases without a check must be skipped.
        if (c.check)
            EXPECT_TRUE(c.check(book));
        // Each repair must leave a value that the same rules accept: the page reference "2"
        // becomes "p2", which resolves again, and a keyword cut to 50 characters is no longer too
        // long.
        EXPECT_EQ(sanitize_book_settings(book), Notes{}) << "a repaired book needs no second repair";
    }
}

TEST(ChangeNotes, NamesChangedLeavesAndCountsListChanges)
{
    model::Project book = five_pages();
    for (int i = 6; i <= 10; ++i) {
        model::Page page;
        page.id = "p" + std::to_string(i);
        page.name = "Page " + std::to_string(i);
        book.pages.push_back(page);
    }
    // Taken before any edit and shared by the comparisons below, each of which starts from its own
    // copy of the same ten-page book.
    const Json before = model::project_to_value(book);

    model::Project prompt = book;
    // Index 2 appears as pages[3] in the note, since notes count pages from one and add the page's
    // name.
    prompt.pages[2].prompt = "a fox";
    // The verified flag, the metrics and the save stamp differ as well, yet the expected list
    // holds the prompt alone: these fields must stay out of the notes.
    prompt.pages[4].verified = true;
    prompt.pages[4].metrics = model::PageMetrics{};
    prompt.updated_at = "2030-01-01T00:00:00Z";
    // The model's notes quote as stored, the window's in runs of their own.
    EXPECT_EQ(document_change_notes(before, model::project_to_value(prompt), NoteTexts::as_stored),
        Notes{"pages[3] Page 3.prompt:  → a fox"});
    // The isolate marks U+2068 and U+2069 keep right-to-left text from reordering the rest of the
    // line. They surround the page name and the new value, while the empty old value gets none.
    EXPECT_EQ(document_change_notes(before, model::project_to_value(prompt), NoteTexts::isolated),
        Notes{"pages[3] \u2068Page 3\u2069.prompt:  → \u2068a fox\u2069"});

    model::Project added = book;
    // When a list changes length, the note gives just the two counts, so the two copied pages are
    // not described field by field.
    added.pages.push_back(added.pages[0]);
    added.pages.push_back(added.pages[1]);
    EXPECT_EQ(document_change_notes(before, model::project_to_value(added), NoteTexts::isolated),
        Notes{"pages: 10 → 12 items"});

    model::Project trim = book;
    trim.trim.width = 24;
    // One character over the limit of 70, so the last x gives way to the ellipsis. In the isolated
    // form the ellipsis stands inside the marks, and the trim numbers are not wrapped at all.
    trim.subtitle = std::string(71, 'x');
    EXPECT_EQ(document_change_notes(before, model::project_to_value(trim), NoteTexts::as_stored),
        (Notes{"subtitle:  → " + std::string(70, 'x') + "…", "trim.width: 8.5 → 24.0"}));
    EXPECT_EQ(document_change_notes(before, model::project_to_value(trim), NoteTexts::isolated),
        (Notes{"subtitle:  → \u2068" + std::string(70, 'x') + "…\u2069", "trim.width: 8.5 → 24.0"}));
}

TEST(ChangeNotes, StopsAtFortyAndCutsLongValuesOnCharacterBoundaries)
{
    Json before = Json::object();
    Json after = Json::object();
    for (int i = 0; i < 50; ++i) {
        // Starting at 100 gives every key three digits, so alphabetical and numeric order agree.
        // The first forty of the fifty changes are then k100 to k139, and the last one kept goes
        // from 39 to 40.
        before["k" + std::to_string(100 + i)] = i;
        after["k" + std::to_string(100 + i)] = i + 1;
    }
    Notes notes = document_change_notes(before, after, NoteTexts::as_stored);
    ASSERT_EQ(notes.size(), 40u);
    EXPECT_EQ(notes.front(), "k100: 0 → 1");
    EXPECT_EQ(notes.back(), "k139: 39 → 40");

    // After the bracket and quote, three-byte characters: byte 70 falls
    // inside the 23rd, which is dropped whole.
    std::string word;
    for (int i = 0; i < 30; ++i)
        word += "日";
    // A number replaced by an array is one change, with the new value written as JSON text. The
    // bracket and quote take 2 bytes and 22 characters take 66, making 68; a 23rd would end at
    // byte 71, past the limit of 70.
    Notes cut = document_change_notes(Json{{"a", 1}}, Json{{"a", Json::array({word})}}, NoteTexts::as_stored);
    ASSERT_EQ(cut.size(), 1u);
    // The closing quote and bracket are cut off with the rest, so a shortened value is no longer
    // valid JSON.
    std::string expected = "a: 1 → [\"";
    for (int i = 0; i < 22; ++i)
        expected += "日";
    EXPECT_EQ(cut[0], expected + "…");
}
