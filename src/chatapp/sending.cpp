// Sending the prompt and waiting for the answer to start and to rest.

#include "chatapp/driver.hpp"

#include "base/error.hpp"
#include "chatapp/steps.hpp"
#include "json/record_text_reader.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace folvyn::chatapp {

namespace {

// A failed count gives -1, below every real count, so send_prompt can tell "unknown" from a chat
// with zero turns.
std::int64_t turns_or_unknown(chrome::CdpSession& session)
{
    return answer_or([&] { return count_turns(session); }, std::int64_t(-1));
}

std::vector<std::string> page_errors(chrome::CdpSession& session)
{
    // Two failures are covered: evaluate_or turns a failed script into "[]", and the catch takes
    // text that does not parse as a list of strings. Either way the caller sees no page errors and
    // falls back to its general sentence.
    try {
        return from_json_text<std::vector<std::string>>(evaluate_or(session, wrap_script(scripts::error_read), "[]"));
    } catch (const std::exception&) {
        return {};
    }
}

// The marks of pictures still being drawn that were not on the page before.
std::vector<std::string> new_marks(const std::vector<std::string>& marks, const std::vector<std::string>& baseline)
{
    std::vector<std::string> out;
    for (const std::string& mark : marks) {
        if (std::find(baseline.begin(), baseline.end(), mark) == baseline.end())
            out.push_back(mark);
    }
    return out;
}

// The new small pictures of the state, in page order.
std::vector<Shot> new_small_pictures(const StateOut& state, const std::vector<std::string>& baseline)
{
    std::vector<Shot> out;
    // Page order matters to wait_for_answer_end: it compares the keys as an ordered list and names
    // the first picture in its error.
    for (const Shot& shot : state.small) {
        if (std::find(baseline.begin(), baseline.end(), shot.key) == baseline.end())
            out.push_back(shot);
    }
    return out;
}

} // namespace

// One click comes before the loop, then each attempt watches the page for one send window. Even
// attempts after the first click again, and even attempts that saw nothing end with Enter. With
// limit 2 that makes one click, a window, Enter and a last window; with limit 8 the clicks repeat
// at attempts 2, 4 and 6, and Enter can follow attempts 0, 2, 4 and 6.
void send_prompt(chrome::CdpSession& session, settings::ChatApp app, bool with_pictures, const ChatTimings& timings)
{
    step_or_nothing(session, scripts::focus);
    step_or_nothing(session, scripts::banner);
    evaluate_or(session, scripts::escape, {});
    // Counted before the click: a count taken afterwards could already include the new turn, and
    // growth would then go unseen.
    const std::int64_t before = turns_or_unknown(session);
    step_or_nothing(session, scripts::send_click);

    const int limit = with_pictures ? 8 : 2;
    // Growth needs a known starting count. A later read that fails gives -1, which is never above
    // it, so a busy page is not mistaken for a sent prompt.
    const auto grew = [&] { return before >= 0 && turns_or_unknown(session) > before; };
    const auto streaming = [&] {
        const std::optional<StateOut> state = state_or_nothing(session);
        return state && state->streaming;
    };
    for (int attempt = 0; attempt < limit; ++attempt) {
        if (attempt % 2 == 0 && attempt != 0) {
            step_or_nothing(session, scripts::banner);
            step_or_nothing(session, scripts::send_click);
        }
        const auto window_end = Clock::now() + timings.send_window;
        bool sent = false;
        while (Clock::now() < window_end) {
            // Any one sign is enough, and the later ones are read only when the earlier ones do
            // not hold. A failed script counts as "not yet", so polling goes on until the window
            // ends.
            if (step_or_nothing(session, scripts::composer_empty).ok || streaming() || grew()) {
                sent = true;
                break;
            }
            plain_pause(timings.poll);
        }
        // Counts once more because the turn may have appeared during the last pause; without this
        // the next step could submit again.
        if (sent || grew())
            return;
        // With pictures and no starting count, growth cannot reveal an earlier send, so Enter is
        // held back and only the button is retried. The last test below keeps Enter out of the
        // final attempt, so each Enter is followed by a window that can notice its effect.
        const bool enter_allowed = before >= 0 || !with_pictures;
        if (attempt % 2 == 0 && enter_allowed && attempt + 1 < limit) {
            step_or_nothing(session, scripts::banner);
            evaluate_or(session, scripts::escape, {});
            Json down = key_press("Enter", "Enter", 13);
            // The text member makes the key down also produce a carriage return character, as a
            // real Enter does; the key up carries no text.
            down["text"] = "\r";
            session.call("Input.dispatchKeyEvent", down);
            Json up = key_event("keyUp", "Enter", "Enter");
            up["windowsVirtualKeyCode"] = 13;
            up["nativeVirtualKeyCode"] = 13;
            session.call("Input.dispatchKeyEvent", up);
        }
    }
    // The page's own errors are read only after all attempts have failed, and a sentence found
    // there takes the place of the general one below.
    if (std::optional<std::string> sentence = site_code_failure(page_errors(session)))
        throw Error(name_of(app) + " could not send: " + *sentence);
    throw Error(name_of(app)
        + " accepted the prompt but never sent it \u2014 neither the send button nor Enter submitted it, and the "
          "conversation did not grow. Look at the browser window: a dialog waiting for an answer stops the page dead, "
          "and everything after it looks like this.");
}

