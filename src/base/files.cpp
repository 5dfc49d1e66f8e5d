#include "base/files.hpp"

#include "base/cptr.hpp"
#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/path_type.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <tuple>
#include <utility>
#include <sys/file.h>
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

bool is_archive_file_name(std::string_view name)
{
    return is_plain_file_name(name) && name.back() != ' ' && name.back() != '.';
}

fs::path join_plain_name(const fs::path& folder, std::string_view name)
{
    if (!is_plain_file_name(name))
        throw Error("invalid file name: " + std::string(name));
    return folder / fs::path(std::string(name));
}

std::string system_error_text(const std::error_code& code) { return code.message(); }

namespace {

[[noreturn]] void fail_errno(const std::string& what, int error) { throw_with_cause(what, std::strerror(error)); }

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

// The temporary sibling of a target: hidden, marked as ours, with a random
// part so that two writers of one target never share it. While it is written
// its writer holds an flock on it, so a sibling nobody holds is a leftover
// of a writer that died. remove_stale_temporary recognises exactly this form.
constexpr std::string_view temporary_mark = ".folvyn-";
constexpr std::string_view temporary_suffix = ".tmp";
constexpr std::size_t temporary_random_digits = 16;
constexpr std::size_t temporary_name_room = 200; // keeps the name within NAME_MAX
constexpr std::size_t copy_chunk_bytes = 1 << 16;

std::string random_hex(std::size_t digits)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::uint8_t bytes[16] = {};
    std::size_t wanted = (digits + 1) / 2;
    if (::getentropy(bytes, wanted) != 0) {
        std::random_device device;
        for (std::size_t i = 0; i < wanted; ++i)
            bytes[i] = static_cast<std::uint8_t>(device());
    }
    std::string text;
    for (std::size_t i = 0; i < digits; ++i)
        text += hex[(bytes[i / 2] >> (i % 2 ? 0 : 4)) & 0xf];
    return text;
}

// What every temporary of this target's name begins with.
std::string temporary_prefix(const fs::path& target)
{
    return "." + target.filename().string().substr(0, temporary_name_room) + std::string(temporary_mark);
}

fs::path temporary_sibling(const fs::path& target)
{
    return target.parent_path() /
        (temporary_prefix(target) + random_hex(temporary_random_digits) + std::string(temporary_suffix));
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Marks a new temporary as in use. Answers false when a cleaner took the
// file in the moment between its creation and the lock (it is gone or going):
// the writer starts again under a new name. A file system without flock
// cannot mark the file; it is written unmarked and never counted stale.
bool hold_temporary(int fd, const fs::path& temporary)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK && errno != EINTR;
    struct stat opened { }, named { };
    return ::fstat(fd, &opened) == 0 && ::lstat(temporary.c_str(), &named) == 0 && same_file(opened, named);
}

// Removes the file when it is a temporary sibling that no writer holds any
// more (its writer was killed): a regular file, not a link, whose flock can be
// taken. Never fails; answers whether it was removed.
bool remove_stale_temporary(const fs::path& path)
{
    if (!is_stale_temporary_name(path.filename().string()))
        return false;
    // Opened without following a link and without waiting on a pipe: only a
    // regular file can be ours.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened { }, named { };
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return false;
    // A writer still at work holds the lock; where no lock can be taken
    // nobody can tell, and the file stays.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (::lstat(path.c_str(), &named) != 0 || !same_file(opened, named))
        return false;
    return ::unlink(path.c_str()) == 0;
}

// Removes the stale siblings of this one target; answers how many.
std::size_t clean_stale_temporaries_of(const fs::path& target)
{
    const std::string prefix = temporary_prefix(target);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + temporary_random_digits + temporary_suffix.size() &&
            name.starts_with(prefix))
            removed += remove_stale_temporary(it->path()) ? 1 : 0;
    }
    return removed;
}

// Creates the temporary file itself: never an existing file, never through a link.
std::pair<fs::path, UniqueFd> create_temporary(const fs::path& target, unsigned mode)
{
    constexpr int attempts = 8;
    for (int attempt = 0;; ++attempt) {
        fs::path tmp = temporary_sibling(target);
        UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd && hold_temporary(fd.get(), tmp))
            return {tmp, std::move(fd)};
        const int error = fd ? EEXIST : errno;
        fd.reset();
        if (error != EEXIST || attempt + 1 == attempts)
            fail_errno("cannot write " + target.string() + " through " + tmp.string(), error);
    }
}

// Makes the rename itself durable: without it a crash can bring the old file back.
void sync_folder(const fs::path& folder, const fs::path& target)
{
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        fail_errno("cannot sync the folder of " + target.string(), errno);
    // Some file systems cannot sync a folder (EINVAL); the rename stands there as it is.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        fail_errno("cannot sync the folder of " + target.string(), errno);
}

} // namespace

