#pragma once

#include "shell_core/services.hpp"

#include <gtk/gtk.h>

namespace folvyn::shell {

// Native dialogs and the system's handlers for the main window. Every
// method runs on the GTK main thread; dialogs are modal to the window and
// answer through their callback when the user closes them.
class GtkDesktop : public shell_core::Desktop {
public:
    explicit GtkDesktop(GtkWindow* parent)
        : m_parent(parent)
    {
    }
    void open_dialog(
        const shell_core::OpenDialogOptions& options, std::function<void(std::vector<std::string>)> done) override;
    void save_dialog(
        const shell_core::SaveDialogOptions& options, std::function<void(std::optional<std::string>)> done) override;
    void message_dialog(const shell_core::MessageOptions& options, std::function<void()> done) override;
    void confirm_dialog(const shell_core::MessageOptions& options, std::function<void(bool)> done) override;
    void open_with_system(const std::string& uri) override;
    void reveal_in_folder(const std::filesystem::path& path) override;

private:
    GtkWindow* m_parent;
};

// A modal message box (info/warning/error) or yes/no question; done gets
// true for "yes"/"OK". Used by the services and by window.alert/confirm.
void show_message_box(
    GtkWindow* parent, const shell_core::MessageOptions& options, bool question, std::function<void(bool)> done);

} // namespace folvyn::shell
