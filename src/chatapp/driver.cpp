#include "chatapp/driver.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "chatapp/learn.hpp"
#include "chrome/tab.hpp"
#include "imgops/codecs.hpp"
#include "imgops/decode.hpp"
#include "imgops/sniff.hpp"
#include "json/json_text.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace folvyn::chatapp {

namespace {

using Clock = std::chrono::steady_clock;

std::string name_of(settings::ChatApp app) { return std::string(art::chat_app_name(app)); }

void plain_pause(std::chrono::milliseconds how_long) { std::this_thread::sleep_for(how_long); }

Json key_event(std::string_view type, std::string_view key, std::string_view code)
{
    return Json{{"type", type}, {"key", key}, {"code", code}};
}

Json key_press(std::string_view key, std::string_view code, int virtual_key)
{
    Json event = key_event("keyDown", key, code);
    event["windowsVirtualKeyCode"] = virtual_key;
    event["nativeVirtualKeyCode"] = virtual_key;
    return event;
}

void select_all(chrome::CdpSession& session)
{
    Json press = key_press("a", "KeyA", 65);
    press["modifiers"] = 2;
    press["commands"] = Json::array({"selectAll"});
    session.call("Input.dispatchKeyEvent", press);
}

SendOut step_or_nothing(chrome::CdpSession& session, std::string_view script)
{
    try {
        return run_step_script(session, script);
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

std::int64_t turns_or_unknown(chrome::CdpSession& session)
{
    try {
        return count_turns(session);
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception&) {
        return -1;
    }
}

StateOut state_or_empty(chrome::CdpSession& session)
{
    try {
        return read_chat_state(session);
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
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

std::vector<std::string> page_errors(chrome::CdpSession& session)
{
    try {
        const Json list = Json::parse(evaluate_or(session, scripts::error_read, "[]"));
        std::vector<std::string> out;
        for (const Json& entry : list)
            out.push_back(entry.get<std::string>());
        return out;
    } catch (const std::exception&) {
        return {};
    }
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

// The new small pictures of the state, in page order.
std::vector<Shot> new_small_pictures(const StateOut& state, const std::vector<std::string>& baseline)
{
    std::vector<Shot> out;
    for (const Shot& shot : state.small) {
        if (std::find(baseline.begin(), baseline.end(), shot.key) == baseline.end())
            out.push_back(shot);
    }
    return out;
}

// ---- Picture capture ---------------------------------------------------------

const std::string_view lookup_script_source =
    R"JS((id) => { for (const img of document.images) { let u; try { u = new URL(img.currentSrc || img.src, location.href); } catch (e) { continue; } if (u.origin === location.origin && u.pathname === '/backend-api/estuary/content' && u.searchParams.get('id') === id && img.complete && img.naturalWidth > 0) return u.href; } return ''; })JS";
const std::string_view card_click_source =
    R"JS((id) => { if (location.hostname !== 'chatgpt.com') return false; for (const b of document.querySelectorAll("[data-message-author-role='assistant'] button[data-file-citation-primary-file-id]")) { if (b.getAttribute('data-file-citation-primary-file-id') === id) { b.click(); return true; } } return false; })JS";
constexpr std::string_view close_preview =
    R"JS((() => { const b = document.querySelector('button[data-testid="close-button"][aria-label="Close"]'); if (b) b.click(); return null; })())JS";

bool valid_file_id(std::string_view id)
{
    if (!id.starts_with("file_"))
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string file_card_address(chrome::CdpSession& session, const std::string& id, StopFlag stop, const ChatTimings& timings)
{
    if (!valid_file_id(id))
        throw Error("invalid image file id");
    const std::string lookup = chrome::script_call(lookup_script_source, {Json(id)});
    std::string address = session.evaluate(lookup);
    if (!address.empty())
        return address;
    const Json clicked = session.evaluate_value(chrome::script_call(card_click_source, {Json(id)}));
    if (!clicked.is_boolean())
        throw Error("the page returned something unexpected");
    if (!clicked.get<bool>())
        throw Error("the generated image file card is no longer available");
    std::exception_ptr failure;
    try {
        const auto deadline = Clock::now() + timings.preview_wait;
        while (address.empty()) {
            if (Clock::now() >= deadline)
                throw Error("the generated image file preview did not load within 30s");
            step_pause(stop, timings);
            address = session.evaluate(lookup);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        session.evaluate_value(close_preview);
    } catch (const std::exception&) {
        // A preview left open does not spoil the picture already found.
    }
    if (failure)
        std::rethrow_exception(failure);
    return address;
}

std::vector<std::uint8_t> fetch_picture(
    chrome::CdpSession& session, const std::string& src, StopFlag stop, const ChatTimings& timings)
{
    const std::string address =
        src.starts_with("vlra-file:") ? file_card_address(session, src.substr(10), stop, timings) : src;

    // The browser may still hold the bytes it displayed: no second request.
    const Json tree = session.call("Page.getFrameTree");
    if (const Json* id = tree.contains("frameTree") ? &tree["frameTree"]["frame"]["id"] : nullptr; id && id->is_string()) {
        try {
            const Json resource = session.call("Page.getResourceContent", {{"frameId", *id}, {"url", address}});
            if (resource.value("base64Encoded", false) && resource.contains("content") && resource["content"].is_string()
                && !resource["content"].get<std::string>().empty()) {
                if (auto bytes = base64_decode(resource["content"].get<std::string>());
                    bytes && imgops::looks_like_image(*bytes))
                    return std::move(*bytes);
            }
        } catch (const std::exception&) {
            // Not in the browser's cache: fetched below.
        }
    }

    std::string set_url = "window.__vlra.url = ";
    append_json_string(set_url, address);
    set_url += "; null";
    session.evaluate_value(set_url);
    const std::string text = session.evaluate(scripts::fetch);
    std::optional<std::vector<std::uint8_t>> bytes = base64_decode(text);
    if (!bytes)
        throw Error("the image could not be decoded");
    if (!imgops::looks_like_image(*bytes))
        throw Error("what came back from " + first_characters(address, 80) + " is " + std::to_string(bytes->size())
            + " bytes and is not an image \u2014 probably an error body or a placeholder standing in for a picture the "
              "page never loaded");
    return std::move(*bytes);
}

// ---- Attachments ---------------------------------------------------------------

constexpr std::string_view plus_button =
    R"JS((() => { const name = (e) => ((e.getAttribute('aria-label') || '') + ' ' + (e.getAttribute('data-testid') || '') + ' ' + (e.getAttribute('title') || '')).toLowerCase(); let b = document.querySelector('#composer-plus-btn') || document.querySelector("[data-testid='composer-plus-btn']"); if (!b) b = Array.from(document.querySelectorAll("button, [role='button']")).find((e) => /add (files|photos)|attach|upload|paperclip|plus/.test(name(e))); if (!b) return JSON.stringify({clicked: false}); b.click(); return JSON.stringify({clicked: true}); })())JS";

constexpr std::string_view ranking =
    R"JS((() => { for (const e of document.querySelectorAll('[data-vlra-rank],[data-vlra-attach]')) { e.removeAttribute('data-vlra-rank'); e.removeAttribute('data-vlra-attach'); } const inputs = Array.from(document.querySelectorAll("input[type='file']")); if (!inputs.length) return JSON.stringify({found: false, total: 0, why: 'no file input on the page'}); const sel = window.__vlra ? window.__vlra.sel.composer : []; let form = null; let c = sel.length ? __pick(sel) : null; while (c && c !== document.body) { if (c.querySelector("input[type='file']")) { form = c; break; } c = c.parentElement; } const score = (i) => { const a = (i.getAttribute('accept') || '').toLowerCase(); let s = 0; if (a.includes('image/')) s += 4; else if (a === '') s += 1; if (a.includes('video')) s -= 1; if (/camera|capture/i.test((i.id || '') + ' ' + a) || i.hasAttribute('capture')) s -= 3; if (form && form.contains(i)) s += 2; return s; }; const ranked = inputs.map((i, n) => ({i, n, s: score(i)})).sort((a, b) => b.s - a.s || a.n - b.n); ranked.forEach((r, k) => r.i.setAttribute('data-vlra-rank', String(k))); return JSON.stringify({found: true, total: inputs.length, why: ranked.map((r) => (r.i.id || 'unnamed') + '(accept=' + JSON.stringify(r.i.getAttribute('accept') || '') + ',score=' + r.s + ')').join(' > ')}); })())JS";

constexpr std::string_view spinner =
    R"JS((() => { const root = document.querySelector('form') || document.body; const n = Array.from(root.querySelectorAll(".animate-spin, [role='progressbar'], [aria-busy='true']")).filter((e) => __vis(e)).length; return JSON.stringify({ok: n > 0, why: n > 0 ? 'spinner' : ''}); })())JS";

const std::string_view held_source =
    R"JS((k) => { const i = document.querySelector("input[data-vlra-rank='" + k + "']"); if (!i) return JSON.stringify({files: 0, id: ''}); return JSON.stringify({files: i.files ? i.files.length : 0, id: i.id || 'unnamed'}); })JS";
const std::string_view mark_source =
    R"JS((k) => { const i = document.querySelector("input[data-vlra-rank='" + k + "']"); if (i) i.setAttribute('data-vlra-attach', '1'); return null; })JS";

AttachOut attachments_or_empty(chrome::CdpSession& session)
{
    try {
        return read_attachment_state(session);
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

bool shows_pictures(const AttachOut& state, std::size_t count, const AttachOut& baseline, bool count_files)
{
    if (!state.names.empty())
        return state.names.size() >= count;
    return (count_files && state.files >= count) || state.chips > baseline.chips;
}

// ---- One lock per browser profile ------------------------------------------------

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

bool within(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    std::error_code code;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, code);
    if (code)
        return false;
    auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return mismatch.first == root.end();
}

} // namespace

// ---- Typing ----------------------------------------------------------------------------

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
    if (focus.why != "rich") {
        const SendOut set = run_step_script(session, scripts::set_value);
        if (!set.ok)
            return {false, set.why, 0};
    } else {
        select_all(session);
        session.call("Input.dispatchKeyEvent", key_event("keyUp", "a", "KeyA"));
        session.call("Input.insertText", {{"text", prompt}});
        if (!prompt.empty() && !wait_until_send_live(session, timings.send_live, timings)) {
            // Some editors ignore inserted text; typing it key by key wakes them.
            select_all(session);
            session.call("Input.dispatchKeyEvent", key_press("Backspace", "Backspace", 8));
            const std::string valid = to_valid_utf8(prompt);
            for (std::size_t i = 0; i < valid.size();) {
                const unsigned char lead = static_cast<unsigned char>(valid[i]);
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                const std::string character = valid.substr(i, length);
                i += length;
                if (character == "\r" || character == "\n") {
                    Json enter = key_press("Enter", "Enter", 13);
                    enter["modifiers"] = 8;
                    session.call("Input.dispatchKeyEvent", enter);
                } else {
                    session.call("Input.dispatchKeyEvent", {{"type", "char"}, {"text", character}});
                }
            }
            wait_until_send_live(session, timings.send_live, timings);
        }
    }
    return run_fill_script(session, scripts::type_check(timings.type_check));
}

// ---- Sending and waiting -----------------------------------------------------------

void send_prompt(chrome::CdpSession& session, settings::ChatApp app, bool with_pictures, const ChatTimings& timings)
{
    step_or_nothing(session, scripts::focus);
    step_or_nothing(session, scripts::banner);
    evaluate_or(session, scripts::escape, {});
    const std::int64_t before = turns_or_unknown(session);
    step_or_nothing(session, scripts::send_click);

    const int limit = with_pictures ? 8 : 2;
    const auto grew = [&] { return before >= 0 && turns_or_unknown(session) > before; };
    for (int attempt = 0; attempt < limit; ++attempt) {
        if (attempt % 2 == 0 && attempt != 0) {
            step_or_nothing(session, scripts::banner);
            step_or_nothing(session, scripts::send_click);
        }
        const auto window_end = Clock::now() + timings.send_window;
        bool sent = false;
        while (Clock::now() < window_end) {
            if (step_or_nothing(session, scripts::composer_empty).ok || state_or_empty(session).streaming || grew()) {
                sent = true;
                break;
            }
            plain_pause(timings.poll);
        }
        if (sent || grew())
            return;
        const bool enter_allowed = before >= 0 || !with_pictures;
        if (attempt % 2 == 0 && enter_allowed && attempt + 1 < limit) {
            step_or_nothing(session, scripts::banner);
            evaluate_or(session, scripts::escape, {});
            Json down = key_press("Enter", "Enter", 13);
            down["text"] = "\r";
            session.call("Input.dispatchKeyEvent", down);
            Json up = key_event("keyUp", "Enter", "Enter");
            up["windowsVirtualKeyCode"] = 13;
            up["nativeVirtualKeyCode"] = 13;
            session.call("Input.dispatchKeyEvent", up);
        }
    }
    if (std::optional<std::string> sentence = site_code_failure(page_errors(session)))
        throw Error(name_of(app) + " could not send: " + *sentence);
    throw Error(name_of(app)
        + " accepted the prompt but never sent it \u2014 neither the send button nor Enter submitted it, and the "
          "conversation did not grow. Look at the browser window: a dialog waiting for an answer stops the page dead, "
          "and everything after it looks like this.");
}

void wait_for_answer_start(chrome::CdpSession& session, settings::ChatApp app, const Baseline& baseline, StopFlag stop,
    const ChatTimings& timings)
{
    const auto deadline = Clock::now() + timings.answer_start;
    while (Clock::now() < deadline) {
        const StateOut state = state_or_empty(session);
        if (state.streaming || !new_picture_keys(state.images, baseline.keys).empty()
            || !new_small_pictures(state, baseline.keys).empty() || (!state.reply.empty() && state.reply != baseline.reply))
            return;
        step_pause(stop, timings);
    }
    throw Error(name_of(app)
        + " never started drawing \u2014 nothing began generating within 90s of the prompt being sent. Bring the "
          "browser window on screen to see what it is showing.");
}

StateOut wait_for_answer_end(chrome::CdpSession& session, settings::ChatApp app, const Baseline& baseline,
    bool want_picture, std::uint32_t min_image, StopFlag stop, const ChatTimings& timings)
{
    const std::size_t expected = app == settings::ChatApp::dola ? 4 : 1;
    const auto deadline = Clock::now() + timings.answer_end;
    // A drawing that stays under the smallest page size is an answer too: it
    // is refused once it has rested, not after the whole wait.
    const auto too_small = [&](const Shot& shot) {
        return Error(name_of(app) + " showed an image but it could not be read back: "
            + too_small_text(shot.width, shot.height, min_image));
    };
    std::optional<std::pair<std::vector<std::string>, Clock::time_point>> snapshot;
    while (true) {
        StateOut state = state_or_empty(session);
        const std::vector<std::string> fresh = new_picture_keys(state.images, baseline.keys);
        const std::vector<Shot> small = want_picture && fresh.empty() ? new_small_pictures(state, baseline.keys)
                                                                       : std::vector<Shot>{};
        if (state.streaming || (want_picture && fresh.empty() && small.empty())) {
            snapshot.reset();
        } else {
            std::vector<std::string> keys = fresh; // the small ones count only when there is nothing else
            for (const Shot& shot : small)
                keys.push_back(shot.key);
            const auto quiet = keys.size() < expected ? timings.quiet_long : timings.quiet_short;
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

imgops::ImageSize picture_size(std::span<const std::uint8_t> bytes)
{
    const std::optional<imgops::ImageFormat> format = imgops::detect_format(bytes);
    if (!format)
        throw Error("the result is not a decodable image");
    try {
        const imgops::DecodeLimits& limits = imgops::image_decoding_limits;
        const imgops::detail::HeaderInfo header = imgops::detail::header_for(*format, bytes, limits);
        // Refused where decoding it later would be refused, without decoding it now.
        imgops::detail::check_decode_limits(header, limits, 4);
        if (header.width == 0 || header.height == 0)
            throw Error("the picture has no pixels");
        return {header.width, header.height};
    } catch (const std::exception&) {
        rethrow_with_context("the result is not a decodable image");
    }
}

std::vector<std::vector<std::uint8_t>> capture_pictures(chrome::CdpSession& session, settings::ChatApp app,
    const StateOut& state, const std::vector<std::string>& baseline, std::uint32_t min_image, StopFlag stop,
    const ChatTimings& timings)
{
    std::vector<std::vector<std::uint8_t>> kept;
    std::exception_ptr last;
    for (const std::string& src : new_picture_sources(state.images, baseline)) {
        try {
            std::vector<std::uint8_t> bytes = fetch_picture(session, src, stop, timings);
            const imgops::ImageSize size = picture_size(bytes);
            if (std::min(size.width, size.height) < min_image)
                throw Error(too_small_text(size.width, size.height, min_image));
            kept.push_back(std::move(bytes));
        } catch (const chrome::BrowserGone&) {
            throw;
        } catch (const std::exception&) {
            last = std::current_exception();
        }
    }
    if (!kept.empty())
        return kept;
    std::string message = name_of(app) + " showed an image but it could not be read back";
    if (last)
        message += ": " + error_chain_text(last);
    throw Error(message);
}

// ---- Attachments ---------------------------------------------------------------------------

void check_attachable(const std::vector<std::filesystem::path>& files, const std::filesystem::path& app_data,
    const std::filesystem::path& projects)
{
    for (const std::filesystem::path& file : files) {
        std::error_code code;
        const std::filesystem::path real = std::filesystem::weakly_canonical(file, code);
        if (code || !std::filesystem::is_regular_file(real, code) || !(within(real, app_data) || within(real, projects)))
            throw Error("only pictures from the app's own folders and the books' folders can be attached to a chat \u2014 "
                + file.filename().string() + " is not one of them");
        std::ifstream in(real, std::ios::binary);
        std::vector<std::uint8_t> head(128);
        in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (!imgops::looks_like_image(head))
            throw Error(file.filename().string() + " is not a picture, so it cannot be attached to a chat");
    }
}

AttachOut attach_pictures(chrome::CdpSession& session, settings::ChatApp app,
    const std::vector<std::filesystem::path>& pictures, StopFlag stop, const ChatTimings& timings)
{
    const std::size_t n = pictures.size();
    const AttachOut baseline = attachments_or_empty(session);

    // The file inputs, ranked; some pages add them only once "+" is pressed.
    Json mark = Json::object();
    bool menu_opened = false;
    for (int attempt = 0;; ++attempt) {
        try {
            mark = run_page_script(session, ranking);
        } catch (const chrome::BrowserGone&) {
            throw;
        } catch (const std::exception&) {
            mark = Json::object();
        }
        if (mark.value("found", false) == true)
            break;
        if (attempt == 3)
            throw Error("this chat app has no file input, so the picture cannot be attached \u2014 refining needs one. "
                        "Switch the image source to a provider in Settings to refine through the API.");
        if (evaluate_or(session, plus_button, {}).find("\"clicked\":true") != std::string::npos)
            menu_opened = true;
        plain_pause(timings.attach_poll);
    }
    const std::uint64_t total = mark.value("total", std::uint64_t(0));
    Json paths = Json::array();
    for (const std::filesystem::path& picture : pictures)
        paths.push_back(to_valid_utf8(picture.string()));
    const AttachOut before = attachments_or_empty(session);

    // Each input in turn until one holds the pictures or a new chip shows.
    std::string note;
    for (std::uint64_t k = 0; k < total && note.empty(); ++k) {
        const Json document = session.call("DOM.getDocument", {{"depth", -1}});
        const Json* root = document.contains("root") ? &document["root"] : nullptr;
        if (!root || !root->contains("nodeId") || !(*root)["nodeId"].is_number_unsigned())
            throw Error("no document");
        const Json found = session.call("DOM.querySelector",
            {{"nodeId", (*root)["nodeId"]}, {"selector", "input[data-vlra-rank='" + std::to_string(k) + "']"}});
        if (!found.contains("nodeId") || !found["nodeId"].is_number_unsigned() || found["nodeId"].get<std::uint64_t>() == 0)
            continue;
        try {
            session.call("DOM.setFileInputFiles", {{"files", paths}, {"nodeId", found["nodeId"]}});
        } catch (const std::exception&) {
            // The hold check below tells whether it took them.
        }
        const auto deadline = Clock::now() + timings.input_take;
        while (true) {
            Json held;
            try {
                held = run_page_script(session, chrome::script_call(held_source, {Json(k)}));
            } catch (const chrome::BrowserGone&) {
                throw;
            } catch (const std::exception&) {
                held = Json::object();
            }
            const std::uint64_t files = held.value("files", std::uint64_t(0));
            if (files >= n || attachments_or_empty(session).chips > before.chips) {
                try {
                    session.evaluate_value(chrome::script_call(mark_source, {Json(k)}));
                } catch (const std::exception&) {
                    // Unmarked, every file input is counted; still right.
                }
                note = held.value("id", std::string()) + (files >= n ? " (held the file)" : " (consumed it)");
                break;
            }
            if (Clock::now() >= deadline)
                break;
            plain_pause(timings.attach_poll);
        }
    }
    if (note.empty())
        throw Error("none of the " + std::to_string(total)
            + " file inputs on the chat app's page took the picture \u2014 it was handed to each in turn and nothing "
              "happened. Switch the image source to a provider in Settings to refine through the API instead.");
    const std::string summary = note + "; ranked " + mark.value("why", std::string());
    if (menu_opened)
        evaluate_or(session, scripts::escape, {});

    AttachOut state = attachments_or_empty(session);
    if (!shows_pictures(state, n, baseline, true)) {
        std::string took;
        if (!state.names.empty()) {
            took = " (took ";
            for (std::size_t i = 0; i < state.names.size(); ++i)
                took += (i ? ", " : "") + state.names[i];
            took += ")";
        }
        throw Error(name_of(app) + " accepted " + std::to_string(state.files) + " of " + std::to_string(n)
            + " attachment(s)" + took
            + " \u2014 the picture to edit never reached the composer, so there is nothing for it to correct. ("
            + std::to_string(total) + " file input(s) on the page, chose the one " + summary + ")");
    }

    const auto shown_by = Clock::now() + timings.attach_wait;
    while (true) {
        if (Clock::now() >= shown_by)
            throw Error(name_of(app)
                + " never showed the attached picture in its composer, so nothing was sent \u2014 a refine with no "
                  "picture attached comes back as a brand-new drawing, not a correction. Try again, or switch the "
                  "image source to a provider in Settings to refine through the API instead.");
        state = attachments_or_empty(session);
        if (shows_pictures(state, n, baseline, false))
            break;
        if (state.files < n)
            throw Error("the attachment fell out of " + name_of(app)
                + "'s composer while it was uploading \u2014 nothing was sent.");
        step_pause(stop, timings);
    }
    if (!wait_until_send_live(session, timings.attach_wait, timings))
        throw Error(name_of(app)
            + " showed the attached picture but never finished uploading it \u2014 the send control stayed disabled "
              "for 120s, so nothing was sent.");
    const auto spinner_end = Clock::now() + timings.attach_wait;
    while (Clock::now() < spinner_end && step_or_nothing(session, spinner).ok)
        step_pause(stop, timings);
    return baseline;
}

void confirm_pictures_attached(
    chrome::CdpSession& session, settings::ChatApp app, std::size_t count, const AttachOut& baseline)
{
    if (!shows_pictures(attachments_or_empty(session), count, baseline, true))
        throw Error("the " + std::to_string(count) + " picture(s) attached to this prompt are no longer on "
            + name_of(app) + "'s composer. Sending would ask it to edit an image it was never given.");
}

} // namespace folvyn::chatapp

namespace folvyn::chatapp {

namespace {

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

// Stays in a ChatGPT project when the tab is already in it; else opens it.
void enter_chatgpt_project(chrome::CdpSession& session, const std::string& address, const ChatTimings& timings)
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
    session.navigate(address);
    plain_pause(timings.poll);
}

} // namespace

ai::TextAndImages ask_chat_app(const art::ChatRequest& request, const ChatTimings& timings)
{
    const settings::ChatApp app = request.app;
    std::string address(trim_white_space(request.address));
    if (address.empty()) {
        if (app == settings::ChatApp::chat_gpt)
            address = art::chatgpt_start_address;
        else if (app == settings::ChatApp::dola)
            address = art::dola_chat_address;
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
    Selectors selectors = selectors_for_app(app, host, request.app_data);

    chrome::CdpSession session = chrome::activate_tab(request.launch, host, address);
    enter_chatgpt_project(session, address, timings);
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
    while (true) {
        install_bootstrap(session, selectors, request.prompt);
        step_or_nothing(session, scripts::banner);
        FindOut probe;
        try {
            probe = run_probe_script(session);
        } catch (const chrome::BrowserGone&) {
            throw;
        } catch (const std::exception&) {
            probe = {false, "", false}; // a page that runs no script has not loaded
        }
        if (probe.found)
            break;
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
    const StateOut final_state =
        wait_for_answer_end(session, app, baseline, request.expect_images, selectors.min_image, request.stop, timings);

    ai::TextAndImages reply;
    reply.text = final_state.reply;
    if (request.expect_images)
        reply.images = capture_pictures(
            session, app, final_state, baseline.keys, selectors.min_image, request.stop, timings);
    reply.ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    return reply;
}

void install_chat_app_driver()
{
    art::set_chat_app_driver([](const art::ChatRequest& request) { return chatapp::ask_chat_app(request, ChatTimings{}); });
}

} // namespace folvyn::chatapp
