// Client of the program's one-time loopback endpoint. It speaks only to
// 127.0.0.1 at the port of the hand-off page that sent the token, with that
// token, and follows no redirect, so a page elsewhere cannot steer the helper
// to another server or have it carry the token there.
//
// Any local process can serve a page on 127.0.0.1, so the helper takes a book
// only when the answers are signed with the key the program wrote into the
// helper's folder when it prepared it ("pairing.json"); its own requests are
// signed with that key too, so a token read off the browser's command line
// gets another process nothing. The key itself never leaves the helper.
import { importBundle } from "./bundle.mjs";
import { validatePreparation } from "./preparation.mjs";
import { categoryPlan } from "./categories.mjs";

// Written by the bridge types program from the app's hand-off tables: do not edit.
const HANDOFF_FORMAT = "vellora-app-handoff";
const HANDOFF_VERSION = 1;
const PAGE_PATH = "/vellora-helper/";
const SESSION_TARGET = "/vellora-helper/session";
const BUNDLE_TARGET = "/vellora-helper/bundle";
const RECEIPT_TARGET = "/vellora-helper/received";
const SIGNATURE_HEADER = "X-Vellora-Signature";
const REQUEST_TAG = "vellora-request";
const RESPONSE_TAG = "vellora-response";
const REFUSAL_HEADER = "X-Vellora-Refusal";
const OTHER_PAIRING = "other-pairing";
// End of the part written from the app's hand-off tables.
const SESSION_LIMIT = 65536;
const INVALID = "Invalid app transfer. Start again from the app.";
export const NOT_PAIRED =
  "This helper is not paired with Folvyn. In Folvyn, use Set up browser helper, load the folder it prepares in this browser, then start again from the app.";
export const FORGED = "This transfer did not come from Folvyn on this computer, so nothing was received. Start again from Folvyn.";
export const OTHER_COPY =
  "This helper is paired with another copy of Folvyn, so nothing was received. In the Folvyn you publish from, use Set up browser helper, load the folder it prepares in this browser, then start again.";
const CUT_OFF = "The connection to Folvyn stopped during the transfer. Keep the app open and start again from the app.";
const noConnection = (what) => `Could not connect to Folvyn to receive ${what}. Keep the app open, then start a new transfer from the app.`;
// Downloads of the bundle tried before giving up: the program serves a
// dropped one again for as long as the hand-off lasts.
const BUNDLE_ATTEMPTS = 3;
// Session requests tried before giving up: a busy program may close a
// connection before it has read the request.
const SESSION_ATTEMPTS = 2;

function fail(message) {
  throw new Error(message);
}

/** The endpoint's origin ("http://127.0.0.1:port") from the hand-off page's address. */
export function handoffOrigin(senderUrl, token) {
  let u;
  try {
    u = new URL(senderUrl);
  } catch {
    fail(INVALID);
  }
  // An explicit port survives as u.port unless it is the scheme's default,
  // which the program never picks (it binds a free port above 1023).
  if (u.protocol !== "http:" || u.hostname !== "127.0.0.1" || u.port === "" || u.pathname !== PAGE_PATH) fail(INVALID);
  if (typeof token !== "string" || !/^[0-9a-f]{64}$/.test(token)) fail(INVALID);
  return `http://127.0.0.1:${u.port}`;
}

const hex = (bytes) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, "0")).join("");

/** The pairing key the program wrote into this helper's folder, or null. */
export async function loadPairingKey() {
  try {
    const res = await fetch(chrome.runtime.getURL("pairing.json"), { cache: "no-store" });
    const key = res.ok ? (await res.json())?.key : null;
    return typeof key === "string" && /^[0-9a-f]{64}$/.test(key) ? key : null;
  } catch {
    return null;
  }
}

const hmacKey = (key, use) =>
  crypto.subtle.importKey("raw", new TextEncoder().encode(key), { name: "HMAC", hash: "SHA-256" }, false, [use]);

/** HMAC-SHA256 of the text under the key, hex. */
export async function sign(key, text) {
  return hex(await crypto.subtle.sign("HMAC", await hmacKey(key, "sign"), new TextEncoder().encode(text)));
}

/**
 * Whether `signature` (64 hex digits) is the text's HMAC-SHA256 under the key.
 * The browser compares in constant time, so how long a refusal takes tells a
 * server that forges answers nothing about the signature it lacks.
 */
export async function verify(key, text, signature) {
  if (typeof signature !== "string" || !/^[0-9a-f]{64}$/.test(signature)) return false;
  const mac = Uint8Array.from(signature.match(/../g), (pair) => parseInt(pair, 16));
  return crypto.subtle.verify("HMAC", await hmacKey(key, "verify"), mac, new TextEncoder().encode(text));
}

const host = (origin) => new URL(origin).host;
export const requestText = (method, target, hostText, token) => `${REQUEST_TAG}\n${method}\n${target}\n${hostText}\n${token}`;
export const responseText = (target, hostText, token, bodySha256) => `${RESPONSE_TAG}\n${target}\n${hostText}\n${token}\n${bodySha256}`;

