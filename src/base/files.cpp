#include "base/files.hpp"

#include "base/cptr.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folvyn {

bool is_plain_file_name(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0' || c == ':')
            return false;
    }
    return true;
}

fs::path join_plain_name(const fs::path& folder, std::string_view name)
{
    if (!is_plain_file_name(name))
        throw Error("invalid file name: " + std::string(name));
    return folder / fs::path(std::string(name));
}

std::string system_error_text(const std::error_code& code)
{
    return code.message();
}

namespace {

[[noreturn]] void fail_errno(const std::string& what, int error)
{
    throw_with_cause(what, std::strerror(error));
}

class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

void write_all(int fd, const std::uint8_t* data, size_t size, const fs::path& path)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail_errno("cannot write " + path.string(), errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void write_atomic(const fs::path& target, std::span<const std::uint8_t> bytes, unsigned mode)
{
    fs::path tmp = target;
    tmp += ".tmp";
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (fd.get() < 0)
        fail_errno("cannot write " + tmp.string(), errno);
    try {
        // An existing sibling keeps its old mode through O_CREAT; make it ours.
        ::fchmod(fd.get(), mode);
        write_all(fd.get(), bytes.data(), bytes.size(), tmp);
        if (::fsync(fd.get()) != 0)
            fail_errno("cannot write " + tmp.string(), errno);
        if (::close(fd.release()) != 0)
            fail_errno("cannot write " + tmp.string(), errno);
        if (::rename(tmp.c_str(), target.c_str()) != 0)
            fail_errno("cannot replace " + target.string(), errno);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

} // namespace

void write_file_atomic(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    write_atomic(target, bytes, 0644);
}

void write_file_atomic(const fs::path& target, std::string_view text)
{
    write_atomic(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0644);
}

void write_file_atomic(const fs::path& target, std::string_view text, unsigned mode)
{
    write_atomic(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), mode);
}

void append_file_text(const fs::path& path, std::string_view text)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        fail_errno("cannot write " + path.string(), errno);
    // The first write() carries the whole text; only a short write (a full
    // disk, a signal) needs the loop.
    write_all(fd.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), path);
}

namespace {

template <class Buffer>
Buffer read_whole(const fs::path& path, std::uintmax_t max_bytes)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        fail_errno("cannot read " + path.string(), errno);
    Buffer out;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail_errno("cannot read " + path.string(), errno);
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<size_t>(n) > max_bytes)
            throw Error("cannot read " + path.string() + ": the file is too large");
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

} // namespace

std::string read_file_text(const fs::path& path, std::uintmax_t max_bytes)
{
    return read_whole<std::string>(path, max_bytes);
}

std::vector<std::uint8_t> read_file_bytes(const fs::path& path, std::uintmax_t max_bytes)
{
    return read_whole<std::vector<std::uint8_t>>(path, max_bytes);
}

std::string read_utf8_file_text(const fs::path& path, std::uintmax_t max_bytes)
{
    std::string text = read_file_text(path, max_bytes);
    if (!is_valid_utf8(text))
        throw_with_cause("cannot read " + path.string(), "stream did not contain valid UTF-8");
    return text;
}

} // namespace folvyn
