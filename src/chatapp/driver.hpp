#pragma once

// The chat-app driver: types a prompt (with pictures) into a chat web app in
// the program's own browser, sends it, waits for the answer and brings back
// its text and the pictures it drew.

#include "ai/vision.hpp"
#include "chatapp/contract.hpp"
#include "chatapp/page.hpp"
#include "chrome/session.hpp"
#include "imgops/decode.hpp"

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace folvyn::chatapp {

// Fills the composer with the prompt (set as the value of a plain text box,
// inserted into a rich editor, typed key by key when the send control does
// not come alive) and checks that the text arrived.
FillOut type_prompt(chrome::CdpSession& session, std::string_view prompt, const ChatTimings& timings);
// Whether the send control became usable within the limit; never throws.
bool wait_until_send_live(chrome::CdpSession& session, std::chrono::milliseconds limit, const ChatTimings& timings);

// Presses send (and Enter as a second way in) until the message counts as
// sent: the composer emptied, a reply is streaming, or the conversation grew.
void send_prompt(chrome::CdpSession& session, settings::ChatApp app, bool with_pictures, const ChatTimings& timings);

// What the page showed just before sending.
struct Baseline {
    std::vector<std::string> keys;
    std::string reply;
};
// Until a reply streams, a new picture shows or the reply text changed since
// the baseline (a quick reply can start and end between two polls, and some
// apps show no stop control at all).
void wait_for_answer_start(chrome::CdpSession& session, settings::ChatApp app, const Baseline& baseline, StopFlag stop,
    const ChatTimings& timings);
// Until the answer has rested for the quiet period; the final state. When a
// picture is wanted, a new picture still being drawn or loaded keeps the
// answer from resting, and an answer that rests with only pictures under
// min_image fails with the too-small sentence at once.
StateOut wait_for_answer_end(chrome::CdpSession& session, settings::ChatApp app, const Baseline& baseline,
    bool want_picture, std::uint32_t min_image, StopFlag stop, const ChatTimings& timings);

// A fetched picture's width and height, read from its header alone, and
// refused ("the result is not a decodable image", cause: the limit) when it
// is over the limits every decode of the program keeps.
imgops::ImageSize picture_size(std::span<const std::uint8_t> bytes);

// The new pictures of the final state as files: fetched inside the page and
// kept when their header reads and their smaller side reaches min_image.
std::vector<std::vector<std::uint8_t>> capture_pictures(chrome::CdpSession& session, settings::ChatApp app,
    const StateOut& state, const std::vector<std::string>& baseline, std::uint32_t min_image, StopFlag stop,
    const ChatTimings& timings);

// The files a chat may be given: regular files inside the application-data
// folder or the books folder (links resolved) whose first bytes are a
// picture's. Throws a sentence naming the first file that is not.
void check_attachable(const std::vector<std::filesystem::path>& files, const std::filesystem::path& app_data,
    const std::filesystem::path& projects);

// Hands the pictures to the composer's file input and waits until the
// composer shows them uploaded; gives the attachment baseline.
AttachOut attach_pictures(chrome::CdpSession& session, settings::ChatApp app,
    const std::vector<std::filesystem::path>& pictures, StopFlag stop, const ChatTimings& timings);
void confirm_pictures_attached(
    chrome::CdpSession& session, settings::ChatApp app, std::size_t count, const AttachOut& baseline);

// One whole request; a blank prompt is refused before the browser is
// touched. Calls on the same browser profile take turns, so two never type
// into or read the same tab at once. When the message box does not show on a
// loaded page that asks for no sign-in and no human check, and the request
// has an application-data folder, the page is worked out once with the text
// model (learn_selectors) before the call gives up. A learned reply selector
// whose answer is the text the page showed before the question or a
// control's label is set aside for the built-in reading. A tab on the
// browser's error page is opened again, so that a network failure is told
// at once ("<app> could not be reached"). A page whose script answers more
// than max_answer_characters ends the call, and its tab, like one that left
// a call unanswered, is closed so the next call opens a fresh one.
ai::TextAndImages ask_chat_app(const ChatRequest& request, const ChatTimings& timings = {});

// ask_chat_app with the standard waits, as the driver the program hands to
// the chat-app routes of drawing and planning.
ChatAppDriver browser_chat_app_driver();

} // namespace folvyn::chatapp
