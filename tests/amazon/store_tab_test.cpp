// The store's failures and two calls at once, against Debian's real chromium,
// which reaches a loopback HTTPS stand-in of the store through its
// host-resolver map (every other host resolves to nothing, as on a machine
// without network).

#include "amazon/completions.hpp"
#include "amazon/product.hpp"
#include "amazon/search.hpp"
#include "amazon/store_tab.hpp"
#include "support/amazon_store.hpp"
#include "support/headless_chromium.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace folvyn;
using research::Scope;
using research::Sort;

namespace {

std::string thrown_text(const std::function<void()>& act)
{
    try {
        act();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

class StoreTabs : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::chromium_installed())
            GTEST_SKIP() << "Debian's chromium is not installed";
        m_launch = test::store_browser(m_chromium, m_store.port());
    }

    test::StoreStandIn m_store;
    test::HeadlessChromium m_chromium;
    settings::BrowserLaunch m_launch;
};

// What a user sees when the store cannot be had: each row is one call that
// answers with a plain sentence.
TEST_F(StoreTabs, FailuresAnswerPlainSentences)
{
    const std::string unreachable = "the store could not be reached \u2014 check the internet connection";
    settings::BrowserLaunch no_browser = m_launch;
    no_browser.browser_path = "/nowhere/chrome";
    struct Case {
        std::string name;
        std::function<void()> call;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"no browser",
            [&] { amazon::search_amazon(no_browser, "amazon.com", "cat mom", Scope::books, Sort::relevance, 1); },
            "no browser at /nowhere/chrome \u2014 clear the path in Settings to search the usual places"},
        // A store host the test browser cannot resolve, as without network.
        {"no network: search",
            [&] { amazon::search_amazon(m_launch, "amazon.de", "cat mom", Scope::books, Sort::relevance, 1); },
            unreachable},
        {"no network: listing", [&] { amazon::read_product_page(m_launch, "amazon.de", "B0AAA11111"); }, unreachable},
        {"no network: completions", [&] { amazon::amazon_suggestions(m_launch, "amazon.de", "cat", Scope::books); },
            unreachable},
        {"silent store",
            [&] { amazon::search_amazon(m_launch, "amazon.com", "silent", Scope::books, Sort::relevance, 1); },
            "the store did not answer within 60 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrown_text(c.call), c.sentence);
    }

    // The tab the silent store left loading is stopped, so the next search
    // does not wait on it.
    const auto start = std::chrono::steady_clock::now();
    const research::SearchReport report =
        amazon::search_amazon(m_launch, "amazon.com", "cat mom", Scope::books, Sort::relevance, 1);
    EXPECT_EQ(report.pages_read, 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
}

// A sweep and a listing asked at the same time take the one tab in turn:
// neither reads a page the other navigated.
TEST_F(StoreTabs, CallsAtOnceTakeTheTabInTurn)
{
    research::SearchReport sweep;
    std::string sweep_error;
    std::thread searching([&] {
        sweep_error = thrown_text([&] {
            sweep = amazon::search_amazon(m_launch, "amazon.com", "cat mom", Scope::books, Sort::relevance, 3);
        });
    });
    // The listing is asked once the sweep reads its first page.
    const auto searched = [&] {
        return std::ranges::any_of(m_store.seen(), [](const auto& s) { return s.target.starts_with("/s?"); });
    };
    for (int i = 0; i < 1200 && !searched(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const research::ProductReport product = amazon::read_product_page(m_launch, "amazon.com", "B0AAA11111");
    searching.join();

    EXPECT_EQ(sweep_error, "(no error)");
    EXPECT_EQ(product.title, "Cat Mom Journal: Lined Notebook");
    EXPECT_EQ(sweep.pages_read, 3u);
    EXPECT_EQ(sweep.hits.size(), 4u);
    EXPECT_EQ(sweep.note, "page 3 repeated listings already seen, so the sweep stopped there");
}

} // namespace
