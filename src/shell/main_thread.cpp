/*
 * Moves each task to the heap and hands it to GLib as an idle source that runs once; the destroy
 * callback then frees it.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

#include <memory>

namespace folvyn::shell {

void post_to_main(Task task)
{
    auto box = std::make_unique<Task>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) {
            (*static_cast<Task*>(p))();
            return G_SOURCE_REMOVE;
        },
        box.release(), [](gpointer p) { std::unique_ptr<Task> owned(static_cast<Task*>(p)); });
}

} // namespace folvyn::shell
