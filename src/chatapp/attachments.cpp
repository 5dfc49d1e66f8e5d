// Attaching pictures to the prompt: which files may go, handing them to the
// composer's file input and waiting until the composer shows them uploaded.

#include "chatapp/driver.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "chatapp/steps.hpp"
#include "chrome/tab.hpp"
#include "imgops/sniff.hpp"

#include <algorithm>
#include <fstream>
#include <optional>

namespace folvyn::chatapp {

namespace {

// Tries the button's known id and test id first, then the first button whose label, test id or
// title contains a word such as "attach" or "upload". rank_inputs() searches the answer for the
// exact text "clicked":true, so the key and the compact JSON form must stay.
constexpr std::string_view plus_button =
    R"JS((() => { const name = (e) => ((e.getAttribute('aria-label') || '') + ' ' + (e.getAttribute('data-testid') || '') + ' ' + (e.getAttribute('title') || '')).toLowerCase(); let b = document.querySelector('#composer-plus-btn') || document.querySelector("[data-testid='composer-plus-btn']"); if (!b) b = Array.from(document.querySelectorAll("button, [role='button']")).find((e) => /add (files|photos)|attach|upload|paperclip|plus/.test(name(e))); if (!b) return JSON.stringify({clicked: false}); b.click(); return JSON.stringify({clicked: true}); })())JS";

// Looks in the page's first form, or in the whole body without one, and answers ok while a visible
// spinner is there. It calls __vis, which must be defined where the script runs.
constexpr std::string_view spinner =
    R"JS((() => { const root = document.querySelector('form') || document.body; const n = Array.from(root.querySelectorAll(".animate-spin, [role='progressbar'], [aria-busy='true']")).filter((e) => __vis(e)).length; return JSON.stringify({ok: n > 0, why: n > 0 ? 'spinner' : ''}); })())JS";

// An empty id means that the input is gone from the page, "unnamed" that it has no id of its own.
const std::string_view held_source =
    R"JS((k) => { const i = document.querySelector("input[data-vlra-rank='" + k + "']"); if (!i) return JSON.stringify({files: 0, id: ''}); return JSON.stringify({files: i.files ? i.files.length : 0, id: i.id || 'unnamed'}); })JS";
const std::string_view mark_source =
    R"JS((k) => { const i = document.querySelector("input[data-vlra-rank='" + k + "']"); if (i) i.setAttribute('data-vlra-attach', '1'); return null; })JS";

// A reading that fails counts as an empty state, so the callers can poll and compare without
// handling errors themselves.
AttachOut attachments_or_empty(chrome::CdpSession& session)
{
    return answer_or([&] { return read_attachment_state(session); }, AttachOut{});
}

// Names shown by the composer decide alone: with one name for two pictures the answer is no,
// whatever the input holds. Without names, one chip more than the baseline is enough for any
// count. count_files also accepts pictures the input holds but the composer does not show yet.
bool shows_pictures(const AttachOut& state, std::size_t count, const AttachOut& baseline, bool count_files)
{
    if (!state.names.empty())
        return state.names.size() >= count;
    return (count_files && state.files >= count) || state.chips > baseline.chips;
}

// The file must already be canonical; only the folder is resolved here.
bool within(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    // An empty path has no components and would pass as the beginning of every file's path.
    if (folder.empty())
        return false;
    std::error_code code;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, code);
    if (code)
        return false;
    // Compares whole components, so "/data/app2/x.png" is not within "/data/app".
    auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return mismatch.first == root.end();
}

// The page's answer to the script, or an empty object when it failed.
Json answer_or_empty(chrome::CdpSession& session, std::string_view script)
{
    return answer_or([&] { return run_page_script(session, script); }, Json::object());
}

// The page's file inputs, marked with their rank for taking a picture.
struct RankedInputs {
    std::uint64_t total = 0;
    std::string order;        // each input with its score, best first
    bool menu_opened = false; // "+" was pressed to bring them
};

// Ranks the file inputs; some pages add them only once "+" is pressed.
RankedInputs rank_inputs(chrome::CdpSession& session, const ChatTimings& timings)
{
    bool menu_opened = false;
    // Ranks up to four times, pressing "+" after each of the first three failures; the fourth
    // gives up.
    for (int attempt = 0;; ++attempt) {
        const Json answer = answer_or_empty(session, scripts::rank_file_inputs);
        if (answer.value("found", false) == true)
            return {answer.value("total", std::uint64_t(0)), answer.value("why", std::string()), menu_opened};
        if (attempt == 3)
            throw Error("this chat app has no file input, so the picture cannot be attached \u2014 refining needs one. "
                        "Switch the image source to a provider in Settings to refine through the API.");
        // Stays set once a press has worked, so that attach_pictures() knows there may be a menu
        // to close.
        if (evaluate_or(session, plus_button, {}).find("\"clicked\":true") != std::string::npos)
            menu_opened = true;
        plain_pause(timings.attach_poll);
    }
}

// Hands the pictures to the input of rank k and waits for it to hold them
// or for a new chip to show; marks it as the one attached to. Tells which
// input took them and how, or nothing when it did not.
std::optional<std::string> hand_to_input(chrome::CdpSession& session, std::uint64_t k, const Json& paths,
    std::size_t count, const AttachOut& before, const ChatTimings& timings)
{
    // Fetched again for each input, because node ids belong to the document as it was last handed
    // out and the page may have changed since.
    const Json document = session.call("DOM.getDocument", {{"depth", -1}});
    const Json* root = document.contains("root") ? &document["root"] : nullptr;
    if (!root || !root->contains("nodeId") || !(*root)["nodeId"].is_number_unsigned())
        throw Error("no document");
    const Json found = session.call("DOM.querySelector",
        {{"nodeId", (*root)["nodeId"]}, {"selector", "input[data-vlra-rank='" + std::to_string(k) + "']"}});
    // The protocol answers node id 0 when nothing matches; the caller then goes on to the next
    // rank.
    if (!found.contains("nodeId") || !found["nodeId"].is_number_unsigned() || found["nodeId"].get<std::uint64_t>() == 0)
        return std::nullopt;
    try {
        session.call("DOM.setFileInputFiles", {{"files", paths}, {"nodeId", found["nodeId"]}});
    } catch (const std::exception&) {
        // The hold check below tells whether it took them.
    }
    const auto deadline = Clock::now() + timings.input_take;
    while (true) {
        const Json held = answer_or_empty(session, chrome::script_call(held_source, {Json(k)}));
        const std::uint64_t files = held.value("files", std::uint64_t(0));
        // Some pages take the files and empty the input at once, so a new chip counts as well as
        // files still held.
        if (files >= count || attachments_or_empty(session).chips > before.chips) {
            try {
                session.evaluate_value(chrome::script_call(mark_source, {Json(k)}));
            } catch (const std::exception&) {
                // Unmarked, every file input is counted; still right.
            }
            return held.value("id", std::string()) + (files >= count ? " (held the file)" : " (consumed it)");
        }
        // Tested after the look at the page, so the input is checked at least once however short
        // input_take is.
        if (Clock::now() >= deadline)
            return std::nullopt;
        plain_pause(timings.attach_poll);
    }
}

// Hands the pictures to each ranked input in turn until one takes them;
// tells which did and how.
std::string hand_to_inputs(chrome::CdpSession& session, const std::vector<std::filesystem::path>& pictures,
    std::uint64_t total, const ChatTimings& timings)
{
    // The protocol takes paths as JSON strings, which must be valid UTF-8.
    Json paths = Json::array();
    for (const std::filesystem::path& picture : pictures)
        paths.push_back(to_valid_utf8(picture.string()));
    // Read before the first input is touched, so that only chips added by the handing over count
    // as new.
    const AttachOut before = attachments_or_empty(session);
    // Ranks run from 0, the best input first. Each input is offered all pictures together; they
    // are never divided between inputs.
    for (std::uint64_t k = 0; k < total; ++k) {
        if (std::optional<std::string> note = hand_to_input(session, k, paths, pictures.size(), before, timings))
            return std::move(*note);
    }
    throw Error("none of the " + std::to_string(total)
        + " file inputs on the chat app's page took the picture \u2014 it was handed to each in turn and nothing "
          "happened. Switch the image source to a provider in Settings to refine through the API instead.");
}

// Refuses a composer that holds fewer pictures than were handed to it.
void check_composer_took(chrome::CdpSession& session, settings::ChatApp app, std::size_t count,
    const AttachOut& baseline, std::uint64_t total, const std::string& summary)
{
    const AttachOut state = attachments_or_empty(session);
    // Files held by the input are enough at this point; wait_until_uploaded() then asks for names
    // or chips in the composer.
    if (shows_pictures(state, count, baseline, true))
        return;
    std::string took;
    if (!state.names.empty()) {
        took = " (took ";
        for (std::size_t i = 0; i < state.names.size(); ++i)
            took += (i ? ", " : "") + state.names[i];
        took += ")";
    }
    throw Error(name_of(app) + " accepted " + std::to_string(state.files) + " of " + std::to_string(count)
        + " attachment(s)" + took
        + " \u2014 the picture to edit never reached the composer, so there is nothing for it to correct. ("
        + std::to_string(total) + " file input(s) on the page, chose the one " + summary + ")");
}

// Waits until the composer shows the pictures, its send control comes
// alive and no upload spinner is left.
void wait_until_uploaded(chrome::CdpSession& session, settings::ChatApp app, std::size_t count,
    const AttachOut& baseline, StopFlag stop, const ChatTimings& timings)
{
    // The picture, the send control and the spinner are waited for in turn, each with its own
    // attach_wait.
    const auto shown_by = Clock::now() + timings.attach_wait;
    while (true) {
        if (Clock::now() >= shown_by)
            throw Error(name_of(app)
                + " never showed the attached picture in its composer, so nothing was sent \u2014 a refine with no "
                  "picture attached comes back as a brand-new drawing, not a correction. Try again, or switch the "
                  "image source to a provider in Settings to refine through the API instead.");
        const AttachOut state = attachments_or_empty(session);
        // Held files do not count here, since an input can hold a picture that the composer has
        // not drawn.
        if (shows_pictures(state, count, baseline, false))
            break;
        // Not shown and no longer held either means that the page dropped the pictures, so this
        // fails at once instead of waiting for the deadline.
        if (state.files < count)
            throw Error("the attachment fell out of " + name_of(app)
                + "'s composer while it was uploading \u2014 nothing was sent.");
        step_pause(stop, timings);
    }
    if (!wait_until_send_live(session, timings.attach_wait, timings))
        throw Error(name_of(app)
            + " showed the attached picture but never finished uploading it \u2014 the send control stayed disabled "
              "for 120s, so nothing was sent.");
    // A spinner that outlasts this wait is no error, as the send control is already live by then.
    const auto spinner_end = Clock::now() + timings.attach_wait;
    while (Clock::now() < spinner_end && step_or_nothing(session, spinner).ok)
        step_pause(stop, timings);
}

} // namespace