async function request(origin, target, token, key, method, timeoutMs, signal) {
  const signature = await sign(key, requestText(method, target, host(origin), token));
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  const stop = () => controller.abort();
  signal?.addEventListener("abort", stop);
  if (signal?.aborted) stop();
  const done = () => {
    clearTimeout(timer);
    signal?.removeEventListener("abort", stop);
  };
  return {
    response: fetch(`${origin}${target}`, {
      method,
      headers: { Authorization: `Bearer ${token}`, [SIGNATURE_HEADER]: signature },
      credentials: "omit",
      cache: "no-store",
      redirect: "error",
      signal: controller.signal,
    }),
    done,
  };
}

async function fetchBytes(origin, target, token, key, limit, what, signal) {
  const { response, done } = await request(origin, target, token, key, "GET", 120000, signal);
  try {
    let res;
    try {
      res = await response;
    } catch {
      fail(noConnection(what));
    }
    // The program knew the token but not this helper's key: the helper was prepared by another copy of it.
    if (res.status === 403 && res.headers.get(REFUSAL_HEADER) === OTHER_PAIRING) fail(OTHER_COPY);
    if (res.status !== 200) fail("The app transfer expired or was refused. Start again from the app.");
    const header = res.headers.get("Content-Length");
    const length = header !== null && /^\d+$/.test(header) ? Number(header) : NaN;
    if (!Number.isSafeInteger(length) || length <= 0 || (limit && length > limit)) fail("Invalid app transfer size.");
    const out = new Uint8Array(length);
    let received = 0;
    const reader = res.body.getReader();
    try {
      for (;;) {
        const { done: end, value } = await reader.read();
        if (end) break;
        if (received + value.length > length) fail("The app transfer was incomplete.");
        out.set(value, received);
        received += value.length;
      }
    } catch (error) {
      if (error.message === "The app transfer was incomplete.") throw error;
      fail(CUT_OFF);
    }
    if (received !== length) fail("The app transfer was incomplete.");
    const digest = hex(await crypto.subtle.digest("SHA-256", out));
    if (!(await verify(key, responseText(target, host(origin), token, digest), res.headers.get(SIGNATURE_HEADER)))) fail(FORGED);
    return out;
  } finally {
    done();
  }
}

/** The bytes of `target`, fetched again while they fail with the message `retried`, at most `attempts` times in all. */
async function fetchRetrying(origin, target, token, key, limit, what, signal, retried, attempts) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await fetchBytes(origin, target, token, key, limit, what, signal);
    } catch (error) {
      if (error.message !== retried || attempt >= attempts) throw error;
    }
  }
}

/** The session, asked for once more when the connection failed. */
const fetchSession = (origin, token, key, signal) =>
  fetchRetrying(origin, SESSION_TARGET, token, key, SESSION_LIMIT, "the book details", signal, noConnection("the book details"), SESSION_ATTEMPTS);

/** The bundle, fetched again when a download broke off half-way. */
const fetchBundle = (origin, token, key, signal) =>
  fetchRetrying(origin, BUNDLE_TARGET, token, key, 0, "the book files", signal, CUT_OFF, BUNDLE_ATTEMPTS);

function checkSession(s) {
  const ok =
    s !== null &&
    typeof s === "object" &&
    s.format === HANDOFF_FORMAT &&
    s.version === HANDOFF_VERSION &&
    typeof s.projectId === "string" &&
    /^[A-Za-z0-9_-]{1,128}$/.test(s.projectId) &&
    typeof s.sessionId === "string" &&
    /^[0-9a-f-]{36}$/.test(s.sessionId);
  if (!ok) fail("Unsupported app transfer. Update the app and helper together.");
  validatePreparation(s.preparation);
  return s;
}

/**
 * Fetches and checks the session and the bundle: {session, book, plan}. `key`
 * is the pairing key; `signal` cuts the transfer off; `onPaired` is called
 * once the session proved to come from the paired program.
 */
export async function receiveAppBook(senderUrl, token, key, { signal, onPaired } = {}) {
  const origin = handoffOrigin(senderUrl, token);
  if (typeof key !== "string" || !/^[0-9a-f]{64}$/.test(key)) fail(NOT_PAIRED);
  const sessionBytes = await fetchSession(origin, token, key, signal);
  onPaired?.();
  let session;
  try {
    session = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(sessionBytes));
  } catch {
    fail("Unsupported app transfer. Update the app and helper together.");
  }
  checkSession(session);
  const bundle = await fetchBundle(origin, token, key, signal);
  const { manifest, files } = await importBundle(bundle);
  const plan = categoryPlan(manifest, session.preparation);
  if (plan.unresolved.length > 0 || plan.categories.length === 0) fail("Choose current categories in the app before starting KDP.");
  return {
    session,
    plan,
    book: { manifest, files, preparation: session.preparation, projectId: session.projectId },
  };
}

/** Tells the program the book arrived; it then stops serving. A failure is not the helper's concern. */
export async function acknowledgeAppBook(senderUrl, token, key) {
  const origin = handoffOrigin(senderUrl, token);
  const { response, done } = await request(origin, RECEIPT_TARGET, token, key, "POST", 5000);
  try {
    await response;
  } catch {
    /* the program stops on its own after its deadline */
  } finally {
    done();
  }
}
