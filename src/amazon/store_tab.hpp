#pragma once

// The tab in which research reads the store, held by one call at a time.
// Every search, product read and completion request of a profile's browser
// goes through a StoreTab, so two calls started together (the research
// screen and the agent, or two agent tools) run one after the other and a
// sweep never reads a page that another call navigated. It also turns the
// browser's navigation failures into sentences a user can act on.

#include "base/error.hpp"
#include "chrome/session.hpp"
#include "settings/browser_launch.hpp"

#include <mutex>
#include <optional>
#include <string_view>

namespace folvyn::amazon {

inline constexpr std::string_view store_unreachable_text =
    "the store could not be reached \u2014 check the internet connection";
inline constexpr std::string_view store_silent_text = "the store did not answer within 60 s";
inline constexpr std::string_view store_page_blocked_text =
    "the browser blocked the store's page \u2014 check the browser's extensions and policies";
inline constexpr std::string_view store_sign_in_text =
    "the store asks you to sign in \u2014 use Sign in on the research screen, then try again";

// A failure to get a store page at all: no network, no answer, a blocked
// page, a sign-in wall. Another call on the store would fail the same way.
class StoreUnreachable : public Error {
public:
    using Error::Error;
};

class StoreTab {
public:
    // Waits until no other call of this profile's browser holds its tab,
    // then connects to the tab (the browser started when needed) and stops
    // whatever it was still loading. With an address, opens it (see open).
    StoreTab(const settings::BrowserLaunch& launch, std::optional<std::string_view> address);

    chrome::CdpSession& session() { return m_session; }

    // Navigates and waits for the page. A page that the network, the store,
    // the browser or a sign-in wall keeps away throws StoreUnreachable with
    // one of the sentences above (a page left loading is stopped first);
    // other errors pass through unchanged.
    void open(std::string_view address);

private:
    std::unique_lock<std::mutex> m_hold;
    chrome::CdpSession m_session;
};

} // namespace folvyn::amazon
