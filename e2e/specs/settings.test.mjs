// The settings screen against the real settings file, with the providers' model
// lists and the Cindral relay stood in on 127.0.0.1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { eventually, failCommand, invoke, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { cindralStandIn, providerStandIn } from "../lib/standins.mjs";

const goodKey = "gk-test-good-7a1c";
const badKey = "sk-test-bad-9f2e";
const models = ["model-alpha", "model-beta", "model-gamma"];

async function withProviders(body) {
  const providers = await providerStandIn({ keys: [goodKey], models });
  try {
    await withApp({ hostArgs: ["--openai-url", providers.url, "--gemini-url", providers.url] }, (app) => body(app, providers));
  } finally {
    await providers.close();
  }
}

async function openSettings(page) {
  await page.getByRole("button", { name: "Settings" }).click();
  await page.getByRole("heading", { name: "API keys" }).waitFor();
}

const section = (page, title) => page.locator("section.card", { has: page.getByRole("heading", { name: title, exact: true }) });
const settings = (page) => invoke(page, "load_settings");

/** Counts the page's calls of `save_settings` from now on. */
function countSaves(page) {
  const counter = { n: 0 };
  page.on("request", (request) => {
    if (request.url().endsWith("/__folvyn/invoke/save_settings")) counter.n++;
  });
  return counter;
}

test("a key is saved, tested and removed while the screen shows only its hint", () =>
  withProviders(async ({ page, host, errors }, providers) => {
    await openSettings(page);
    const gemini = page.locator('.key-block[data-provider="gemini"]');
    const openai = page.locator('.key-block[data-provider="open-ai"]');
    await gemini.getByText("not set").waitFor();
    assert.equal(await gemini.getByRole("button", { name: "Test" }).isDisabled(), true, "no key stored");

    const field = gemini.locator(".key-row input");
    assert.equal(await field.getAttribute("placeholder"), "Paste your API key");
    const save = gemini.getByRole("button", { name: "Save" });
    await field.fill("   ");
    assert.equal(await save.isDisabled(), true, "a key of blanks");
    await field.fill(goodKey);
    assert.equal(await field.getAttribute("type"), "password", "typing is masked");
    await gemini.getByRole("button", { name: "Show or hide typing" }).click();
    assert.equal(await field.getAttribute("type"), "text");
    await gemini.getByRole("button", { name: "Show or hide typing" }).click();
    await save.click();
    await toastShown(page, "Key saved");
    // The hint is set between left-to-right marks, so that in Arabic its ellipsis stays before it.
    await gemini.getByText("set …7a1c").waitFor();
    assert.equal(await field.inputValue(), "");
    assert.equal(await field.getAttribute("placeholder"), "Saved (\u200e…7a1c\u200e) — type a new key to replace it");
    assert.equal((await page.content()).includes(goodKey), false, "the key is never drawn back");
    const stored = await settings(page);
    assert.equal(stored.geminiKeySet, true);
    assert.equal(JSON.stringify(stored).includes(goodKey), false);
    assert.match(await readFile(stored.path, "utf8"), new RegExp(goodKey));

    await gemini.getByRole("button", { name: "Test" }).click();
    await gemini.getByText("Gemini key works — 3 models available").waitFor();
    assert.equal(providers.requests.at(-1).headers["x-goog-api-key"], goodKey);

    // A refused key: Enter saves it, the test shows the provider's 401 with its hint, under OpenAI only.
    await openai.getByPlaceholder("Paste your API key").fill(badKey);
    await openai.getByPlaceholder("Paste your API key").press("Enter");
    await openai.getByText("set …9f2e").waitFor();
    await openai.getByRole("button", { name: "Test" }).click();
    const refusal = openai.locator(".result-text");
    await refusal.waitFor();
    const sentence = await refusal.innerText();
    assert.match(sentence, /401/);
    assert.match(sentence, /check the API key in Settings/);
    assert.match(sentence, /Incorrect API key provided/);
    assert.equal(sentence.includes(badKey), false);
    assert.equal(await gemini.locator(".result-text").count(), 0, "the result shows under the tested provider only");
    await openai.getByRole("button", { name: "Copy" }).click();
    await toastShown(page, "Copied");

    await gemini.getByRole("button", { name: "Remove" }).click();
    await toastShown(page, "Key removed");
    await gemini.getByText("not set").waitFor();
    assert.equal((await settings(page)).geminiKeySet, false);

    await page.getByRole("button", { name: "Show the file" }).click();
    await eventually(async () => (await host.record()).revealed.length === 1, 5000, "the file revealed");
    assert.deepEqual((await host.record()).revealed, [stored.path]);
    assert.deepEqual(errors, []);
  }));

