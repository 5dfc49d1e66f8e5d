/*
 * Tells whether a browser profile is signed in to a chat app by looking for the app's message box
 * in its tab. The profile's plain facts are filled in first, so they stand even when the tab
 * cannot be opened. Then one session is probed until the box is found or the time runs out; an
 * error that ends the probing becomes the answer's problem text.
 */
#include "chatapp/profile_check.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "chatapp/page.hpp"
#include "chatapp/selectors.hpp"
#include "chrome/launch.hpp"
#include "chrome/tab.hpp"

#include <chrono>
#include <string>
#include <thread>

namespace folvyn::chatapp {

namespace {

constexpr auto sign_in_check = std::chrono::seconds(12);
constexpr auto probe_interval = std::chrono::milliseconds(750);

} // namespace

ChatProfile check_chat_profile(
    const settings::BrowserLaunch& launch, std::uint8_t index, settings::ChatApp app, std::string_view address)
{
    ChatProfile profile;
    profile.index = index;
    profile.port = launch.port;
    profile.folder = to_valid_utf8(launch.folder.string());
    profile.running = chrome::browser_running(launch);
    try {
        chrome::CdpSession session = chrome::activate_tab(launch, chat_app_host(address), address);
        const Selectors selectors = builtin_selectors(app);
        const auto deadline = std::chrono::steady_clock::now() + sign_in_check;
        while (true) {
            try {
                // Installed anew each round, because a page that navigates or reloads loses
                // window.__vlra.
                install_bootstrap(session, selectors, "");
                run_step_script(session, scripts::banner);
                if (run_probe_script(session).found) {
                    profile.signed_in = true;
                    break;
                }
            } catch (const chrome::BrowserGone&) {
                // Passed to the outer handler, which records it as the problem instead of polling
                // a lost browser.
                throw;
            } catch (const std::exception&) {
                // A page that takes no script yet counts as not signed in yet.
            }
            // Tested after the probe, so at least one probe is tried.
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(probe_interval);
        }
    } catch (const std::exception& e) {
        profile.signed_in = false;
        profile.problem = error_chain_text(e);
    }
    return profile;
}

} // namespace folvyn::chatapp
