#include "backup/backup.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "bookzip/export.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/work_folders.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/books.hpp"
#include "store/folders.hpp"

#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <unordered_set>

namespace folvyn::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t quiet_period_ms = 30'000;
constexpr auto loop_interval = std::chrono::seconds(30);
constexpr std::string_view probe_file_name = ".vellora-backup-probe";

std::int64_t clock_ms(const Clock& clock)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
}

std::string clock_timestamp(const Clock& clock)
{
    return platform::format_utc_timestamp(
        std::chrono::duration_cast<std::chrono::seconds>(clock().time_since_epoch()).count());
}

// Whether an unforced pass leaves the book alone: its "project.json" was
// written less than 30 seconds ago.
bool in_quiet_period(const fs::path& projects, const std::string& id, const Clock& clock)
{
    std::uint64_t written = platform::project_json_modified_ms(projects, id);
    if (written == 0)
        return false;
    std::int64_t now = clock_ms(clock);
    auto since = now - static_cast<std::int64_t>(written);
    return since >= 0 && since < quiet_period_ms;
}

// Archives one book into the backup folder; answers its new entry.
BackupEntry archive_book(const fs::path& projects, const fs::path& app_data, const fs::path& folder,
    const std::string& id, const Clock& clock)
{
    std::uint64_t modified = platform::project_json_modified_ms(projects, id);
    model::Project project = store::load_book(projects, id);
    std::string name = bookzip::backup_zip_name(project);
    fs::path staging = app_data / bookzip::staging_folder_name;
    store::create_folder(staging);
    // A name of its own, so the library export staging the same book at the
    // same moment never writes over this file.
    fs::path staged = staging / (uuid_v4() + "-" + name);
    try {
        bookzip::write_book_zip(projects, id, staged);
        copy_file_atomic(staged, folder / name);
    } catch (...) {
        bookzip::remove_file_quiet(staged);
        throw;
    }
    bookzip::remove_file_quiet(staged);
    return {project.updated_at, name, clock_timestamp(clock), {modified}};
}

// Records the outcome of a pass (or of its failed probe) in "backup.json".
void record_outcome(const fs::path& app_data, State& state, std::optional<std::string> error, const Clock& clock)
{
    state.last_run = clock_timestamp(clock);
    state.last_error = std::move(error);
    write_backup_state(app_data, state);
}

} // namespace

Clock system_clock()
{
    return [] { return std::chrono::system_clock::now(); };
}

std::mutex& book_backup_lock()
{
    static std::mutex lock;
    return lock;
}

std::string probe_backup_folder(const fs::path& folder, CreateFolder create)
{
    std::error_code error;
    if (create == CreateFolder::yes) {
        fs::create_directories(folder, error);
        if (error || !fs::is_directory(folder))
            throw_with_cause("cannot create " + folder.string(),
                system_error_text(error ? error : std::make_error_code(std::errc::not_a_directory)));
    } else if (!fs::is_directory(folder, error)) {
        throw Error("backup folder not found: " + folder.string());
    }
    fs::path probe = folder / std::string(probe_file_name);
    try {
        write_file_atomic(probe, std::string_view("ok"));
    } catch (const std::exception& e) {
        throw_with_cause("cannot write into " + folder.string(), error_chain_text(e));
    }
    bookzip::remove_file_quiet(probe);
    return folder.string();
}

bool book_needs_backup(
    const fs::path& projects, std::string_view id, std::string_view updated_at, const BackupEntry* entry)
{
    if (!entry || entry->updated_at != updated_at)
        return true;
    return entry->modified.value != platform::project_json_modified_ms(projects, id);
}

void remove_file_if_present(const fs::path& folder, std::string_view name)
{
    fs::path file = join_plain_name(folder, name);
    std::error_code error;
    fs::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw_with_cause("cannot delete " + file.string(), system_error_text(error));
}