test("models load from the provider and the source and provider choices save", () =>
  withProviders(async ({ page, errors }) => {
    await invoke(page, "save_settings", { patch: { geminiKey: goodKey } });
    await openSettings(page);
    const image = section(page, "Image generation");
    const modelField = image.locator(".field-row", { hasText: "Model" }).locator("input");
    assert.equal(await modelField.inputValue(), "gemini-3-pro-image-preview");
    await image.getByRole("button", { name: "Load" }).click();
    await page.getByText("3 models available — the box now lists them").waitFor();
    assert.deepEqual(await image.locator("datalist option").evaluateAll((o) => o.map((e) => e.value)), models);

    // A text field commits once for Enter followed by leaving it.
    const saves = countSaves(page);
    await modelField.fill("model-beta");
    await modelField.press("Enter");
    await modelField.press("Tab");
    await eventually(async () => (await settings(page)).geminiImageModel === "model-beta", 5000, "the model saved");
    await page.waitForTimeout(300);
    assert.equal(saves.n, 1);

    // Another provider swaps the model fields without saving a model.
    await image.getByRole("combobox", { name: "Provider" }).selectOption("open-ai");
    await image.getByRole("button", { name: "High" }).waitFor();
    assert.equal(await modelField.inputValue(), "gpt-image-2");
    await image.getByRole("button", { name: "Low" }).click();
    await eventually(async () => (await settings(page)).openaiImageQuality === "low", 5000, "the quality saved");
    let view = await settings(page);
    assert.equal(view.imageProvider, "open-ai");
    assert.equal(view.geminiImageModel, "model-beta");
    await image.getByText("No key for the selected provider, so Generate is unavailable.", { exact: false }).waitFor();

    await image.getByRole("button", { name: "Cindral" }).click();
    await image.getByRole("group", { name: "Cindral provider" }).waitFor();
    const text = section(page, "Text");
    await text.getByRole("button", { name: "Cindral" }).click();
    await text.getByRole("group", { name: "Cindral text provider" }).waitFor();
    await text.getByText("Uses the Cindral connection configured under Image generation.").waitFor();
    assert.equal(await text.getByRole("button", { name: "Check connection" }).count(), 0);
    view = await settings(page);
    assert.equal(view.imageSource, "cindral");
    assert.equal(view.textSource, "cindral");

    await text.getByRole("button", { name: "AI provider" }).click();
    await text.getByRole("combobox", { name: "Provider" }).selectOption("open-ai");
    await eventually(async () => (await settings(page)).textProvider === "open-ai", 5000, "the text provider saved");
    assert.deepEqual(errors, []);
  }));

test("number fields clamp, round and save on commit; an emptied field saves nothing", () =>
  withApp({}, async ({ page, errors }) => {
    await invoke(page, "save_settings", { patch: { imageSource: "chat-app" } });
    await openSettings(page);
    const profiles = page.getByRole("textbox", { name: "Profiles" });
    for (const [typed, saved] of [["2.6", 3], ["12", 8], ["0", 1]]) {
      await profiles.fill(typed);
      await profiles.press("Enter");
      // The field shows what it saves at once, not the old number until the save answers.
      assert.equal(await profiles.inputValue(), String(saved));
      await eventually(async () => (await settings(page)).browserProfiles === saved, 5000, `${typed} saved as ${saved}`);
      assert.equal(await profiles.inputValue(), String(saved));
    }
    const port = page.getByRole("textbox", { name: "DevTools port" });
    await port.fill("80");
    await port.press("Enter");
    await eventually(async () => (await settings(page)).browserPort === 1024, 5000, "the port raised to 1024");
    const saves = countSaves(page);
    await port.fill("");
    await port.press("Enter");
    assert.equal(await port.inputValue(), "1024");
    await page.waitForTimeout(300);
    assert.equal(saves.n, 0);
    assert.deepEqual(errors, []);
  }));

test("a settings file that cannot be read or written shows the back end's sentence and loses no typing", () =>
  withApp({}, async ({ page, errors }) => {
    const letLoadThrough = await failCommand(page, "load_settings", "cannot read settings.json: Permission denied");
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByText("cannot read settings.json: Permission denied").waitFor();
    await page.getByText("Loading settings…").waitFor();
    await letLoadThrough();
    await page.reload();
    await openSettings(page);

    const letSaveThrough = await failCommand(page, "save_settings", "cannot write settings.json: No space left on device");
    const field = page.locator('.key-block[data-provider="gemini"] .key-row input');
    await field.fill(goodKey);
    await field.press("Enter");
    await page.getByText("cannot write settings.json: No space left on device").waitFor();
    assert.equal(await page.getByText("Key saved").count(), 0);
    assert.equal(await field.inputValue(), goodKey, "the entry stays for another try");
    const model = section(page, "Image generation").locator(".field-row", { hasText: "Model" }).locator("input");
    await model.fill("model-beta");
    await model.press("Enter");
    await eventually(async () => (await page.getByText("No space left on device").count()) === 2, 5000, "the second error");
    assert.equal(await model.inputValue(), "model-beta", "a text field keeps the unsaved text");
    await letSaveThrough();
    await model.press("Enter");
    await eventually(async () => (await settings(page)).geminiImageModel === "model-beta", 5000, "the model saved on retry");
    assert.deepEqual(errors, []);
  }));

