/*
 * Asks an already running browser about itself and opens or attaches to its tabs. Each function
 * looks up the profile's transport through running_browser and wraps it in a short-lived
 * CdpSession; an empty session id addresses the browser as a whole, a named one a single tab.
 * Replies are checked member by member, so an odd answer becomes a default, a skipped entry or an
 * Error. browser_status builds on the other queries and turns their errors into empty fields.
 */
#include "chrome/endpoints.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "chrome/find_browser.hpp"
#include "chrome/launch.hpp"
#include "chrome/transport.hpp"

namespace folvyn::chrome {

namespace {

// A text member of a target record, "" when missing or not a text.
std::string text_member(const Json& object, std::string_view key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

CdpSession browser_session(const settings::BrowserLaunch& launch)
{
    auto transport = running_browser(launch);
    if (!transport)
        throw Error("the browser is not running");
    return CdpSession(std::move(transport), {});
}

std::string browser_version(const settings::BrowserLaunch& launch)
{
    Json reply = browser_session(launch).call("Browser.getVersion");
    // A reply that is not an object gets its own end(), so the one test below covers a wrong
    // shape, a missing member, a wrong type and an empty text.
    auto product = reply.is_object() ? reply.find("product") : reply.end();
    if (product == reply.end() || !product->is_string() || product->get_ref<const std::string&>().empty())
        return "Chrome";
    return product->get<std::string>();
}

std::vector<Target> list_browser_targets(const settings::BrowserLaunch& launch)
{
    Json reply = browser_session(launch).call("Target.getTargets");
    auto infos = reply.is_object() ? reply.find("targetInfos") : reply.end();
    if (infos == reply.end() || !infos->is_array())
        throw Error("the browser's list of tabs could not be read");
    std::vector<Target> targets;
    for (const Json& info : *infos) {
        // A page without an id is left out, because attach_to_tab could not name it to the
        // browser.
        if (!info.is_object() || text_member(info, "type") != "page" || text_member(info, "targetId").empty())
            continue;
        targets.push_back(Target{text_member(info, "targetId"), text_member(info, "title"), text_member(info, "url"),
            "page", ""});
    }
    return targets;
}

Target open_browser_tab(std::string_view address, const settings::BrowserLaunch& launch)
{
    std::string id;
    try {
        Json reply = browser_session(launch).call("Target.createTarget", {{"url", std::string(address)}});
        id = reply.is_object() ? text_member(reply, "targetId") : std::string();
        // Thrown inside the try on purpose: the handler below adds the same context to it as to a
        // refusal by the browser.
        if (id.empty())
            throw Error("the browser named no tab");
    } catch (const BrowserGone&) {
        throw;
    } catch (const Error&) {
        rethrow_with_context("Chrome refused to open a tab");
    }
    // The title is left empty because the reply is read only for the id.
    return Target{id, "", std::string(address), "page", ""};
}

CdpSession attach_to_tab(const settings::BrowserLaunch& launch, const Target& target)
{
    auto transport = running_browser(launch);
    if (!transport)
        throw Error("the browser is not running");
    // The transport is copied, not moved, because the tab's session returned below talks over the
    // same channel.
    CdpSession browser(transport, {});
    std::string session;
    try {
        // With flatten, the tab's messages travel over this same connection, marked with the
        // session id, instead of being wrapped in messages to the browser.
        Json reply = browser.call("Target.attachToTarget", {{"targetId", target.id}, {"flatten", true}});
        session = reply.is_object() ? text_member(reply, "sessionId") : std::string();
        if (session.empty())
            throw Error("the browser gave no session");
    } catch (const BrowserGone&) {
        throw;
    } catch (const Error&) {
        rethrow_with_context("cannot attach to the browser tab");
    }
    return CdpSession(std::move(transport), std::move(session));
}

BrowserStatus browser_status(const settings::BrowserLaunch& launch)
{
    BrowserStatus status;
    if (browser_running(launch)) {
        try {
            status.version = browser_version(launch);
            status.tabs = list_browser_targets(launch);
        } catch (const Error&) {
            // It stopped answering meanwhile: shown as not running.
        }
    }
    // A separate try, so that a missing executable does not discard the version and tabs already
    // read.
    try {
        status.binary = to_valid_utf8(find_browser_executable(launch.browser_path).string());
    } catch (const Error&) {
        // No browser found: the status shows none.
    }
    // browser_version never returns an empty text, falling back to "Chrome", so an empty version
    // here means the browser was not running or the query failed.
    status.running = !status.version.empty();
    status.port = launch.port;
    status.profile = to_valid_utf8(launch.folder.string());
    return status;
}

} // namespace folvyn::chrome
