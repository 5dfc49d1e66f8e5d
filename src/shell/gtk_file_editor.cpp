#include "shell/gtk_file_editor.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "shell/gtk_handles.hpp"
#include "shell/user_launch.hpp"

#include <gio/gio.h>

#include <string>

namespace folvyn::shell {

void GtkFileEditor::open_for_editing(const std::filesystem::path& path)
{
    std::string program = "xdg-open";
    std::string argument = path.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    GError* raw = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD the program is started through an
    // intermediate child, so nothing is left to reap.
    const GSpawnFlags flags =
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    // The editor is the user's own program: it starts with their umask.
    if (g_spawn_async(nullptr, argv, nullptr, flags, give_users_umask, GUINT_TO_POINTER(users_umask()), nullptr, &raw))
        return;
    GErrorPtr spawn_error(raw);
    std::error_code error;
    (void)std::filesystem::status(path, error);
    if (error)
        throw Error(error.message());
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    open_in_users_program(uri.get());
}

} // namespace folvyn::shell
