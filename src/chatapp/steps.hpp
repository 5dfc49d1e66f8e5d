#pragma once

// What the parts of the chat-app driver share (typing, sending, attachments,
// picture capture and the whole request): the app's name in sentences,
// pauses, key events, and page reads that take a failed script for "nothing
// yet" while a browser that went away, or a page that answered beyond the
// bound (AnswerTooLarge), still ends the call. Only the driver's own files
// include it.

#include "chatapp/page.hpp"
#include "chrome/session.hpp"
#include "settings/enums.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::chatapp {

using Clock = std::chrono::steady_clock;

// The app's name as the driver's sentences say it.
std::string name_of(settings::ChatApp app);

// A pause that no stop flag cuts short (step_pause is the stop-aware one).
void plain_pause(std::chrono::milliseconds how_long);

// The DevTools key events the driver sends.
Json key_event(std::string_view type, std::string_view key, std::string_view code);
Json key_press(std::string_view key, std::string_view code, int virtual_key);

// What `read` answers, or `fallback` when its page script failed.
template <typename Read, typename Value>
Value answer_or(Read read, Value fallback)
{
    try {
        return read();
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const AnswerTooLarge&) {
        throw;
    } catch (const std::exception&) {
        return fallback;
    }
}

// The step's answer, or not ok when its script failed.
SendOut step_or_nothing(chrome::CdpSession& session, std::string_view script);
// The chat's state, or nothing when its script failed: a page busy for a
// moment says nothing about what it shows, and is never read as empty.
std::optional<StateOut> state_or_nothing(chrome::CdpSession& session);
// The script's text, or `fallback` when it failed.
std::string evaluate_or(chrome::CdpSession& session, std::string_view script, std::string fallback);

} // namespace folvyn::chatapp
