/*
 * Deletes entries that interrupted archive and backup work left behind, recognising them by name
 * and by their own file type. The public function makes one pass over the projects folder and
 * three under the application-data folder, each handing its own name test to a shared directory
 * walk. A folder that cannot be opened adds nothing to the count, and the later passes still run.
 */
#include "bookzip/work_folders.hpp"

#include "base/ids.hpp"
#include "base/files.hpp"
#include "platform/book_paths.hpp"

#include <functional>

namespace folvyn::bookzip {

namespace fs = std::filesystem;

namespace {

bool starts_with_uuid(std::string_view name, char then)
{
    // A UUID's text takes 36 characters and the separator one, so a size above 37 demands
    // something after them: "<uuid>.zip", 40 characters, passes and "<uuid>." does not.
    return name.size() > 37 && is_uuid_text(name.substr(0, 36)) && name[36] == then;
}

// Removes the entries of the folder whose name passes the test and whose own
// type (links not followed) is the one wanted.
std::size_t remove_matching(
    const fs::path& folder, fs::file_type wanted, const std::function<bool(std::string_view)>& ours)
{
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code type_error;
        if (!ours(name) || it->symlink_status(type_error).type() != wanted || type_error)
            continue;
        std::error_code remove_error;
        // On failure remove_all answers the largest unsigned value, which is above 0, so the error
        // is tested too. A folder counts once, whatever it held.
        removed += fs::remove_all(it->path(), remove_error) > 0 && !remove_error ? 1 : 0;
    }
    return removed;
}

} // namespace

std::size_t clean_work_leftovers(const fs::path& app_data, const fs::path& projects)
{
    std::size_t removed = remove_matching(projects, fs::file_type::directory, [](std::string_view name) {
        return (name.starts_with(import_work_prefix) && is_uuid_text(name.substr(import_work_prefix.size()))) ||
            (name.starts_with(copy_work_prefix) && platform::is_valid_book_id(name.substr(copy_work_prefix.size())));
    });
    const auto copy = [](std::string_view name) { return starts_with_uuid(name, '.'); };
    removed += remove_matching(app_data / std::string(imports_folder_name), fs::file_type::regular, copy);
    removed += remove_matching(app_data / std::string(restore_folder_name), fs::file_type::regular, copy);
    const fs::path staging = app_data / std::string(staging_folder_name);
    removed += remove_matching(staging, fs::file_type::regular,
        [](std::string_view name) { return starts_with_uuid(name, '-') || name == "all-books.zip"; });
    // The archive writer's own siblings of the staged files.
    removed += clean_stale_temporaries(staging);
    return removed;
}

} // namespace folvyn::bookzip
