#include "amazon/store_tab.hpp"

#include "chrome/tab.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace folvyn::amazon {

namespace {

// One lock per browser profile folder: a profile's browser has one tab in
// which research works.
std::unique_lock<std::mutex> hold_profile_tab(const std::filesystem::path& folder)
{
    static std::mutex locks_guard;
    static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> locks;
    std::mutex* lock = nullptr;
    {
        const std::scoped_lock guard(locks_guard);
        std::unique_ptr<std::mutex>& slot = locks[folder.lexically_normal()];
        if (!slot)
            slot = std::make_unique<std::mutex>();
        lock = slot.get();
    }
    return std::unique_lock(*lock);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The plain sentence for a navigation failure, or none for one of another kind.
std::optional<std::string_view> plain_failure(std::string_view chain)
{
    if (chrome::site_unreachable(chain))
        return store_unreachable_text;
    // The browser waits for the page's answer before Page.navigate answers.
    if (contains(chain, "net::ERR_TIMED_OUT") || contains(chain, "Page.navigate: timed out"))
        return store_silent_text;
    if (contains(chain, "net::ERR_BLOCKED_BY_"))
        return store_page_blocked_text;
    return std::nullopt;
}

void stop_loading(chrome::CdpSession& session) noexcept
{
    try {
        session.call("Page.stopLoading");
    } catch (const std::exception&) {
        // A tab that cannot stop is no worse off than before: the next
        // navigation replaces what it was loading.
    }
}

// The store's sign-in pages all live under "/ap/".
bool on_sign_in_page(chrome::CdpSession& session)
{
    try {
        const std::string path = session.evaluate("location.pathname");
        return path.starts_with("/ap/signin") || path.starts_with("/ap/challenge");
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

StoreTab::StoreTab(const settings::BrowserLaunch& launch, std::optional<std::string_view> address)
    : m_hold(hold_profile_tab(launch.folder))
    , m_session(chrome::connect_browser_tab(launch, std::nullopt))
{
    stop_loading(m_session);
    if (address)
        open(*address);
}

void StoreTab::open(std::string_view address)
{
    try {
        m_session.navigate(address);
    } catch (const Error& error) {
        const std::optional<std::string_view> plain = plain_failure(error_chain_text(error));
        if (!plain)
            throw;
        stop_loading(m_session);
        throw StoreUnreachable(std::string(*plain));
    }
    if (on_sign_in_page(m_session))
        throw StoreUnreachable(std::string(store_sign_in_text));
}

} // namespace folvyn::amazon
