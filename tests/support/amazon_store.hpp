/*
 * Search, product and completion replies are built here from fixed HTML and JSON, so a test knows
 * every value a reader of the pages should find. A request reaches the handler set in the
 * constructor, which picks the reply by Host header, path and current mode. The mode and the
 * closing flag are atomics shared between the test's thread and the handler. A test constructs the
 * server first, then passes its port to the function that writes the browser's wrapper script, and
 * must keep the server alive while that browser runs.
 */
#pragma once

// A loopback HTTPS stand-in of the store and of its completion service, and
// the configured browser that reaches it: Debian's chromium behind a wrapper
// (as a user's may be) whose host-resolver map sends the store's hosts to the
// stand-in and every other host nowhere.

#include "settings/browser_launch.hpp"
#include "support/headless_chromium.hpp"
#include "support/tls_standin.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace folvyn::test {

// Blocked replaces every store page with a robot check. Changed alters only the search page and
// the one known product page, so the home page still looks normal.
enum class StoreMode { normal, changed, blocked };

// Arguments go into the markup unescaped, so a title or fragment must already be valid HTML.
inline std::string card(const std::string& asin, const std::string& title, const std::string& inner)
{
    // The link holds the title's first three characters and a tail after the ASIN: "Cat Mom
    // Coloring" gives /Cat/dp/B0BBB22222/ref=sr_1_1?k=x. A reader has to cut the ASIN out of the
    // middle.
    return "<div data-component-type=\"s-search-result\" data-asin=\"" + asin + "\" data-index=\"7\">"
        + "<h2><a href=\"/" + title.substr(0, 3) + "/dp/" + asin + "/ref=sr_1_1?k=x\"><span>" + title + "</span></a></h2>"
        + inner + "</div>";
}

// Result pages of the query "cat mom": page 2 brings one new listing, page 3
// (the same as page 2) none.
inline std::string search_page(int number)
{
    // This card is on every page, so a reader that joins pages must drop the repeated ASIN.
    const std::string first = card("B0AAA11111", "Cat Mom Journal: Lined Notebook",
        R"(<div class="a-row a-size-base a-color-secondary"><span>by Jane Doe | Mar 5, 2024</span></div>
           <div class="a-row">Paperback</div>
           <span class="a-price"><span class="a-offscreen">$6.99</span></span>
           <div data-cy="reviews-block"><span aria-label="4.6 out of 5 stars"></span>
             <a href="/x#customerReviews"><span class="s-underline-text">1,234</span></a></div>
           <img class="s-image" src="https://m.media-amazon.com/images/I/81a._AC_UY218_.jpg">
           <span class="a-badge-text">Best Seller</span>)");
    // Page 1 holds four results but three usable listings, since one has no ASIN. The others vary
    // in form: the review count appears as "1,234", "87 ratings" and "12K", and the Kindle one has
    // no price.
    if (number == 1) {
        return first
            + card("B0BBB22222", "Cat Mom Coloring",
                R"(<span class="puis-sponsored-label-text">Sponsored</span>
                   <div class="a-row a-size-base a-color-secondary"><span>2023</span></div>
                   <a class="a-size-base a-link-normal" href="/s?field-author=Sam+Lee">Sam Lee</a> Hardcover
                   <span class="a-price"><span class="a-offscreen">$12.50</span></span>
                   <span aria-label="4.1 out of 5 stars"></span> <span aria-label="87 ratings"></span>)")
            + R"(<div data-component-type="s-search-result" data-index="3"><h2><span>No ASIN here</span></h2></div>)"
            + card("B0CCC33333", "Cat Mom Journal for Kindle",
                R"(Kindle Edition <span aria-label="4.8 out of 5 stars"></span>
                   <span class="a-icon-alt">4.8 out of 5 stars</span> out of 5 stars 12K)");
    }
    // Any number other than 1 ends here, so paging never runs out by itself; a caller must stop
    // when a page adds no new ASIN.
    return first
        + card("B0DDD44444", "Cat Mom Journal Gifts",
            R"(<span class="a-price"><span class="a-offscreen">$9.99</span></span>
               <span aria-label="5 ratings"></span>)");
}

// Edge cases are built in: direction marks around a label, a label without a value, "1,110 pages"
// with a comma, a rank of #0, and "#1,234 in Books" given twice. The cover is offered at 500 and
// 1500 pixels, and one inner image has an empty src with its address in data-src.
inline constexpr const char* product_page = R"(<html><head><title>Cat Mom Journal</title></head><body>
<span id="productTitle"> Cat Mom Journal: Lined Notebook </span>
<div id="bylineInfo">Jane Doe (Author), Bob Roe (Illustrator)</div>
<div id="tmmSwatches"><span class="a-button-selected"><span class="a-button-text">Paperback</span>
  <span class="a-color-price">$6.99</span></span></div>
<span id="acrPopover" title="4.6 out of 5 stars"></span>
<span id="acrCustomerReviewText">1,234 ratings</span>
<div id="detailBullets_feature_div"><ul>
<li><span class="a-list-item"><span>Publisher &rlm; : &lrm;</span><span>Quiet Press</span></span></li>
<li><span class="a-list-item"><span>Publication date :</span><span>March 5, 2024</span></span></li>
<li><span class="a-list-item"><span>Print length :</span><span>1,110 pages</span></span></li>
<li><span class="a-list-item"><span>Best Sellers Rank:</span><span>#1,234 in Books (See Top 100 in Books)</span></span></li>
<li><span class="a-list-item"><span>Lonely label</span></span></li>
</ul></div>
<table id="productDetails_detailBullets_sections1"><tr><th>Rank</th><td>#5 in Cat Care, #0 in Nothing</td></tr>
<tr><th>Again</th><td>#1,234 in Books</td></tr></table>
<img id="landingImage" src="https://m.media-amazon.com/images/I/81cover._AC_SY300_.jpg"
  data-a-dynamic-image='{"https://m.media-amazon.com/images/I/81cover._AC_SX500_.jpg":[500,500],"https://m.media-amazon.com/images/I/81cover._AC_SL1500_.jpg":[1500,1500]}'>
