// Creating books from a plan: by the text model (a stand-in OpenAI server) as a
// job, from JSON on the clipboard and in a picked file, and copying the
// planning prompt. Every test starts on its own host.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { bookTotal, eventually, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";

const pages = (n, what) => Array.from({ length: n }, (_, i) => ({ name: `${what} ${i + 1}`, prompt: `a ${what} number ${i + 1}` }));
const plan = (title, n = 3) => JSON.stringify({ title, pages: pages(n, "crab") });

/** A chat-completions stand-in whose every answer is `content`; it records the request bodies. */
async function chatStandIn(content) {
  const bodies = [];
  const server = http.createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      bodies.push({ url: req.url, body });
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ choices: [{ message: { content } }], usage: { prompt_tokens: 10, completion_tokens: 20 } }));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, bodies, close: () => new Promise((r) => server.close(r)) };
}

async function openNewBook(page) {
  await page.getByRole("button", { name: "Create manually" }).click();
  const dialog = page.getByRole("dialog", { name: "New book" });
  await dialog.waitFor();
  return dialog;
}

test("plans a book with the text model as a job and opens it", async () => {
  const model = await chatStandIn("Here is the plan:\n```json\n" + plan("Ocean Friends", 12) + "\n```");
  try {
    await withApp({ hostArgs: ["--openai-url", model.url] }, async ({ page, errors }) => {
      const dialog = await openNewBook(page);
      const planWithAi = dialog.getByRole("button", { name: "Plan with AI" });
      assert.equal(await planWithAi.isDisabled(), true, "no text model yet");
      await dialog.getByText("No text model is set up for Plan with AI", { exact: false }).waitFor();
      await invoke(page, "save_settings", { patch: { openaiKey: "sk-test-plan", textProvider: "open-ai", visionProvider: "open-ai" } });
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await page.reload();
      const again = await openNewBook(page);
      await again.getByRole("textbox", { name: "What is the book about?" }).fill("friendly sea animals");
      await again.getByText("More options").click();
      await again.getByRole("textbox", { name: "Designs" }).fill("12");
      await again.getByRole("textbox", { name: "Designs" }).blur();
      await again.getByText("met", { exact: true }).waitFor();
      await screenshot(page, "new-book-dialog.png");
      await again.getByRole("button", { name: "Plan with AI" }).click();
      await page.locator(".book-title", { hasText: "Ocean Friends" }).waitFor({ timeout: patient(30000) });
      await page.getByText('Created "\u2068Ocean Friends\u2069" with', { exact: false }).first().waitFor();
      assert.equal(model.bodies.length, 1);
      assert.match(model.bodies[0].url, /\/v1\/chat\/completions$/);
      assert.match(model.bodies[0].body, /friendly sea animals/);
      const jobs = await invoke(page, "list_jobs", {});
      const list = Array.isArray(jobs) ? jobs : jobs.jobs;
      assert.ok(list.some((j) => j.command === "generate_book_plan" && j.status === "completed"), "planned as a job");
      assert.deepEqual(errors, []);
    });
  } finally {
    await model.close();
  }
});

test("creates books from JSON on the clipboard and in a file, and refuses prose", () =>
  withApp({}, async ({ page, host }) => {
    await host.setClipboard({ text: "Sure! I will plan your book next." });
    await page.getByRole("button", { name: "Create from JSON" }).click();
    await toastShown(page, "The clipboard has no JSON", { kind: "error" });
    assert.equal(await bookTotal(page), 0);

    await host.setClipboard({ text: "  " + plan("Clipboard Crabs") + "  " });
    await page.getByRole("button", { name: "Create from JSON" }).click();
    await page.locator(".book-title", { hasText: "Clipboard Crabs" }).waitFor();
    await toastShown(page, 'Created "\u2068Clipboard Crabs\u2069" with');
    // A short plan imports with the importer's warnings, kept until dismissed.
    await page.locator(".toast-warn").first().waitFor();
    await page.getByRole("button", { name: "Back to books" }).click();

    const file = path.join(host.home, "plan.json");
    await writeFile(file, plan("File Fish"));
    await host.queueDialogAnswers([null, file]);
    await page.getByText("More options").first().click();
    await page.getByRole("button", { name: "JSON file" }).click(); // cancelled: nothing happens
    await page.getByRole("button", { name: "JSON file" }).click();
    await page.locator(".book-title", { hasText: "File Fish" }).waitFor();
    assert.equal(await bookTotal(page), 2);
    const { dialogs } = await host.record();
    assert.ok(dialogs.length >= 2);
  }));

