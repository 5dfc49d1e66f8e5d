/*
 * Drives the saved-research commands with JSON text, as a caller of the app would, and checks the
 * JSON or the error sentence that comes back. The fixture holds one temporary folder, and start()
 * puts a new harness and store over it, so whatever a test finds after a restart was read from
 * disk. Tests save reports built by search(), pass the ids they get back to later commands and
 * compare the returned rows. Ids, labels and error sentences are compared as exact text, so
 * rewording one of them in the commands breaks these tests.
 */
#include "app/state.hpp"
#include "base/files.hpp"
#include "commands/harness.hpp"
#include "json/json_parse.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

// A search as the research screen sends it back.
Json search(const std::string& query, const std::string& fetched_at)
{
    // The scope and the sort give the ids below their "-kindle-rated" ending. The extra pair of
    // braces around the hit makes "hits" an array holding one object; with one pair fewer it would
    // become an object.
    return {{"query", query}, {"scope", "kindle"}, {"sort", "rating"}, {"domain", "www.amazon.co.uk"},
        {"pagesRead", 1},
        {"hits", {{{"title", "Owls at Night"}, {"priceText", "£6.99"}, {"price", 6.99}, {"rating", 4.6},
                     {"reviews", 310}}}},
        {"summary", {{"organic", 1}, {"medianPrice", 6.99}, {"medianReviews", 310}, {"fewestReviews", 310},
                        {"medianRating", 4.6}}},
        {"fetchedAt", fetched_at}};
}

class ResearchCommands : public testing::Test {
protected:
    ResearchCommands() { start(); }

    // A fresh app over the same data folder, as after a restart.
    void start()
    {
        // Replacing both the harness and the store drops what the earlier app held in memory.
        // start() creates neither data folder, so the commands have to cope with their absence.
        m_harness = std::make_unique<Harness>();
        m_state = std::make_shared<app::Store>();
        m_state->app_data = m_dir.path() / "app";
        m_state->projects = m_state->app_data / "projects";
        m_harness->app().manage(m_state);
    }

    Harness::Answer call(const std::string& command, const Json& args = Json::object())
    {
        // Arguments travel as text, so their parsing and the refusal of wrong types are tested
        // along with the command.
        return m_harness->call(command, json_compact(args));
    }

    // A refusal fails the test but does not end it; the null returned then keeps an error text
    // from being parsed as a value.
    Json ok(const std::string& command, const Json& args = Json::object())
    {
        const Harness::Answer answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << ": " << answer.json;
        return answer.ok ? parse_json_value(answer.json) : Json();
    }

    std::string error(const std::string& command, const Json& args)
    {
        const Harness::Answer answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << ": " << answer.json;
        return answer.error();
    }

    fs::path folder() const { return m_state->app_data / "research"; }

    // Must outlive start(), which replaces the two members below but leaves this folder and the
    // records in it alone.
    folvyn::test::TempDir m_dir;
    std::unique_ptr<Harness> m_harness;
    std::shared_ptr<app::Store> m_state;
};

TEST_F(ResearchCommands, SavedSearchSurvivesARestartAndMakesABrief)
{
    EXPECT_EQ(ok("list_research"), Json::array());
    const Harness::Answer saved = call("save_research", {{"report", search("Owl Coloring!", "2026-12-14T09:30:00Z")}});
    // The id is built from the query in lower case with its punctuation dropped, while the label
    // keeps the query as typed. The single hit has 310 reviews, so the median is 310 and "under
    // 50" counts 0.
    EXPECT_EQ(saved.json,
        R"([{"id":"s-owl-coloring-kindle-rated","kind":"search","label":"Owl Coloring!","domain":"www.amazon.co.uk",)"
        R"("qualifier":"Kindle · Best rated","detail":"1 listings over 1 page · median 310 reviews · 0 under 50",)"
        R"("savedAt":"2026-12-14T09:30:00Z"}])");

    start();
    const Json loaded = ok("load_research", {{"id", "s-owl-coloring-kindle-rated"}});
    // search() sends no kind, so the record has gained it between saving and loading.
    EXPECT_EQ(loaded["kind"], "search");
    EXPECT_EQ(loaded["hits"][0]["priceText"], "£6.99");
    const Json brief = ok("research_brief", {{"report", loaded}, {"details", Json::array()}});
    // The brief shortens fetchedAt to its day: 2026-12-14T09:30:00Z is printed as 2026-12-14.
    // Comparing just the beginning leaves the rest of the brief free to change.
    EXPECT_TRUE(brief.get<std::string>().starts_with(
        "Live Amazon check on www.amazon.co.uk, searching Kindle for \"Owl Coloring!\" in highest-rated order. 1 "
        "page read, 1 listings, on 2026-12-14.\n\nTitles already selling here:\n  - Owls at Night — £6.99, 310 "
        "reviews, rated 4.6\n"))
        << brief;
}

