/*
 * Holds clipboard content in memory as text, PNG bytes or a file list. Each setter stores its own
 * form and clears the other two under one mutex, so at most one form is held at a time. The
 * getters return copies made under that lock, so a later write cannot change a result.
 */
#include "shell_core/clipboard.hpp"

namespace folvyn::shell_core {

// Like the system clipboard, each write replaces what was there before.

void MemoryClipboard::set_text(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_text = text;
    m_png.reset();
    m_files.clear();
}

std::optional<std::string> MemoryClipboard::text()
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

void MemoryClipboard::set_png(const std::vector<std::uint8_t>& png)
{
    std::lock_guard lock(m_mutex);
    m_png = png;
    m_text.reset();
    m_files.clear();
}

std::optional<std::vector<std::uint8_t>> MemoryClipboard::png()
{
    std::lock_guard lock(m_mutex);
    return m_png;
}

void MemoryClipboard::set_files(const std::vector<std::filesystem::path>& files)
{
    std::lock_guard lock(m_mutex);
    m_files = files;
    m_text.reset();
    m_png.reset();
}

std::vector<std::filesystem::path> MemoryClipboard::files()
{
    std::lock_guard lock(m_mutex);
    return m_files;
}

} // namespace folvyn::shell_core