<div id="altImages"><ul>
<li><img src="https://m.media-amazon.com/images/I/61page1._AC_US40_.jpg"></li>
<li><img src="https://images-na.ssl-images-amazon.com/images/G/01/sprite.png"></li>
<li><img src="" data-src="https://m.media-amazon.com/images/I/61page2._CR0,0,35,46_BG85,85,85_BR-120_.jpg"></li>
</ul></div>
<div id="bookDescription_feature_div"><div class="a-expander-content" style="display:none">A journal
   for cat moms.</div></div>
</body></html>)";

// The store and its completion service on one loopback stand-in. A search
// for "silent" never answers (until the stand-in goes).
class StoreStandIn {
public:
    StoreStandIn()
    {
        m_server.on([this](const httplib::Request& request, httplib::Response& response) {
            // Tested before host and mode, so this search hangs even when the store is blocked.
            if (request.path == "/s" && request.get_param_value("k") == "silent") {
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
                // Polling every 50 ms lets the destructor end the wait early; otherwise destroying
                // the server could wait up to three minutes for this handler.
                while (!m_closing && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                response.status = 503;
                return;
            }
            const std::string host = request.get_header_value("Host");
            // A prefix test, because a Host header may carry a port after the name.
            if (host.starts_with("completion.amazon.com")) {
                // Browsers refuse a wildcard origin on requests with credentials, so the store's
                // origin is named exactly.
                response.set_header("Access-Control-Allow-Origin", "https://www.amazon.com");
                response.set_header("Access-Control-Allow-Credentials", "true");
                // The list includes an empty value and "Cat Mom", which differs from the query
                // "cat mom" only in case.
                response.set_content(
                    R"({"suggestions":[{"value":"cat mom gifts"},{"value":"Cat Mom"},{"value":""},{"value":"cat mom shirt"}]})",
                    "application/json");
                return;
            }
            // Read once, so a mode switch during a request cannot mix two modes in one reply.
            const StoreMode mode = m_mode.load();
            std::string body;
            if (mode == StoreMode::blocked)
                body = "<html><head><title>Robot Check</title></head><body>Enter the characters you see below</body></html>";
            else if (request.path == "/")
                body = R"(<html><head><title>Store</title><script>var ue_mid = "A1PA6795UKMFR9";</script></head><body>Home</body></html>)";
            else if (request.path == "/s" && mode == StoreMode::changed)
                body = R"(<html><body><div data-component-type="s-search-result-v2" data-asin="B0AAA11111"><h2>Cat</h2></div></body></html>)";
            else if (request.path == "/s")
                body = "<html><head><title>Results</title></head><body>"
                    + search_page(request.has_param("page") ? std::stoi(request.get_param_value("page")) : 1) + "</body></html>";
            else if (request.path == "/dp/B0AAA11111" && mode == StoreMode::changed)
                body = R"(<html><body><h1 id="title">Cat Mom Journal</h1></body></html>)";
            else if (request.path == "/dp/B0AAA11111")
                body = product_page;
            else {
                // Other listings from the search pages, such as B0BBB22222, have no product page
                // and end here too.
                response.status = 404;
                return;
            }
            response.set_content(body, "text/html; charset=utf-8");
        });
    }

    // Runs before the members are destroyed, so a silent handler sees the flag and returns before
    // the server waits for it.
    ~StoreStandIn() { m_closing = true; }

    int port() const { return m_server.port(); }
    void set_mode(StoreMode mode) { m_mode = mode; }
    std::vector<TlsStandIn::Seen> seen() const { return m_server.seen(); }

private:
    // Before the server, which stops (and waits for its handlers) first.
    std::atomic<StoreMode> m_mode{StoreMode::normal};
    std::atomic<bool> m_closing{false};
    TlsStandIn m_server{{"www.amazon.com", "completion.amazon.com"}};
};

// The chromium launch whose browser reaches only the stand-in.
inline settings::BrowserLaunch store_browser(const HeadlessChromium& chromium, int port)
{
    settings::BrowserLaunch launch = chromium.launch();
    // The name is fixed, so a second call with the same chromium folder overwrites the first
    // wrapper and its port.
    launch.browser_path = (chromium.folder() / "chromium-store").string();
    const std::string text = std::to_string(port);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can be run. Single quotes keep the shell from expanding the * and ~ in the rules, the
    // catch-all comes after the two store hosts, and "$@" passes on the launch's own arguments.
    std::ofstream(launch.browser_path)
        << "#!/bin/sh\nexec /usr/bin/chromium --headless=new --no-sandbox --disable-gpu --disable-dev-shm-usage "
           "--ignore-certificate-errors '--host-resolver-rules=MAP www.amazon.com 127.0.0.1:"
        << text << ", MAP completion.amazon.com 127.0.0.1:" << text << ", MAP * ~NOTFOUND' \"$@\"\n";
    // A newly written file has no execute permission, and the wrapper could not be started without
    // it.
    std::filesystem::permissions(launch.browser_path, std::filesystem::perms::owner_all);
    return launch;
}

} // namespace folvyn::test
