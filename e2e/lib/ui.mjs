// Helpers for the interface specs: a page on a fresh test host, commands sent
// through the page's own bridge, and waiting for the interface to settle.
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startTestHost } from "./testhost.mjs";
import { launchBrowser } from "./browser.mjs";

export const artifacts = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "artifacts");

/** A fresh host and browser; `lang` is stored before the page's first script runs. */
export async function openApp({ lang } = {}) {
  const host = await startTestHost();
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  if (lang) await page.addInitScript((code) => window.localStorage.setItem("quelb.lang", code), lang);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(host.url);
  await page.locator(".app-root").waitFor();
  return {
    host,
    page,
    errors,
    async close() {
      await browser.close();
      await host.stop();
    },
  };
}

export function invoke(page, name, args = {}) {
  return page.evaluate(([n, a]) => window.folvyn.invoke(n, a), [name, args]);
}

/** Books in the catalog, by asking the back end directly. */
export async function bookTotal(page) {
  return (await invoke(page, "list_projects", { page: 0, pageSize: 5 })).total;
}

export async function screenshot(page, name) {
  await mkdir(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, name), fullPage: true });
}

/** Polls `check` until it returns true, for at most `timeoutMs`. */
export async function eventually(check, timeoutMs = 15000, what = "condition") {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
