/*
 * Wraps page scripts so that a failed one becomes an ordinary value, letting polling loops simply
 * try again, and builds the key events the driver sends. The step and state reads both go through
 * answer_or, which decides which failures still end the call.
 */
#include "chatapp/steps.hpp"

#include "chatapp/contract.hpp"

#include <thread>

namespace folvyn::chatapp {

std::string name_of(settings::ChatApp app) { return std::string(chat_app_name(app)); }

void plain_pause(std::chrono::milliseconds how_long) { std::this_thread::sleep_for(how_long); }

Json key_event(std::string_view type, std::string_view key, std::string_view code)
{
    return Json{{"type", type}, {"key", key}, {"code", code}};
}

// Fills both key code members with the same number, such as 13 for Enter. Only the key down is
// built; a caller that needs the release sends its own keyUp.
Json key_press(std::string_view key, std::string_view code, int virtual_key)
{
    Json event = key_event("keyDown", key, code);
    event["windowsVirtualKeyCode"] = virtual_key;
    event["nativeVirtualKeyCode"] = virtual_key;
    return event;
}

SendOut step_or_nothing(chrome::CdpSession& session, std::string_view script)
{
    return answer_or([&] { return run_step_script(session, script); }, SendOut{});
}

std::optional<StateOut> state_or_nothing(chrome::CdpSession& session)
{
    return answer_or([&] { return std::optional(read_chat_state(session)); }, std::optional<StateOut>());
}

std::string evaluate_or(chrome::CdpSession& session, std::string_view script, std::string fallback)
{
    try {
        return session.evaluate(script);
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace folvyn::chatapp
