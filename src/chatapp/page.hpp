#pragma once

// The page side of driving a chat web app: the bootstrap that hands the
// selectors and the prompt to the page as window.__vlra, the runner that
// wraps a script with the shared helpers and reads its JSON answer, the
// records those answers are read into, and the pure checks made on them.

#include "base/error.hpp"
#include "chatapp/selectors.hpp"
#include "chrome/session.hpp"
#include "settings/enums.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::chatapp {

// Every wait of the driver in one place, so tests can shrink them.
struct ChatTimings {
    std::chrono::milliseconds poll{750};            // stop-aware pause between polls
    std::chrono::milliseconds send_live{6000};      // send button usable after typing
    std::chrono::milliseconds send_live_poll{200};
    std::chrono::milliseconds type_check{4000};     // composer shows the typed text (in the page)
    std::chrono::milliseconds composer{25000};      // message box appears
    std::chrono::milliseconds mode_pause{2500};     // after clicking an image-mode control
    std::chrono::milliseconds send_window{15000};   // per send attempt
    std::chrono::milliseconds answer_start{90000};
    std::chrono::milliseconds answer_end{420000};
    std::chrono::milliseconds quiet_short{3000};    // enough new pictures
    std::chrono::milliseconds quiet_long{9000};     // fewer than expected, or a text answer
    std::chrono::milliseconds attach_wait{120000};  // attached pictures show and upload
    std::chrono::milliseconds attach_poll{400};     // between file-input tries
    std::chrono::milliseconds input_take{2500};     // one file input takes the pictures
    std::chrono::milliseconds preview_wait{30000};  // a file card's preview loads
};

using StopFlag = const std::atomic<bool>*;

// Sleeps one poll; throws "stopped" when the flag is set before or after.
void step_pause(StopFlag stop, const ChatTimings& timings);

struct SendOut {
    bool ok = false;
    std::string why;
};
struct FindOut {
    bool found = false;
    std::string text;
    bool loaded = true;    // the document is parsed, on the web, and shows something
    bool password = false; // a password field is on screen
};
struct FillOut {
    bool ok = false;
    std::string why;
    std::uint64_t len = 0;
};
struct AttachOut {
    std::uint64_t files = 0;
    std::vector<std::string> names;
    std::uint64_t chips = 0;
};
struct Shot {
    std::string src;
    std::string key;
    std::uint32_t width = 0; // natural size, given for the small ones
    std::uint32_t height = 0;
};
struct StateOut {
    bool streaming = false;
    std::vector<Shot> images;
    std::string reply;
    // Loaded pictures of the result selectors under min_image: icons, or a
    // drawing too small to be a page.
    std::vector<Shot> small;
    // The marks of result pictures still being drawn: an inline placeholder,
    // or a picture whose bytes have not finished loading. A mark names the
    // element, so a picture that was already on the page before the question
    // keeps its mark and is told apart from one of the answer.
    std::vector<std::string> pending;
};

// The most characters a page script may answer: room for a whole reply
// (64,000 characters, however its JSON escapes them) and the addresses of
// the page's pictures. The page refuses a longer answer before it is sent,
// so a page that answers megabytes costs no time on the browser's channel.
inline constexpr std::size_t max_answer_characters = 1'000'000;

// A page script answered more than max_answer_characters. The driver's
// waits, which take a failed look at the page for "nothing yet", let it
// through: such a page ends the question.
class AnswerTooLarge : public Error {
public:
    using Error::Error;
};

// The label of a script in messages: its first line, at most 48 bytes.
std::string script_label(std::string_view script);
// The script inside the helpers (__vis, __pick, chatImageFiles), as
// evaluated: its answer (awaited when it is a promise) is refused in the
// page when it is longer than max_answer_characters.
std::string wrap_script(std::string_view script);

// Runs a wrapped script and reads its answer. Throws "page script `label`
// failed" (cause: the evaluation's error), "unreadable reply from
// `label`: <answer>" (cause: the reading error) or AnswerTooLarge.
// The answer as a JSON object, for records read by their own callers.
Json run_page_script(chrome::CdpSession& session, std::string_view script);
SendOut run_step_script(chrome::CdpSession& session, std::string_view script);
FindOut run_probe_script(chrome::CdpSession& session);
AttachOut read_attachment_state(chrome::CdpSession& session);
StateOut read_chat_state(chrome::CdpSession& session);
std::int64_t count_turns(chrome::CdpSession& session);
FillOut run_fill_script(chrome::CdpSession& session, std::string_view script);

// The answer readers on their own, for what the page sends back.
SendOut read_send_out(std::string_view answer);
StateOut read_state_out(std::string_view answer);

// Installs window.__vlra {sel, prompt, url: ""} and stubs out alert, confirm
// and prompt so that no modal dialog blocks a later script.
void install_bootstrap(chrome::CdpSession& session, const Selectors& selectors, std::string_view prompt);

// What a page without a message box is showing. Only a loaded page that
// asks for no sign-in and no human check is worth working out again.
enum class PageShows { not_loaded, sign_in, human_check, something_else };
PageShows page_shows(const FindOut& probe);

// The error for a page that showed no message box, with the likely reason.
std::string missing_composer_text(settings::ChatApp app, const FindOut& probe, std::string_view address);

// The sentence for a drawing under the smallest page size.
std::string too_small_text(std::uint32_t width, std::uint32_t height, std::uint32_t min_image);

// The sentence for a site whose own script bundle failed to load, read from
// the errors the page reported; none when no error shows that.
std::optional<std::string> site_code_failure(const std::vector<std::string>& errors);

// Keys (and sources) of the shots whose key is not in the baseline, in order.
std::vector<std::string> new_picture_keys(const std::vector<Shot>& shots, const std::vector<std::string>& baseline);
std::vector<std::string> new_picture_sources(const std::vector<Shot>& shots, const std::vector<std::string>& baseline);

// Page scripts shared by the driver's steps.
namespace scripts {
extern const std::string_view probe;
extern const std::string_view focus;
extern const std::string_view set_value;
extern const std::string_view send_live;
extern const std::string_view turns;
extern const std::string_view banner;
extern const std::string_view escape;
extern const std::string_view send_click;
extern const std::string_view composer_empty;
extern const std::string_view error_capture;
extern const std::string_view error_read;
extern const std::string_view fetch;
// Waits in the page up to `limit` for the composer to hold the typed text.
std::string type_check(std::chrono::milliseconds limit);

// The longer page scripts: each is the file scripts/<name>.js as it stands,
// built into the program, and tells what it does and answers. Expressions,
// run inside wrap_script like the ones above:
extern const std::string_view attachments;
extern const std::string_view chat_state;
extern const std::string_view image_mode;
extern const std::string_view page_inventory;
extern const std::string_view rank_file_inputs;
// A function of the proposed lists and the smallest picture side, for
// chrome::script_call:
extern const std::string_view selectors_in_role;
} // namespace scripts

} // namespace folvyn::chatapp
