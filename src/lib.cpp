#include "lib.hpp"

#include "app/instance_lock.hpp"
#include "backup/backup.hpp"
#include "base/error.hpp"
#include "base/exit_tasks.hpp"
#include "base/files.hpp"
#include "bookzip/work_folders.hpp"
#include "chatapp/driver.hpp"
#include "commands/dispatcher.hpp"
#include "fonts/fonts.hpp"
#include "jobs/jobs.hpp"
#include "jobs/queue.hpp"
#include "publishing/work_files.hpp"
#include "research/store.hpp"
#include "shell/shell.hpp"
#include "shell_core/config.hpp"
#include "shell_core/embedded_assets.hpp"
#include "store/catalog.hpp"
#include "textout/font.hpp"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <unistd.h>

namespace folvyn {

namespace fs = std::filesystem;

namespace {

// Writes cut short by a crash leave hidden temporaries beside their targets:
// the files of the data folder, the books' folders and the folders in them.
// Imports, grayscale copies, backups and restores killed half-way leave their
// work folders and copies, the publishing commands their bundles, a killed
// research save its temporary. Only safe
// while this process holds the folder's lock.
void clean_interrupted_writes(const app::Store& store)
{
    bookzip::clean_work_leftovers(store.app_data, store.projects);
    publishing::clean_publishing_leftovers(store.projects);
    clean_stale_temporaries(store.app_data);
    research::clean_research_leftovers(store.app_data);
    std::error_code error;
    for (fs::directory_iterator book(store.projects, error), end; !error && book != end; book.increment(error)) {
        std::error_code type_error;
        if (!book->is_directory(type_error) || book->is_symlink(type_error))
            continue;
        clean_stale_temporaries(book->path());
        std::error_code inner_error;
        for (fs::directory_iterator sub(book->path(), inner_error); !inner_error && sub != end;
             sub.increment(inner_error)) {
            if (sub->is_directory(type_error) && !sub->is_symlink(type_error))
                clean_stale_temporaries(sub->path());
        }
    }
}

// The "book-backup" thread: a pass every 30 seconds for as long as the
// process lives. A thread that cannot be started is skipped.
void start_backup_thread(const fs::path& projects, const fs::path& app_data)
{
    try {
        std::thread thread([projects, app_data] {
            pthread_setname_np(pthread_self(), "book-backup");
            backup::backup_loop(projects, app_data);
        });
        thread.detach();
    } catch (const std::exception&) {
        // No periodic backups during this run.
    }
}

// Page texts find their fonts through the font engine: the built-in cover
// families, the book's font cache and library, and the web-font download.
textout::FontData engine_font_lookup(
    const fs::path& book_folder, std::string_view family, std::uint32_t weight, bool source_flag)
{
    fonts::LoadedFont font = fonts::load_font(
        book_folder, family, weight, source_flag ? fonts::RememberFailures::yes : fonts::RememberFailures::no);
    return textout::FontData{*font.bytes, font.bytes};
}

// How long the exit waits for the ended assistant turns to record
// themselves: they end at once unless a tool of theirs is still at work.
constexpr std::chrono::seconds turns_end_wait{2};

// How long the exit waits for the backup of the books changed since their
// archive: as long as a closing window waits for the page's last saves.
constexpr std::chrono::seconds closing_backup_wait{10};

void end_turns(app::AgentTurns& turns)
{
    turns.close();
    turns.wait_until_none(turns_end_wait);
}

} // namespace

void end_running_turns(const app::App& app)
{
    if (const std::shared_ptr<app::Store> store = app.try_state<app::Store>())
        end_turns(*store->agent_turns);
}

void setup_hook(
    app::App& app, const AppDataResolver& app_data_dir, const std::shared_ptr<const jobs::JobBodies>& job_bodies)
{
    fs::path app_data;
    try {
        app_data = app_data_dir();
    } catch (...) {
        rethrow_with_context("no app data directory on this platform");
    }

    // Books, conversations, research and the browser profile the user signs
    // in with are no business of other users of the machine.
    make_data_folder_private(app_data);

    // Before anything else in the folder is touched: a second copy of the
    // program on the same folder stops here (AlreadyRunning) and changes nothing.
    auto instance = std::make_shared<app::InstanceLock>(app::InstanceLock::acquire(app_data));

    auto store = std::make_shared<app::Store>();
    store->app_data = app_data;
    store->projects = app_data / "projects";
    // Drawing, planning and chat_ask reach the chat web app through this
    // driver, handed on in every task context.
    store->chat_app_driver = chatapp::browser_chat_app_driver();
    std::error_code error;
    fs::create_directories(store->projects, error);
    if (error || !fs::is_directory(store->projects))
        throw_with_cause("cannot create " + store->projects.string(),
            system_error_text(error ? error : std::make_error_code(std::errc::not_a_directory)));
    clean_interrupted_writes(*store);
    textout::set_font_lookup(engine_font_lookup);

    folvyn::store::recover_library(store->projects);

    std::shared_ptr<jobs::Jobs> queue = jobs::open_job_table(app_data);
    std::vector<std::string> queue_reports = jobs::recover_interrupted_jobs(*queue);

    start_backup_thread(store->projects, store->app_data);
    // The window's close ends the turns that wait, so that the program ends
    // as fast as it does idle.
    add_exit_task([turns = store->agent_turns] { end_turns(*turns); });
    // Then the books changed since their archive are archived, the last
    // saves of the closed window with them, so the end of a session is not
    // left for the next start's first pass.
    add_exit_task([projects = store->projects, app_data = store->app_data] {
        backup::backup_before_exit(projects, app_data, closing_backup_wait);
    });

    app.manage(instance);
    app.manage(store);
    app.manage(queue);
    for (const std::string& report : queue_reports)
        jobs::emit_jobs_error(app, report);
    jobs::start_job_workers(app, job_bodies);
}

void stop_abnormally(const std::string& message)
{
    constexpr int abnormal_exit = 101;
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    _exit(abnormal_exit);
}

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

struct ContextSlot {
    std::optional<shell::Context> context;
};

// Builds the configuration on a thread of its own with an 8 MiB stack and
// waits for it. A failure inside ends the process with exit status 101.
shell::Context build_context_on_thread()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    ContextSlot slot;
    pthread_t thread;
    int started = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            pthread_setname_np(pthread_self(), "app-context");
            auto* slot = static_cast<ContextSlot*>(data);
            try {
                slot->context = shell::Context{shell_core::generated_context(), &shell_core::embedded_asset_table()};
            } catch (...) {
                slot->context.reset();
            }
            return nullptr;
        },
        &slot);
    pthread_attr_destroy(&attributes);
    if (started != 0)
        stop_abnormally(std::string("unable to create thread with 8MiB stack: ") + std::strerror(started));
    pthread_join(thread, nullptr);
    if (!slot.context)
        stop_abnormally("the generated application configuration failed during creation");
    return std::move(*slot.context);
}

} // namespace

void run()
{
    // The table is built once and outlives every task it starts.
    auto dispatcher = std::make_shared<const commands::Dispatcher>(commands::build_dispatcher());
    run([dispatcher](app::App& app, app::CommandMessage message) { dispatcher->invoke(app, std::move(message)); },
        [dispatcher](std::string_view name) { return dispatcher->is_synchronous(name); }, dispatcher->job_bodies());
}

void run(shell::CommandHandler handler, shell::CommandThreadChoice on_command_thread,
    std::shared_ptr<const jobs::JobBodies> job_bodies)
{
    shell::Builder builder;
    builder.setup([job_bodies](app::App& app) {
        setup_hook(app, [] { return shell::app_data_dir(shell_core::generated_context()); }, job_bodies);
    });
    builder.invoke_handler(std::move(handler), std::move(on_command_thread));
    shell::Context context = build_context_on_thread();
    std::unique_ptr<shell::Application> application;
    try {
        application = builder.build(std::move(context));
    } catch (const std::exception& error) {
        stop_abnormally("error while running quelb: " + error_chain_text(error));
    }
    application->run();
    __builtin_unreachable();
}

} // namespace folvyn