namespace {

// The periodic pass waits out every book's quiet period; the closing pass
// takes a book as it stands, however recently it was saved; a forced pass
// does too, and records its run even when nothing needed archiving.
enum class PassKind { periodic, closing, forced };

BackupRun run_pass(const fs::path& projects, const fs::path& app_data, PassKind kind, const Clock& clock)
{
    const bool force = kind == PassKind::forced;
    std::lock_guard lock(book_backup_lock());
    State state = read_backup_state(app_data);
    BackupRun run;
    if (!state.folder)
        return run;
    const fs::path folder(*state.folder);
    std::vector<store::ProjectSummary> books = bookzip::list_catalog_books(projects);
    bool probed = false;
    for (const store::ProjectSummary& book : books) {
        auto found = state.books.entries.find(book.id);
        const BackupEntry* entry = found == state.books.entries.end() ? nullptr : &found->second;
        if (!book_needs_backup(projects, book.id, book.updated_at, entry))
            continue;
        if (kind == PassKind::periodic && in_quiet_period(projects, book.id, clock))
            continue;
        if (!probed) {
            try {
                probe_backup_folder(folder, CreateFolder::no);
            } catch (const std::exception& e) {
                record_outcome(app_data, state, error_chain_text(e), clock);
                throw;
            }
            probed = true;
            // Archive copies a killed pass left half-made, also of books
            // renamed or deleted since, whose own next copy never comes.
            clean_stale_temporaries(folder);
        }
        std::string old_file = entry ? entry->file : std::string();
        try {
            BackupEntry fresh = archive_book(projects, app_data, folder, book.id, clock);
            if (!old_file.empty() && old_file != fresh.file) {
                try {
                    remove_file_if_present(folder, old_file);
                } catch (const std::exception&) {
                    // The old archive stays; it shows as restorable no more
                    // than any other archive of a listed book.
                }
            }
            set_backup_entry(state.books, book.id, std::move(fresh));
            ++run.backed_up;
        } catch (const std::exception& e) {
            run.failures.push_back({book.name, error_chain_text(e)});
        }
    }
    std::unordered_set<std::string> listed;
    for (const store::ProjectSummary& book : books)
        listed.insert(book.id);
    std::erase_if(state.books.entries, [&](const auto& item) { return !listed.contains(item.first); });
    if (run.backed_up > 0 || !run.failures.empty() || force)
        record_outcome(app_data, state,
            run.failures.empty() ? std::nullopt
                                 : std::optional(run.failures.front().book + ": " + run.failures.front().reason),
            clock);
    return run;
}

} // namespace

BackupRun run_book_backup(const fs::path& projects, const fs::path& app_data, bool force, const Clock& clock)
{
    return run_pass(projects, app_data, force ? PassKind::forced : PassKind::periodic, clock);
}

BackupRun run_closing_backup(const fs::path& projects, const fs::path& app_data, const Clock& clock)
{
    return run_pass(projects, app_data, PassKind::closing, clock);
}

void backup_before_exit(const fs::path& projects, const fs::path& app_data, std::chrono::milliseconds wait)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    try {
        std::thread([projects, app_data, done] {
            try {
                BackupRun run = run_closing_backup(projects, app_data);
                for (const BookFailure& failure : run.failures)
                    std::fprintf(stderr, "book backup: %s: %s\n", failure.book.c_str(), failure.reason.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "book backup: %s\n", error_chain_text(e).c_str());
            }
            std::fflush(stderr);
            done->set_value();
        }).detach();
    } catch (const std::exception&) {
        return; // no thread: the next start's passes archive the books
    }
    if (finished.wait_for(wait) != std::future_status::ready) {
        // The process ends anyway; an archive cut short leaves only a
        // temporary beside the last whole one, and the book stays pending.
        std::fprintf(stderr, "book backup: the backup at close did not finish in %lld s\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
        std::fflush(stderr);
    }
}

void backup_loop(fs::path projects, fs::path app_data)
{
    for (;;) {
        std::this_thread::sleep_for(loop_interval);
        try {
            run_book_backup(projects, app_data, false);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "book backup: %s\n", error_chain_text(e).c_str());
            std::fflush(stderr);
        }
    }
}

void forget_book_backup(const fs::path& app_data, const std::string& id)
{
    try {
        std::lock_guard lock(book_backup_lock());
        State state = read_backup_state(app_data);
        if (!state.folder)
            return;
        auto found = state.books.entries.find(id);
        if (found == state.books.entries.end())
            return;
        std::string file = found->second.file;
        state.books.entries.erase(found);
        if (!file.empty()) {
            try {
                remove_file_if_present(fs::path(*state.folder), file);
            } catch (const std::exception&) {
                // The archive stays; the entry goes anyway.
            }
        }
        write_backup_state(app_data, state);
    } catch (const std::exception&) {
        // Nothing is reported: the book is already deleted.
    }
}

void start_forget_book_backup(const fs::path& app_data, const std::string& id)
{
    try {
        std::thread([app_data, id] { forget_book_backup(app_data, id); }).detach();
    } catch (const std::exception&) {
        // No thread: the entry is dropped by the next pass instead.
    }
}

} // namespace folvyn::backup