// Returns at the first sign that differs from the baseline, which must therefore have been taken
// before the prompt was sent. An old reply still on the page equals baseline.reply and does not
// count. Small pictures count as a start too, so that wait_for_answer_end gets to refuse them with
// its own message.
void wait_for_answer_start(chrome::CdpSession& session, settings::ChatApp app, const Baseline& baseline, StopFlag stop,
    const ChatTimings& timings)
{
    const auto deadline = Clock::now() + timings.answer_start;
    while (Clock::now() < deadline) {
        const std::optional<StateOut> state = state_or_nothing(session);
        if (state
            && (state->streaming || !new_picture_keys(state->images, baseline.keys).empty()
                || !new_small_pictures(*state, baseline.keys).empty()
                || (!state->reply.empty() && state->reply != baseline.reply)))
            return;
        step_pause(stop, timings);
    }
    throw Error(name_of(app)
        + " never started drawing \u2014 nothing began generating within 90s of the prompt being sent. Bring the "
          "browser window on screen to see what it is showing.");
}

// Polls until the answer rests: no streaming, no new picture pending, and the same list of new
// picture keys for a whole quiet period. When pictures are wanted, an empty list is not rest. For
// a text answer it is, and it is timed like any other list.
StateOut wait_for_answer_end(chrome::CdpSession& session, settings::ChatApp app, const Baseline& baseline,
    bool want_picture, std::uint32_t min_image, StopFlag stop, const ChatTimings& timings)
{
    // The number of pictures that earns the short quiet period. For dola, 2 new keys wait
    // quiet_long because more may follow, while 4 wait only quiet_short.
    const std::size_t expected = app == settings::ChatApp::dola ? 4 : 1;
    const auto deadline = Clock::now() + timings.answer_end;
    // A drawing that stays under the smallest page size is an answer too: it
    // is refused once it has rested, not after the whole wait.
    const auto too_small = [&](const Shot& shot) {
        return Error(name_of(app) + " showed an image but it could not be read back: "
            + too_small_text(shot.width, shot.height, min_image));
    };
    // The keys last seen at rest and the moment that list first appeared; empty while the answer
    // is still moving.
    std::optional<std::pair<std::vector<std::string>, Clock::time_point>> snapshot;
    std::optional<StateOut> last; // the last state read, for a page that stops answering at the end
    while (true) {
        std::optional<StateOut> read = state_or_nothing(session);
        if (read) {
            last = read;
        } else if (Clock::now() < deadline) {
            // A read that failed neither ends the quiet nor restarts it.
            step_pause(stop, timings);
            continue;
        }
        // Without a fresh read this is reached only past the deadline, so the pass ends in a
        // return or a throw below. It then judges the last state read, or an empty one if no read
        // ever succeeded.
        StateOut state = read ? std::move(*read) : last.value_or(StateOut{});
        const std::vector<std::string> fresh = new_picture_keys(state.images, baseline.keys);
        const std::vector<Shot> small = want_picture && fresh.empty() ? new_small_pictures(state, baseline.keys)
                                                                       : std::vector<Shot>{};
        // A picture of the answer still being drawn or loaded keeps the
        // answer open whatever else has come to rest: a page may add it
        // after its text and its other pictures, with no stop control.
        const bool drawing = want_picture && !new_marks(state.pending, baseline.keys).empty();
        // Dropping the snapshot makes the next rest start its quiet period from zero, so short
        // gaps between bursts of streaming do not add up.
        if (state.streaming || drawing || (want_picture && fresh.empty() && small.empty())) {
            snapshot.reset();
        } else {
            std::vector<std::string> keys = fresh; // the small ones count only when there is nothing else
            for (const Shot& shot : small)
                keys.push_back(shot.key);
            const auto quiet = keys.size() < expected ? timings.quiet_long : timings.quiet_short;
            // A key added, removed or moved makes the lists differ, and the time is then taken
            // anew in the else branch.
            if (snapshot && snapshot->first == keys) {
                if (Clock::now() - snapshot->second >= quiet) {
                    if (!small.empty())
                        throw too_small(small.front());
                    return state;
                }
            } else {
                snapshot.emplace(keys, Clock::now());
            }
        }
        // At the deadline quiet is no longer required: a full-size new picture is returned even
        // while the page still streams, and so is whatever text there is when no picture was
        // wanted.
        if (Clock::now() >= deadline) {
            if (!small.empty())
                throw too_small(small.front());
            if (!want_picture || !fresh.empty())
                return state;
            throw Error(name_of(app)
                + " produced no image within 420s. Bring the browser window on screen to see what it is showing.");
        }
        step_pause(stop, timings);
    }
}

} // namespace folvyn::chatapp
