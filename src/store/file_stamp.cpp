#include "store/file_stamp.hpp"

#include <sys/stat.h>

namespace folvyn::store {

namespace {

// Longer than the coarsest time step of the file systems a library may live
// on (2 s on FAT), so a change after a settled stamp always moves it.
constexpr std::chrono::seconds settle_time{3};

std::int64_t nanoseconds(const timespec& time) { return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

} // namespace

FileStamp file_stamp(const std::filesystem::path& path)
{
    FileStamp stamp;
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.present = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified_ns = nanoseconds(info.st_mtim);
    stamp.changed_ns = nanoseconds(info.st_ctim);
    return stamp;
}

bool settled(const FileStamp& stamp, std::chrono::system_clock::time_point now)
{
    const std::int64_t limit =
        std::chrono::duration_cast<std::chrono::nanoseconds>((now - settle_time).time_since_epoch()).count();
    return stamp.present && stamp.modified_ns <= limit && stamp.changed_ns <= limit;
}

} // namespace folvyn::store
