#include "app/args.hpp"
#include "app/events.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "helper/helper.hpp"
#include "json/json_text.hpp"
#include "json/record_text_writer.hpp"
#include "covercmd/geometry.hpp"
#include "publishing/bundle.hpp"
#include "publishing/handoff.hpp"
#include "store/books.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace folvyn::commands {

namespace {

// Packs the bundle into the book's "out" folder and copies it to the chosen
// location; progress goes out as "export-progress" of kind "publishing".
publishing::BundleResult prepare_kdp_bundle(const LongRun& run, const BookZipArgs& args)
{
    bookzip::check_save_location(args.path, run.context.app_data);
    publishing::BundleResult result =
        publishing::prepare_kdp_bundle_blocking(run.context.projects, args.id, args.path, run.context.progress);
    covercmd::add_preflight_warnings(run.context.projects, args.id, covercmd::PreflightPart::all, result.warnings);
    return result;
}

std::string start_kdp_publishing(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    publishing::HandoffRequest request;
    request.projects = state->projects;
    request.app_data = state->app_data;
    request.id = app::string_arg(message, "id");
    request.authorized = app::bool_arg(message, "authorized");
    if (std::shared_ptr<app::Window> window = message.window) {
        request.progress = [window](std::uint32_t done, std::uint32_t total, std::string_view label) {
            try {
                app::emit(*window, app::events::export_progress,
                    app::ExportProgress{done, "publishing", std::string(label), total});
            } catch (...) {
                // A lost progress event does not stop the hand-off.
            }
        };
    }
    publishing::start_publishing_handoff(request);
    return "null";
}

// The AI disclosure the hand-off will give the store for this book, so the
// user sees it before publishing.
std::string kdp_ai_disclosure(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const model::Project project = store::load_book(state->projects, app::string_arg(message, "id"));
    return to_json_compact(publishing::derive_ai_disclosure(
        project, publishing::logged_ai_uses(state->app_data, project.id)));
}

// Writes the whole package to a file (created or replaced; folders are not
// made), without following a link at the target.
void write_package(const fs::path& file, std::string_view package)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw Error(system_error_text(std::error_code(errno, std::system_category())));
    std::size_t done = 0;
    int failure = 0;
    while (done < package.size() && failure == 0) {
        const ssize_t n = ::write(fd, package.data() + done, package.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            failure = errno;
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0)
        throw Error(system_error_text(std::error_code(failure, std::system_category())));
}

std::string save_vellora_helper(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string target(trim_white_space(app::string_arg(message, "target")));
    if (target.empty())
        throw Error("no location chosen");
    bookzip::check_save_location(target, state->app_data);
    std::string answer;
    if (!bookzip::is_url_location(target)) {
        try {
            write_package(target, helper::helper_package());
        } catch (...) {
            rethrow_with_context("saving the browser helper");
        }
        append_json_string(answer, target);
        return answer;
    }
    const fs::path temporary = fs::temp_directory_path() / ("vellora-helper-" + uuid_v4() + ".crx");
    try {
        // A fresh random name, created exclusively: never through a link.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            throw Error(system_error_text(std::error_code(errno, std::system_category())));
        ::close(fd);
        write_package(temporary, helper::helper_package());
    } catch (...) {
        bookzip::remove_file_quiet(temporary);
        rethrow_with_context("writing the browser helper");
    }
    try {
        bookzip::copy_to_chosen_location(temporary, target);
    } catch (...) {
        bookzip::remove_file_quiet(temporary);
        throw;
    }
    bookzip::remove_file_quiet(temporary);
    append_json_string(answer, bookzip::local_path_of_url(target).string());
    return answer;
}

std::string prepare_vellora_helper_folder(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const fs::path folder = helper::helper_folder(state->app_data);
    helper::ensure_pairing_key(folder);
    for (const helper::HelperFile& file : helper::helper_files()) {
        const fs::path path = folder / std::string(file.name);
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error)
            throw Error(system_error_text(error));
        try {
            write_file_atomic(path, file.bytes);
        } catch (...) {
            rethrow_with_context("Could not prepare helper file " + std::string(file.name));
        }
    }
    std::string answer;
    append_json_string(answer, to_valid_utf8(folder.string()));
    return answer;
}

} // namespace

void register_publishing_commands(Dispatcher& dispatcher)
{
    add_long_command(dispatcher, "prepare_kdp_bundle", prepare_kdp_bundle);
    dispatcher.add("start_kdp_publishing", Kind::task, start_kdp_publishing);
    dispatcher.add("kdp_ai_disclosure", Kind::task, kdp_ai_disclosure);
    dispatcher.add("save_vellora_helper", Kind::task, save_vellora_helper);
    dispatcher.add("prepare_vellora_helper_folder", Kind::task, prepare_vellora_helper_folder);
}

} // namespace folvyn::commands
