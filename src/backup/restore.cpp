/*
 * Brings chosen archives of the backup folder back as books. Each name is checked, its archive is
 * copied into a work folder under the app data and imported from that copy; a failure becomes a
 * line of text and the next name goes on. The restored books are then entered in the backup state
 * together, so the backup lock is held for that last step and not during the imports.
 */
#include "backup/backup.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "bookzip/export.hpp"
#include "bookzip/import.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/work_folders.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/books.hpp"
#include "store/folders.hpp"

namespace folvyn::backup {

namespace fs = std::filesystem;

namespace {

// The backup folder's archive of that name. Only a plain name that the
// backup could have written is accepted, so a chosen name never reaches
// outside the folder.
fs::path restorable_archive(const fs::path& folder, const std::string& name)
{
    if (!is_plain_file_name(name) || !is_restorable_name(name))
        throw Error("not a backup archive name: " + name);
    return folder / name;
}

std::vector<model::Project> restore_one(
    const fs::path& projects, const fs::path& folder, const fs::path& work, const std::string& name)
{
    fs::path source = restorable_archive(folder, name);
    fs::path copy = work / (uuid_v4() + ".zip");
    store::create_folder(work);
    // Declared before the copy starts, so the destructor deletes the copy after a failed copy, a
    // failed import and a normal return alike.
    struct Remove {
        fs::path path;
        ~Remove() { bookzip::remove_file_quiet(path); }
    } remove{copy};
    std::error_code error;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error);
    if (error)
        throw_with_cause("cannot copy " + source.string(), system_error_text(error));
    return bookzip::import_library_zip(projects, copy, work, bookzip::KeepIds::yes);
}

void record_restored(const fs::path& projects, const fs::path& app_data, const std::vector<model::Project>& restored)
{
    // The state is read anew under the lock: a pass may have written it during the imports, and
    // saving the caller's older state would drop its entries.
    std::lock_guard lock(book_backup_lock());
    State state = read_backup_state(app_data);
    for (const model::Project& project : restored) {
        BackupEntry entry;
        // Taken before the book is loaded, so a save in between leaves an older time here and
        // book_needs_backup still picks the book.
        entry.modified.value = platform::project_json_modified_ms(projects, project.id);
        try {
            entry.updated_at = store::load_book(projects, project.id).updated_at;
        } catch (const std::exception&) {
            // An empty value differs from any real updatedAt, so the next pass archives the book
            // again.
            entry.updated_at.clear();
        }
        entry.file = bookzip::backup_zip_name(project);
        entry.at = platform::now_timestamp();
        set_backup_entry(state.books, project.id, std::move(entry));
    }
    write_backup_state(app_data, state);
}

} // namespace

RestoreResult restore_from_backup_folder(
    const fs::path& projects, const fs::path& app_data, const std::vector<std::string>& files)
{
    State state = read_backup_state_checked(app_data).state;
    if (!state.folder)
        throw Error("choose the backup folder first");
    const fs::path folder(*state.folder);
    const fs::path work = app_data / bookzip::restore_folder_name;
    RestoreResult result;
    for (const std::string& name : files) {
        try {
            for (model::Project& project : restore_one(projects, folder, work, name))
                result.restored.push_back(std::move(project));
        } catch (const std::exception& e) {
            result.failures.push_back(title_from_backup_name(name) + ": " + error_chain_text(e));
        }
    }
    record_restored(projects, app_data, result.restored);
    return result;
}

} // namespace folvyn::backup
