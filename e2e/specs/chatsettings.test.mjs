// The chat-app block of the settings screen and the research browser's Show and
// Hide buttons: the program starts its own research browser (headless Chromium
// through a wrapper) against a stand-in ChatGPT page on 127.0.0.1, and the user
// signs in there by hand as they would.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { eventually, failCommand, invoke, openApp, patient, screenshot, toastShown } from "../lib/ui.mjs";
import { CHAT_HOST, browserRuns, chatSite, researchBrowser, stopResearchBrowsers, watchedBrowser } from "../lib/chatsite.mjs";
import { freePort } from "../lib/testhost.mjs";

const section = (page, title) => page.locator("section.card", { has: page.getByRole("heading", { name: title, exact: true }) });


/** Opens the app with `settings` stored, runs `body` on the settings screen, and ends every browser it started. */
async function onSettings({ lang, viewport, settings }, body) {
  const app = await openApp({ lang, viewport });
  try {
    await invoke(app.page, "save_settings", { patch: settings });
    await app.page.getByRole("button", { name: lang === "ar" ? "الإعدادات" : "Settings" }).click();
    await app.page.locator(".chat-block").waitFor();
    await body(app);
  } finally {
    await stopResearchBrowsers(app.host.appData);
    await app.close();
  }
}

/**
 * The research browser of the profile folder `profile`, reached as the user would use it, and its
 * stand-in chat tab. A loaded machine may take long to start the browser and open the tab, so the
 * wait lasts while that browser runs; it fails once no browser of the profile has run for a while.
 */
async function chatTab(profile) {
  let browser;
  let tab;
  let running = Date.now();
  for (;;) {
    if (browser && !browser.isConnected()) browser = undefined;
    const port = watchedBrowser(profile);
    browser ??= port ? await chromium.connectOverCDP(`http://127.0.0.1:${port}`).catch(() => undefined) : undefined;
    tab = browser?.contexts().flatMap((c) => c.pages()).find((p) => new URL(p.url()).host === CHAT_HOST);
    if (tab) break;
    if (browserRuns(profile)) running = Date.now();
    else if (Date.now() - running > patient(30000)) throw new Error(`no browser runs in ${profile}, and no ${CHAT_HOST} tab came`);
    await new Promise((r) => setTimeout(r, 200));
  }
  const cdp = await browser.newBrowserCDPSession();
  const windowOf = async () => {
    const own = await tab.context().newCDPSession(tab);
    const { targetInfo } = await own.send("Target.getTargetInfo");
    await own.detach();
    return (await cdp.send("Browser.getWindowForTarget", { targetId: targetInfo.targetId })).bounds;
  };
  return { browser, tab, windowOf };
}

const learnedFile = {
  [CHAT_HOST]: {
    learnedAt: "2026-12-14T09:30:00Z",
    app: "chat-gpt",
    selectors: { composer: ["div#composer-v2[contenteditable]", "textarea[name=prompt]"] },
  },
  "chat.example.test": { learnedAt: "2026-11-02T18:00:00Z", app: "custom", selectors: { send: ["button.go"] } },
};

test("ChatGPT opens for sign-in, answers the test, and its profiles are checked, signed in and shown or hidden", async () => {
  const site = await chatSite();
  const folder = await mkdtemp(path.join(tmpdir(), "folvyn-e2e-chat-"));
  const port = await freePort();
  const settings = {
    imageSource: "chat-app",
    browserPath: researchBrowser(folder, site, { watch: true }),
    browserPort: port,
    browserProfiles: 2,
    browserWindow: "offscreen",
  };
  try {
    await onSettings({ settings, viewport: { width: 1280, height: 2400 } }, async ({ page, errors, host }) => {
      const image = section(page, "Image generation");
      await image.getByRole("button", { name: "Open and sign in" }).click();
      const first = await chatTab(path.join(host.appData, "browser-profile"));
      try {
        // The window is brought on screen so that the user can sign in; here the test signs in for them.
        await eventually(async () => (await first.windowOf()).windowState === "maximized", 15000, "the window shown");
        await first.tab.getByRole("button", { name: "Log in" }).click();
        await first.tab.locator("#prompt-textarea").waitFor();

        await image.getByRole("button", { name: "Test" }).click();
        await page.getByText(/^ChatGPT answered in \d+\.\ds: ready$/).waitFor({ timeout: patient(60000) });

        // Hide it now follows the window setting; Show it now always brings the window back.
        await page.getByRole("button", { name: "Hide it now" }).click();
        await eventually(async () => (await first.windowOf()).windowState === "normal", 10000, "the window hidden");
        assert.ok((await first.windowOf()).left < -10000, "the window is off screen");
        await page.getByRole("button", { name: "Show it now" }).click();
        await eventually(async () => (await first.windowOf()).windowState === "maximized", 10000, "the window shown again");
        assert.equal((await invoke(page, "load_settings")).browserWindow, "offscreen", "the buttons save nothing");
      } finally {
        await first.browser.close();
      }

      // The second profile is a browser of its own that has never been signed in.
      await image.getByRole("button", { name: "Check profiles" }).click();
      const rows = image.locator(".chat-row[data-profile]");
      await eventually(async () => (await rows.count()) === 2, 90000, "both profiles checked");
      const one = image.locator('.chat-row[data-profile="0"]');
      const two = image.locator('.chat-row[data-profile="1"]');
      assert.equal(await one.locator(".chat-row-name").innerText(), "Profile 1");
      await one.getByText(`port ${port}`).waitFor();
      await one.getByText("Signed in", { exact: true }).waitFor();
      assert.equal(await one.getByRole("button", { name: "Sign in" }).count(), 0);
      await two.getByText(`port ${port + 1}`).waitFor();
      await two.getByText("Not signed in").waitFor();

      await two.getByRole("button", { name: "Sign in" }).click();
      await toastShown(page, "Profile 2 is open — sign in there, then press Check profiles", { timeoutMs: 30000 });
      // The check left a chat tab of its own in that browser; the user signs in wherever the page asks.
      const second = await chatTab(path.join(host.appData, "browser-profile-2"));
      try {
        for (const tab of second.browser.contexts().flatMap((c) => c.pages())) {
          const login = tab.getByRole("button", { name: "Log in" });
          if (new URL(tab.url()).host !== CHAT_HOST || (await login.count()) === 0) continue;
          await login.click();
          await tab.locator("#prompt-textarea").waitFor();
        }
      } finally {
        await second.browser.close();
      }
      await two.getByText("Not signed in").waitFor(); // the list waits to be asked again
      await image.getByRole("button", { name: "Check profiles" }).click();
      await two.getByText("Signed in", { exact: true }).waitFor({ timeout: patient(60000) });
      assert.ok(site.requests.every((r) => r.host === CHAT_HOST), "every page request named ChatGPT's host");
      await screenshot(page, "settings-chat-en.png");
      assert.deepEqual(errors, []);
    });
  } finally {
    await site.close();
    await rm(folder, { recursive: true, force: true });
  }
});

