#include "chrome/window.hpp"

#include "base/error.hpp"
#include "chrome/endpoints.hpp"
#include "chrome/session.hpp"

namespace folvyn::chrome {

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 900;
constexpr int shown_left = 60;
// Far outside every screen, so the window is out of the way but not minimised
// (a minimised window's pages are throttled by some browsers).
constexpr int offscreen_left = -32000;

void call_ignoring_failure(CdpSession& browser, std::string_view method, Json params)
{
    try {
        browser.call(method, std::move(params));
    } catch (const BrowserGone&) {
        throw;
    } catch (const Error&) {
        // The window keeps its state; the browser still answers, which is what matters.
    }
}

void place_window(CdpSession& browser, const Target& target, settings::BrowserWindowMode mode)
{
    Json window;
    try {
        Json reply = browser.call("Browser.getWindowForTarget", {{"targetId", target.id}});
        if (reply.is_object() && reply.contains("windowId"))
            window = reply["windowId"];
    } catch (const BrowserGone&) {
        throw;
    } catch (const Error&) {
        return;
    }
    auto bounds = [&](Json fields) {
        call_ignoring_failure(browser, "Browser.setWindowBounds", {{"windowId", window}, {"bounds", std::move(fields)}});
    };
    // A maximised or minimised window ignores new bounds until it is normal again.
    bounds({{"windowState", "normal"}});
    int left = mode == settings::BrowserWindowMode::offscreen ? offscreen_left : shown_left;
    bounds({{"windowState", "normal"}, {"left", left}, {"top", left}, {"width", window_width}, {"height", window_height}});
    if (mode == settings::BrowserWindowMode::normal) {
        bounds({{"windowState", "maximized"}});
        call_ignoring_failure(browser, "Target.activateTarget", {{"targetId", target.id}});
    } else if (mode == settings::BrowserWindowMode::minimized) {
        bounds({{"windowState", "minimized"}});
    }
}

} // namespace

void set_browser_window_state(const settings::BrowserLaunch& launch, settings::BrowserWindowMode mode)
{
    CdpSession browser = browser_session(launch);
    for (const Target& target : list_browser_targets(launch))
        place_window(browser, target, mode);
}

} // namespace folvyn::chrome
