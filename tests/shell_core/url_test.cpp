/*
 * Runs two tables of literal cases through the shell's address checks. The first hands url_allowed
 * an address and expects a yes or no. The second hands decide_navigation an address with flags on
 * how the navigation began and expects load, open_external or ignore. Some store addresses stand
 * in both tables: one that the first accepts goes out in the second only under certain flags. The
 * cases share no state, so rows can be added in any order.
 */
#include "shell_core/url_allow_list.hpp"

#include <gtest/gtest.h>

using namespace folvyn::shell_core;

TEST(UrlAllowList, Table)
{
    struct Case {
        // A view can carry a NUL when it is given a length. In the 33-byte row the address up to
        // B0 takes 28 bytes, the NUL one and TEST four; without the length the view would end at
        // B0 and look like an accepted address.
        std::string_view url;
        bool allowed;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"https://www.amazon.com/dp/B0TEST", true},
             {"https://kdp.amazon.com/en_US/help/topic/G201723060", true},
             {"https://www.amazon.co.uk/s?k=colouring+book", true},
             {"https://www.amazon.de/dp/X", true},
             {"https://www.amazon.fr/dp/X", true},
             {"https://www.amazon.es/dp/X", true},
             {"https://www.amazon.it/dp/X", true},
             {"https://www.amazon.nl/dp/X", true},
             {"https://www.amazon.pl/dp/X", true},
             {"https://www.amazon.se/dp/X", true},
             {"https://www.amazon.co.jp/dp/X", true},
             {"https://www.amazon.ca/dp/X", true},
             {"https://www.amazon.com.au/dp/X", true},
             {"https://WWW.Amazon.COM/dp/X", true},
             {"https://www.amazon.com:443/dp/X", true},
             {"https://www.amazon.com.br/dp/X", false}, // a store not in the list
             {"https://www.amazon.in/dp/X", false},
             {"http://www.amazon.com/dp/X", false}, // https only
             {"https://amazon.com/dp/X", false}, // "*." needs a subdomain
             {"https://www.amazon.com.evil.test/", false},
             {"https://evilamazon.com/", false},
             {"https://www.amazon.com@evil.test/", false},
             {"https://evil.test/?u=https://www.amazon.com/", false},
             {"https://www.amazon.com:8443/", false},
             {"https://www.amazon.com./", false},
             // A browser reads a backslash as the end of the host, so these
             // would open evil.test: only plain host names pass.
             {"https://evil.test\\.amazon.com/dp/X", false},
             {"https://evil.test\\www.amazon.com/", false},
             {"https://evil.test%2F.amazon.com/", false},
             {"https://evil.test\t.amazon.com/", false},
             {"https://evil.test .amazon.com/", false},
             {"https://chatgpt.com/?q=draw%20a%20cat", true},
             {"https://chatgpt.com", true},
             {"https://auth.chatgpt.com/login", true},
             {"https://chat.openai.com/", true},
             {"https://x.chat.openai.com/", false},
             {"https://openai.com/", false},
             {"https://gemini.google.com/app", true},
             {"https://fonts.google.com/specimen/Lato", true},
             {"https://google.com/", false},
             {"https://play.google.com/store/apps/details?id=com.microsoft.emmx.canary", true},
             {"https://play.google.com/store/apps/details?id=com.other.app", false},
             {"https://play.google.com/store/apps/details", false},
             {"https://m.media-amazon.com/images/I/71abc.jpg", true},
             {"https://images-na.ssl-images-amazon.com/images/I/1.jpg", true},
             {"file:///etc/passwd", false},
             {"javascript:alert(1)", false},
             {"", false},
             {"not a url", false},
             // Blanks, control characters and NUL anywhere refuse the address.
             {"https://www.amazon.com/dp/B0 TEST", false},
             {"https://www.amazon.com/dp/B0TEST ", false},
             {"https://www.amazon.com/dp/B0\tTEST", false},
             {"https://www.amazon.com/dp/B0\nTEST", false},
             {"https://www.amazon.com/dp/B0\x7fTEST", false},
             {std::string_view("https://www.amazon.com/dp/B0\0TEST", 33), false},
             {std::string_view("https://www.amazon.com/\0.evil.test/", 35), false},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(url_allowed(c.url), c.allowed);
    }
}

TEST(Navigation, StaysOnTheAppOrigin)
{
    struct Case {
        // Filled by position: the address, then flags which the row notes tie to a new window,
        // Ctrl or Shift, Alt and a click. Swapping two flags in the struct would still compile and
        // quietly change what the rows test.
        NavigationRequest request;
        LinkAction action;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{"app://localhost/index.html"}, LinkAction::load},
             {{"app://localhost/settings", false, false, false, true}, LinkAction::load},
             {{"app://localhost/index.html", true}, LinkAction::ignore}, // no second window
             {{"app://evil/index.html"}, LinkAction::ignore},
             {{"app://localhost:1440/index.html"}, LinkAction::ignore},
             {{"about:blank"}, LinkAction::load},
             {{"https://www.amazon.com/dp/X"}, LinkAction::ignore}, // script navigation
             {{"https://www.amazon.com/dp/X", true}, LinkAction::open_external}, // target _blank
             {{"https://www.amazon.com/dp/X", false, true, false, true}, LinkAction::open_external}, // Ctrl/Shift click
             {{"https://www.amazon.com/dp/X", false, false, false, true}, LinkAction::open_external}, // plain click
             {{"https://www.amazon.com/dp/X", true, false, true}, LinkAction::ignore}, // Alt held
             {{"https://example.test/", true}, LinkAction::ignore}, // not on the allow-list
             {{"http://www.amazon.com/dp/X", true}, LinkAction::ignore},
             {{"mailto:someone@example.com", true}, LinkAction::open_external},
             {{"tel:+15551234", false, true, false, true}, LinkAction::open_external},
             {{"mailto:a@example.com --param", true}, LinkAction::ignore},
             {{"mailto:a@example.com\n-x", true}, LinkAction::ignore},
             {{"https://www.amazon.com/dp/X\r\n", true}, LinkAction::ignore},
             {{"asset://localhost/%2Fetc%2Fpasswd", true}, LinkAction::ignore}, // custom schemes never go out
             {{"file:///etc/passwd", true}, LinkAction::ignore},
             {{"vscode://open", true}, LinkAction::ignore},
         }) {
        SCOPED_TRACE(c.request.url);
        EXPECT_EQ(decide_navigation(c.request), c.action);
    }
}
