/*
 * Builds the context for direct work from the store, sharing its lock, counter and stop flag, and
 * turns notes and progress into window events. Without a window both sinks stay empty.
 */
#include "app/task_context.hpp"

#include "app/events.hpp"

namespace folvyn::app {

TaskContext task_context(const Store& store, std::shared_ptr<Window> window)
{
    TaskContext context{
        store.projects, store.app_data, store.edit_lock, store.profile_rotation, store.agent_stop, {}, {}};
    if (window) {
        // The sink holds the window by shared pointer, so the window lives as long as the context
        // does.
        context.note = [window](std::string_view note) { emit(*window, events::book_agent_note, std::string(note)); };
        context.progress = [window](std::uint32_t done, std::uint32_t total, std::string_view label) {
            emit(*window, events::export_progress, ExportProgress{done, {}, std::string(label), total});
        };
    }
    return context;
}

} // namespace folvyn::app