test("the relay connection is checked against a stand-in and its provider buttons save", async () => {
  const relay = await cindralStandIn({ providers: ["chatgpt"] });
  try {
    await withApp({}, async ({ page, errors }) => {
      await invoke(page, "save_settings", { patch: { imageSource: "cindral" } });
      await openSettings(page);
      const image = section(page, "Image generation");
      const providers = image.getByRole("group", { name: "Cindral provider" });
      await providers.getByRole("button", { name: "ChatGPT", pressed: true }).waitFor();

      await image.getByText("Advanced connection settings").click();
      await image.getByPlaceholder("http://127.0.0.1:7777").fill(relay.url);
      await image.getByRole("button", { name: "Check connection" }).click();
      await image.getByText(`Cindral is running at ${relay.url}`).waitFor();
      assert.equal((await settings(page)).cindralUrl, relay.url);
      assert.ok(relay.requests.some((r) => r.url === "/api/health"));

      // The relay offers no Gemini: choosing it saves, and the next check names what is missing.
      const saves = countSaves(page);
      await providers.getByRole("button", { name: "ChatGPT" }).click();
      await page.waitForTimeout(300);
      assert.equal(saves.n, 0, "the pressed button sends nothing");
      await providers.getByRole("button", { name: "Gemini" }).click();
      await providers.getByRole("button", { name: "Gemini", pressed: true }).waitFor();
      assert.equal((await settings(page)).cindralProvider, "gemini");
      await image.getByRole("button", { name: "Check connection" }).click();
      await image.locator(".notice-warn", { hasText: "missing gemini" }).waitFor();

      await relay.close();
      await image.getByRole("button", { name: "Check connection" }).click();
      await image.locator(".notice-warn", { hasText: "nothing is listening at" }).waitFor();
      assert.deepEqual(errors, []);
    });
  } finally {
    await relay.close().catch(() => {});
  }
});

test("a queued drawing job locks the relay's picture side until the job list no longer holds it", () =>
  withApp({}, async ({ page, errors }) => {
    await invoke(page, "save_settings", { patch: { imageSource: "cindral", textSource: "cindral" } });
    // The polled job list answers one running page drawing until the route is lifted.
    const drawing = { id: "j1", projectId: "b1", pageId: "p1", status: "running", command: "generate_page_image", label: "Draw page" };
    const answer = (route) =>
      route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: true, value: [drawing] }) });
    await page.route("**/__folvyn/invoke/list_jobs", answer);
    await openSettings(page);
    const image = section(page, "Image generation");
    const text = section(page, "Text");
    await image.getByText("Available after queued images finish.").waitFor();
    const pictureButtons = image.getByRole("group", { name: "Cindral provider" }).getByRole("button");
    assert.deepEqual(await pictureButtons.evaluateAll((b) => b.map((e) => e.disabled)), [true, true]);
    assert.equal(await image.getByRole("button", { name: "Check connection" }).isDisabled(), true);
    await image.getByText("Advanced connection settings").click();
    assert.equal(await image.getByPlaceholder("http://127.0.0.1:7777").isDisabled(), true);
    assert.equal(await image.getByRole("button", { name: "Save address" }).isDisabled(), true);
    const textButtons = text.getByRole("group", { name: "Cindral text provider" }).getByRole("button");
    assert.deepEqual(await textButtons.evaluateAll((b) => b.map((e) => e.disabled)), [false, false]);

    await page.unroute("**/__folvyn/invoke/list_jobs", answer);
    await image.getByText("Used unless you choose a different provider for a generation run.").waitFor();
    assert.equal(await image.getByRole("button", { name: "Check connection" }).isDisabled(), false);
    assert.deepEqual(errors, []);
  }));

test("the settings screen in Arabic, and back to English from its language choice", () =>
  withApp({ lang: "ar", viewport: { width: 1280, height: 3200 } }, async ({ page, errors }) => {
    await invoke(page, "save_settings", { patch: { geminiKey: goodKey } });
    await page.getByRole("button", { name: "الإعدادات" }).click();
    await page.getByRole("heading", { name: "مفاتيح API" }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dir), "rtl");
    await screenshot(page, "settings-ar.png");
    await page.getByRole("button", { name: "English" }).click();
    await page.getByRole("heading", { name: "API keys" }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dir), "ltr");
    assert.equal(await page.evaluate(() => localStorage.getItem("quelb.lang")), "en");
    await screenshot(page, "settings-en.png");
    assert.deepEqual(errors, []);
  }));
