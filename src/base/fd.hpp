#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>

namespace folvyn {

// Owns one file descriptor (a file, a socket, a pipe end) and closes it when
// destroyed. -1 means none. The close on destruction has no one to tell of a
// failure; a writer whose data must be known to have arrived closes it itself
// through release() and checks the result.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(other.release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the descriptor held, if any, and holds fd instead.
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

// What open_regular_file found at a path.
struct RegularFile {
    UniqueFd fd; // open (read-only) only when the path names a regular file
    std::uint64_t size = 0; // its size when it was opened
    int error = 0; // the system's error when it could not be opened or looked at, else 0
    bool is_directory = false; // opened, but a folder
    explicit operator bool() const { return static_cast<bool>(fd); }
};

// Opens a file for reading (close-on-exec, non-blocking so that a FIFO or a
// device under a file's name answers at once instead of hanging) with the
// extra open flags given (O_NOFOLLOW, O_NOCTTY), then checks on the opened
// descriptor, not on the name, that it is a regular file: what was checked is
// what is read. Never throws; anything else comes back without a descriptor,
// with the error (or 0 when something other than a regular file was there)
// for the caller's own message.
RegularFile open_regular_file(const std::filesystem::path& path, int extra_flags = 0);

} // namespace folvyn
