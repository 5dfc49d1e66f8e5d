// A stand-in for ChatGPT's web page on 127.0.0.1 over HTTPS, with the markup the
// chat driver looks for, and the research browser that the program starts as a
// wrapper around Debian's headless Chromium: ChatGPT's host is resolved to the
// stand-in, every other host fails to resolve, and the stand-in's certificate
// is trusted by its key hash for that browser only.
//
// The page starts signed out ("Log in" / "Sign up"); pressing "Log in" keeps a
// session cookie in that browser profile and shows the message box. A prompt
// is answered after a short wait with its last word, so the settings test's
// "Reply with the single word: ready" is answered "ready".
import https from "node:https";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { mappedChromium, testCertificate } from "./tlssite.mjs";

export const CHAT_HOST = "chatgpt.com";

const signedOut = `<!doctype html><html><head><title>ChatGPT</title></head><body><main>
<p>Get responses tailored to you. Log in to get answers based on saved chats.</p>
<button id="login">Log in</button><button>Sign up</button></main>
<script>
document.getElementById('login').addEventListener('click', () => {
  document.cookie = 'session=1; path=/; max-age=86400; secure';
  location.reload();
});
</script></body></html>`;

const signedIn = `<!doctype html><html><head><title>ChatGPT</title></head><body><main>
<div id="log"></div>
<form onsubmit="return false">
<textarea id="prompt-textarea" rows="3" cols="40"></textarea>
<button type="button" data-testid="send-button" id="send" disabled style="width:80px;height:30px">Send</button>
</form></main>
<script>
const box = document.getElementById('prompt-textarea');
const send = document.getElementById('send');
const log = document.getElementById('log');
box.addEventListener('input', () => { send.disabled = box.value.trim() === ''; });
send.addEventListener('click', () => {
  const text = box.value.trim(); if (!text) return;
  const user = document.createElement('div'); user.setAttribute('data-message-author-role', 'user'); user.textContent = text; log.appendChild(user);
  box.value = ''; send.disabled = true;
  const reply = document.createElement('div'); reply.setAttribute('data-message-author-role', 'assistant'); log.appendChild(reply);
  const stop = document.createElement('button'); stop.setAttribute('data-testid', 'stop-button'); stop.textContent = 'Stop';
  stop.style.width = '60px'; stop.style.height = '30px'; document.body.appendChild(stop);
  setTimeout(() => { reply.textContent = text.split(/\\s+/).pop(); stop.remove(); }, 300);
});
</script></body></html>`;

/** The stand-in page; `requests` records the host and path of every request it was sent. */
export async function chatSite() {
  const { key, cert, spki } = testCertificate([CHAT_HOST]);
  const requests = [];
  const server = https.createServer({ key, cert }, (req, res) => {
    requests.push({ host: req.headers.host, url: req.url });
    const page = /(^|;\s*)session=1/.test(req.headers.cookie ?? "") ? signedIn : signedOut;
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(page);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: server.address().port,
    spki,
    requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(() => resolve()); }),
  };
}

/**
 * The research browser program for the settings' `browserPath`: a wrapper in
 * `folder` that runs Debian's Chromium headless, with ChatGPT's host sent to
 * `site` and nothing else reachable by name. The program drives it over a
 * channel of its own; with `watch` the test may also reach it, on a port the
 * browser picks and writes to "DevToolsActivePort" in its profile folder
 * (see `watchedBrowser`), to play the user in it.
 */
export function researchBrowser(folder, site, { watch = false } = {}) {
  const extra = watch ? ["--remote-debugging-port=0"] : [];
  return mappedChromium(path.join(folder, "research-chromium"), [CHAT_HOST], site.port, site.spki, extra);
}

/** The debugging port a watched research browser wrote into `profile`, once it has. */
export function watchedBrowser(profile) {
  try {
    const port = Number(readFileSync(path.join(profile, "DevToolsActivePort"), "utf8").split("\n")[0]);
    return port > 0 ? port : undefined;
  } catch {
    return undefined;
  }
}

/** The ids of the processes whose command line (its arguments each ended by a NUL) holds `part`. */
function processesWith(part) {
  const ids = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let line;
    try {
      line = readFileSync(`/proc/${name}/cmdline`, "utf8");
    } catch {
      continue;
    }
    if (line.includes(part)) ids.push(Number(name));
  }
  return ids;
}

/** The ids of the browser processes whose profile folder lies inside `appData`. */
const browsersIn = (appData) => processesWith(`--user-data-dir=${appData}${path.sep}`);

/** Whether a browser of the profile folder `profile` runs. */
export const browserRuns = (profile) => processesWith(`--user-data-dir=${profile}\0`).length > 0;

/**
 * Ends every research browser the program started for `appData` (each by its
 * process id) and waits until none is left, so its profile can be removed.
 */
export async function stopResearchBrowsers(appData) {
  const start = Date.now();
  for (;;) {
    const ids = browsersIn(appData);
    if (ids.length === 0) return;
    const waited = Date.now() - start;
    if (waited > 20000) throw new Error(`research browsers ${ids.join(", ")} did not end`);
    for (const id of ids) {
      try {
        process.kill(id, waited > 10000 ? "SIGKILL" : "SIGTERM");
      } catch {
        // Already gone.
      }
    }
    await new Promise((r) => setTimeout(r, 200));
  }
}
