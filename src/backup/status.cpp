/*
 * Reports how the backup stands and carries out two commands, a backup on demand and a change of
 * folder. Both commands finish with backup_status_snapshot, which combines the stored state, the
 * book catalogue and a listing of the backup folder. Archive names tie these together: the text
 * after the last "__" is the book id, and an archive whose id is not in the catalogue is offered
 * as restorable. The folder change rewrites the state under book_backup_lock, while a snapshot
 * reads it without taking that lock.
 */
#include "backup/backup.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/record_text_writer.hpp"
#include "base/unicode.hpp"
#include "bookzip/export.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/zip.hpp"
#include "json/json_parse.hpp"
#include "model/refusal.hpp"

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace folvyn::backup {

namespace fs = std::filesystem;

namespace {

// The text must not be empty, since its first byte decides. For "é" (C3 A9), 0xC3 >> 5 is 6, so
// the length is 2; the cap keeps a cut-off sequence inside the text.
std::size_t first_code_point_length(std::string_view text)
{
    auto c = static_cast<unsigned char>(text[0]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    return std::min(length, text.size());
}

bool is_id_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Call only after is_restorable_name has accepted the name: without a "__", rfind gives npos and
// adding 2 wraps round to 1. "my-book__ab1.zip" gives "ab1", a view into the caller's string.
std::string_view id_of_restorable_name(std::string_view name)
{
    std::string_view stem = name.substr(0, name.size() - 4);
    return stem.substr(stem.rfind("__") + 2);
}

// The book's name as its archive stores it; nothing when the archive cannot
// be read as a book archive or names no book.
std::optional<std::string> archived_book_name(const fs::path& archive)
{
    try {
        bookzip::ZipReader reader(archive);
        auto read_text = [&](const std::string& entry) -> std::optional<std::string> {
            std::int64_t index = reader.find(entry);
            if (index < 0)
                return std::nullopt;
            bookzip::ZipReader::Stream stream = reader.open(std::uint64_t(index));
            // The one byte above the limit lets the next check tell an oversized entry from one of
            // exactly max_json_bytes.
            std::string text = bookzip::read_entry_bytes(stream, bookzip::max_json_bytes + 1);
            if (text.size() > bookzip::max_json_bytes)
                return std::nullopt;
            return text;
        };
        std::optional<std::string> manifest_text = read_text(std::string(bookzip::manifest_file_name));
        if (!manifest_text)
            return std::nullopt;
        bookzip::Manifest manifest = bookzip::read_manifest(*manifest_text);
        if (!manifest.project)
            return std::nullopt;
        std::optional<std::string> document = read_text(bookzip::safe_archive_path(*manifest.project));
        if (!document)
            return std::nullopt;
        Json value = parse_json_value(*document);
        auto name = value.is_object() ? value.find("name") : value.end();
        if (name == value.end() || !name->is_string())
            return std::nullopt;
        std::string text = name->get<std::string>();
        // A name of white space alone counts as none, but a usable name is returned untrimmed.
        if (trim_white_space(text).empty())
            return std::nullopt;
        return text;
    } catch (const std::exception&) {
        // One unreadable archive must not spoil the whole listing; the caller falls back to a
        // title made from the file name.
        return std::nullopt;
    }
}

std::vector<RestorableBackup> list_restorable(const fs::path& projects, const fs::path& folder)
{
    std::unordered_set<std::string> ids;
    try {
        for (const store::ProjectSummary& book : bookzip::list_catalog_books(projects))
            ids.insert(book.id);
    } catch (const std::exception&) {
        // Without the catalogue every archive would look like a missing book, so nothing is
        // offered.
        return {};
    }
    std::vector<RestorableBackup> found;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // An error set by these two checks does not end the loop, because increment(error)
        // overwrites it before the condition is tested again.
        if (it->is_symlink(error) || !it->is_regular_file(error))
            continue;
        std::string name = bookzip::lossy_utf8(it->path().filename().string());
        if (!is_restorable_name(name) || ids.contains(std::string(id_of_restorable_name(name))))
            continue;
        // Named as the book is stored: the file's slug leaves no letter of
        // a name written in another script ("untitled").
        found.push_back({name, archived_book_name(it->path()).value_or(title_from_backup_name(name))});
    }
    // A listing that broke off part way is dropped whole rather than shown as if complete.
    if (error)
        return {};
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.title < b.title; });
    return found;
}

// Mentions a "backup.json" that was found damaged, while no folder is set.
std::optional<std::string> damage_problem(const fs::path& app_data, const StateRead& read)
{
    if (read.damage)
        return "The backup settings file " + (app_data / std::string(state_file_name)).string() + " is damaged (" +
            *read.damage + "); choose the backup folder again";
    // The kept copy is mentioned only until a folder is chosen; after that it may stay on disk
    // without raising the problem again.
    fs::path aside = app_data / std::string(damaged_state_file_name);
    std::error_code error;
    if (!read.state.folder && fs::exists(aside, error))
        return "The backup settings file was damaged and was kept as " + aside.string() +
            "; choose the backup folder again";
    return std::nullopt;
}

} // namespace

