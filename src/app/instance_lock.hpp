#pragma once

#include "base/error.hpp"
#include "base/fd.hpp"

#include <filesystem>
#include <utility>

namespace folvyn::app {

// Another copy of the program already works on the data folder. The message
// is a sentence for the user; start-up ends without touching the folder.
class AlreadyRunning : public Error {
public:
    using Error::Error;
};

// Holds the data folder for this process: an exclusive flock on its
// "instance.lock" file. The lock goes with the object, or with the process
// however it ends, so a crash never leaves the folder locked.
class InstanceLock {
public:
    // Creates the folder (and its parents) when missing, then takes the lock
    // without waiting. Throws AlreadyRunning when another process, or another
    // InstanceLock in this one, holds it; Error naming the path for anything else.
    static InstanceLock acquire(const std::filesystem::path& folder);

    InstanceLock(InstanceLock&&) noexcept = default;
    InstanceLock& operator=(InstanceLock&&) = delete;

private:
    explicit InstanceLock(UniqueFd fd)
        : m_fd(std::move(fd))
    {
    }
    UniqueFd m_fd;
};

} // namespace folvyn::app
