#include "app/args.hpp"
#include "commands/replies.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "backup/backup.hpp"
#include "json/json_object.hpp"
#include "json/json_text.hpp"
#include "bookzip/export.hpp"
#include "bookzip/grayscale.hpp"
#include "bookzip/import.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "jobs/executor.hpp"
#include "model/value_writer.hpp"
#include "model/writers.hpp"

namespace folvyn::commands {

namespace {

std::string projects_text(const std::vector<model::Project>& projects)
{
    std::string out = "[";
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (i)
            out += ',';
        model::write_project_compact(out, projects[i]);
    }
    return out + "]";
}

std::string text_json(std::string_view text)
{
    std::string out;
    append_json_string(out, text);
    return out;
}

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
    std::string out = "[" + projects_text(result.restored) + ",[";
    for (std::size_t i = 0; i < result.failures.size(); ++i) {
        if (i)
            out += ',';
        append_json_string(out, result.failures[i]);
    }
    return out + "]]";
}

std::string export_book_zip(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    std::string path = app::string_arg(message, "path");
    return text_json(bookzip::export_book_zip_blocking(state->projects, id, path));
}

std::string export_all_books(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string path = app::string_arg(message, "path");
    return std::to_string(bookzip::write_library_zip(state->app_data, state->projects, path));
}

std::string copy_book_grayscale(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    return project_text(bookzip::make_grayscale_copy(app::task_context(*state, message.window), id));
}

std::string read_picked_text(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string path = app::string_arg(message, "path");
    return text_json(bookzip::read_picked_plan_text(path, state->app_data / "imports"));
}

std::string import_book_zip(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string path = app::string_arg(message, "path");
    return project_text(bookzip::import_book_zip_blocking(state->projects, state->app_data, path));
}

std::string import_zip(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string path = app::string_arg(message, "path");
    return projects_text(bookzip::import_zip_blocking(state->projects, state->app_data, path));
}

void register_archive_job_kinds()
{
    jobs::register_job_kind("export_book_zip", [](App&, const Json& args, const app::TaskContext& context) {
        std::string id = jobs::job_text_arg(args, "id");
        std::string path = jobs::job_text_arg(args, "path");
        return Json(bookzip::export_book_zip_blocking(context.projects, id, path));
    });
    jobs::register_job_kind("import_book_zip", [](App&, const Json& args, const app::TaskContext& context) {
        std::string path = jobs::job_text_arg(args, "path");
        return model::project_to_value(bookzip::import_book_zip_blocking(context.projects, context.app_data, path));
    });
    jobs::register_job_kind("copy_book_grayscale", [](App&, const Json& args, const app::TaskContext& context) {
        std::string id = jobs::job_text_arg(args, "id");
        return model::project_to_value(bookzip::make_grayscale_copy(context, id));
    });
}

} // namespace

void register_archive_commands(Dispatcher& dispatcher)
{
    dispatcher.add("backup_status", Kind::task, backup_status);
    dispatcher.add("backup_now", Kind::task, backup_now);
    dispatcher.add("set_backup_folder", Kind::task, set_backup_folder);
    dispatcher.add("pick_backup_folder", Kind::task, pick_backup_folder);
    dispatcher.add("restore_backups", Kind::task, restore_backups);
    dispatcher.add("export_book_zip", Kind::task, export_book_zip);
    dispatcher.add("export_all_books", Kind::task, export_all_books);
    dispatcher.add("copy_book_grayscale", Kind::task, copy_book_grayscale);
    dispatcher.add("read_picked_text", Kind::task, read_picked_text);
    dispatcher.add("import_book_zip", Kind::task, import_book_zip);
    dispatcher.add("import_zip", Kind::task, import_zip);
    register_archive_job_kinds();
}

} // namespace folvyn::commands
