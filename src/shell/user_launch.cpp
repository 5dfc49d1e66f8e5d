#include "shell/user_launch.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "shell/gtk_handles.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

namespace folvyn::shell {

void give_users_umask(void* umask) { ::umask(static_cast<mode_t>(GPOINTER_TO_UINT(umask))); }

void open_in_users_program(const std::string& uri)
{
    GError* raw = nullptr;
    GObjectPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
    GObjectPtr<GAppInfo> program(g_file_query_default_handler(file.get(), nullptr, &raw));
    bool started = false;
    if (program) {
        GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
        // A desktop entry is started by us, so its umask can be set; any
        // other kind of program (activated over D-Bus) is not our child.
        started = G_IS_DESKTOP_APP_INFO(program.get())
            ? g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(program.get()), &uris, nullptr,
                  G_SPAWN_SEARCH_PATH, give_users_umask, GUINT_TO_POINTER(users_umask()), nullptr, nullptr, &raw)
            : g_app_info_launch_uris(program.get(), &uris, nullptr, &raw);
    }
    if (!started) {
        GErrorPtr error(raw);
        throw Error(error ? error->message : "no program opens this");
    }
}

} // namespace folvyn::shell
