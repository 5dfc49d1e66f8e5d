#pragma once

#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folvyn::test {

// While it lives, no file can be created in the folder (existing files stay
// readable and writable in place): the way to make a write through a new
// temporary file fail. Root ignores the mode bits, so there the folder is
// made immutable instead. ok() is false where neither works.
class NoNewFiles {
public:
    explicit NoNewFiles(const std::filesystem::path& folder)
        : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_ok = ::chmod(folder.c_str(), 0555) == 0;
            return;
        }
        m_ok = set_immutable(true);
    }
    ~NoNewFiles()
    {
        if (!m_ok)
            return;
        if (::geteuid() != 0)
            ::chmod(m_folder.c_str(), 0755);
        else
            set_immutable(false);
    }
    NoNewFiles(const NoNewFiles&) = delete;
    NoNewFiles& operator=(const NoNewFiles&) = delete;
    bool ok() const { return m_ok; }

private:
    bool set_immutable(bool on)
    {
        int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path m_folder;
    bool m_ok = false;
};

} // namespace folvyn::test
