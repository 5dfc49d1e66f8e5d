// Typing the prompt into the composer.

#include "chatapp/driver.hpp"

#include "base/unicode.hpp"
#include "chatapp/steps.hpp"

namespace folvyn::chatapp {

namespace {

// Modifier 2 is Ctrl in the DevTools protocol. The commands member asks the browser to run its
// select-all editing command with the key, so the selection does not hang on the shortcut alone.
void select_all(chrome::CdpSession& session)
{
    Json press = key_press("a", "KeyA", 65);
    press["modifiers"] = 2;
    press["commands"] = Json::array({"selectAll"});
    session.call("Input.dispatchKeyEvent", press);
}

} // namespace

// Looks before it checks the time, so even a limit of zero gives the page one chance. A failed
// script counts as not live yet.
bool wait_until_send_live(chrome::CdpSession& session, std::chrono::milliseconds limit, const ChatTimings& timings)
{
    const auto deadline = Clock::now() + limit;
    while (true) {
        if (step_or_nothing(session, scripts::send_live).ok)
            return true;
        if (Clock::now() >= deadline)
            return false;
        plain_pause(timings.send_live_poll);
    }
}

FillOut type_prompt(chrome::CdpSession& session, std::string_view prompt, const ChatTimings& timings)
{
    const SendOut focus = run_step_script(session, scripts::focus);
    if (!focus.ok)
        return {false, focus.why, 0};
    // When focus succeeds, its why member carries the kind of composer rather than a reason for
    // failure.
    if (focus.why != "rich") {
        const SendOut set = run_step_script(session, scripts::set_value);
        if (!set.ok)
            return {false, set.why, 0};
    } else {
        select_all(session);
        session.call("Input.dispatchKeyEvent", key_event("keyUp", "a", "KeyA"));
        session.call("Input.insertText", {{"text", prompt}});
        // An empty prompt is not waited for, since there is no text that could bring the send
        // button to life.
        if (!prompt.empty() && !wait_until_send_live(session, timings.send_live, timings)) {
            // Some editors ignore inserted text; typing it key by key wakes them.
            select_all(session);
            // Backspace deletes the selection, so any part of the inserted text that did arrive is
            // not typed twice.
            session.call("Input.dispatchKeyEvent", key_press("Backspace", "Backspace", 8));
            const std::string valid = to_valid_utf8(prompt);
            for (std::size_t i = 0; i < valid.size();) {
                const unsigned char lead = static_cast<unsigned char>(valid[i]);
                // The lead byte gives the length of the UTF-8 character: 0xC3 of "é" means 2
                // bytes, 0xF0 of an emoji means 4. This holds only because the text was made valid
                // first; otherwise a cut could fall inside a character.
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                const std::string character = valid.substr(i, length);
                i += length;
                if (character == "\r" || character == "\n") {
                    Json enter = key_press("Enter", "Enter", 13);
                    // Modifier 8 is Shift: Shift+Enter breaks the line where a plain Enter could
                    // send a half-typed prompt.
                    enter["modifiers"] = 8;
                    session.call("Input.dispatchKeyEvent", enter);
                } else {
                    session.call("Input.dispatchKeyEvent", {{"type", "char"}, {"text", character}});
                }
            }
            // The result is not needed here: the check script below decides what is reported.
            wait_until_send_live(session, timings.send_live, timings);
        }
    }
    return run_fill_script(session, scripts::type_check(timings.type_check));
}

} // namespace folvyn::chatapp
