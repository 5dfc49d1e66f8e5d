// Saved research is a file of the data folder: the next run of the program
// lists it, opens it and writes its brief.
#include "ai/provider_standin.hpp"
#include "host_process.hpp"
#include "support/amazon_store.hpp"
#include "settings/ai_log.hpp"
#include "settings/settings.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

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

// The first listing after a start reads the rows kept beside the records,
// not the records: a record whose body past the fields of its row was
// damaged (its size and time kept) still lists as it was, though it no
// longer opens.
TEST(ResearchAcrossRuns, TheFirstListingAfterARestartReadsOnlyTheKeptRows)
{
    test::TempDir dir;
    const auto data = dir / "data", home = dir / "home", output = dir / "host-output";
    std::filesystem::create_directories(home);
    Json hits = Json::array();
    for (int i = 0; i < 3000; ++i)
        hits.push_back({{"asin", "B0" + std::to_string(10000000 + i)}, {"position", i + 1},
            {"title", "Owl coloring book for adults, volume " + std::to_string(i)}, {"reviews", i}});
    const auto report = [&](const std::string& query, const std::string& fetched_at) {
        return Json{{"query", query}, {"domain", "www.amazon.com"}, {"pagesRead", 4}, {"hits", hits},
            {"summary", {{"medianReviews", 1500}, {"weakRivals", 50}}}, {"fetchedAt", fetched_at}};
    };
    Json listed;
    {
        test::Host host(data, home, output);
        host.ok("save_research", {{"report", report("owl coloring", "2026-12-14T20:15:00Z")}});
        listed = host.ok("save_research", {{"report", report("owl journal", "2026-12-14T20:16:00Z")}});
        host.stop();
    }
    ASSERT_EQ(listed.size(), 2u);
    const std::filesystem::path record = data / "research" / "s-owl-coloring-books-rel.json";
    const auto stamp = std::filesystem::last_write_time(record);
    ASSERT_GT(std::filesystem::file_size(record), 300'000u);
    {
        std::fstream file(record, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100'000);
        file << std::string(1000, '#');
    }
    std::filesystem::last_write_time(record, stamp);

    test::Host host(data, home, output);
    EXPECT_EQ(host.ok("list_research"), listed);
    const Json opened = host.call("load_research", {{"id", "s-owl-coloring-books-rel"}});
    EXPECT_EQ(opened.value("ok", true), false) << opened.dump().substr(0, 200);
    host.stop();
}

// An idea run in the program: the model (a stand-in on 127.0.0.1) searches
// the store stand-in in a real chromium and answers; the run is saved, and
// after a restart its record is listed and briefed from its search.
TEST(ResearchAcrossRuns, IdeaRunIsSavedAndBriefedAfterARestart)
{
    if (!test::chromium_installed())
        GTEST_SKIP() << "Debian's chromium is not installed";
    test::TempDir dir;
    test::StoreStandIn amazon;
    test::HeadlessChromium chromium;
    const settings::BrowserLaunch launch = test::store_browser(chromium, amazon.port());
    const auto data = chromium.app_data(), home = dir / "home", output = dir / "host-output";
    std::filesystem::create_directories(home);
    settings::AppSettings saved = test::keyed_settings(settings::AiProvider::open_ai);
    saved.amazon_domain = "www.amazon.com";
    saved.browser_path = launch.browser_path;
    saved.browser_port = launch.port;
    settings::write_settings(data, saved);

    test::ProviderStandIn model;
    model.reply({{"choices", {{{"message", {{"role", "assistant"}, {"content", ""},
                                              {"tool_calls", {{{"id", "c1"}, {"type", "function"},
                                                                 {"function", {{"name", "amazon_search"},
                                                                                  {"arguments", R"({"query":"cat mom"})"}}}}}}}}}}},
        {"usage", {{"prompt_tokens", 40}, {"completion_tokens", 8}}}});
    model.reply({{"choices", {{{"message", {{"role", "assistant"},
                                              {"content", R"({"ideas":[{"topic":"Cat mom journal with drawing pages",
        "title":"Cat Mom Sketch Journal","audience":"cat owners","designCount":50,"why":"one weak rival",
        "evidence":"relevance: median 1234 reviews","query":"cat mom","risk":"a crowded gift niche"}],
        "notes":"searched cat mom"})"}}}}}},
        {"usage", {{"prompt_tokens", 90}, {"completion_tokens", 30}}}});
    {
        test::Host host(data, home, output, {"--openai-url", model.url()});
        const Json report = host.ok("suggest_book_ideas", {{"niche", "cat mom"}});
        EXPECT_EQ(report["ideas"][0]["title"], "Cat Mom Sketch Journal");
        EXPECT_EQ(report["searches"].size(), 1u);
        host.stop();
    }
    test::Host host(data, home, output);
    const Json rows = host.ok("list_research");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["kind"], "ideas");
    const Json loaded = host.ok("load_research", {{"id", rows[0]["id"]}});
    const Json brief = host.ok("idea_brief", {{"report", loaded["report"]}, {"query", "cat mom"}});
    EXPECT_TRUE(brief.get<std::string>().starts_with(
        "Live Amazon check on www.amazon.com, searching print books for \"cat mom\""))
        << brief;
    EXPECT_NE(brief.get<std::string>().find("Cat Mom Journal: Lined Notebook"), std::string::npos) << brief;
    EXPECT_EQ(settings::read_ai_log(data, 10).size(), 1u);
    host.stop();
}
