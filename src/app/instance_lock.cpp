#include "app/instance_lock.hpp"

#include "base/files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace folvyn::app {

namespace fs = std::filesystem;

InstanceLock InstanceLock::acquire(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw_with_cause("cannot create " + folder.string(), error.message());
    fs::path path = folder / "instance.lock";
    // A folder, a FIFO or a link under the lock's name is no lock anyone holds:
    // it goes aside and a lock file takes its place.
    if (const auto other = not_a_stored_file(path)) {
        const fs::path kept = move_aside_as_damaged(path);
        std::fprintf(stderr, "instance.lock was %s; it is kept as %s\n", other->c_str(), kept.filename().c_str());
    }
    // O_NOFOLLOW: a link planted under the lock's name is refused, not followed.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        throw_with_cause("cannot open " + path.string(), std::strerror(errno));
    // flock belongs to the open file description: a second open in this same
    // process is refused as another process would be.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        int cause = errno;
        if (cause == EINTR)
            continue;
        if (cause == EWOULDBLOCK)
            throw AlreadyRunning("Folvyn is already running with the data folder " + folder.string() +
                ". Use the open window, or close it before starting Folvyn again.");
        throw_with_cause("cannot lock " + path.string(), std::strerror(cause));
    }
    return InstanceLock(std::move(fd));
}

} // namespace folvyn::app
