#pragma once

#include "app/message.hpp"
#include "json/json_text.hpp"
#include "shell_core/path_scope.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::shell_core {

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions; // without dots
    bool operator==(const DialogFilter&) const = default;
};

struct OpenDialogOptions {
    std::string title;
    bool multiple = false;
    bool directory = false;
    std::string default_path;
    std::vector<DialogFilter> filters;
    bool operator==(const OpenDialogOptions&) const = default;
};

struct SaveDialogOptions {
    std::string title;
    std::string default_path;
    std::vector<DialogFilter> filters;
    bool operator==(const SaveDialogOptions&) const = default;
};

enum class MessageKind { info, warning, error };

struct MessageOptions {
    std::string text;
    std::string title;
    MessageKind kind = MessageKind::info;
    bool operator==(const MessageOptions&) const = default;
};

// What the window's services need of the desktop: native dialogs and the
// system's handlers. The GTK shell implements it on the main thread; the
// test host has a scripted fake. Dialog callbacks are called exactly once.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Chosen paths; empty when cancelled.
    virtual void open_dialog(const OpenDialogOptions& options, std::function<void(std::vector<std::string>)> done) = 0;
    virtual void save_dialog(
        const SaveDialogOptions& options, std::function<void(std::optional<std::string>)> done) = 0;
    virtual void message_dialog(const MessageOptions& options, std::function<void()> done) = 0;
    virtual void confirm_dialog(const MessageOptions& options, std::function<void(bool)> done) = 0;
    // Opens an address or a file URI with the system's default handler; throws folvyn::Error.
    virtual void open_with_system(const std::string& uri) = 0;
    // Shows the item selected in the file manager; throws folvyn::Error.
    virtual void reveal_in_folder(const std::filesystem::path& path) = 0;
};

// The window's shell services ("dialog", "opener", "fs") behind the
// capability: every operation not granted is refused with
// "<service>.<operation> is not allowed"; "fs" grants nothing. Addresses are
// checked against the allow-list and paths against the open-path rules before
// anything opens. done receives the reply (a JSON value or an error string)
// exactly once, possibly later (dialogs).
class ShellServices {
public:
    ShellServices(Desktop& desktop, std::vector<PathRule> open_rules)
        : m_desktop(desktop)
        , m_open_rules(std::move(open_rules))
    {
    }
    void call(
        std::string_view service, std::string_view operation, const Json& args, std::function<void(app::Reply)> done);

private:
    Desktop& m_desktop;
    std::vector<PathRule> m_open_rules;
};

OpenDialogOptions read_open_options(const Json& args);
SaveDialogOptions read_save_options(const Json& args);
MessageOptions read_message_options(const Json& args);

// "file:///…" for an absolute path, every byte outside the unreserved set
// and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path);

} // namespace folvyn::shell_core
