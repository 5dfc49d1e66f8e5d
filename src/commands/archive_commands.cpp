#include "app/args.hpp"
#include "app/state.hpp"
#include "backup/backup.hpp"
#include "json/json_object.hpp"
#include "json/json_text.hpp"
#include "bookzip/export.hpp"
#include "bookzip/grayscale.hpp"
#include "bookzip/import.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "commands/replies.hpp"

namespace folvyn::commands {

namespace {

std::string backup_status(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    return backup::backup_status_json(backup::backup_status_snapshot(state->projects, state->app_data));
}

std::string backup_now(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    return backup::backup_status_json(backup::backup_now_blocking(state->projects, state->app_data));
}

std::string set_backup_folder(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string folder = app::string_arg(message, "folder");
    std::optional<std::string> name = app::optional_string_arg(message, "name");
    bookzip::check_save_location(folder, state->app_data);
    return backup::backup_status_json(backup::set_backup_folder(state->projects, state->app_data, folder, name));
}

std::string pick_backup_folder(App&, const CommandMessage&)
{
    throw Error("choose the folder with the folder dialog on this device");
}

std::string restore_backups(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::vector<std::string> files = app::string_list_arg(message, "files");
    backup::RestoreResult result = backup::restore_from_backup_folder(state->projects, state->app_data, files);
    return to_json_compact(PairReply{std::move(result.restored), std::move(result.failures)});
}

// Answers the written archive's location.
std::string export_book_zip(const LongRun& run, const BookZipArgs& args)
{
    bookzip::check_save_location(args.path, run.context.app_data);
    return bookzip::export_book_zip_blocking(run.context.projects, args.id, args.path);
}

std::string export_all_books(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string path = app::string_arg(message, "path");
    bookzip::check_save_location(path, state->app_data);
    return std::to_string(bookzip::write_library_zip(state->app_data, state->projects, path));
}

model::Project copy_book_grayscale(const LongRun& run, const BookArgs& args)
{
    return bookzip::make_grayscale_copy(run.context, args.id);
}

std::string read_picked_text(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string path = app::string_arg(message, "path");
    return to_json_compact(bookzip::read_picked_plan_text(path, state->app_data / "imports"));
}

model::Project import_book_zip(const LongRun& run, const PathArgs& args)
{
    return bookzip::import_book_zip_blocking(run.context.projects, run.context.app_data, args.path);
}

std::string import_zip(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string path = app::string_arg(message, "path");
    return to_json_compact(bookzip::import_zip_blocking(state->projects, state->app_data, path));
}

} // namespace

void register_archive_commands(Dispatcher& dispatcher)
{
    dispatcher.add("backup_status", Kind::task, backup_status);
    dispatcher.add("backup_now", Kind::task, backup_now);
    dispatcher.add("set_backup_folder", Kind::task, set_backup_folder);
    dispatcher.add("pick_backup_folder", Kind::task, pick_backup_folder);
    dispatcher.add("restore_backups", Kind::task, restore_backups);
    add_long_command(dispatcher, "export_book_zip", export_book_zip);
    dispatcher.add("export_all_books", Kind::task, export_all_books);
    add_long_command(dispatcher, "copy_book_grayscale", copy_book_grayscale);
    dispatcher.add("read_picked_text", Kind::task, read_picked_text);
    add_long_command(dispatcher, "import_book_zip", import_book_zip);
    dispatcher.add("import_zip", Kind::task, import_zip);
}

} // namespace folvyn::commands
