/*
 * Runs scripts in the chat page and turns their JSON answers into typed records, then draws plain
 * conclusions from those records. install_bootstrap has to run first, since the selectors, prompt
 * and picture address that the scripts use live in window.__vlra. A script then passes through
 * wrap_script for helpers and a length bound, evaluate_wrapped for the call, parse_answer for the
 * JSON and a RecordInfo description for the fields. The functions after that need no browser: they
 * explain a missing message box, pick out new pictures and recognise a site whose own code failed
 * to load.
 */
#include "chatapp/page.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "chatapp/contract.hpp"
#include "json/json_parse.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_value_reader.hpp"

#include <thread>

namespace folvyn::chatapp {

namespace {

// What the chat-state script tells of a result picture: its src is required.
struct ImageAnswer {
    std::string src;
    std::string key;
};

// Stands between the JSON and StateOut so that result images can demand a src through ImageAnswer,
// while the small ones are read as Shot, which demands nothing.
struct StateAnswer {
    bool streaming = false;
    std::vector<ImageAnswer> images;
    std::string reply;
    std::vector<Shot> small;
    std::vector<std::string> pending;
};

struct TurnsAnswer {
    std::int64_t n = 0;
};

} // namespace

} // namespace folvyn::chatapp

// The page scripts' answers, described for the record readers: the keys
// marked required must be there; the others take the record's default.
namespace folvyn {

template <>
struct RecordInfo<chatapp::SendOut> {
    using R = chatapp::SendOut;
    static constexpr std::string_view name = "SendOut";
    // `why` is optional because scripts such as send_click answer just {ok: true} on success.
    static constexpr auto fields = std::tuple{field("ok", &R::ok).required(), field("why", &R::why)};
};

template <>
struct RecordInfo<chatapp::FindOut> {
    using R = chatapp::FindOut;
    static constexpr std::string_view name = "FindOut";
    static constexpr auto fields = std::tuple{field("found", &R::found).required(), field("text", &R::text),
        field("loaded", &R::loaded), field("password", &R::password)};
};

template <>
struct RecordInfo<chatapp::FillOut> {
    using R = chatapp::FillOut;
    static constexpr std::string_view name = "FillOut";
    static constexpr auto fields =
        std::tuple{field("ok", &R::ok).required(), field("why", &R::why), field("len", &R::len)};
};

template <>
struct RecordInfo<chatapp::AttachOut> {
    using R = chatapp::AttachOut;
    static constexpr std::string_view name = "AttachOut";
    // Nothing is required, so an answer without these keys reads as the record's defaults.
    static constexpr auto fields =
        std::tuple{field("files", &R::files), field("names", &R::names), field("chips", &R::chips)};
};

template <>
struct RecordInfo<chatapp::Shot> {
    using R = chatapp::Shot;
    static constexpr std::string_view name = "Shot";
    static constexpr auto fields = std::tuple{
        field("src", &R::src), field("key", &R::key), field("width", &R::width), field("height", &R::height)};
};

template <>
struct RecordInfo<chatapp::ImageAnswer> {
    using R = chatapp::ImageAnswer;
    static constexpr std::string_view name = "ImageAnswer";
    static constexpr auto fields = std::tuple{field("src", &R::src).required(), field("key", &R::key)};
};

template <>
struct RecordInfo<chatapp::StateAnswer> {
    using R = chatapp::StateAnswer;
    static constexpr std::string_view name = "StateAnswer";
    // `streaming` is required because its default is false: an answer without it would otherwise
    // pass for a finished reply.
    static constexpr auto fields = std::tuple{field("streaming", &R::streaming).required(),
        field("images", &R::images), field("reply", &R::reply), field("small", &R::small),
        field("pending", &R::pending)};
};

template <>
struct RecordInfo<chatapp::TurnsAnswer> {
    using R = chatapp::TurnsAnswer;
    static constexpr std::string_view name = "TurnsAnswer";
    // Required, so that a missing count is an error and not a conversation of zero turns.
    static constexpr auto fields = std::tuple{field("n", &R::n).required()};
};

} // namespace folvyn