/** Settings whose research browser cannot start, on a port where nothing listens. */
const noBrowser = async () => ({ imageSource: "chat-app", browserPath: "/nonexistent/chromium", browserPort: await freePort() });

test("without a browser every chat action says why, and learned selectors are listed and forgotten", async () =>
  onSettings({ settings: await noBrowser() }, async ({ page, host, errors }) => {
    const image = section(page, "Image generation");
    const missing = "no browser at /nonexistent/chromium — clear the path in Settings to search the usual places";
    await image.getByRole("button", { name: "Open and sign in" }).click();
    await page.getByText(missing).first().waitFor();
    await image.getByRole("button", { name: "Test" }).click();
    await eventually(async () => (await page.getByText(missing).count()) === 2, 15000, "the test's error");
    await page.getByRole("button", { name: "Show it now" }).click();
    await page.getByText("The browser is not running").waitFor();

    // A profile that cannot be checked shows why, cut to one line, with the whole sentence as its tooltip.
    await image.getByRole("button", { name: "Check profiles" }).click();
    const row = image.locator('.chat-row[data-profile="0"]');
    await row.getByText("Not signed in").waitFor();
    const problem = row.locator(".chat-row-text");
    assert.match(await problem.getAttribute("title"), /no browser at \/nonexistent\/chromium/);
    assert.ok((await problem.innerText()).length <= 60);

    // Nothing learned yet, then a file of two hosts; forgetting one rewrites the file.
    await image.getByRole("button", { name: "Show what was learned" }).click();
    await toastShown(page, "Nothing learned yet — the built-in selectors are working");
    const file = path.join(host.appData, "learned-selectors.json");
    await writeFile(file, JSON.stringify(learnedFile));
    await image.getByRole("button", { name: "Show what was learned" }).click();
    const learned = image.locator(".chat-row[data-host]");
    await eventually(async () => (await learned.count()) === 2, 5000, "two learned rows");
    const gpt = image.locator(`.chat-row[data-host="${CHAT_HOST}"]`);
    assert.equal(await gpt.locator("code").innerText(), "div#composer-v2[contenteditable]");
    assert.equal(await gpt.locator("code").getAttribute("title"), "div#composer-v2[contenteditable]  ·  textarea[name=prompt]");
    await gpt.getByText("2026-12-14").waitFor();
    assert.equal(await image.locator('.chat-row[data-host="chat.example.test"] code').innerText(), "—");

    const letForgetThrough = await failCommand(page, "forget_selectors", "cannot write learned-selectors.json: Read-only file system");
    await gpt.getByRole("button", { name: "Forget" }).click();
    await page.getByText("cannot write learned-selectors.json: Read-only file system").waitFor();
    assert.equal(await learned.count(), 2, "a failed forget keeps the rows");
    await letForgetThrough();
    await gpt.getByRole("button", { name: "Forget" }).click();
    await toastShown(page, `Forgot ${CHAT_HOST} — it will be worked out again next time`);
    await eventually(async () => (await learned.count()) === 1, 5000, "the row gone");
    assert.deepEqual(Object.keys(JSON.parse(await readFile(file, "utf8"))), ["chat.example.test"]);
    assert.deepEqual(errors, []);
  }));

test("the chat-app block in Arabic", async () =>
  onSettings(
    { lang: "ar", viewport: { width: 1280, height: 2400 }, settings: await noBrowser() },
    async ({ page, host, errors }) => {
      await writeFile(path.join(host.appData, "learned-selectors.json"), JSON.stringify(learnedFile));
      const image = section(page, "توليد الصور");
      await image.getByRole("button", { name: "افحص ملفات التعريف" }).click();
      await image.locator('.chat-row[data-profile="0"]').getByText("غير مسجّل الدخول").waitFor();
      await image.getByRole("button", { name: "اعرض ما تعلّمه" }).click();
      await image.locator(`.chat-row[data-host="${CHAT_HOST}"]`).waitFor();
      await screenshot(page, "settings-chat-ar.png");
      assert.deepEqual(errors, []);
    },
  ));
