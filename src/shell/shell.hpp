#pragma once

#include "app/state.hpp"
#include "app/message.hpp"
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

// Receives every command message of the page and answers it exactly once.
// Events and replies reach the page on the main thread.
using CommandHandler = std::function<void(app::App& app, app::CommandMessage message)>;
// Chooses the thread a message is handed over on: true for commands that do
// their work before they return (synchronous commands), which go to the
// window's command thread, one at a time and never on the main thread; false
// for messages the handler only routes (a task to start, an unknown name),
// which are handed over at once on the main thread so that they never wait
// behind a synchronous command. Empty: every message goes to the command thread.
using CommandThreadChoice = std::function<bool(std::string_view name)>;

class Application;

// Assembles the desktop shell: the window's services (opener, dialog and fs)
// are built in; the setup hook and the command dispatcher are installed here.
class Builder {
public:
    Builder& setup(SetupHook hook);
    Builder& invoke_handler(CommandHandler handler, CommandThreadChoice on_command_thread = {});
    // Opens the display and prepares the application; throws folvyn::Error
    // when the desktop cannot be reached.
    std::unique_ptr<Application> build(Context context);

private:
    SetupHook m_setup;
    CommandHandler m_handler;
    CommandThreadChoice m_on_command_thread;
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