// Throws at the first file that does not pass; an empty list passes. attach_pictures() does not
// call this, so its caller has to do so beforehand.
void check_attachable(const std::vector<std::filesystem::path>& files, const std::filesystem::path& app_data,
    const std::filesystem::path& projects)
{
    for (const std::filesystem::path& file : files) {
        std::error_code code;
        // Resolves links and ".." before the folders are compared, so a link inside a folder
        // counts by where it leads. The path need not exist for this, which is why the next line
        // also asks for a regular file.
        const std::filesystem::path real = std::filesystem::weakly_canonical(file, code);
        if (code || !std::filesystem::is_regular_file(real, code) || !(within(real, app_data) || within(real, projects)))
            throw Error("only pictures from the app's own folders and the books' folders can be attached to a chat \u2014 "
                + file.filename().string() + " is not one of them");
        std::ifstream in(real, std::ios::binary);
        std::vector<std::uint8_t> head(128);
        in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        // Cuts the buffer to the bytes read, so that a shorter file is not judged with padding
        // zeros. A file that cannot be opened leaves no bytes.
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (!imgops::looks_like_image(head))
            throw Error(file.filename().string() + " is not a picture, so it cannot be attached to a chat");
    }
}

// The order matters: the baseline is read before the page is touched, then the inputs are ranked,
// filled and checked. The baseline is returned because confirm_pictures_attached() needs the same
// one; a later reading would already include the new chips.
AttachOut attach_pictures(chrome::CdpSession& session, settings::ChatApp app,
    const std::vector<std::filesystem::path>& pictures, StopFlag stop, const ChatTimings& timings)
{
    const AttachOut baseline = attachments_or_empty(session);
    const RankedInputs ranked = rank_inputs(session, timings);
    const std::string summary = hand_to_inputs(session, pictures, ranked.total, timings) + "; ranked " + ranked.order;
    // Escape closes the menu only after the pictures are handed over, since the file inputs may
    // exist only while it is open. A failed press is ignored.
    if (ranked.menu_opened)
        evaluate_or(session, scripts::escape, {});
    check_composer_took(session, app, pictures.size(), baseline, ranked.total, summary);
    wait_until_uploaded(session, app, pictures.size(), baseline, stop, timings);
    return baseline;
}

// Looks once, without waiting, and accepts held files as well as names or new chips. It belongs
// right before sending, as the page may have dropped the pictures since they were attached.
void confirm_pictures_attached(
    chrome::CdpSession& session, settings::ChatApp app, std::size_t count, const AttachOut& baseline)
{
    if (!shows_pictures(attachments_or_empty(session), count, baseline, true))
        throw Error("the " + std::to_string(count) + " picture(s) attached to this prompt are no longer on "
            + name_of(app) + "'s composer. Sending would ask it to edit an image it was never given.");
}

} // namespace folvyn::chatapp
