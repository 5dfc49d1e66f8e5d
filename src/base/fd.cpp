#include "base/fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folvyn {

void UniqueFd::reset(int fd) noexcept
{
    // close() releases the descriptor even when it reports an error, so the
    // number is never closed twice.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

RegularFile open_regular_file(const std::filesystem::path& path, int extra_flags)
{
    RegularFile file;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extra_flags));
    struct stat info { };
    if (!fd || ::fstat(fd.get(), &info) != 0) {
        file.error = errno;
        return file;
    }
    file.is_directory = S_ISDIR(info.st_mode);
    if (!S_ISREG(info.st_mode))
        return file;
    file.fd = std::move(fd);
    file.size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

} // namespace folvyn
