#pragma once

// A small chat page with ChatGPT's markup, served over HTTPS on 127.0.0.1
// with a certificate made for the test, for the tests that drive a chat app
// in Debian's headless chromium (started with --ignore-certificate-errors).
//
// ?scenario= picks its behaviour: "fast" answers at once with no stop
// control, "slow" streams for a minute, "signedout" shows only sign-in
// buttons, "challenge" a human check, "blank" nothing at all, "changed"
// is a redesign: the message box under a new id in a form "#composer-form"
// after the thread and out of <main>, so the built-in selectors miss it, its
// send control saying "Go", then a "can make mistakes" line (and a "Log out"
// link), "draw" draws for any prompt, "tiny" draws one 120 px picture and
// nothing else, "hostile" answers every script with 80 MB once the prompt is
// sent (it replaces the page's JSON.stringify), "stutter" answers after a
// second and then fails every read of its replies for 2.5 s. A prompt
// containing "draw" is answered with two generated pictures (a data address
// and a blob, shown as a placeholder until it is made: in "fast" for two
// seconds after the text) and a small icon that is not a result. The reply
// text echoes the prompt and the attached file names, or is the answer the
// test set (the page asks for it at "/answer" when the prompt is sent).

#include "chatapp/page.hpp"
#include "support/tls_standin.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace folvyn::test {

inline constexpr const char* chat_page = R"HTML(<!doctype html><html><body><main>
<div id="log"></div>
<form id="f" onsubmit="return false">
<textarea id="prompt-textarea" rows="3" cols="40"></textarea>
<input type="file" id="upload" accept="image/*" multiple>
<div id="chips"></div>
<button type="button" data-testid="send-button" id="send" disabled style="width:80px;height:30px">Send</button>
</form></main>
<script>
const scenario = new URLSearchParams(location.search).get('scenario') || '';
const box = document.querySelector('textarea');
const send = document.getElementById('send');
const log = document.getElementById('log');
const upload = document.getElementById('upload');
box.addEventListener('input', () => { send.disabled = box.value.trim() === ''; });
upload.addEventListener('change', () => {
  const chips = document.getElementById('chips');
  chips.innerHTML = '';
  Array.from(upload.files).forEach((f, i) => {
    const b = document.createElement('button'); b.type = 'button';
    b.setAttribute('aria-label', 'Remove file ' + (i + 1) + ': ' + f.name); b.textContent = 'x';
    b.style.width = '20px'; b.style.height = '20px'; chips.appendChild(b);
  });
});
let busyUntil = 0;
if (scenario === 'stutter') {
  const all = document.querySelectorAll.bind(document);
  document.querySelectorAll = (s) => {
    if (s === "[data-message-author-role='assistant']" && Date.now() < busyUntil) throw new Error('the page is busy');
    return all(s);
  };
}
const picture = (side, colour) => { const c = document.createElement('canvas'); c.width = side; c.height = side; const g = c.getContext('2d'); g.fillStyle = colour; g.fillRect(0, 0, side, side); g.fillStyle = '#000'; g.fillRect(side / 4, side / 4, side / 2, side / 2); return c; };
const addImage = (src, alt) => { const i = document.createElement('img'); i.src = src; i.alt = alt; i.width = 120; i.height = 120; return i; };
send.addEventListener('click', () => {
  const text = box.value.trim(); if (!text) return;
  if (scenario === 'hostile') { const huge = 'x'.repeat(80 * 1024 * 1024); JSON.stringify = () => huge; }
  const names = Array.from(upload.files).map((f) => f.name);
  const user = document.createElement('div'); user.setAttribute('data-message-author-role', 'user'); user.textContent = text; log.appendChild(user);
  box.value = ''; send.disabled = true; upload.value = ''; document.getElementById('chips').innerHTML = '';
  const reply = document.createElement('div'); reply.setAttribute('data-message-author-role', 'assistant'); log.appendChild(reply);
  let stop = null;
  if (scenario !== 'fast') { stop = document.createElement('button'); stop.setAttribute('data-testid', 'stop-button'); stop.textContent = 'Stop'; stop.style.width = '60px'; stop.style.height = '30px'; document.body.appendChild(stop); }
  const ask = new XMLHttpRequest(); ask.open('GET', '/answer', false); ask.send();
  const answer = ask.status === 200 ? ask.responseText : 'You said: ' + text + (names.length ? ' | attached: ' + names.join(', ') : '');
  const finish = () => {
    reply.textContent = answer;
    if (scenario === 'tiny') {
      reply.appendChild(addImage(picture(120, '#e33').toDataURL('image/png'), 'Generated image 1'));
      if (stop) stop.remove();
    } else if (text.includes('draw') || scenario === 'draw') {
      reply.appendChild(addImage(picture(300, '#e33').toDataURL('image/png'), 'Generated image 1'));
      reply.appendChild(addImage(picture(64, '#3e3').toDataURL('image/png'), 'Generated image icon'));
      // The second picture stands as a placeholder until its blob is made,
      // a while after the text when the page shows no stop control.
      const second = reply.appendChild(addImage('data:image/svg+xml,<svg xmlns="http://www.w3.org/2000/svg"/>', 'Generated image 2'));
      picture(320, '#33e').toBlob((b) => setTimeout(() => { second.src = URL.createObjectURL(b); if (stop) stop.remove(); }, stop ? 0 : 2000));
    } else if (stop) { stop.remove(); }
  };
  if (scenario === 'fast') finish();
  else if (scenario === 'slow') { reply.textContent = 'thinking'; setTimeout(finish, 60000); }
  else if (scenario === 'stutter') { reply.textContent = 'thinking'; setTimeout(() => { finish(); busyUntil = Date.now() + 2500; }, 1000); }
  else setTimeout(finish, 300);
});
</script></body></html>)HTML";