namespace folvyn::chatapp {

namespace {

// What the wrapper throws in the page for an answer over the bound.
constexpr std::string_view too_large_mark = "__vlra: answer over the bound";

// __vis gives back the element itself or null; anything at most 8 wide or at most 4 high counts as
// hidden, which covers elements that are not laid out. __pick goes through the selectors in list
// order and only then through the document, so a visible match of an earlier selector wins over
// one higher up the page. querySelectorAll throws on a selector it cannot parse, which is why
// install_bootstrap filters the lists.
constexpr std::string_view prelude = R"JS(const __vis = (e) => { if (!e) return null; const r = e.getBoundingClientRect(); return (r.width > 8 && r.height > 4) ? e : null; };
const __pick = (list) => { for (const s of (list || [])) { for (const e of document.querySelectorAll(s)) { if (__vis(e)) return e; } } return null; };)JS";

// Finds pictures that the assistant offers as file buttons instead of images, on the one host
// named here; elsewhere the list is empty. The id must have the file_ form and the label must end
// in a picture extension, and an id is listed once. A button labelled "cover.png" with id file_abc
// gives the src "vlra-file:file_abc", a marker and not an ordinary web address.
constexpr std::string_view file_cards = R"JS(const chatImageFiles = (doc, host) => { const out = []; if (host !== 'chatgpt.com') return out; for (const b of doc.querySelectorAll("[data-message-author-role='assistant'] button[data-file-citation-primary-file-id]")) { const id = b.getAttribute('data-file-citation-primary-file-id') || ''; const name = (b.getAttribute('aria-label') || b.getAttribute('title') || '').trim(); if (!/^file_[a-zA-Z0-9_-]+$/.test(id) || !/\.(png|jpe?g|webp)$/i.test(name)) continue; if (!out.some((x) => x.key === id)) out.push({src: 'vlra-file:' + id, key: id}); } return out; };)JS";

Json parse_answer(std::string_view script, const std::string& answer)
{
    try {
        return parse_json_value(answer);
    } catch (const std::exception&) {
        rethrow_with_context("unreadable reply from `" + script_label(script) + "`: " + answer);
    }
}

// Separates three failures: a lost browser passes through unchanged, an answer over the bound
// becomes AnswerTooLarge, and the rest gets the script's label as context. The BrowserGone handler
// has to stay first, or the general one would take it. The oversized answer is known only by the
// mark in the error text, so the mark must be the same here and in wrap_script.
std::string evaluate_wrapped(chrome::CdpSession& session, std::string_view script)
{
    try {
        return session.evaluate(wrap_script(script));
    } catch (const chrome::BrowserGone&) {
        throw;
    } catch (const std::exception& e) {
        if (std::string_view(e.what()).find(too_large_mark) != std::string_view::npos)
            throw AnswerTooLarge("the page answered `" + script_label(script) + "` with more than "
                + std::to_string(max_answer_characters) + " characters");
        rethrow_with_context("page script `" + script_label(script) + "` failed");
    }
}

// Reads the answer of `script` with `read`, which throws on a missing
// required key or a wrong type.
template <typename Read>
auto run_reader(chrome::CdpSession& session, std::string_view script, Read read)
{
    // Evaluation and parsing stay outside the try block because they add their own context;
    // inside, their errors would be labelled twice.
    const std::string answer = evaluate_wrapped(session, script);
    const Json value = parse_answer(script, answer);
    try {
        // Refuses arrays, strings, numbers and null before the reader sees them. The error is
        // caught just below, which adds the script's label and the answer.
        if (!value.is_object())
            throw Error("the answer is not an object");
        return read(value);
    } catch (const std::exception&) {
        rethrow_with_context("unreadable reply from `" + script_label(script) + "`: " + answer);
    }
}

template <class Answer>
Answer read_answer(const Json& value)
{
    return from_json_value<Answer>(value);
}

StateOut state_out_from(const Json& value)
{
    StateAnswer read = from_json_value<StateAnswer>(value);
    StateOut out;
    out.streaming = read.streaming;
    // Only src and key are carried over; the script's images bring no width or height with them.
    for (ImageAnswer& image : read.images)
        out.images.push_back({std::move(image.src), std::move(image.key)});
    out.reply = std::move(read.reply);
    out.small = std::move(read.small);
    out.pending = std::move(read.pending);
    return out;
}

std::string display_name(settings::ChatApp app) { return std::string(chat_app_name(app)); }

} // namespace