TEST_F(ResearchCommands, SavingTheSameSearchReplacesItAndDeletingListsTheRest)
{
    ok("save_research", {{"report", search("owl coloring", "2026-12-14T09:30:00Z")}});
    ok("save_research", {{"report", search("other", "2026-12-14T10:00:00Z")}});
    // Blanks around the query do not make it another search: the id is the same and the row count
    // stays at two, but the label shows the query as last typed.
    Json rows = ok("save_research", {{"report", search("  owl coloring ", "")}}); // saved now
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], "s-owl-coloring-kindle-rated");
    EXPECT_EQ(rows[0]["label"], "  owl coloring ");
    // Times written this way sort as text in the order of time, so a string comparison is enough.
    EXPECT_GT(rows[0]["savedAt"].get<std::string>(), "2026-12-14T10:00:00Z");

    Json blocked = search("cats", "");
    blocked["blocked"] = true;
    EXPECT_EQ(error("save_research", {{"report", blocked}}), "nothing to save: Amazon blocked that search");
    // The refused save has left the list as it was.
    EXPECT_EQ(ok("list_research").size(), 2u);

    rows = ok("delete_research", {{"id", "s-owl-coloring-kindle-rated"}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], "s-other-kindle-rated");
    // Deleting an id that has no record is not an error; the reply is the unchanged list.
    EXPECT_EQ(ok("delete_research", {{"id", "s-owl-coloring-kindle-rated"}}).size(), 1u); // already gone
}

// Queries of one slug are different searches: each keeps its own record,
// under the plain id or, when another query holds that, with a mark of its
// own words; saving one of them again replaces only its own.
TEST_F(ResearchCommands, QueriesOfOneSlugAreSavedApart)
{
    // Each row's id by its query.
    const auto ids = [](const Json& rows) {
        // Keying by label makes the comparisons independent of row order. Rows with equal labels
        // would collapse into one entry, so the size check below also shows that the three labels
        // differ.
        std::map<std::string, std::string> out;
        for (const Json& row : rows)
            out[row["label"].get<std::string>()] = row["id"].get<std::string>();
        return out;
    };
    ok("save_research", {{"report", search("cats", "2026-12-14T09:00:00Z")}});
    ok("save_research", {{"report", search("Cats!", "2026-12-14T09:01:00Z")}});
    const auto three = ids(ok("save_research", {{"report", search("cats?", "2026-12-14T09:02:00Z")}}));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three.at("cats"), "s-cats-kindle-rated");
    for (const std::string query : {"Cats!", "cats?"}) {
        const std::string& id = three.at(query);
        EXPECT_TRUE(id.starts_with("s-cats-") && id.ends_with("-kindle-rated")) << id;
        // The sample id stands for the length alone: the mark and its hyphen add nine characters
        // to the plain id.
        EXPECT_EQ(id.size(), std::string("s-cats-12345678-kindle-rated").size()) << id;
    }
    EXPECT_NE(three.at("Cats!"), three.at("cats?"));

    // The same words again, as typed apart from the ends, replace their own.
    ok("save_research", {{"report", search(" Cats! ", "2026-12-14T09:03:00Z")}});
    const Json again = ok("save_research", {{"report", search("cats", "2026-12-14T09:04:00Z")}});
    // " Cats! " finds the record of "Cats!" and keeps its id, though the label now carries the
    // blanks.
    EXPECT_EQ(ids(again), (std::map<std::string, std::string>{
        {" Cats! ", three.at("Cats!")}, {"cats", three.at("cats")}, {"cats?", three.at("cats?")}}));
    EXPECT_EQ(ok("list_research"), again);
    EXPECT_EQ(ok("load_research", {{"id", three.at("Cats!")}})["fetchedAt"], "2026-12-14T09:03:00Z");

    // With the plain id free again, a query that has its mark keeps it.
    ok("delete_research", {{"id", "s-cats-kindle-rated"}});
    EXPECT_EQ(ids(ok("save_research", {{"report", search("cats?", "")}})),
        (std::map<std::string, std::string>{{" Cats! ", three.at("Cats!")}, {"cats?", three.at("cats?")}}));
}

