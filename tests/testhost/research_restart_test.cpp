// A saved search is a file of the data folder: the next run of the program
// lists it, opens it and writes its brief.
#include "host_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;

TEST(ResearchAcrossRuns, SavedSearchIsListedLoadedAndBriefedAfterARestart)
{
    test::TempDir dir;
    const auto data = dir / "data", home = dir / "home", output = dir / "host-output";
    std::filesystem::create_directories(home);
    const Json report = {{"query", "mandala coloring book"}, {"domain", "www.amazon.com"}, {"pagesRead", 2},
        {"hits", {{{"title", "Calm Mandalas"}, {"priceText", "$7.99"}, {"reviews", 48}, {"rating", 4.4}}}},
        {"summary", {{"organic", 1}, {"medianPrice", 7.99}, {"medianReviews", 48}, {"weakRivals", 1}}},
        {"fetchedAt", "2026-12-14T20:15:00Z"}};
    {
        test::Host host(data, home, output);
        EXPECT_EQ(host.ok("save_research", {{"report", report}}).size(), 1u);
        host.stop();
    }
    test::Host host(data, home, output);
    const Json rows = host.ok("list_research");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], "s-mandala-coloring-book-books-rel");
    EXPECT_EQ(rows[0]["detail"], "1 listings over 2 pages \u00B7 median 48 reviews \u00B7 1 under 50");
    const Json loaded = host.ok("load_research", {{"id", "s-mandala-coloring-book-books-rel"}});
    EXPECT_EQ(loaded["kind"], "search");
    const Json brief = host.ok("research_brief", {{"report", loaded}, {"details", Json::array()}});
    EXPECT_TRUE(brief.get<std::string>().starts_with(
        "Live Amazon check on www.amazon.com, searching print books for \"mandala coloring book\" in Amazon's "
        "default relevance order. 2 pages read, 1 listings, on 2026-12-14.\n\nTitles already selling here:\n"
        "  - Calm Mandalas \u2014 $7.99, 48 reviews, rated 4.4\n\nWhat this market expects: median price 7.99,"))
        << brief;
    host.stop();
}
