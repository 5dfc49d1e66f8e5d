// Helpers for the interface specs: a page on a fresh test host, commands sent
// through the page's own bridge, and waiting for the interface to settle.
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startTestHost } from "./testhost.mjs";
import { launchBrowser } from "./browser.mjs";
import { patient } from "./patience.mjs";

export const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "artifacts");

export { patient, slack } from "./patience.mjs";

/**
 * A fresh host and browser; `lang` is stored before the page's first script runs,
 * `before(page)` runs before the page is opened (to put failing commands in place);
 * what it answers is the app's `prepared`; `hostArgs` are extra options of the test host.
 */
export async function openApp({ lang, viewport = { width: 1280, height: 900 }, before, hostArgs = [], dataInHome = false } = {}) {
  const host = await startTestHost({ args: hostArgs, dataInHome });
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  if (lang) await page.addInitScript((code) => window.localStorage.setItem("quelb.lang", code), lang);
  await page.addInitScript(recordToasts);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const prepared = before ? await before(page) : undefined;
  await page.goto(host.url);
  await page.locator(".app-root").waitFor();
  return {
    host,
    page,
    errors,
    prepared,
    async close() {
      await browser.close();
      await host.stop();
    },
  };
}

/** Runs `body(app)` on a fresh app and closes it, so that every test starts from its own state. */
export async function withApp(options, body) {
  const app = await openApp(options);
  try {
    await body(app);
  } finally {
    await app.close();
  }
}

/**
 * Makes the page's calls of command `name` fail with `sentence`, as the back end
 * answers a failed command; answers the operation that lets them through again.
 */
export async function failCommand(page, name, sentence) {
  const pattern = `**/__folvyn/invoke/${name}`;
  const handler = (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: sentence }) });
  await page.route(pattern, handler);
  return () => page.unroute(pattern, handler);
}

/** Creates `count` books named `${prefix} 1` … through the back end. */
export async function makeBooks(page, count, prefix = "Book") {
  const books = [];
  for (let i = 1; i <= count; i++) books.push(await invoke(page, "create_project", { name: `${prefix} ${i}`, authorId: null }));
  return books;
}

/** What has the keyboard focus: a short description, its focus ring, and where it sits. */
export function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return { body: true };
    const style = getComputedStyle(el);
    if (!el.dataset.e2eId) el.dataset.e2eId = String((window.__e2eIds = (window.__e2eIds ?? 0) + 1));
    return {
      body: false,
      id: el.dataset.e2eId,
      text: (el.getAttribute("aria-label") || el.textContent || el.getAttribute("placeholder") || el.tagName).trim().slice(0, 60),
      tag: el.tagName,
      ring: `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`,
      inDialog: el.closest('[role="dialog"], [role="alertdialog"]')?.getAttribute("aria-label") ?? null,
      inHeader: Boolean(el.closest("header")),
    };
  });
}

export const accentRing = "solid 2px rgb(245, 158, 11)";

export function invoke(page, name, args = {}) {
  return page.evaluate(([n, a]) => window.folvyn.invoke(n, a), [name, args]);
}

/** Books in the catalog, by asking the back end directly. */
export async function bookTotal(page) {
  return (await invoke(page, "list_projects", { page: 0, pageSize: 5 })).total;
}

// Every toast the page shows, in order, with its kind ("ok", "warn" or "error"):
// a short one is gone after about three seconds, which a loaded machine can
// spend between two steps of a test.
function recordToasts() {
  window.__toastsShown = [];
  window.__toastKindsShown = [];
  new MutationObserver((changes) => {
    for (const change of changes)
      for (const node of change.addedNodes) {
        if (!(node instanceof Element)) continue;
        const toasts = node.matches(".toast") ? [node] : [...node.querySelectorAll(".toast")];
        for (const toast of toasts) {
          window.__toastsShown.push(toast.querySelector(".toast-text")?.textContent ?? "");
          window.__toastKindsShown.push(["ok", "warn", "error"].find((kind) => toast.classList.contains(`toast-${kind}`)) ?? "");
        }
      }
  }).observe(document, { childList: true, subtree: true });
}

/**
 * How many toasts the page has shown since it was opened whose text holds `text`, or matches it
 * when it is a RegExp; of one `kind` only when it is given.
 */
export function toastsShown(page, text, { kind } = {}) {
  const match = typeof text === "string" ? { part: text } : { source: text.source, flags: text.flags };
  return page.evaluate(
    ([match, kind]) =>
      (window.__toastsShown ?? []).filter(
        (t, i) =>
          (match.part !== undefined ? t.includes(match.part) : new RegExp(match.source, match.flags).test(t)) &&
          (!kind || window.__toastKindsShown[i] === kind),
      ).length,
    [match, kind ?? null],
  );
}

/**
 * Waits until a toast whose text holds or matches `text` (of `kind`, if given) has been shown,
 * whether or not it is still there; as long, by default, as Playwright waits for an element.
 */
export async function toastShown(page, text, { kind, timeoutMs = 30000 } = {}) {
  try {
    await eventually(async () => (await toastsShown(page, text, { kind })) > 0, timeoutMs, `the toast "${text}"`);
  } catch (error) {
    const shown = await page.evaluate(() => (window.__toastsShown ?? []).map((t, i) => `${window.__toastKindsShown[i]}: ${t}`)).catch(() => []);
    error.message += `; the toasts shown: ${JSON.stringify(shown)}`;
    throw error;
  }
}

export async function screenshot(page, name) {
  await mkdir(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, name), fullPage: true });
}

/** A promise the test settles when it is ready: what waits on `until` (a model reply, a held request) goes on at `open()`. */
export function gate() {
  let open;
  const until = new Promise((resolve) => (open = resolve));
  return { until, open };
}

/** Polls `check` until it returns true, for at most `timeoutMs` (with the run's slack). */
export async function eventually(check, timeoutMs = 15000, what = "condition") {
  const end = Date.now() + patient(timeoutMs);
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Picks `label` from a row of choices, shown as buttons or, where the row has no
 * room, as a drop-down holding the same choices.
 */
export async function choose(page, label) {
  const button = page.getByRole("button", { name: label, exact: true });
  if (await button.count()) return button.first().click();
  const select = page.locator("select").filter({ has: page.locator("option", { hasText: label }) });
  await select.first().selectOption({ label });
}

/** Whether a control that stays in the Tab order says it cannot be used now. */
export async function unavailable(locator) {
  return (await locator.getAttribute("aria-disabled")) === "true";
}
