#pragma once

#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "shell_core/asset_table.hpp"
#include "shell_core/config.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace folvyn::testhost {

struct HostOptions {
    std::filesystem::path app_data; // the run's application-data folder
    std::filesystem::path home; // the user folders for the open-path rules
    int port = 0; // 0: any free port
    // A connection's request headers must be in within this time.
    std::chrono::milliseconds header_time_limit = std::chrono::seconds(10);
};

// Serves the embedded interface and the real dispatcher on 127.0.0.1 with a
// per-run token, with no window: events go out as Server-Sent Events, and
// dialogs and the opener are scripted fakes. The app must have been through
// the setup hook. See docs/bridge.md for the routes.
class TestHost {
public:
    TestHost(app::App& app, commands::Dispatcher dispatcher, const shell_core::AssetTable& assets,
        shell_core::AppConfig config, HostOptions options);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Binds 127.0.0.1; throws folvyn::Error when it cannot.
    void bind();
    // "http://127.0.0.1:<port>/?token=<token>" (after bind).
    std::string url() const;
    // Serves until stop() is called from another thread.
    void listen();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Inserts the bridge script element as the first element of <head> (or at
// the very beginning when the page has no head).
std::string with_bridge_script(std::string_view html);

} // namespace folvyn::testhost
