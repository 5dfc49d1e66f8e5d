#pragma once

#include "json/json_text.hpp"
#include "shell_core/services.hpp"

#include <deque>
#include <mutex>

namespace folvyn::testhost {

// The test host's dialogs and system handlers: dialogs take their answers
// from a queue the test fills (an empty queue cancels, and answers "no" to a
// confirmation); everything shown or opened is recorded for the test to read.
class ScriptedDesktop : public shell_core::Desktop {
public:
    // Queues answers: for "open" a path, a list of paths or null; for "save"
    // a path or null; for "confirm" true or false; "message" takes any value.
    void queue_answers(const Json& answers);
    // {"dialogs": [{"operation", "options"}], "opened": [...], "revealed": [...]}
    Json record() const;

    void open_dialog(
        const shell_core::OpenDialogOptions& options, std::function<void(std::vector<std::string>)> done) override;
    void save_dialog(
        const shell_core::SaveDialogOptions& options, std::function<void(std::optional<std::string>)> done) override;
    void message_dialog(const shell_core::MessageOptions& options, std::function<void()> done) override;
    void confirm_dialog(const shell_core::MessageOptions& options, std::function<void(bool)> done) override;
    void open_with_system(const std::string& uri) override;
    void reveal_in_folder(const std::filesystem::path& path) override;

private:
    Json next_answer(std::string operation, Json options);

    mutable std::mutex m_mutex;
    std::deque<Json> m_answers;
    Json m_dialogs = Json::array();
    Json m_opened = Json::array();
    Json m_revealed = Json::array();
};

} // namespace folvyn::testhost
