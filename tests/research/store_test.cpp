/*
 * Checks the store of research records on a real folder: how ids are formed and refused, how
 * records are written, read back and deleted, and how the listing orders and remembers its rows.
 * Tests save through the store and then look at the files, or write files past it and look at what
 * the store makes of them. The fixture hands out paths below a temporary folder of its own, and
 * the store makes the folders when it first writes. Failures are compared by their full text,
 * since that text is what tells one refusal from another.
 */
#include "base/files.hpp"
#include "research/store.hpp"
#include "samples.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

using namespace folvyn;
using namespace folvyn::research;
namespace fs = std::filesystem;

namespace {

// Gives the text of a standard exception. A call that does not throw yields "(no error)", so a
// missing refusal shows up as a failed comparison instead of passing unnoticed.
std::string thrown_text(const std::function<void()>& act)
{
    try {
        act();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

// GoogleTest builds a new fixture for each test, so no records carry over. app() is only a path
// below the temporary folder: nothing here creates it, which lets tests check that a refused call
// made no folder.
class ResearchStore : public testing::Test {
protected:
    fs::path app() const { return m_dir.path() / "app"; }
    fs::path folder() const { return app() / "research"; }

    // Joins the ids in listing order, so one comparison covers both which rows there are and how
    // they are sorted. It runs a real listing, which can also rewrite the kept rows on disk.
    std::string ids() const
    {
        std::string out;
        for (const ResearchItem& row : research_list_rows(app()))
            out += (out.empty() ? "" : " ") + row.id;
        return out;
    }

    folvyn::test::TempDir m_dir;
};

// The rule seen from both sides: 96 characters pass and 97 do not, letters of either case, digits
// and dashes pass, and an empty id, a dot, a slash, an underscore, a blank or a letter outside
// ASCII does not.
TEST_F(ResearchStore, IdsOutsideTheRuleAreRefusedBeforeAnythingIsTouched)
{
    EXPECT_EQ(research_file_path(app(), std::string(96, 'a')), folder() / (std::string(96, 'a') + ".json"));
    EXPECT_EQ(research_file_path(app(), "---"), folder() / "---.json");
    EXPECT_EQ(research_file_path(app(), "s-Cats-2-books-rel"), folder() / "s-Cats-2-books-rel.json");
    for (const std::string id : {std::string(97, 'a'), std::string(), std::string("a_b"), std::string("a b"),
             std::string("a.b"), std::string(".."), std::string("../x"), std::string("a/b"), std::string("caf\u00E9"),
             std::string("a\nb")}) {
        EXPECT_EQ(
            thrown_text([&] { write_research_record(app(), id, samples::sample_search()); }), "invalid research id")
            << id;
        EXPECT_EQ(thrown_text([&] { load_research_record(app(), id); }), "invalid research id") << id;
        // Deleting a record that is not there is silent, so this error can only come from the
        // check of the id.
        EXPECT_EQ(thrown_text([&] { delete_research_record(app(), id); }), "invalid research id") << id;
    }
    // The refused writes came before this, so a missing folder shows that the id is checked before
    // any folder is made.
    EXPECT_FALSE(fs::exists(app()));
}

TEST_F(ResearchStore, IdsOfSearchesAndRuns)
{
    // Queries whose slug does not stand for them keep what it has and are
    // told apart by a mark of the query.
    const auto id_of = [this](std::string query) {
        // Scope and sort keep their defaults, which is where the "-books-rel" at the end of the
        // ids comes from.
        SearchReport report;
        report.query = std::move(query);
        return search_record_id(app(), report);
    };
    const std::string long_words(60, 'a');
    std::vector<std::string> seen;
    for (const std::string& query : std::vector<std::string>{"\u0642\u0637\u0637", "\u0643\u0644\u0627\u0628", "\u732B",
             "\U0001F431", ".", "", "caf\u00E9", "cafe", long_words + " one", long_words + " two"}) {
        SCOPED_TRACE(query);
        const std::string id = id_of(query);
        EXPECT_NO_THROW(research_file_path(app(), id));
        EXPECT_TRUE(id.ends_with("-books-rel")) << id;
        EXPECT_EQ(std::ranges::count(seen, id), 0) << id;
        // The mark has to depend on the query alone; a random one would give the same search a new
        // record each time.
        EXPECT_EQ(id_of(query), id);
        seen.push_back(id);
    }
    EXPECT_TRUE(seen[0].starts_with("s-untitled-")) << seen[0];
    // The mark takes eight characters: 11 for "s-untitled-", 8 for the mark and 10 for
    // "-books-rel" make 29.
    EXPECT_EQ(seen[0].size(), std::string("s-untitled-12345678-books-rel").size());
    EXPECT_TRUE(seen[6].starts_with("s-caf-")) << seen[6];
    EXPECT_EQ(seen[7], "s-cafe-books-rel");

    // A record of other words, or one that does not read, keeps the plain
    // id; the same words again (apart from the ends) replace their record.
    SearchReport owls = samples::sample_search();
    owls.query = "Owls!";
    write_research_record(app(), "s-owls-books-rel", owls);
    EXPECT_EQ(id_of(" Owls! "), "s-owls-books-rel");
    // The slug is the same but the saved words are "Owls!", so this query gets a mark. "s-owls-"
    // is 7 characters long, so the 8 after it are the mark; the comparison checks the shape of the
    // id, not the value of the mark.
    EXPECT_EQ(id_of("owls"), "s-owls-" + id_of("owls").substr(7, 8) + "-books-rel");
    write_file_atomic(folder() / "s-owls-books-rel.json", std::string("{"));
    EXPECT_NE(id_of(" Owls! "), "s-owls-books-rel");

    const std::string stamp = "2026-12-14T09:40:00Z";
    // The stamp loses its punctuation and letters, 2026-12-14T09:40:00Z becoming 20261214094000,
    // and a blank niche is filed as "open".
    EXPECT_EQ(idea_run_record_id(app(), "  ", stamp), "r-20261214094000-open");
    write_research_record(app(), "r-20261214094000-big-cats", samples::sample_run());
    write_research_record(app(), "r-20261214094000-big-cats-2", samples::sample_run());
    // Runs never take over a used id as searches do: with the plain id and "-2" taken, the next is
    // "-3". The saved runs are about dinosaurs, so the id being in use is what counts, not the
    // words in the record.
    EXPECT_EQ(idea_run_record_id(app(), " Big cats ", stamp), "r-20261214094000-big-cats-3");
}

TEST_F(ResearchStore, WritesReplaceWholeFilesThatReadBack)
{
    const SearchReport first = samples::sample_search();
    write_research_record(app(), "s-dino", first);
    const std::string text = read_file_text(folder() / "s-dino.json");
    // Pins the layout on disk: the kind comes first, members are indented by two blanks, and no
    // line break follows the last brace.
    EXPECT_TRUE(text.starts_with("{\n  \"kind\": \"search\",\n  \"query\": \"dinosaur coloring book\",\n")) << text;
    EXPECT_TRUE(text.ends_with("\n}"));

    SearchReport second = first;
    second.query = "second";
    write_research_record(app(), "s-dino", second);
    write_research_record(app(), "r-run", samples::sample_run());
    EXPECT_EQ(load_research_record(app(), "s-dino"), Research(second));
    EXPECT_EQ(load_research_record(app(), "r-run"), Research(samples::sample_run()));
    EXPECT_TRUE(read_file_text(folder() / "r-run.json").starts_with("{\n  \"kind\": \"ideas\",\n"));
    // Reads the whole folder, so do not list records earlier in this test: a listing can leave its
    // kept rows here as one more file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"r-run.json", "s-dino.json"})); // no temporary stays behind
}

TEST_F(ResearchStore, WhatCannotBeReadBackIsNeverWrittenAndLeftoversGo)
{
    SearchReport huge = samples::sample_search();
    // Goes 4 MiB over the limit, hence 36.0 MB against 32.0 MB in the message; the other members
    // are too small to show at one decimal.
    huge.note.assign(static_cast<std::size_t>(max_record_bytes + (4u << 20)), 'x');
    EXPECT_EQ(thrown_text([&] { write_research_record(app(), "s-huge", huge); }),
        "cannot save this research: its record would take 36.0 MB, more than the 32.0 MB a saved record may hold");
    EXPECT_FALSE(fs::exists(folder() / "s-huge.json"));
    // is_empty throws when the folder is missing, so this also needs the refused save to have made
    // the folder.
    EXPECT_TRUE(fs::is_empty(folder())) << "a temporary stayed";

    // What a killed save left is removed at the next start; a file of the
    // user's that only looks similar stays.
    write_file_atomic(folder() / ".s-dino.json.folvyn-0123456789abcdef.tmp", std::string(100, '{'));
    write_file_atomic(folder() / "s-dino.json.tmp", std::string("{}"));
    // The name decides: a leading dot and ".folvyn-" with a mark before ".tmp" is a leftover,
    // while a plain "s-dino.json.tmp" is not, so the count is 1.
    EXPECT_EQ(clean_research_leftovers(app()), 1u);
    EXPECT_FALSE(fs::exists(folder() / ".s-dino.json.folvyn-0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::exists(folder() / "s-dino.json.tmp"));
}

TEST_F(ResearchStore, ListReadsOnlyFilesThatChanged)
{
    write_research_record(app(), "s-one", samples::sample_search());
    SearchReport other = samples::sample_search();
    other.query = "other words";
    write_research_record(app(), "s-two", other);
    // This first listing reads both files; the checks below depend on the rows it leaves
    // remembered.
    ASSERT_EQ(research_list_rows(app()).size(), 2u);

    // A file changed behind the store's back is read again...
    SearchReport changed = samples::sample_search();
    changed.query = "changed words";
    write_file_atomic(folder() / "s-one.json", research_file_text(changed));
    const auto label_of = [&](std::string_view id) {
        for (const ResearchItem& row : research_list_rows(app())) {
            if (row.id == id)
                return row.label;
        }
        return std::string("(none)");
    };
    EXPECT_EQ(label_of("s-one"), "changed words");

    // ...while one of the same size and time is not: a save lists the others
    // from what was read before.
    const fs::file_time_type stamp = fs::last_write_time(folder() / "s-two.json");
    const std::uintmax_t size = fs::file_size(folder() / "s-two.json");
    // Blanks are no record, so reading this file again would turn the row into a damaged one
    // labelled "s-two". Size and time are taken before the write and the time is put back after
    // it, as the write itself changes it.
    write_file_atomic(folder() / "s-two.json", std::string(size, ' '));
    fs::last_write_time(folder() / "s-two.json", stamp);
    write_research_record(app(), "s-three", samples::sample_search());
    EXPECT_EQ(label_of("s-two"), "other words");
    EXPECT_EQ(label_of("s-three"), "dinosaur coloring book");
}

// The rows a listing read are kept beside the records for the next start; a
// file of kept rows that does not read only sends the listing to the records.
TEST_F(ResearchStore, ListKeepsItsRowsBesideTheRecords)
{
    fs::create_directories(folder());
    SearchReport other = samples::sample_search();
    other.query = "other words";
    other.fetched_at = "2026-12-01T00:00:00Z";
    // Written past the store, as by an earlier run of the program.
    write_file_atomic(folder() / "s-one.json", research_file_text(samples::sample_search()));
    write_file_atomic(folder() / "s-two.json", research_file_text(other));
    // Kept rows cut off in the middle, so the listing has to fall back on the two records and then
    // write the rows anew.
    write_file_atomic(folder() / std::string(list_rows_name), std::string("[{\"file\":"));
    // The first record is stamped December 14 and the second December 1, so the order is fixed by
    // the stamps.
    EXPECT_EQ(ids(), "s-one s-two");
    const std::string kept = read_file_text(folder() / std::string(list_rows_name));
    EXPECT_TRUE(kept.starts_with(R"([{"file":"s-one.json","size":)")) << kept;
    EXPECT_NE(kept.find(R"("row":{"id":"s-two","kind":"search","label":"other words",)"), std::string::npos) << kept;

    // Only records are listed: the kept rows are no record of their own.
    delete_research_record(app(), "s-one");
    EXPECT_EQ(ids(), "s-two");
    // Checked after the listing, so a deleted record must be gone from the kept rows as well and
    // cannot return at the next start.
    EXPECT_EQ(read_file_text(folder() / std::string(list_rows_name)).find("s-one"), std::string::npos);
}

TEST_F(ResearchStore, ListIsNewestFirstAndShowsDamagedFilesLastWithoutTouchingThem)
{
    EXPECT_TRUE(research_list_rows(app()).empty()); // no folder yet

    SearchReport older = samples::sample_search();
    older.fetched_at = "2026-12-01T00:00:00Z";
    write_research_record(app(), "s-older", older);
    write_research_record(app(), "s-newer", samples::sample_search());
    write_research_record(app(), "r-run", samples::sample_run());
    // The text is sound JSON but -1 does not fit an unsigned member. The 1 of "-1" is the 31st
    // character, which is the column named in the detail below.
    write_file_atomic(folder() / "broken.json", std::string("{\"kind\":\"search\",\"pagesRead\":-1}"));
    write_file_atomic(folder() / "s-newer.json.tmp", std::string("{}"));
    write_file_atomic(folder() / "notes.txt", std::string("{}"));
    // The name ends in .json but it is a folder, so it is not listed. The folder within keeps it
    // from being empty, which makes the delete at the end of the test fail.
    fs::create_directories(folder() / "folder.json" / "inside");
    fs::create_symlink(folder() / "s-older.json", folder() / "link.json");
    {
        // Larger than any record may be; only its size is looked at.
        std::ofstream huge(folder() / "huge.json", std::ios::binary);
        // Seeking to the limit and writing one byte gives a file one byte too large without
        // filling 32 MB. The block closes the stream, so the size is final before the listing
        // looks at it.
        huge.seekp(static_cast<std::streamoff>(max_record_bytes));
        huge.put('}');
    }

    const std::vector<ResearchItem> rows = research_list_rows(app());
    // Five of the nine entries count: the temporary, the text file, the folder and the link are
    // passed over.
    ASSERT_EQ(rows.size(), 5u) << ids();
    EXPECT_EQ(rows[0].id, "r-run");
    EXPECT_EQ(rows[1].id, "s-newer");
    EXPECT_EQ(rows[2].id, "s-older");
    // Sorted here because the order among damaged rows is not part of what the test asks for.
    std::vector<std::string> damaged = {rows[3].id, rows[4].id};
    std::ranges::sort(damaged);
    EXPECT_EQ(damaged, (std::vector<std::string>{"broken", "huge"}));
    for (const ResearchItem& row : {rows[3], rows[4]}) {
        EXPECT_EQ(row.kind, "damaged");
        EXPECT_EQ(row.label, row.id);
        EXPECT_EQ(row.saved_at, "");
    }
    const ResearchItem& broken = rows[3].id == "broken" ? rows[3] : rows[4];
    EXPECT_EQ(broken.detail, "invalid value: integer `-1`, expected u32 at line 1 column 31");
    EXPECT_TRUE(fs::exists(folder() / "broken.json"));
    EXPECT_TRUE(fs::exists(folder() / "huge.json"));

    // Opening gives a short sentence for each case, while the reader's own words about the broken
    // file stay in the row's detail.
    EXPECT_EQ(thrown_text([&] { load_research_record(app(), "broken"); }), "saved research broken is corrupt");
    EXPECT_EQ(thrown_text([&] { load_research_record(app(), "huge"); }), "saved research huge is too large to open");
    EXPECT_EQ(thrown_text([&] { load_research_record(app(), "gone"); }),
        "no saved research at " + (folder() / "gone.json").string());

    delete_research_record(app(), "broken");
    delete_research_record(app(), "broken"); // already gone
    EXPECT_FALSE(fs::exists(folder() / "broken.json"));
    EXPECT_EQ(thrown_text([&] { delete_research_record(app(), "folder"); }),
        "cannot delete " + (folder() / "folder.json").string());
}

TEST_F(ResearchStore, ReferenceFoldersAreNamedByCheckedAsins)
{
    // Stricter than record ids: 1 to 14 letters or digits and no dash. The case is kept as given,
    // and the call only forms a path without making the folder.
    EXPECT_EQ(reference_dir_for_asin(app(), "B0Cx12"), app() / "inspiration" / "B0Cx12");
    EXPECT_EQ(reference_dir_for_asin(app(), std::string(14, '9')), app() / "inspiration" / std::string(14, '9'));
    for (const std::string asin : {std::string(), std::string(15, 'A'), std::string("B0-1"), std::string(".."),
             std::string("a/b"), std::string("B0 1"), std::string("\u00C9")})
        EXPECT_EQ(thrown_text([&] { reference_dir_for_asin(app(), asin); }), "invalid ASIN") << asin;
    EXPECT_FALSE(fs::exists(app()));
}

} // namespace