// Tests the flag on both sides of the sleep, so a stop raised while waiting ends the step instead
// of starting another one. The sleep itself is not cut short, so a stop can take up to one poll to
// be noticed. A null flag just sleeps.
void step_pause(StopFlag stop, const ChatTimings& timings)
{
    if (stop && stop->load())
        throw Error("stopped");
    std::this_thread::sleep_for(timings.poll);
    if (stop && stop->load())
        throw Error("stopped");
}

// Names a script in error messages by up to 48 bytes of its first line. Without a line break, find
// gives npos and the whole script counts as that line.
std::string script_label(std::string_view script)
{
    std::string_view line = script.substr(0, script.find('\n'));
    if (script.empty())
        return "script";
    return std::string(line.substr(0, 48));
}

// The script is placed inside `await (...)`, so it must be a single expression without a closing
// semicolon; the await lets plain and async scripts be used alike. The helpers are declared inside
// the function, so running many scripts in one page does not declare the same constants twice.
std::string wrap_script(std::string_view script)
{
    std::string out = "(async () => {";
    out += prelude;
    out += '\n';
    out += file_cards;
    out += "\nconst __answer = await (";
    out += script;
    // Measured inside the page, so an oversized answer is never sent over to the program. Only
    // strings are measured, in UTF-16 units as JavaScript counts them.
    out += ");\nif (typeof __answer === 'string' && __answer.length > " + std::to_string(max_answer_characters)
        + ") throw new Error('" + std::string(too_large_mark) + "');\nreturn __answer;})()";
    return out;
}

Json run_page_script(chrome::CdpSession& session, std::string_view script)
{
    return run_reader(session, script, [](const Json& value) { return value; });
}

// These two read an answer already at hand, without a browser; their errors carry no script label.
SendOut read_send_out(std::string_view answer) { return read_answer<SendOut>(parse_json_value(answer)); }
StateOut read_state_out(std::string_view answer) { return state_out_from(parse_json_value(answer)); }

SendOut run_step_script(chrome::CdpSession& session, std::string_view script)
{
    return run_reader(session, script, read_answer<SendOut>);
}

// Needs install_bootstrap beforehand: without window.__vlra the script throws and this does too.
FindOut run_probe_script(chrome::CdpSession& session)
{
    return run_reader(session, scripts::probe, read_answer<FindOut>);
}

AttachOut read_attachment_state(chrome::CdpSession& session)
{
    return run_reader(session, scripts::attachments, read_answer<AttachOut>);
}

StateOut read_chat_state(chrome::CdpSession& session) { return run_reader(session, scripts::chat_state, state_out_from); }

std::int64_t count_turns(chrome::CdpSession& session)
{
    return run_reader(session, scripts::turns, read_answer<TurnsAnswer>).n;
}

FillOut run_fill_script(chrome::CdpSession& session, std::string_view script)
{
    return run_reader(session, script, read_answer<FillOut>);
}

// Replaces window.__vlra as a whole, so a url set earlier is lost, and has to run again after the
// page loads anew, since the window's state goes with the old page. The filter also turns a
// missing selector list into an empty one. The exclude and dismiss lists are left out of it
// because they hold address pieces and button labels, not selectors.
void install_bootstrap(chrome::CdpSession& session, const Selectors& selectors, std::string_view prompt)
{
    std::string text = "window.__vlra = { sel: " + selectors_json(selectors) + ", prompt: ";
    // Written as a JSON string, so quotes, backslashes and line breaks in the prompt cannot end
    // the literal early.
    append_json_string(text, prompt);
    text += ", url: \"\" };\n";
    // A selector the page cannot parse would make every script that uses
    // its list throw; it is left out, and the others of its list serve.
    text += "(() => { const S = window.__vlra.sel; const parses = (s) => { try { "
            "document.createDocumentFragment().querySelector(s); return true; } catch (e) { return false; } }; "
            "for (const k of ['composer', 'send', 'stop', 'image', 'attachment', 'reply']) S[k] = (S[k] || "
            "[]).filter(parses); })();\n";
    // A native dialog would hold up the page's scripts until somebody answered it, so alert does
    // nothing, confirm agrees and prompt acts as if cancelled. The closing null gives the
    // evaluation a plain value to return.
    text += "try { window.alert = function () {}; window.confirm = function () { return true; }; window.prompt = "
            "function () { return null; }; } catch (e) {}\nnull";
    session.evaluate_value(text);
}

