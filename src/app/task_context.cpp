#include "app/task_context.hpp"

#include "json/json_text.hpp"

namespace folvyn::app {

TaskContext task_context(const Store& store, std::shared_ptr<Window> window)
{
    TaskContext context{
        store.projects, store.app_data, store.edit_lock, store.profile_rotation, store.agent_stop, {}, {}};
    context.chat_app_driver = store.chat_app_driver;
    if (window) {
        context.note = [window](std::string_view note) {
            std::string json;
            append_json_string(json, note);
            window->emit("book-agent-note", std::move(json));
        };
        context.progress = [window](std::uint32_t done, std::uint32_t total, std::string_view label) {
            window->emit("export-progress", json_compact(Json{{"done", done}, {"total", total}, {"label", label}}));
        };
    }
    return context;
}

} // namespace folvyn::app
