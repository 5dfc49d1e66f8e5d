/*
 * Finds or opens a tab in a profile's browser and returns a session attached to it. Both entry
 * points start the browser if needed, list its tabs, take the first match or open a new tab, then
 * attach and enable the Page domain. They differ in how a tab is chosen and in what is waited for
 * before the session is handed over. A separate helper reads a project id out of an address.
 */
#include "chrome/tab.hpp"

#include "base/unicode.hpp"
#include "chrome/endpoints.hpp"
#include "chrome/launch.hpp"

#include <algorithm>
#include <vector>

namespace folvyn::chrome {

namespace {

// Only the address decides; the tab's type is not looked at.
bool is_work_tab(const Target& target)
{
    std::string_view url = trim_white_space(target.url);
    // An error page is where a store page that could not be loaded left the tab.
    return url.empty() || url == "about:blank" || url.starts_with("chrome://newtab") ||
        url.starts_with("edge://newtab") || url.starts_with("chrome-error://") ||
        url.find(".amazon.") != std::string_view::npos;
}

// Returns a copy, so the result stays valid after the list it came from is gone.
template <class Choose>
std::optional<Target> first_tab(const std::vector<Target>& targets, Choose choose)
{
    auto found = std::find_if(targets.begin(), targets.end(), choose);
    return found == targets.end() ? std::nullopt : std::optional<Target>(*found);
}

CdpSession connect_enabled(const settings::BrowserLaunch& launch, const Target& target)
{
    CdpSession session = attach_to_tab(launch, target);
    // If this command fails, the session's destructor detaches from the tab before the error
    // reaches the caller.
    session.call("Page.enable");
    return session;
}

} // namespace

CdpSession connect_browser_tab(const settings::BrowserLaunch& launch, std::optional<std::string_view> address)
{
    // The browser must run before its tabs can be listed.
    launch_browser(launch);
    auto target = first_tab(list_browser_targets(launch), is_work_tab);
    if (!target)
        target = open_browser_tab("about:blank", launch);
    CdpSession session = connect_enabled(launch, *target);
    if (address)
        session.navigate(*address);
    return session;
}

CdpSession activate_tab(const settings::BrowserLaunch& launch, std::string_view host, std::string_view address)
{
    launch_browser(launch);
    std::string bare = "://" + std::string(host);
    std::string with_www = "://www." + std::string(host);
    auto target = first_tab(list_browser_targets(launch), [&](const Target& t) {
        return t.url.find(bare) != std::string::npos || t.url.find(with_www) != std::string::npos;
    });
    // Noted before a new tab fills target, since only a tab found in the list is waited for below.
    bool existed = target.has_value();
    if (!target)
        target = open_browser_tab(address, launch);
    CdpSession session = connect_enabled(launch, *target);
    try {
        session.call("Target.activateTarget", {{"targetId", target->id}});
    } catch (const BrowserGone&) {
        throw;
    } catch (const Error&) {
        // Bringing the tab forward is a courtesy; the tab works behind others too.
    }
    if (existed)
        session.wait_for_load();
    return session;
}

std::optional<std::string> chatgpt_project_id(std::string_view address)
{
    static constexpr std::string_view marker = "/g/g-p-";
    auto at = address.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = address.substr(at + marker.size());
    std::size_t length = 0;
    auto hex_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    // Counts digits up to the first other character: "/g/g-p-0123456789abcdef01-name" stops at the
    // hyphen with 18 digits and gives "0123456789abcdef01". A run of 15 gives nullopt, and a later
    // marker is not tried.
    while (length < rest.size() && hex_digit(rest[length]))
        ++length;
    if (length < 16)
        return std::nullopt;
    return std::string(rest.substr(0, length));
}

} // namespace folvyn::chrome