// What a test machine's loaded cores can still meet, a fraction of the driver's real waits.
// The message box's wait is waited out whole by the pages without one, and
// only then is the page asked whether it finished loading: a busy browser
// can take several seconds to load even a small page, so it stays long.
inline chatapp::ChatTimings quick_chat_timings()
{
    chatapp::ChatTimings t;
    t.poll = std::chrono::milliseconds(150);
    t.composer = std::chrono::seconds(12);
    t.send_window = std::chrono::seconds(5);
    t.answer_start = std::chrono::seconds(20);
    t.answer_end = std::chrono::seconds(40);
    t.quiet_short = std::chrono::milliseconds(600);
    t.quiet_long = std::chrono::milliseconds(1200);
    t.attach_wait = std::chrono::seconds(20);
    return t;
}

class ChatPageStandIn {
public:
    ChatPageStandIn()
    {
        m_server.on([this](const httplib::Request& req, httplib::Response& res) {
            if (req.path != "/answer") {
                res.set_content(page_for(req.get_param_value("scenario")), "text/html");
                return;
            }
            std::lock_guard lock(m_lock);
            ++m_asked;
            if (m_answer)
                res.set_content(*m_answer, "text/plain; charset=utf-8");
            else
                res.status = 404;
        });
    }

    // The address of the page with a scenario ("" for the ordinary one).
    std::string address(const std::string& scenario = "") const
    {
        return "https://127.0.0.1:" + std::to_string(m_server.port()) + "/?scenario=" + scenario;
    }

    // Every later reply is this text, whatever the prompt.
    void answer_with(std::string text)
    {
        std::lock_guard lock(m_lock);
        m_answer = std::move(text);
    }

    // How many prompts the page has sent.
    int asked() const
    {
        std::lock_guard lock(m_lock);
        return m_asked;
    }

private:
    // The markup differs from the first byte, so no probe can catch the page
    // half changed.
    static std::string page_for(const std::string& scenario)
    {
        std::string page = chat_page;
        if (scenario == "signedout")
            return "<!doctype html><html><body><main><button>Log in</button><button>Sign up</button></main></body></html>";
        if (scenario == "challenge")
            return "<!doctype html><html><head><title>Just a moment...</title></head><body><h1>Verify you are human "
                   "by completing the action below.</h1><input type=\"checkbox\"></body></html>";
        if (scenario == "blank")
            return "<!doctype html><html><body></body></html>";
        if (scenario == "changed") {
            const auto change = [&](const std::string& from, const std::string& to) {
                page.replace(page.find(from), from.size(), to);
            };
            change("<div id=\"log\">", "<a href=\"/logout\">Log out</a><div id=\"log\">");
            change("<textarea id=\"prompt-textarea\"", "<textarea id=\"message-input\" data-testid=\"composer-input\"");
            change("<form id=\"f\"", "</main><form id=\"composer-form\""); // after the thread, out of <main>
            change(">Send</button>", ">Go</button>");
            change("</form></main>", "</form><p id=\"notice\">ChatGPT can make mistakes.</p>");
        }
        return page;
    }

    mutable std::mutex m_lock;
    int m_asked = 0;
    std::optional<std::string> m_answer;
    TlsStandIn m_server{{"127.0.0.1"}}; // last: stops serving before the answer goes
};

} // namespace folvyn::test
