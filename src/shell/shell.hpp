#pragma once

#include "app/state.hpp"
#include "commands/dispatcher.hpp"
#include "shell_core/asset_table.hpp"
#include "shell_core/config.hpp"

#include <filesystem>
#include <functional>
#include <memory>

namespace folvyn::shell {

// What the shell is built from: the configuration and the embedded interface.
struct Context {
    shell_core::AppConfig config;
    const shell_core::AssetTable* assets = nullptr;
};

// Called once on the main thread after the main window exists and before the
// first command is delivered. A throw ends the process with
// "Failed to setup app: " and the error's own message (exit status 101).
using SetupHook = std::function<void(app::App& app)>;

class Application;

// Assembles the desktop shell: the window's services (opener, dialog and fs)
// are built in; the setup hook and the command dispatcher are installed here.
class Builder {
public:
    Builder& setup(SetupHook hook);
    Builder& invoke_handler(commands::Dispatcher dispatcher);
    // Opens the display and prepares the application; throws folvyn::Error
    // when the desktop cannot be reached.
    std::unique_ptr<Application> build(Context context);

private:
    SetupHook m_setup;
    commands::Dispatcher m_dispatcher;
};

class Application {
public:
    virtual ~Application() = default;
    // Creates the main window, runs the setup hook, then the event loop until
    // the window closes; the process ends with it.
    [[noreturn]] virtual void run() = 0;
};

// The application-data folder of this identifier (XDG rules), or an error
// when there is none.
std::filesystem::path app_data_dir(const shell_core::AppConfig& config);

} // namespace folvyn::shell
