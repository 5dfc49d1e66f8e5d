// Client of the program's one-time loopback endpoint. It speaks only to
// 127.0.0.1 at the port of the hand-off page that sent the token, with that
// token, and follows no redirect, so a page elsewhere cannot steer the helper
// to another server or have it carry the token there.
import { importBundle } from "./bundle.mjs";
import { validatePreparation } from "./preparation.mjs";
import { categoryPlan } from "./categories.mjs";

const SESSION_LIMIT = 65536;
const INVALID = "Invalid app transfer. Start again from the app.";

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
  if (u.protocol !== "http:" || u.hostname !== "127.0.0.1" || u.port === "" || u.pathname !== "/vellora-helper/") fail(INVALID);
  if (typeof token !== "string" || !/^[0-9a-f]{64}$/.test(token)) fail(INVALID);
  return `http://127.0.0.1:${u.port}`;
}

function request(url, token, method, timeoutMs) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  const done = () => clearTimeout(timer);
  return {
    response: fetch(url, {
      method,
      headers: { Authorization: `Bearer ${token}` },
      credentials: "omit",
      cache: "no-store",
      redirect: "error",
      signal: controller.signal,
    }),
    done,
  };
}

async function fetchBytes(origin, route, token, limit, what) {
  const { response, done } = request(`${origin}/vellora-helper/${route}`, token, "GET", 120000);
  try {
    let res;
    try {
      res = await response;
    } catch {
      fail(`Could not connect to Folvyn to receive ${what}. Keep the app open, then start a new transfer from the app.`);
    }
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
      fail("The connection to Folvyn stopped during the transfer. Keep the app open and start again from the app.");
    }
    if (received !== length) fail("The app transfer was incomplete.");
    return out;
  } finally {
    done();
  }
}

function checkSession(s) {
  const ok =
    s !== null &&
    typeof s === "object" &&
    s.format === "vellora-app-handoff" &&
    s.version === 1 &&
    typeof s.projectId === "string" &&
    /^[A-Za-z0-9_-]{1,128}$/.test(s.projectId) &&
    typeof s.sessionId === "string" &&
    /^[0-9a-f-]{36}$/.test(s.sessionId);
  if (!ok) fail("Unsupported app transfer. Update the app and helper together.");
  validatePreparation(s.preparation);
  return s;
}

/** Fetches and checks the session and the bundle: {session, book, plan}. */
export async function receiveAppBook(senderUrl, token) {
  const origin = handoffOrigin(senderUrl, token);
  const sessionBytes = await fetchBytes(origin, "session", token, SESSION_LIMIT, "the book details");
  let session;
  try {
    session = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(sessionBytes));
  } catch {
    fail("Unsupported app transfer. Update the app and helper together.");
  }
  checkSession(session);
  const bundle = await fetchBytes(origin, "bundle", token, 0, "the book files");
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
export async function acknowledgeAppBook(senderUrl, token) {
  const origin = handoffOrigin(senderUrl, token);
  const { response, done } = request(`${origin}/vellora-helper/received`, token, "POST", 5000);
  try {
    await response;
  } catch {
    /* the program stops on its own after its deadline */
  } finally {
    done();
  }
}