test("the dialog creates from the copied JSON, copies the planning prompt and keeps the brief", () =>
  withApp({}, async ({ page, host }) => {
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    const dialog = await openNewBook(page);
    await dialog.getByRole("textbox", { name: "What is the book about?" }).fill("desert cacti");
    // The check mark shows for 1.4 seconds, which a loaded machine can spend
    // between two steps of the test: the page notes it when it comes.
    await dialog.evaluate((box) => {
      window.__checkMarkShown = false;
      new MutationObserver(() => (window.__checkMarkShown ||= box.querySelector(".prompt-copy.copied") !== null)).observe(box, {
        subtree: true,
        childList: true,
        attributes: true,
        attributeFilter: ["class"],
      });
    });
    await dialog.getByRole("button", { name: "Planning prompt" }).click();
    await toastShown(page, "Prompt copied");
    await eventually(() => page.evaluate(() => window.__checkMarkShown), 5000, "the check mark");
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /desert cacti/);
    await eventually(async () => (await dialog.locator(".prompt-copy.copied").count()) === 0, 5000, "the check mark to go");

    await host.setClipboard({ text: "no plan here" });
    await dialog.getByRole("button", { name: "Create from the copied JSON" }).click();
    await page.locator(".toast-error", { hasText: "press this again" }).waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    const reopened = await openNewBook(page);
    assert.equal(await reopened.getByRole("textbox", { name: "What is the book about?" }).inputValue(), "desert cacti");

    await host.setClipboard({ text: plan("Cactus Garden", 2) });
    await reopened.getByRole("button", { name: "Create from the copied JSON" }).click();
    await page.locator(".book-title", { hasText: "Cactus Garden" }).waitFor();
    await page.getByRole("button", { name: "Back to books" }).click();
    const fresh = await openNewBook(page);
    assert.equal(await fresh.getByRole("textbox", { name: "What is the book about?" }).inputValue(), "");
  }));

test("in Arabic, the empty clipboard and a short plan are said in Arabic, and the lasting warning covers no card for good", () =>
  withApp({ lang: "ar", viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
    const fromJson = page.getByRole("button", { name: "إنشاء من JSON" });
    await host.setClipboard({ text: "" });
    await fromJson.click();
    await toastShown(page, "لا يوجد نص في الحافظة — انسخ إجابة ChatGPT أولًا", { kind: "error" });
    await page.getByRole("button", { name: "إخفاء الإشعار" }).first().click();

    await host.setClipboard({ text: plan("Six Crabs", 6) });
    await fromJson.click();
    const warning = page.locator(".toast-warn");
    await warning.waitFor({ timeout: patient(10000) });
    assert.match(await warning.innerText(), /تُطبع هذه الخطة في 12 صفحة \(6 مصممة، تليها صفحة فارغة بعد كل واحدة\)/);
    await page.locator(".designs-tab").waitFor();
    // Scrolled to its end, the tab shows its last card above the toasts, not under them.
    const area = page.locator(".book-tab-area");
    await area.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    const last = page.locator(".page-card").last();
    await eventually(
      async () => {
        const [card, column] = await Promise.all([last.boundingBox(), page.locator(".toast-column").boundingBox()]);
        return card && column && card.y + card.height <= column.y + 1;
      },
      patient(5000),
      "the last card above the toasts",
    );
    await screenshot(page, "short-plan-toast-clearance-ar.png");
    assert.deepEqual(errors, []);
  }));
