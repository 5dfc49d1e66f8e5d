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

// Every picture key the state shows, small ones too: a picture already on
// the page is neither an answer nor a too-small drawing.
std::vector<std::string> keys_of(const StateOut& state)
{
    std::vector<std::string> out;
    for (const Shot& shot : state.images)
        out.push_back(shot.key);
    for (const Shot& shot : state.small)
        out.push_back(shot.key);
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

// The question in the chat app's tab: from the project page to the reply.
ai::TextAndImages converse(chrome::CdpSession& session, const ChatRequest& request, const ChatTimings& timings,
    const std::string& address, const std::string& host, Clock::time_point started)
{
    const settings::ChatApp app = request.app;
    Selectors selectors = selectors_for_app(app, host, request.app_data);
    enter_chatgpt_project(session, app, address, timings);
    install_error_capture(session);
    install_bootstrap(session, selectors, request.prompt);
    step_or_nothing(session, scripts::banner);

    // An app without an image mode has no step to take: running the script
    // anyway would turn a page still settling (a script that failed) into a
    // "missing" mode control.
    const SendOut mode =
        selectors.modes.empty() ? SendOut{true, "no mode needed"} : step_or_nothing(session, scripts::image_mode);
    if (!mode.ok) {
        std::string labels;
        for (std::size_t i = 0; i < selectors.modes.size(); ++i)
            labels += (i ? "/" : "") + selectors.modes[i];
        throw Error(name_of(app) + " has no \"" + labels + "\" control to switch into image mode");
    }
    if (mode.why != "already on" && mode.why != "no mode needed") {
        plain_pause(timings.mode_pause);
        session = chrome::activate_tab(request.launch, host, address);
        try {
            session.wait_for_load();
        } catch (const chrome::BrowserGone&) {
            throw;
        } catch (const std::exception&) {
            // The composer probe below waits for the page.
        }
    }

    const auto composer_deadline = Clock::now() + timings.composer;
    bool learning_tried = false;
    bool learned_now = false;
    bool reopened = false;
    while (true) {
        install_bootstrap(session, selectors, request.prompt);
        step_or_nothing(session, scripts::banner);
        FindOut probe;
        try {
            probe = run_probe_script(session);
        } catch (const chrome::BrowserGone&) {
            throw;
        } catch (const AnswerTooLarge&) {
            throw;
        } catch (const std::exception&) {
            probe = {false, "", false}; // a page that runs no script has not loaded
        }
        if (probe.found)
            break;
        // The browser's own error page: opening the address again makes
        // the browser say why it could not load it.
        if (!probe.loaded && !reopened && page_address(session).starts_with("chrome-error://")) {
            reopened = true;
            open_chat_page(session, app, address);
            continue;
        }
        if (Clock::now() < composer_deadline) {
            step_pause(request.stop, timings);
            continue;
        }
        // A changed page is worked out once per call; the learned set is
        // probed again at once and the deadline is not renewed. A page that
        // never loaded, a sign-in wall or a human check has nothing to learn
        // from, and the model is not asked about it.
        if (!request.app_data.empty() && !learning_tried && page_shows(probe) == PageShows::something_else) {
            learning_tried = true;
            try {
                selectors = learn_selectors(session, app, host, selectors, request.app_data, request.settings, request.stop);
                learned_now = true;
                continue;
            } catch (const std::exception& e) {
                if (request.stop && *request.stop)
                    throw;
                throw_with_cause("and working it out from the page failed: " + error_chain_text(e),
                    missing_composer_text(app, probe, page_address(session)));
            }
        }
        throw Error(missing_composer_text(app, probe, page_address(session)));
    }

    const FillOut typed = type_prompt(session, request.prompt, timings);
    if (!typed.ok)
        throw Error("could not type into " + name_of(app) + ": " + typed.why);
    const std::uint64_t characters = code_point_count(request.prompt);
    if (typed.len + 40 < characters)
        throw Error(name_of(app) + " accepted only " + std::to_string(typed.len) + " of " + std::to_string(characters)
            + " characters \u2014 the prompt did not paste cleanly");

    AttachOut attached;
    if (!request.attachments.empty())
        attached = attach_pictures(session, app, request.attachments, request.stop, timings);

    const StateOut before = state_or_empty(session);
    const Baseline baseline{keys_of(before), before.reply};
    if (!request.attachments.empty())
        confirm_pictures_attached(session, app, request.attachments.size(), attached);

    send_prompt(session, app, !request.attachments.empty(), timings);
    wait_for_answer_start(session, app, baseline, request.stop, timings);
    StateOut final_state =
        wait_for_answer_end(session, app, baseline, request.expect_images, selectors.min_image, request.stop, timings);

    // A learned reply selector that reads the page's furniture (a form after
    // the thread, a footer line) is set aside for the built-in reading. One
    // learned in this call has now been tried with an answer, and is dropped.
    const std::vector<std::string> builtin_reply = builtin_selectors(app).reply;
    if (selectors.reply != builtin_reply && reads_furniture(session, final_state.reply, baseline.reply)) {
        selectors.reply = builtin_reply;
        install_bootstrap(session, selectors, request.prompt);
        final_state.reply = state_or_empty(session).reply;
        if (learned_now) {
            try {
                update_learned_selectors(request.app_data, [&](LearnedMap& map) {
                    if (const auto entry = map.find(host); entry != map.end())
                        entry->second.selectors.reply.clear();
                });
            } catch (const std::exception&) {
                // The next answer sets it aside again.
            }
        }
    }

    ai::TextAndImages reply;
    reply.text = final_state.reply;
    if (request.expect_images)
        reply.images = capture_pictures(
            session, app, final_state, baseline.keys, selectors.min_image, request.stop, timings);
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

} // namespace

ai::TextAndImages ask_chat_app(const ChatRequest& request, const ChatTimings& timings)
{
    const settings::ChatApp app = request.app;
    std::string address(trim_white_space(request.address));
    if (address.empty()) {
        if (app == settings::ChatApp::chat_gpt)
            address = chatgpt_start_address;
        else if (app == settings::ChatApp::dola)
            address = dola_chat_address;
    }
    if (!address.starts_with("https://"))
        throw Error("a chat app has to be an https:// address \u2014 got " + address);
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
