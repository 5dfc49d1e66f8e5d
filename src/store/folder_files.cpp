/*
 * Answers which regular files a folder holds, reading the folder only when no kept listing fits. A
 * call stamps the folder, looks for a listing kept under the same path and stamp, and failing that
 * lists the folder and may keep the result. One mutex guards the kept listings and is not held
 * during disk reads.
 */
#include "store/folder_files.hpp"

#include "store/file_stamp.hpp"

#include <mutex>
#include <unordered_map>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

struct Listing {
    FileStamp stamp;
    FolderFiles files;
};

class KeptListings {
public:
    FolderFiles find(const std::string& folder, const FileStamp& stamp)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_listings.find(folder);
        // Null means a miss; an empty folder's listing is a non-null empty set, so it still counts
        // as a hit.
        return it != m_listings.end() && it->second.stamp == stamp ? it->second.files : nullptr;
    }
    void keep(const std::string& folder, Listing listing)
    {
        std::lock_guard lock(m_mutex);
        // Replacing a folder's own listing adds no entry. With 256 kept, a new folder pushes out
        // whichever entry the map yields first, not necessarily the oldest.
        if (m_listings.size() >= kept_folder_listings && !m_listings.contains(folder))
            m_listings.erase(m_listings.begin());
        m_listings.insert_or_assign(folder, std::move(listing));
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
};

KeptListings& kept_listings()
{
    static KeptListings kept;
    return kept;
}

const FolderFiles& no_files()
{
    static const FolderFiles none = std::make_shared<const std::unordered_set<std::string>>();
    return none;
}

} // namespace

FolderFiles files_in_folder(const fs::path& folder, WallClock clock)
{
    // Read before the stamp: a change after this moment always moves it.
    const std::chrono::system_clock::time_point now = clock();
    // Taken before the listing, so a change made while listing moves the folder off the kept
    // stamp.
    const FileStamp stamp = file_stamp(folder);
    if (!stamp.present)
        return no_files();
    const std::string key = folder.string();
    if (FolderFiles kept = kept_listings().find(key, stamp))
        return kept;
    auto files = std::make_shared<std::unordered_set<std::string>>();
    bool links = false;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        links = links || it->is_symlink(ignored);
        if (it->is_regular_file(ignored))
            files->insert(it->path().filename().string());
    }
    // A listing cut short is dropped whole and not kept, so the next call tries again.
    if (error)
        return no_files();
    if (!links && settled(stamp, now))
        kept_listings().keep(key, Listing{stamp, files});
    return files;
}

} // namespace folvyn::store