// Undoes the slug: "my-big--book__ab1.zip" loses its ending and id, splits into "my", "big", an
// empty piece that is skipped, and "book", and becomes "My Big Book". A name that leaves no
// pieces, such as ".zip", becomes "Book".
std::string title_from_backup_name(std::string_view name)
{
    if (name.size() > 3 && name.ends_with(".zip"))
        name.remove_suffix(4);
    std::size_t cut = name.rfind("__");
    if (cut != std::string_view::npos)
        name = name.substr(0, cut);
    std::string title;
    while (!name.empty()) {
        std::size_t dash = name.find('-');
        std::string_view piece = name.substr(0, dash);
        name = dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);
        if (piece.empty())
            continue;
        std::string text = bookzip::lossy_utf8(piece);
        std::size_t head = first_code_point_length(text);
        if (!title.empty())
            title += ' ';
        title += to_upper_full(std::string_view(text).substr(0, head));
        title += text.substr(head);
    }
    return title.empty() ? "Book" : title;
}

// The last "__" separates slug and id, so a slug may contain "__" itself. The id must be non-empty
// and made of ASCII letters, digits, "-" or "_".
bool is_restorable_name(std::string_view name)
{
    if (!name.ends_with(".zip"))
        return false;
    std::string_view stem = name.substr(0, name.size() - 4);
    std::size_t cut = stem.rfind("__");
    if (cut == std::string_view::npos)
        return false;
    std::string_view id = stem.substr(cut + 2);
    return !id.empty() && std::all_of(id.begin(), id.end(), is_id_character);
}

BackupStatus backup_status_snapshot(const fs::path& projects, const fs::path& app_data)
{
    // The checked read leaves a damaged file where it is; moving it aside is left to holders of
    // the backup lock.
    StateRead read = read_backup_state_checked(app_data);
    const State& state = read.state;
    std::vector<store::ProjectSummary> books = bookzip::list_catalog_books(projects);
    BackupStatus status;
    status.folder = state.folder;
    status.folder_name = state.folder_name;
    status.last_run = state.last_run;
    status.last_error = state.last_error;
    status.books = books.size();
    // With no folder chosen every book counts as pending; the count restarts at 0 below once each
    // book can be compared with its entry.
    status.pending = books.size();
    status.problem = damage_problem(app_data, read);
    if (!state.folder)
        return status;
    status.pending = 0;
    for (const store::ProjectSummary& book : books) {
        auto found = state.books.entries.find(book.id);
        // A null entry tells book_needs_backup that no archive is recorded for this book.
        if (book_needs_backup(
                projects, book.id, book.updated_at, found == state.books.entries.end() ? nullptr : &found->second))
            ++status.pending;
    }
    try {
        // Asking for the status should not create a folder. A failed probe replaces any damage
        // message and leaves the restorable list empty.
        probe_backup_folder(fs::path(*state.folder), CreateFolder::no);
    } catch (const std::exception& e) {
        status.problem = error_chain_text(e);
        return status;
    }
    status.restorable = list_restorable(projects, fs::path(*state.folder));
    return status;
}

// Throws only when there were failures and no book was backed up; after a partial success the
// caller gets the ordinary status. With three failures, the message names the first and gives
// "more" as 2.
BackupStatus backup_now_blocking(const fs::path& projects, const fs::path& app_data)
{
    BackupRun run = run_book_backup(projects, app_data, true);
    // The first book's failure in full, the others counted: the interface
    // says it in its own words, the book's name in a run of its own.
    if (!run.failures.empty() && run.backed_up == 0) {
        const BookFailure& first = run.failures.front();
        if (run.failures.size() == 1)
            throw Error(model::refusal_text(
                model::Refusal::backup_failed, {{"book", first.book}, {"reason", first.reason}}));
        throw Error(model::refusal_text(model::Refusal::backup_failed_more,
            {{"book", first.book}, {"reason", first.reason}, {"more", std::to_string(run.failures.size() - 1)}}));
    }
    return backup_status_snapshot(projects, app_data);
}

BackupStatus set_backup_folder(const fs::path& projects, const fs::path& app_data, const std::string& folder,
    const std::optional<std::string>& name)
{
    // Probed before the lock is taken and the state touched, so a folder that fails the probe
    // leaves the old settings in place.
    std::string display = probe_backup_folder(fs::path(folder), CreateFolder::yes);
    {
        // Held so that a pass running now cannot write back the state it
        // read before the folder changed.
        std::lock_guard lock(book_backup_lock());
        State state = read_backup_state(app_data);
        // The entries describe archives in the previous folder; kept, they could make books look
        // archived in the new one. Choosing the same folder again keeps them.
        if (state.folder != folder)
            state.books.entries.clear();
        state.folder = folder;
        state.folder_name = name && !trim_white_space(*name).empty() ? *name : display;
        state.last_error.reset();
        write_backup_state(app_data, state);
    }
    try {
        // The paths are captured by value because the detached thread can outlive this call and
        // its arguments.
        std::thread([projects, app_data] {
            try {
                run_book_backup(projects, app_data, true);
            } catch (const std::exception&) {
                // The pass records its own failures in "backup.json".
            }
        }).detach();
    } catch (const std::exception&) {
        // No thread: the periodic pass archives the books instead.
    }
    // The new pass may still be running here, so pending can include books it is about to archive.
    return backup_status_snapshot(projects, app_data);
}

std::string backup_status_json(const BackupStatus& status)
{
    std::string out;
    TextWriter<TextLayout::compact>(out).value(status);
    return out;
}

} // namespace folvyn::backup
