#pragma once

#include "shell_core/clipboard.hpp"

namespace folvyn::shell {

// The desktop clipboard through GTK (image/png, UTF-8 text, text/uri-list).
// GTK is used on the main thread only: calls from other threads are run
// there and waited for. A synchronous command (already on the main thread)
// calls GTK directly.
class GtkClipboardService : public shell_core::Clipboard {
public:
    void set_text(const std::string& text) override;
    std::optional<std::string> text() override;
    void set_png(const std::vector<std::uint8_t>& png) override;
    std::optional<std::vector<std::uint8_t>> png() override;
    void set_files(const std::vector<std::filesystem::path>& files) override;
};

} // namespace folvyn::shell