// The order decides when several signs show: a page with both "Just a moment" and "Log in" is a
// human check, because signing in is no use until that is cleared. An unfinished page comes first,
// as its text proves nothing yet.
PageShows page_shows(const FindOut& probe)
{
    if (!probe.loaded)
        return PageShows::not_loaded;
    const std::string_view text = probe.text;
    if (text.find("Verify you are human") != std::string_view::npos || text.find("Just a moment") != std::string_view::npos)
        return PageShows::human_check;
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of non-ASCII text can be. The two human-check phrases above are matched with their
    // capitals, the sign-in ones without.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (probe.password || lower.find("log in") != std::string::npos || lower.find("sign up") != std::string::npos)
        return PageShows::sign_in;
    return PageShows::something_else;
}

// Joins a diagnosis, the address and the start of the page's text. The switch has no default, so a
// new PageShows value without a case would leave the diagnosis empty.
std::string missing_composer_text(settings::ChatApp app, const FindOut& probe, std::string_view address)
{
    std::string diagnosis;
    switch (page_shows(probe)) {
    case PageShows::not_loaded:
        diagnosis = "The page never finished loading. Check the connection, and bring the browser window on screen "
                    "to see what it is showing.";
        break;
    case PageShows::sign_in:
        diagnosis = "Sign in to " + display_name(app)
            + " in the program's browser first \u2014 the app never types a password for you.";
        break;
    case PageShows::human_check:
        diagnosis = "The site is asking to prove you are human. Bring the browser window on screen and clear the "
                    "check by hand.";
        break;
    case PageShows::something_else:
        diagnosis = "The page loaded but no message box was found, which usually means the site changed its layout.";
        break;
    }
    return display_name(app) + " did not offer a place to type. " + diagnosis + "\n  at " + std::string(address)
        + "\n  page said: " + first_characters(probe.text, 240);
}

std::string too_small_text(std::uint32_t width, std::uint32_t height, std::uint32_t min_image)
{
    return "ignored a " + std::to_string(width) + "x" + std::to_string(height)
        + " image \u2014 too small to be a page (under " + std::to_string(min_image) + "px)";
}

// Explains the first error that speaks of a chunk that did not load and skips the others; no such
// error gives nullopt.
std::optional<std::string> site_code_failure(const std::vector<std::string>& errors)
{
    for (const std::string& message : errors) {
        if (message.find("ChunkLoadError") == std::string::npos && message.find("Loading chunk") == std::string::npos
            && message.find("Loading CSS chunk") == std::string::npos)
            continue;
        std::string name = "one of its scripts";
        std::size_t start = 0;
        // Cuts the message at slashes, spaces and closing brackets and takes the first piece that
        // ends in .js. "Loading chunk 42 failed (missing: /assets/app-42.js)" gives "app-42.js". A
        // piece such as "app-42.js?v=1" or a style sheet does not end that way, so the general
        // wording stays. At the end of the text, end becomes the size and start one more, which
        // ends the loop.
        while (start <= message.size()) {
            std::size_t end = message.find_first_of("/ )", start);
            if (end == std::string::npos)
                end = message.size();
            std::string_view piece = std::string_view(message).substr(start, end - start);
            if (piece.size() > 3 && piece.ends_with(".js")) {
                name = std::string(piece);
                break;
            }
            start = end + 1;
        }
        return "the site's own code did not load: " + name + " failed to arrive from its CDN (" + message
            + "). That is not something this app can retry its way past \u2014 the page is missing the script that "
              "enables sending, so it fails the same way for a person typing by hand. Check whether the site's CDN "
              "is reachable on this network.";
    }
    return std::nullopt;
}

