#pragma once

#include "shell_core/file_editor.hpp"

namespace folvyn::shell {

// Starts "xdg-open" on the file (the desktop's program for its type),
// without a shell, the path as its one argument, and does not wait for it.
// When that cannot be started, the file is opened through GIO's handler
// for its address, as the window's opener does.
class GtkFileEditor : public shell_core::FileEditor {
public:
    void open_for_editing(const std::filesystem::path& path) override;
};

} // namespace folvyn::shell
