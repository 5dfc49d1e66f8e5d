/*
 * Appends each requested path to a list under a mutex and hands out copies of that list.
 */
#include "shell_core/file_editor.hpp"

namespace folvyn::shell_core {

void RecordingFileEditor::open_for_editing(const std::filesystem::path& path)
{
    std::lock_guard lock(m_mutex);
    m_opened.push_back(path);
}

std::vector<std::filesystem::path> RecordingFileEditor::opened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

} // namespace folvyn::shell_core
