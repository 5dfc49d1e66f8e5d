#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace folvyn::store {

// What a file or folder looks like from outside: a folder's stamp moves
// whenever an entry is added, removed or renamed in it, or the folder is
// replaced.
struct FileStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the path, following links; not present when it cannot be read.
FileStamp file_stamp(const std::filesystem::path& path);

// Whether a change after `now` is sure to move the stamp: file systems count
// time in ticks (up to 2 s on FAT), so a stamp from the last few seconds
// could stay as it is through a change within the same tick.
bool settled(const FileStamp& stamp, std::chrono::system_clock::time_point now);

} // namespace folvyn::store
