/*
 * Deletes publishing work files in two independent ways. While the program runs, keep_work_path
 * and forget_work_path maintain one process-wide set under a mutex, and the exit task empties that
 * set. The start-up sweep ignores the set and recognises leftovers by name and file type alone.
 */
#include "publishing/work_files.hpp"

#include "base/ids.hpp"
#include "base/exit_tasks.hpp"

#include <mutex>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace folvyn::publishing {

namespace {

std::mutex listed_mutex;
std::once_flag exit_task_added;

// Callers hold listed_mutex for as long as they use the reference.
std::set<fs::path>& listed()
{
    static std::set<fs::path> paths;
    return paths;
}

// The type the leftover of this name would have, or none when the name is
// not one of ours.
std::optional<fs::file_type> leftover_type(std::string_view name)
{
    if (name.starts_with(work_folder_prefix) && is_uuid_text(name.substr(work_folder_prefix.size())))
        return fs::file_type::directory;
    // The prefix ends in "-" and ".zip" has none, so they cannot overlap and the subtraction
    // cannot wrap. A name of 49 characters leaves 49 - 9 - 4 = 36 for the UUID.
    if (name.starts_with(handoff_bundle_prefix) && name.ends_with(".zip")
        && is_uuid_text(name.substr(handoff_bundle_prefix.size(),
            name.size() - handoff_bundle_prefix.size() - std::string_view(".zip").size())))
        return fs::file_type::regular;
    return std::nullopt;
}

} // namespace

void keep_work_path(const fs::path& path)
{
    std::call_once(exit_task_added, [] { add_exit_task(remove_publishing_work_files); });
    std::lock_guard lock(listed_mutex);
    listed().insert(path);
}

void forget_work_path(const fs::path& path)
{
    std::lock_guard lock(listed_mutex);
    // Only the listing goes; the file stays on disk, and an unlisted path is no error.
    listed().erase(path);
}

void remove_publishing_work_files()
{
    std::set<fs::path> paths;
    {
        std::lock_guard lock(listed_mutex);
        // Taking the whole set at once lets the slow deletions run without the lock, and a second
        // call finds nothing to do.
        paths.swap(listed());
    }
    for (const fs::path& path : paths) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

std::size_t clean_publishing_leftovers(const fs::path& projects)
{
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator book(projects, error), end; !error && book != end; book.increment(error)) {
        std::error_code type_error;
        if (book->symlink_status(type_error).type() != fs::file_type::directory)
            continue;
        const fs::path out = book->path() / "out";
        if (fs::symlink_status(out, type_error).type() != fs::file_type::directory)
            continue;
        std::error_code inner_error;
        for (fs::directory_iterator entry(out, inner_error); !inner_error && entry != end;
             entry.increment(inner_error)) {
            const std::optional<fs::file_type> wanted = leftover_type(entry->path().filename().string());
            // The type must fit the name: a folder called like a bundle, or a link, stays.
            if (!wanted || entry->symlink_status(type_error).type() != *wanted || type_error)
                continue;
            std::error_code remove_error;
            // remove_all counts every entry inside, so a folder with three files answers 4 but
            // adds 1 here. On failure it answers the largest integer, hence the separate error
            // test.
            removed += fs::remove_all(entry->path(), remove_error) > 0 && !remove_error ? 1 : 0;
        }
    }
    return removed;
}

} // namespace folvyn::publishing
