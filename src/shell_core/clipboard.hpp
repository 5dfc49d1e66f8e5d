#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::shell_core {

// The system clipboard as commands use it. The shell registers one as a
// managed state before the setup hook runs; handlers take it with
// app.try_state<shell_core::Clipboard>(). Any thread may call it; the
// desktop clipboard waits for the main thread, so never call it while
// holding the store's edit_lock. Failures throw folvyn::Error with a
// sentence the interface can show.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void set_text(const std::string& text) = 0;
    // nullopt when the clipboard holds no text.
    virtual std::optional<std::string> text() = 0;
    // Puts a picture given as PNG bytes on the clipboard.
    virtual void set_png(const std::vector<std::uint8_t>& png) = 0;
    // The picture on the clipboard as PNG bytes, whatever form it was put
    // there in; nullopt when there is none.
    virtual std::optional<std::vector<std::uint8_t>> png() = 0;
    // Puts files on the clipboard as a file list (text/uri-list).
    virtual void set_files(const std::vector<std::filesystem::path>& files) = 0;
};

// A clipboard held in memory: the test host's, and a stand-in wherever
// there is no desktop.
class MemoryClipboard : public Clipboard {
public:
    void set_text(const std::string& text) override;
    std::optional<std::string> text() override;
    void set_png(const std::vector<std::uint8_t>& png) override;
    std::optional<std::vector<std::uint8_t>> png() override;
    void set_files(const std::vector<std::filesystem::path>& files) override;
    std::vector<std::filesystem::path> files();

private:
    std::mutex m_mutex;
    std::optional<std::string> m_text;
    std::optional<std::vector<std::uint8_t>> m_png;
    std::vector<std::filesystem::path> m_files;
};

} // namespace folvyn::shell_core
