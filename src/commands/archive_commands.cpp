/*
 * Serves backups, book archives and imports by handing each request to the backup and bookzip
 * code. Requests that write to a place the user chose check that place against the app data folder
 * first. Work on a single book's archive or grey copy runs as a long command with a LongRun, which
 * carries the projects, the app data folder and the run's context; the other requests take them
 * from the store.
 */
#include "app/state.hpp"
#include "backup/backup.hpp"
#include "bookzip/export.hpp"
#include "bookzip/grayscale.hpp"
#include "bookzip/import.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "commands/replies.hpp"
#include "commands/typed_command.hpp"
#include "model/fields.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

struct BackupFolderArgs {
    std::string folder;
    // Handed on still optional, so the backup code can tell a missing name from a given one.
    std::optional<std::string> name;
};

struct RestoreBackupsArgs {
    std::vector<std::string> files;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::BackupFolderArgs> {
    using R = commands::BackupFolderArgs;
    static constexpr std::string_view name = "BackupFolderArgs";
    static constexpr auto fields = std::tuple{field("folder", &R::folder), field("name", &R::name)};
};

template <>
struct RecordInfo<commands::RestoreBackupsArgs> {
    using R = commands::RestoreBackupsArgs;
    static constexpr std::string_view name = "RestoreBackupsArgs";
    static constexpr auto fields = std::tuple{field("files", &R::files)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

backup::BackupStatus backup_status(const StoreCall& call, const NoArgs&)
{
    return backup::backup_status_snapshot(call.store->projects, call.store->app_data);
}

backup::BackupStatus backup_now(const StoreCall& call, const NoArgs&)
{
    return backup::backup_now_blocking(call.store->projects, call.store->app_data);
}

backup::BackupStatus set_backup_folder(const StoreCall& call, const BackupFolderArgs& args)
{
    // The result is not looked at, so a refused folder can stop the request only by throwing. It
    // has to come before set_backup_folder, or a refused folder would already have been set.
    bookzip::check_save_location(args.folder, call.store->app_data);
    return backup::set_backup_folder(call.store->projects, call.store->app_data, args.folder, args.name);
}

std::optional<std::string> pick_backup_folder(const Call&, const NoArgs&)
{
    // This command has no work of its own and fails on each call, with a sentence that sends the
    // user to the folder dialog. It takes a plain Call because it needs no store.
    throw Error("choose the folder with the folder dialog on this device");
}

PairReply<std::vector<model::Project>, std::vector<std::string>> restore_backups(
    const StoreCall& call, const RestoreBackupsArgs& args)
{
    // A restore can succeed in part: the reply pairs the restored books with the list of failures,
    // so a caller should look at the second half even when no error was thrown.
    backup::RestoreResult result =
        backup::restore_from_backup_folder(call.store->projects, call.store->app_data, args.files);
    return {std::move(result.restored), std::move(result.failures)};
}

// Answers the written archive's location.
std::string export_book_zip(const LongRun& run, const BookZipArgs& args)
{
    // Checked before the export starts, so a refused location ends the run before the archive is
    // written.
    bookzip::check_save_location(args.path, run.context.app_data);
    return bookzip::export_book_zip_blocking(run.context.projects, args.id, args.path);
}

// Answers how many books the archive holds.
std::uint64_t export_all_books(const StoreCall& call, const PathArgs& args)
{
    // The same check as for a single book, with the app data folder taken from the store because
    // this command is not a long one.
    bookzip::check_save_location(args.path, call.store->app_data);
    return bookzip::write_library_zip(call.store->app_data, call.store->projects, args.path);
}

model::Project copy_book_grayscale(const LongRun& run, const BookArgs& args)
{
    return bookzip::make_grayscale_copy(run.context, args.id);
}

std::string read_picked_text(const StoreCall& call, const PathArgs& args)
{
    // The reader is given the imports folder inside app data along with the path, not the app data
    // folder itself.
    return bookzip::read_picked_plan_text(args.path, call.store->app_data / "imports");
}

model::Project import_book_zip(const LongRun& run, const PathArgs& args)
{
    return bookzip::import_book_zip_blocking(run.context.projects, run.context.app_data, args.path);
}

// Answers with a list, where import_book_zip answers with exactly one book; the two are separate
// commands because their replies differ in shape.
std::vector<model::Project> import_zip(const StoreCall& call, const PathArgs& args)
{
    return bookzip::import_zip_blocking(call.store->projects, call.store->app_data, args.path);
}

} // namespace

void register_archive_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "backup_status", Kind::task, backup_status);
    add_command(dispatcher, "backup_now", Kind::task, backup_now);
    add_command(dispatcher, "set_backup_folder", Kind::task, set_backup_folder);
    add_command(dispatcher, "pick_backup_folder", Kind::task, pick_backup_folder);
    add_command(dispatcher, "restore_backups", Kind::task, restore_backups);
    // The registration has to match the handler's first parameter: handlers that take a LongRun go
    // through add_long_command, those that take a Call or StoreCall through add_command.
    add_long_command(dispatcher, "export_book_zip", export_book_zip);
    add_command(dispatcher, "export_all_books", Kind::task, export_all_books);
    add_long_command(dispatcher, "copy_book_grayscale", copy_book_grayscale);
    add_command(dispatcher, "read_picked_text", Kind::task, read_picked_text);
    add_long_command(dispatcher, "import_book_zip", import_book_zip);
    add_command(dispatcher, "import_zip", Kind::task, import_zip);
}

} // namespace folvyn::commands
