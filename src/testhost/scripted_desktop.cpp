/*
 * Stands in for the desktop's dialogs and system handlers. Each dialog call records its options,
 * takes the next queued answer and reports it through its callback before returning. All dialog
 * kinds share one queue, so answers must be queued in the order the dialogs will appear. One mutex
 * guards the queue and the records.
 */
#include "testhost/scripted_desktop.hpp"

namespace folvyn::testhost {

namespace {

Json filters_json(const std::vector<shell_core::DialogFilter>& filters)
{
    Json out = Json::array();
    for (const auto& filter : filters)
        out.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
    return out;
}

} // namespace

void ScriptedDesktop::queue_answers(const Json& answers)
{
    std::lock_guard lock(m_mutex);
    // An outer array is a list of answers: ["/a", "/b"] answers two dialogs, while [["/a", "/b"]]
    // gives one open dialog two paths.
    if (answers.is_array()) {
        for (const Json& answer : answers)
            m_answers.push_back(answer);
    } else {
        m_answers.push_back(answers);
    }
}

Json ScriptedDesktop::record() const
{
    std::lock_guard lock(m_mutex);
    return {{"dialogs", m_dialogs}, {"opened", m_opened}, {"revealed", m_revealed}};
}

Json ScriptedDesktop::next_answer(std::string operation, Json options)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the queue is looked at, so a dialog without a scripted answer still shows up
    // in the record.
    m_dialogs.push_back({{"operation", std::move(operation)}, {"options", std::move(options)}});
    // Null is neither a string, an array nor a boolean, so the callers below read it as cancelled
    // or "no".
    if (m_answers.empty())
        return nullptr;
    Json answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

void ScriptedDesktop::open_dialog(
    const shell_core::OpenDialogOptions& options, std::function<void(std::vector<std::string>)> done)
{
    Json answer = next_answer("open",
        {{"title", options.title}, {"multiple", options.multiple}, {"directory", options.directory},
            {"defaultPath", options.default_path}, {"filters", filters_json(options.filters)}});
    std::vector<std::string> paths;
    if (answer.is_string())
        paths.push_back(answer.get<std::string>());
    else if (answer.is_array())
        for (const Json& item : answer)
            if (item.is_string())
                paths.push_back(item.get<std::string>());
    // The mutex was released when next_answer() returned, so the callback may open another dialog.
    done(std::move(paths));
}

void ScriptedDesktop::save_dialog(
    const shell_core::SaveDialogOptions& options, std::function<void(std::optional<std::string>)> done)
{
    Json answer = next_answer("save",
        {{"title", options.title}, {"defaultPath", options.default_path}, {"filters", filters_json(options.filters)}});
    done(answer.is_string() ? std::optional(answer.get<std::string>()) : std::nullopt);
}

void ScriptedDesktop::message_dialog(const shell_core::MessageOptions& options, std::function<void()> done)
{
    // The answer's value is ignored, but a message still uses up one entry of the queue.
    next_answer("message", {{"text", options.text}, {"title", options.title}});
    done();
}

void ScriptedDesktop::confirm_dialog(const shell_core::MessageOptions& options, std::function<void(bool)> done)
{
    Json answer = next_answer("confirm", {{"text", options.text}, {"title", options.title}});
    // The type is tested first because get<bool>() throws on other types; anything but true means
    // "no".
    done(answer.is_boolean() && answer.get<bool>());
}

void ScriptedDesktop::open_with_system(const std::string& uri)
{
    std::lock_guard lock(m_mutex);
    m_opened.push_back(uri);
}

void ScriptedDesktop::reveal_in_folder(const std::filesystem::path& path)
{
    std::lock_guard lock(m_mutex);
    m_revealed.push_back(path.string());
}

} // namespace folvyn::testhost
