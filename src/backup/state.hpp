#pragma once

// "backup.json" in the application-data folder: the chosen backup folder,
// one entry per archived book, and the outcome of the last recorded pass.

#include "json/record.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace folvyn::backup {

// Milliseconds since 1970 of a "project.json", kept in 128 bits as the file
// format allows.
struct Millis {
    unsigned __int128 value = 0;
    bool operator==(const Millis&) const = default;
};

struct BackupEntry {
    std::string updated_at; // the book's updatedAt when it was archived
    std::string file; // the archive's name in the backup folder
    std::string at; // when the archive was recorded
    Millis modified; // "project.json" time when it was archived; 0 when none
    bool operator==(const BackupEntry&) const = default;
};

// The entries keyed by book id.
struct BackupBooks {
    std::map<std::string, BackupEntry> entries;
    bool operator==(const BackupBooks&) const = default;
};

struct State {
    std::optional<std::string> folder;
    std::optional<std::string> folder_name;
    BackupBooks books;
    std::optional<std::string> last_run;
    std::optional<std::string> last_error;
    bool operator==(const State&) const = default;
};

inline constexpr std::string_view state_file_name = "backup.json";
inline constexpr std::string_view damaged_state_file_name = "backup.json.damaged";

// What reading found: the state, and for a damaged file the reader's message.
struct StateRead {
    State state;
    std::optional<std::string> damage;
};

// Reads "backup.json". A missing or unreadable file gives the empty State;
// a damaged one the empty State and the reason.
StateRead read_backup_state_checked(const std::filesystem::path& app_data);

// read_backup_state_checked for holders of the backup lock: a damaged file
// is reported on standard error and kept aside as "backup.json.damaged"
// (replacing an older one), so it is not silently overwritten.
State read_backup_state(const std::filesystem::path& app_data);

// Replaces "backup.json" with the pretty JSON form through write_file_atomic.
void write_backup_state(const std::filesystem::path& app_data, const State& state);

// The text written for a state (two-space indent, no final line break).
std::string backup_state_text(const State& state);

// Stores the entry under the id; answers the replaced entry.
std::optional<BackupEntry> set_backup_entry(BackupBooks& books, const std::string& id, BackupEntry entry);

} // namespace folvyn::backup

namespace folvyn {

template <>
struct RecordInfo<backup::BackupEntry> {
    static constexpr std::string_view name = "BackupEntry";
    static constexpr auto fields = std::tuple{
        field("updatedAt", &backup::BackupEntry::updated_at),
        field("file", &backup::BackupEntry::file),
        field("at", &backup::BackupEntry::at),
        field("modified", &backup::BackupEntry::modified),
    };
};

template <>
struct RecordInfo<backup::State> {
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::tuple{
        field("folder", &backup::State::folder),
        field("folderName", &backup::State::folder_name),
        field("books", &backup::State::books),
        field("lastRun", &backup::State::last_run),
        field("lastError", &backup::State::last_error),
    };
};

} // namespace folvyn
