#include "chatapp/driver.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "chatapp/learn.hpp"
#include "chatapp/steps.hpp"
#include "chrome/endpoints.hpp"
#include "chrome/tab.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace folvyn::chatapp {

namespace {

// One lock per browser profile.
std::shared_ptr<std::mutex> profile_lock(const std::filesystem::path& profile)
{
    static std::mutex guard;
    static std::map<std::filesystem::path, std::shared_ptr<std::mutex>> locks;
    std::lock_guard lock(guard);
    std::shared_ptr<std::mutex>& entry = locks[profile.lexically_normal()];
    if (!entry)
        entry = std::make_shared<std::mutex>();
    return entry;
}

// Waits for the profile's turn, giving up when the caller stops.
std::unique_lock<std::mutex> take_profile(std::mutex& mutex, StopFlag stop)
{
    std::unique_lock lock(mutex, std::defer_lock);
    while (!lock.try_lock()) {
        if (stop && stop->load())
            throw Error("stopped");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return lock;
}

// Every picture key the state shows, small ones too, and the marks of the
// pictures still being drawn: a picture already on the page is neither an
// answer, nor a too-small drawing, nor one the answer has to wait for.
std::vector<std::string> keys_of(const StateOut& state)
{
    std::vector<std::string> out;
    for (const Shot& shot : state.images)
        out.push_back(shot.key);
    for (const Shot& shot : state.small)
        out.push_back(shot.key);
    out.insert(out.end(), state.pending.begin(), state.pending.end());
    return out;
}

std::string page_address(chrome::CdpSession& session) { return evaluate_or(session, "location.href", {}); }

void install_error_capture(chrome::CdpSession& session)
{
    try {
        session.call("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(scripts::error_capture)}});
        session.evaluate_value(std::string(scripts::error_capture) + "; null");
    } catch (const std::exception&) {
        // Without it a failed send is explained less precisely; nothing more.
    }
}

// Whether a control of the page (a button, a field, a label) shows the text
// as its label.
constexpr std::string_view control_label_source =
    R"JS((t) => { t = t.trim(); const labels = (e) => [e.innerText, e.getAttribute('aria-label'), e.getAttribute('title'), e.getAttribute('placeholder'), e.tagName === 'INPUT' ? e.value : null]; const hit = t !== '' && Array.from(document.querySelectorAll("button,[role='button'],input,select,textarea,label")).some((e) => labels(e).some((l) => typeof l === 'string' && l.trim() === t)); return JSON.stringify({ok: hit, why: ''}); })JS";

// Whether the reply read is the page's furniture rather than an answer: the
// text it showed before the question, or a control's label.
bool reads_furniture(chrome::CdpSession& session, const std::string& reply, const std::string& before)
{
    return reply == before || step_or_nothing(session, chrome::script_call(control_label_source, {Json(reply)})).ok;
}

// Opens the chat app's address in the tab. A network failure (no network, a
// name that does not resolve, a connection refused) is told in the user's
// words, any other refusal as the browser words it.
void open_chat_page(chrome::CdpSession& session, settings::ChatApp app, const std::string& address)
{
    try {
        session.navigate(address);
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const Error& error) {
        if (chrome::site_unreachable(error_chain_text(error)))
            throw Error(name_of(app) + " could not be reached \u2014 check the internet connection");
        throw;
    }
}

// Stays in a ChatGPT project when the tab is already in it; else opens it.
void enter_chatgpt_project(
    chrome::CdpSession& session, settings::ChatApp app, const std::string& address, const ChatTimings& timings)
{
    const std::optional<std::string> project = chrome::chatgpt_project_id(address);
    if (!project)
        return;
    try {
        session.wait_for_load();
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception&) {
        // A slow page is probed below like any other.
    }
    if (chrome::chatgpt_project_id(page_address(session)) == project)
        return;
    open_chat_page(session, app, address);
    plain_pause(timings.poll);
}

// One question in the chat app's tab, and what its steps share.
struct Question {
    chrome::CdpSession& session;
    const ChatRequest& request;
    const ChatTimings& timings;
    const std::string& address;
    const std::string& host;
    Selectors selectors;
    bool learned_now = false; // the selectors were worked out in this call
};

// The selectors and the prompt installed and a banner dismissed. A page
// between two documents (still loading, or turning into the browser's error
// page) cannot take them: the probe after it then finds nothing, and the
// next try installs them again.
void install_and_dismiss(Question& q)
{
    answer_or(
        [&] {
            install_bootstrap(q.session, q.selectors, q.request.prompt);
            return true;
        },
        false);
    step_or_nothing(q.session, scripts::banner);
}

// The page made ready: the project entered, the error capture and the
// bootstrap installed, a banner dismissed.
void prepare_page(Question& q)
{
    enter_chatgpt_project(q.session, q.request.app, q.address, q.timings);
    install_error_capture(q.session);
    install_and_dismiss(q);
}

// Switches the app into image mode; the tab is found again after a switch,
// which may have opened another page. An app without an image mode has no
// step to take: running the script anyway would turn a page still settling
// (a script that failed) into a "missing" mode control.
void switch_to_image_mode(Question& q)
{
    const SendOut mode =
        q.selectors.modes.empty() ? SendOut{true, "no mode needed"} : step_or_nothing(q.session, scripts::image_mode);
    if (!mode.ok) {
        std::string labels;
        for (std::size_t i = 0; i < q.selectors.modes.size(); ++i)
            labels += (i ? "/" : "") + q.selectors.modes[i];
        throw Error(name_of(q.request.app) + " has no \"" + labels + "\" control to switch into image mode");
    }
    if (mode.why == "already on" || mode.why == "no mode needed")
        return;
    plain_pause(q.timings.mode_pause);
    q.session = chrome::activate_tab(q.request.launch, q.host, q.address);
    try {
        q.session.wait_for_load();
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception&) {
        // The composer probe waits for the page.
    }
}

// Waits for the message box. A changed page is worked out once per call;
// the learned set is probed again at once and the deadline is not renewed.
// A page that never loaded, a sign-in wall or a human check has nothing to
// learn from, and the model is not asked about it.
void wait_for_composer(Question& q)
{
    const settings::ChatApp app = q.request.app;
    const auto deadline = Clock::now() + q.timings.composer;
    bool learning_tried = false;
    bool reopened = false;
    while (true) {
        install_and_dismiss(q);
        // A page that runs no script has not loaded.
        const FindOut probe = answer_or([&] { return run_probe_script(q.session); }, FindOut{false, "", false});
        if (probe.found)
            return;
        // The browser's own error page: opening the address again makes
        // the browser say why it could not load it.
        if (!probe.loaded && !reopened && page_address(q.session).starts_with("chrome-error://")) {
            reopened = true;
            open_chat_page(q.session, app, q.address);
            continue;
        }
        if (Clock::now() < deadline) {
            step_pause(q.request.stop, q.timings);
            continue;
        }
        if (q.request.app_data.empty() || learning_tried || page_shows(probe) != PageShows::something_else)
            throw Error(missing_composer_text(app, probe, page_address(q.session)));
        learning_tried = true;
        try {
            q.selectors = learn_selectors(
                q.session, app, q.host, q.selectors, q.request.app_data, q.request.settings, q.request.stop);
            q.learned_now = true;
        } catch (const std::exception& e) {
            if (q.request.stop && *q.request.stop)
                throw;
            throw_with_cause("and working it out from the page failed: " + error_chain_text(e),
                missing_composer_text(app, probe, page_address(q.session)));
        }
    }
}

// Types the prompt and checks that it arrived whole.
void type_question(Question& q)
{
    const FillOut typed = type_prompt(q.session, q.request.prompt, q.timings);
    if (!typed.ok)
        throw Error("could not type into " + name_of(q.request.app) + ": " + typed.why);
    const std::uint64_t characters = code_point_count(q.request.prompt);
    if (typed.len + 40 < characters)
        throw Error(name_of(q.request.app) + " accepted only " + std::to_string(typed.len) + " of "
            + std::to_string(characters) + " characters \u2014 the prompt did not paste cleanly");
}

// The chat's state as soon as the page answers: a page busy for a moment is
// asked again for up to a send attempt's window, and only then taken as
// showing nothing. What it showed before the question judges both whether
// the answer started and whether a reply selector reads the page's furniture.
StateOut state_once_read(Question& q)
{
    const auto until = Clock::now() + q.timings.send_window;
    while (true) {
        if (std::optional<StateOut> state = state_or_nothing(q.session))
            return std::move(*state);
        if (Clock::now() >= until)
            return StateOut{};
        step_pause(q.request.stop, q.timings);
    }
}

// Attaches the pictures, sends the question and waits for the answer to
// start; what the page showed before sending.
Baseline send_question(Question& q)
{
    const ChatRequest& request = q.request;
    AttachOut attached;
    if (!request.attachments.empty())
        attached = attach_pictures(q.session, request.app, request.attachments, request.stop, q.timings);
    const StateOut before = state_once_read(q);
    const Baseline baseline{keys_of(before), before.reply};
    if (!request.attachments.empty())
        confirm_pictures_attached(q.session, request.app, request.attachments.size(), attached);
    send_prompt(q.session, request.app, !request.attachments.empty(), q.timings);
    wait_for_answer_start(q.session, request.app, baseline, request.stop, q.timings);
    return baseline;
}

// A learned reply selector that reads the page's furniture (a form after
// the thread, a footer line) is set aside for the built-in reading. One
// learned in this call has now been tried with an answer, and is dropped.
void read_past_furniture(Question& q, StateOut& final_state, const Baseline& baseline)
{
    const std::vector<std::string> builtin_reply = builtin_selectors(q.request.app).reply;
    if (q.selectors.reply == builtin_reply || !reads_furniture(q.session, final_state.reply, baseline.reply))
        return;
    q.selectors.reply = builtin_reply;
    install_bootstrap(q.session, q.selectors, q.request.prompt);
    final_state.reply = state_once_read(q).reply;
    if (!q.learned_now)
        return;
    try {
        update_learned_selectors(q.request.app_data, [&](LearnedMap& map) {
            if (const auto entry = map.find(q.host); entry != map.end())
                entry->second.selectors.reply.clear();
        });
    } catch (const std::exception&) {
        // The next answer sets it aside again.
    }
}

// The question in the chat app's tab: from the project page to the reply.
ai::TextAndImages converse(chrome::CdpSession& session, const ChatRequest& request, const ChatTimings& timings,
    const std::string& address, const std::string& host, Clock::time_point started)
{
    Question q{session, request, timings, address, host, selectors_for_app(request.app, host, request.app_data)};
    prepare_page(q);
    switch_to_image_mode(q);
    wait_for_composer(q);
    type_question(q);
    const Baseline baseline = send_question(q);
    StateOut final_state = wait_for_answer_end(
        q.session, request.app, baseline, request.expect_images, q.selectors.min_image, request.stop, timings);
    read_past_furniture(q, final_state, baseline);

    ai::TextAndImages reply;
    reply.text = final_state.reply;
    if (request.expect_images)
        reply.images = capture_pictures(
            q.session, request.app, final_state, baseline.keys, q.selectors.min_image, request.stop, timings);
    reply.ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    return reply;
}

// Closes the tab through the browser, which does it however busy the page is.
void close_tab(const settings::BrowserLaunch& launch, chrome::CdpSession& session) noexcept
{
    try {
        const Json info = session.call("Target.getTargetInfo");
        const std::string id = info.at("targetInfo").at("targetId").get<std::string>();
        chrome::browser_session(launch).call("Target.closeTarget", {{"targetId", id}});
        // The browser answers before the tab is gone; the next question must
        // not find it still listed and attach to it as it goes.
        const auto listed = [&] {
            const std::vector<chrome::Target> tabs = chrome::list_browser_targets(launch);
            return std::any_of(tabs.begin(), tabs.end(), [&](const chrome::Target& tab) { return tab.id == id; });
        };
        for (const auto until = Clock::now() + std::chrono::seconds(10); listed() && Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } catch (const std::exception&) {
        // A tab that cannot be closed is found again by the next question.
    }
}

// The address the question goes to: the app's own start page when none is
// set. Only an https:// address is asked.
std::string chat_address(const ChatRequest& request)
{
    std::string address(trim_white_space(request.address));
    if (address.empty()) {
        if (request.app == settings::ChatApp::chat_gpt)
            address = chatgpt_start_address;
        else if (request.app == settings::ChatApp::dola)
            address = dola_chat_address;
    }
    if (!address.starts_with("https://"))
        throw Error("a chat app has to be an https:// address \u2014 got " + address);
    return address;
}

} // namespace

ai::TextAndImages ask_chat_app(const ChatRequest& request, const ChatTimings& timings)
{
    const settings::ChatApp app = request.app;
    const std::string address = chat_address(request);
    if (trim_white_space(request.prompt).empty())
        throw Error("the prompt is blank \u2014 there is nothing to send to " + name_of(app));
    if (!request.attachments.empty())
        check_attachable(request.attachments, request.app_data, request.projects);

    const std::shared_ptr<std::mutex> profile = profile_lock(request.launch.folder);
    const std::unique_lock<std::mutex> turn = take_profile(*profile, request.stop);

    const auto started = Clock::now();
    const std::string host = chat_app_host(address);
    chrome::CdpSession session = chrome::activate_tab(request.launch, host, address);
    // A page that answered beyond every bound, or left a call unanswered, may
    // still be busy with it: its tab is closed, so the next question opens a
    // fresh one instead of inheriting that page.
    try {
        ai::TextAndImages reply = converse(session, request, timings, address, host, started);
        if (session.stalled())
            close_tab(request.launch, session);
        return reply;
    } catch (const AnswerTooLarge& e) {
        close_tab(request.launch, session);
        throw_with_cause(name_of(app) + " sent an answer of more than " + std::to_string(max_answer_characters)
                + " characters, beyond anything a reply holds, so it was refused; its tab was closed, and the next "
                  "question opens a new one",
            e.what());
    } catch (...) {
        if (session.stalled())
            close_tab(request.launch, session);
        throw;
    }
}

ChatAppDriver browser_chat_app_driver()
{
    return [](const ChatRequest& request) { return ask_chat_app(request, ChatTimings{}); };
}

} // namespace folvyn::chatapp
