#pragma once

// The background backup: one archive per book in a folder the user chose,
// refreshed after the book changed, and the commands' bodies around it.

#include "backup/state.hpp"
#include "model/project.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::backup {

// The current time; tests inject their own.
using Clock = std::function<std::chrono::system_clock::time_point()>;
Clock system_clock();

// The process-wide lock of every pass, of set_backup_folder, of the restore's
// read-change-write and of forget_book_backup.
std::mutex& book_backup_lock();

// A book the pass could not archive: its name and the error's sentence.
struct BookFailure {
    std::string book;
    std::string reason;
    bool operator==(const BookFailure&) const = default;
};

struct BackupRun {
    std::vector<BookFailure> failures; // in pass order
    std::uint32_t backed_up = 0;
};

enum class CreateFolder { no, yes };

// Tests that the folder takes a file (".vellora-backup-probe") and answers
// its display text. Only CreateFolder::yes creates a missing folder ("cannot
// create <folder>"); otherwise a missing folder fails with "backup folder
// not found: <folder>", so an unmounted drive is reported, not re-created.
// "cannot write into <folder>" when it cannot be written.
std::string probe_backup_folder(const std::filesystem::path& folder, CreateFolder create);

// Whether the book must be archived: no entry, another updatedAt, or another
// "project.json" time.
bool book_needs_backup(
    const std::filesystem::path& projects, std::string_view id, std::string_view updated_at, const BackupEntry* entry);

// Deletes the named file in the folder; a missing file is success.
void remove_file_if_present(const std::filesystem::path& folder, std::string_view name);

// One pass under the backup lock. Unforced passes leave books whose
// "project.json" is less than 30 seconds old for later.
BackupRun run_book_backup(const std::filesystem::path& projects, const std::filesystem::path& app_data, bool force,
    const Clock& clock = system_clock());

// The pass of a closing program: every book changed since its archive is
// archived as it stands now, also inside its quiet period; "backup.json" is
// written only when something was archived or failed.
BackupRun run_closing_backup(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    const Clock& clock = system_clock());

// run_closing_backup on a thread of its own, waited for at most `wait` (a
// pass that holds the backup lock is waited for within it); failures and a
// pass cut short are written to standard error.
void backup_before_exit(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, std::chrono::milliseconds wait);

// The body of the "book-backup" thread: a pass every 30 seconds, errors on
// standard error; never returns.
[[noreturn]] void backup_loop(std::filesystem::path projects, std::filesystem::path app_data);

// Removes a deleted book's entry and archive, under the backup lock;
// reports nothing.
void forget_book_backup(const std::filesystem::path& app_data, const std::string& id);
// forget_book_backup on a short-lived thread of its own.
void start_forget_book_backup(const std::filesystem::path& app_data, const std::string& id);

struct RestorableBackup {
    std::string file;
    std::string title;
    bool operator==(const RestorableBackup&) const = default;
};

struct BackupStatus {
    std::optional<std::string> folder;
    std::optional<std::string> folder_name;
    std::optional<std::string> problem;
    std::optional<std::string> last_run;
    std::optional<std::string> last_error;
    std::uint64_t books = 0;
    std::uint64_t pending = 0;
    std::vector<RestorableBackup> restorable;
};

// The title shown for an archive name: "forest-friends__a1b2.zip" -> "Forest Friends".
std::string title_from_backup_name(std::string_view name);

// Whether a name is one the backup could have written: ends in ".zip" and
// has a non-empty id of letters, digits, "-" or "_" after its last "__".
bool is_restorable_name(std::string_view name);

BackupStatus backup_status_snapshot(const std::filesystem::path& projects, const std::filesystem::path& app_data);
BackupStatus backup_now_blocking(const std::filesystem::path& projects, const std::filesystem::path& app_data);

// Probes (creating) the folder, stores it, starts a forced pass on a thread
// of its own and answers the status.
BackupStatus set_backup_folder(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    const std::string& folder, const std::optional<std::string>& name);

// The JSON object of a status, eight keys in their fixed order.
std::string backup_status_json(const BackupStatus& status);

struct RestoreResult {
    std::vector<model::Project> restored;
    std::vector<std::string> failures;
};

// Imports the named archives of the backup folder, keeping archived ids
// where free, and records the restored books as archived.
RestoreResult restore_from_backup_folder(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    const std::vector<std::string>& files);

} // namespace folvyn::backup

namespace folvyn {

template <>
struct RecordInfo<backup::RestorableBackup> {
    static constexpr std::string_view name = "RestorableBackup";
    static constexpr auto fields = std::tuple{
        field("file", &backup::RestorableBackup::file),
        field("title", &backup::RestorableBackup::title),
    };
};

template <>
struct RecordInfo<backup::BackupStatus> {
    static constexpr std::string_view name = "BackupStatus";
    static constexpr auto fields = std::tuple{
        field("folder", &backup::BackupStatus::folder),
        field("folderName", &backup::BackupStatus::folder_name),
        field("problem", &backup::BackupStatus::problem),
        field("lastRun", &backup::BackupStatus::last_run),
        field("lastError", &backup::BackupStatus::last_error),
        field("books", &backup::BackupStatus::books),
        field("pending", &backup::BackupStatus::pending),
        field("restorable", &backup::BackupStatus::restorable),
    };
};

} // namespace folvyn
