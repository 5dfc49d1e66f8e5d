/*
 * Serves scaled pictures from one map shared by the process's threads, decoding when the key has
 * no entry or its stored stamp differs from the file's. Each request reads the stamp, then
 * searches under the mutex. A miss decodes with the mutex released, so other lookups need not
 * wait, and takes it again to store.
 */
#include "imgops/thumbnail.hpp"

#include "base/error.hpp"
#include "imgops/decode.hpp"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <tuple>

namespace folvyn::imgops {

namespace {

struct Key {
    std::filesystem::path path;
    Color background;

    bool operator<(const Key& other) const
    {
        // path::compare goes component by component, as the platform compares paths.
        if (int c = path.compare(other.path); c != 0)
            return c < 0;
        return std::tie(background.r, background.g, background.b) <
            std::tie(other.background.r, other.background.g, other.background.b);
    }
};

struct Stamp {
    std::int64_t modified_ns = 0;
    std::uint64_t size = 0;
    bool operator==(const Stamp&) const = default;
};

struct Entry {
    Stamp stamp;
    RgbImage image;
};

struct Cache {
    std::mutex lock;
    std::map<Key, Entry> entries;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

Stamp read_stamp(const std::filesystem::path& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        throw_with_cause("cannot open " + path.string(), std::strerror(errno));
    return {std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, std::uint64_t(info.st_size)};
}

} // namespace

RgbImage load_thumbnail_cached(const std::filesystem::path& path, Color background)
{
    // Read before decoding: if the file's stamp changes meanwhile, the picture is stored under the
    // old one and the next call decodes again.
    const Stamp stamp = read_stamp(path);
    Key key{path, background};
    Cache& c = cache();
    {
        std::lock_guard guard(c.lock);
        auto found = c.entries.find(key);
        if (found != c.entries.end() && found->second.stamp == stamp)
            return found->second.image;
    }
    // Threads that miss on the same key together each decode it, and the last to store wins.
    RgbImage image = load_image_scaled(path, background, thumbnail_longest_side);
    {
        std::lock_guard guard(c.lock);
        // At capacity the map is cleared even if this key is already in it with an old stamp.
        if (c.entries.size() >= thumbnail_cache_capacity)
            c.entries.clear();
        c.entries.insert_or_assign(std::move(key), Entry{stamp, image});
    }
    return image;
}

std::size_t thumbnail_cache_size()
{
    std::lock_guard guard(cache().lock);
    return cache().entries.size();
}

} // namespace folvyn::imgops
