#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

namespace folvyn::shell_core {

// Opens a file in the desktop's program for it, so the user can edit it
// outside the app. The shell registers one as a managed state before the
// setup hook runs; handlers take it with app.try_state<shell_core::FileEditor>().
class FileEditor {
public:
    virtual ~FileEditor() = default;
    // Starts the program on the file and does not wait for it. Throws
    // folvyn::Error with the system's reason when nothing could be started.
    virtual void open_for_editing(const std::filesystem::path& path) = 0;
};

// Records the files instead of starting anything: the test host's.
class RecordingFileEditor : public FileEditor {
public:
    void open_for_editing(const std::filesystem::path& path) override;
    std::vector<std::filesystem::path> opened() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_opened;
};

} // namespace folvyn::shell_core