AtomicFile::AtomicFile(fs::path target, std::optional<unsigned> given_mode)
    : m_target(std::move(target))
{
    const unsigned mode = given_mode ? *given_mode : new_file_mode(m_target.parent_path());
    // What an earlier writer of this target left when it was killed goes now:
    // nothing else would ever remove it beside a file the user chose.
    clean_stale_temporaries_of(m_target);
    std::tie(m_temporary, m_fd) = create_temporary(m_target, mode);
    // The mode asked for, not the one the umask left: secrets stay 0600.
    if (::fchmod(m_fd.get(), mode) != 0) {
        const int error = errno;
        const fs::path temporary = m_temporary;
        discard();
        fail_errno("cannot set the mode of " + temporary.string(), error);
    }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept
{
    m_fd.reset();
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

void AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    assert(m_fd && "written after commit");
    write_all(m_fd.get(), bytes.data(), bytes.size(), m_target);
}

void AtomicFile::write(std::string_view bytes)
{
    write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void AtomicFile::commit()
{
    assert(m_fd && "committed twice");
    try {
        if (::fsync(m_fd.get()) != 0)
            fail_errno("cannot write " + m_target.string(), errno);
        // The duplicate shares the flock, so the sibling stays held (never
        // taken for a killed writer's) until it has become the target.
        UniqueFd held(::dup(m_fd.get()));
        if (::close(m_fd.release()) != 0)
            fail_errno("cannot write " + m_target.string(), errno);
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            fail_errno("cannot replace " + m_target.string(), errno);
    } catch (...) {
        discard();
        throw;
    }
    m_temporary.clear();
    sync_folder(m_target.parent_path(), m_target);
}

void write_file_atomic(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

void write_file_atomic(const fs::path& target, std::string_view text)
{
    AtomicFile file(target);
    file.write(text);
    file.commit();
}

void write_file_atomic(const fs::path& target, std::string_view text, unsigned mode)
{
    AtomicFile file(target, mode);
    file.write(text);
    file.commit();
}

void copy_file_atomic(const fs::path& source, const fs::path& target)
{
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        fail_errno("cannot read " + source.string(), errno);
    AtomicFile out(target);
    std::vector<std::uint8_t> chunk(copy_chunk_bytes);
    for (;;) {
        const ssize_t n = ::read(in.get(), chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail_errno("cannot read " + source.string(), errno);
        }
        if (n == 0)
            break;
        out.write(std::span(chunk.data(), static_cast<std::size_t>(n)));
    }
    out.commit();
}

unsigned new_file_mode(const fs::path& folder)
{
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) == 0 && (info.st_mode & 077) == 0)
        return 0600;
    return 0644;
}

namespace {

// Takes group and other access from everything below the folder; never
// follows a link, and a file that vanished meanwhile is passed over.
void tighten_below(const fs::path& folder)
{
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || S_ISLNK(info.st_mode) || (info.st_mode & 077) == 0)
            continue;
        if (::chmod(it->path().c_str(), info.st_mode & 07700) != 0 && errno != ENOENT)
            fail_errno("cannot make " + it->path().string() + " private", errno);
    }
    if (error)
        throw_with_cause("cannot make " + folder.string() + " private", system_error_text(error));
}

} // namespace

namespace {

// The umask the process had before it made its data folder private; -1
// while it has not.
std::atomic<int> umask_at_start{-1};

} // namespace

mode_t users_umask()
{
    const int recorded = umask_at_start.load();
    if (recorded >= 0)
        return static_cast<mode_t>(recorded);
    // Never changed: ours is still the user's. /proc tells it without
    // setting it, which would race the other threads' files.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

void make_data_folder_private(const fs::path& folder)
{
    int unset = -1;
    umask_at_start.compare_exchange_strong(unset, static_cast<int>(::umask(077)));
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw_with_cause("cannot create " + folder.string(), system_error_text(error));
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        fail_errno("cannot make " + folder.string() + " private", errno);
    if ((info.st_mode & 077) == 0)
        return;
    tighten_below(folder);
    if (::chmod(folder.c_str(), 0700) != 0)
        fail_errno("cannot make " + folder.string() + " private", errno);
}

std::optional<std::string> not_a_stored_file(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISLNK(info.st_mode))
        return "a link";
    return "not a regular file";
}

fs::path move_aside_as_damaged(const fs::path& path)
{
    constexpr std::array<std::string_view, 4> companions{"", "-wal", "-shm", "-journal"};
    const auto with = [](fs::path base, std::string_view suffix) { return base += std::string(suffix); };
    const auto taken = [&](const fs::path& base) {
        return std::any_of(companions.begin(), companions.end(),
            [&](std::string_view suffix) { return !name_free(with(base, suffix)); });
    };
    std::string stamp = utc_now();
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    fs::path kept = with(path, ".damaged-" + stamp);
    for (int number = 2; taken(kept); ++number)
        kept = with(path, ".damaged-" + stamp + "-" + std::to_string(number));
    for (std::string_view suffix : companions) {
        const fs::path from = with(path, suffix);
        if (name_free(from))
            continue;
        std::error_code error;
        fs::rename(from, with(kept, suffix), error);
        if (error)
            throw_with_cause("cannot move the damaged " + from.string() + " aside", system_error_text(error));
    }
    return kept;
}

void append_file_text(const fs::path& path, std::string_view text)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, new_file_mode(path.parent_path())));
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
    RegularFile file = open_regular_file(path);
    if (file.error != 0)
        fail_errno("cannot read " + path.string(), file.error);
    if (!file)
        throw Error("cannot read " + path.string() + ": not a regular file");
    if (file.size > max_bytes)
        throw Error("cannot read " + path.string() + ": the file is too large");
    Buffer out;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(file.fd.get(), chunk, sizeof chunk);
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

bool is_stale_temporary_name(std::string_view name)
{
    const std::size_t tail = temporary_mark.size() + temporary_random_digits + temporary_suffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(temporary_suffix))
        return false;
    std::string_view marked = name.substr(name.size() - tail);
    if (!marked.starts_with(temporary_mark))
        return false;
    std::string_view digits = marked.substr(temporary_mark.size(), temporary_random_digits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::size_t clean_stale_temporaries(const fs::path& folder)
{
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        removed += remove_stale_temporary(it->path()) ? 1 : 0;
    return removed;
}

} // namespace folvyn