TEST_F(ResearchCommands, RecordCommandsRefuseWithTheirOwnSentences)
{
    // Three ways for an id to be invalid: it climbs out of the folder, it is 97 characters long,
    // or it is empty.
    for (const std::string id : {std::string("../settings"), std::string(97, 'a'), std::string("")}) {
        EXPECT_EQ(error("load_research", {{"id", id}}), "invalid research id");
        EXPECT_EQ(error("delete_research", {{"id", id}}), "invalid research id");
    }
    EXPECT_EQ(error("load_research", {{"id", "s-none"}}), "no saved research at " + (folder() / "s-none.json").string());
    fs::create_directories(folder());
    // Valid JSON, but the query is a number where text is expected. Loading it is refused, while
    // listing still succeeds and shows the file as a damaged row, so one bad record does not hide
    // the others.
    write_file_atomic(folder() / "notes.json", std::string("{\"kind\":\"search\",\"query\":1}"));
    EXPECT_EQ(error("load_research", {{"id", "notes"}}), "saved research notes is corrupt");
    const Json rows = ok("list_research");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["kind"], "damaged");

    EXPECT_EQ(ok("reference_folder", {{"asin", "B0CX12ABCD"}}), (m_state->app_data / "inspiration" / "B0CX12ABCD").string());
    for (const std::string asin : {std::string(""), std::string(15, 'A'), std::string("B0-1"), std::string("..")})
        EXPECT_EQ(error("reference_folder", {{"asin", asin}}), "invalid ASIN") << asin;
    // reference_folder works out a path without creating it, even for the valid ASIN above.
    EXPECT_FALSE(fs::exists(m_state->app_data / "inspiration"));

    EXPECT_EQ(error("save_research", Json::object()),
        "invalid args `report` for command `save_research`: command save_research missing required key report");
    // An empty report is accepted as an argument here, so the error names the details, which must
    // be an array.
    EXPECT_EQ(error("research_brief", {{"report", Json::object()}, {"details", Json::object()}}),
        "invalid args `details` for command `research_brief`: invalid type: map, expected a sequence");
    EXPECT_EQ(error("idea_brief", {{"report", {{"rounds", "2"}}}, {"query", ""}}),
        "invalid args `report` for command `idea_brief`: invalid type: string \"2\", expected u32");
    EXPECT_EQ(error("idea_brief", {{"report", Json::object()}}),
        "invalid args `query` for command `idea_brief`: command idea_brief missing required key query");
}

TEST_F(ResearchCommands, IdeaBriefAndStop)
{
    const Json report = {{"searches", {search("owl coloring", "2026-12-14T09:30:00Z"), search("owl", "")}},
        {"products", {{{"title", "Owls"}, {"printLength", 96}}}}};
    // " OWL " is matched without its blanks and regardless of case, and it selects the second
    // search, not "owl coloring", which merely contains the word.
    const std::string brief = ok("idea_brief", {{"report", report}, {"query", " OWL "}}).get<std::string>();
    EXPECT_TRUE(brief.starts_with("Live Amazon check on www.amazon.co.uk, searching Kindle for \"owl\" in")) << brief;
    EXPECT_NE(brief.find("Interior length of the listings inspected: 96 pages.\n"), std::string::npos);
    // Without any searches the brief is an empty string, not an error.
    EXPECT_EQ(ok("idea_brief", {{"report", Json::object()}, {"query", "owl"}}), "");

    // The command answers null; its effect is the flag in the store, which this test reads
    // directly.
    EXPECT_FALSE(m_state->research_stop->load());
    EXPECT_EQ(ok("stop_research"), Json());
    EXPECT_TRUE(m_state->research_stop->load());
}

} // namespace