// A picture is new when its key is not in the baseline, so one whose src alone changed is not new.
// Order and repeats are kept, and an empty baseline makes every shot new.
std::vector<std::string> new_picture_keys(const std::vector<Shot>& shots, const std::vector<std::string>& baseline)
{
    std::vector<std::string> out;
    for (const Shot& shot : shots) {
        if (std::find(baseline.begin(), baseline.end(), shot.key) == baseline.end())
            out.push_back(shot.key);
    }
    return out;
}

// Selects exactly as new_picture_keys does, so for the same arguments the entries of both results
// correspond by position.
std::vector<std::string> new_picture_sources(const std::vector<Shot>& shots, const std::vector<std::string>& baseline)
{
    std::vector<std::string> out;
    for (const Shot& shot : shots) {
        if (std::find(baseline.begin(), baseline.end(), shot.key) == baseline.end())
            out.push_back(shot.src);
    }
    return out;
}

namespace scripts {

// `loaded` asks for three things: the document is past loading, the address is http or https, and
// there is text or a visible element. A browser error page therefore counts as not loaded, as does
// a blank one. The text is cut to 400 characters, which is all that page_shows has to judge by.
const std::string_view probe =
    R"JS((() => { const c = __pick(window.__vlra.sel.composer); const b = document.body; const text = b ? (b.innerText || '') : ''; const shows = !!b && (text.trim() !== '' || Array.from(b.querySelectorAll('*')).some((e) => __vis(e))); return JSON.stringify({found: !!c, text: text.slice(0, 400), loaded: document.readyState !== 'loading' && /^https?:$/.test(location.protocol) && shows, password: Array.from(document.querySelectorAll("input[type='password']")).some((e) => __vis(e))}); })())JS";

// On success `why` is not a reason but the kind of composer: 'plain' for a textarea or input,
// 'rich' for anything else.
const std::string_view focus =
    R"JS((() => { const c = __pick(window.__vlra.sel.composer); if (!c) return JSON.stringify({ok: false, why: 'no composer'}); c.focus(); return JSON.stringify({ok: true, why: (c.tagName === 'TEXTAREA' || c.tagName === 'INPUT') ? 'plain' : 'rich'}); })())JS";

// Calls the prototype's own value setter because frameworks such as React put their own on the
// element and would miss the change; the bubbling input event then tells the page. It fits only a
// 'plain' composer, since the setter throws on any other element.
const std::string_view set_value =
    R"JS((() => { const c = __pick(window.__vlra.sel.composer); if (!c) return JSON.stringify({ok: false, why: 'no composer'}); const proto = c.tagName === 'TEXTAREA' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype; Object.getOwnPropertyDescriptor(proto, 'value').set.call(c, window.__vlra.prompt); c.dispatchEvent(new Event('input', {bubbles: true})); return JSON.stringify({ok: true, why: ''}); })())JS";

// Waits until the trimmed text is at least as long as the trimmed prompt, or the limit passes.
// After the limit any text is ok for a prompt that is not blank: 80 characters of a wanted 120
// give ok with len 80, so `len` is what shows a shortfall. Each turn waits for a frame or 50 ms,
// whichever comes first, because a hidden tab may get no frames.
std::string type_check(std::chrono::milliseconds limit)
{
    return R"JS((async () => { const c = __pick(window.__vlra.sel.composer); if (!c) return JSON.stringify({ok: false, why: 'no composer', len: 0}); const read = () => (c.value !== undefined && c.value !== null) ? String(c.value) : (c.innerText || ''); const wanted = window.__vlra.prompt.trim().length; const until = Date.now() + )JS"
        + std::to_string(limit.count())
        + R"JS(; while (Date.now() < until) { const t = read().trim(); if ((wanted === 0 && t.length === 0) || (wanted > 0 && t.length >= wanted)) break; await new Promise((r) => { setTimeout(r, 50); requestAnimationFrame(() => r()); }); } const t = read(); const n = t.trim().length; return JSON.stringify({ok: (wanted === 0 && n === 0) || (wanted > 0 && n > 0), why: '', len: t.length}); })())JS";
}

// Looks at aria-disabled as well, since a control that is not a real button can be switched off
// only that way. An empty `why` with ok false means the control is there but not usable yet.
const std::string_view send_live =
    R"JS((() => { const b = __pick(window.__vlra.sel.send); if (!b) return JSON.stringify({ok: false, why: 'no send button'}); return JSON.stringify({ok: !b.disabled && b.getAttribute('aria-disabled') !== 'true', why: ''}); })())JS";

// Counts user messages when there are any: three questions with three answers give 3. Failing that
// it counts every message with a role, and -1 means that the page marks none, which is not the
// same as an empty conversation.
const std::string_view turns =
    R"JS((() => { const u = document.querySelectorAll("[data-message-author-role='user']").length; if (u) return JSON.stringify({n: u}); const a = document.querySelectorAll('[data-message-author-role]').length; return JSON.stringify({n: a ? a : -1}); })())JS";

// Clicks at most one button per run, taking the labels in list order. The whole trimmed text in
// lower case must equal the label, so "accept" does not press "Accept all cookies", and a label
// with a capital would never match.
const std::string_view banner =
    R"JS((() => { const c = Array.from(document.querySelectorAll("button,[role='button'],a[role='button']")).filter((e) => __vis(e)); for (const label of (window.__vlra.sel.dismiss || [])) { for (const e of c) { if ((e.innerText || e.textContent || '').trim().toLowerCase() === label) { e.click(); return JSON.stringify({ok: true, why: label}); } } } return JSON.stringify({ok: false, why: ''}); })())JS";

const std::string_view escape =
    R"JS((() => { for (const t of [document, document.body]) { if (t) t.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); } return JSON.stringify({ok: true}); })())JS";

// Tests the control again at the moment of the click, because clicking a disabled button does
// nothing and reports nothing.
const std::string_view send_click =
    R"JS((() => { const b = __pick(window.__vlra.sel.send); if (!b) return JSON.stringify({ok: false, why: 'no send button'}); if (b.disabled || b.getAttribute('aria-disabled') === 'true') return JSON.stringify({ok: false, why: 'the send button is disabled - the prompt did not register'}); b.click(); return JSON.stringify({ok: true}); })())JS";

// A composer that is not found counts as empty, so ok alone does not prove that the box is still
// there.
const std::string_view composer_empty =
    R"JS((() => { const c = __pick(window.__vlra.sel.composer); const t = c ? ((c.value !== undefined && c.value !== null) ? String(c.value) : (c.innerText || '')) : ''; return JSON.stringify({ok: t.trim().length === 0, why: '', len: t.length}); })())JS";

// The guard keeps a second run from adding listeners twice or wiping what was gathered. At most 40
// messages of 300 characters are kept. The error listener works in the capture phase because
// failed resource loads do not bubble; they carry no message and are noted as 'error'. Only what
// happens after it is installed is recorded.
const std::string_view error_capture =
    R"JS((() => { if (window.__vlraErr) return; window.__vlraErr = []; const add = (v) => { if (window.__vlraErr.length < 40) window.__vlraErr.push(String(v).slice(0, 300)); }; window.addEventListener('error', (e) => add(e.message || (e.error && e.error.message) || 'error'), true); window.addEventListener('unhandledrejection', (e) => add((e.reason && e.reason.message) || e.reason || 'rejection')); })())JS";

// Answers an array, which run_reader would refuse, so it has to be evaluated and parsed another
// way.
const std::string_view error_read = R"JS((() => JSON.stringify(window.__vlraErr || []))())JS";

// Reads the address from window.__vlra.url, which install_bootstrap leaves empty, so it must be
// set first. Cookies are sent along so that pictures behind a sign-in load. The bytes are turned
// to text in slices of 32768, since each byte becomes one argument and engines limit their number:
// 100000 bytes take four slices. The answer is bare base64, not JSON, and a third longer than the
// picture, which counts towards the bound in wrap_script.
const std::string_view fetch =
    R"JS((async () => { const r = await fetch(window.__vlra.url, {credentials: 'include'}); if (!r.ok) throw new Error('HTTP ' + r.status); const bytes = new Uint8Array(await r.arrayBuffer()); let s = ''; for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)); return btoa(s); })())JS";

} // namespace scripts

} // namespace folvyn::chatapp
