// Drawing the cover from the cover tab against a stand-in image server: the
// front panel as a queued job with the preview and history following, a
// front-then-back run stopped after leaving the tab and coming back, the
// chat-app route's refusal, and the prompt and layout-guide buttons.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writePictures } from "../lib/pictures.mjs";
import { imageStandIn } from "../lib/standins.mjs";
import { eventually, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { holdClock, moveClock, releaseClock } from "../lib/clock.mjs";
import { openBookTab } from "../lib/booktab.mjs";


const coverPicture = { width: 64, height: 80, rgb: [30, 90, 160] };
const openAiImages = { openaiKey: "sk-test-covers", imageProvider: "open-ai", imageSource: "provider" };

async function coverBook({ page, host }, cover = {}) {
  const made = await invoke(page, "create_project", { name: "Whale Song: A Colouring Book", authorId: null });
  const paths = await writePictures(path.join(host.home, "pages"), ["One", "Two", "Three", "Four"]);
  let [book] = await invoke(page, "add_pages", { id: made.id, paths });
  book = await invoke(page, "save_project", {
    project: { ...book, cover: { ...book.cover, layout: "full-wrap", includeTitle: false, ...cover } },
  });
  return book;
}

const openCover = (page, book) => openBookTab(page, book, "cover", ".cover-tab");
const stored = (page, book) => invoke(page, "load_project", { id: book.id });
const coverJobs = async (page, book) => {
  const reply = await invoke(page, "list_jobs", {});
  return (Array.isArray(reply) ? reply : reply.jobs).filter((j) => j.projectId === book.id && j.command === "generate_cover_image");
};
const card = (page, slot) => page.locator(`.cover-panel-card[data-slot="${slot}"]`);

test("draws the front as a queued job; the preview and the history follow", async () => {
  const images = await imageStandIn(0, coverPicture);
  try {
    await withApp({ hostArgs: ["--openai-url", images.url] }, async (app) => {
      const { page, errors } = app;
      await invoke(page, "save_settings", { patch: openAiImages });
      const book = await coverBook(app, { frontPrompt: "a humpback whale singing under the moon" });
      await openCover(page, book);
      await page.getByRole("heading", { name: "Generate the cover" }).waitFor();
      const back = page.getByRole("button", { name: "Generate back", exact: true });
      assert.equal(await back.isDisabled(), false, "a full wrap can draw its back");
      assert.equal(await page.getByText("No front cover yet").count(), 1);

      await page.getByRole("button", { name: "Generate front", exact: true }).first().click();
      await toastShown(page, "Cover generation queued; you can navigate freely");
      await page.getByText("Front cover generated").waitFor({ timeout: patient(30000) });
      await page.getByRole("button", { name: "Redraw front", exact: true }).waitFor();
      assert.ok((await stored(page, book)).cover.front, "the picture is on the stored cover");
      await page.locator(".cover-sheet .cover-area img").first().waitFor();
      await page.locator(".cover-history-narrow .cover-version.current", { hasText: "On front" }).waitFor();
      assert.equal(await page.getByText("No front cover yet").count(), 0);
      const jobs = await coverJobs(page, book);
      assert.deepEqual(jobs.map((j) => [j.slot, j.status]), [["front", "completed"]]);
      assert.equal(images.requests.length, 1);
      await screenshot(page, "cover-drawn-front.png");
      assert.deepEqual(errors, []);
    });
  } finally {
    await images.close();
  }
});

test("stops a front-then-back run from the tab opened again, without an error", async () => {
  // Each picture takes 10 s, so the front is still being drawn when Stop is
  // pressed, however long a loaded machine takes to get there.
  const images = await imageStandIn(10000, coverPicture);
  try {
    await withApp({ hostArgs: ["--openai-url", images.url] }, async (app) => {
      const { page, errors } = app;
      await invoke(page, "save_settings", { patch: openAiImages });
      const book = await coverBook(app, { frontPrompt: "a whale and a boat" });
      await openCover(page, book);
      await page.getByRole("button", { name: "Both, front first" }).click();
      await page.getByText("Drawing the front cover…").waitFor();

      // Away and back: the running row comes from the book's queued jobs.
      await page.locator(".book-tab", { hasText: "Style" }).click();
      await page.locator(".cover-tab").waitFor({ state: "detached" });
      await page.locator(".book-tab", { hasText: "Cover" }).click();
      await page.getByText("Drawing the front cover…").waitFor();
      await screenshot(page, "cover-drawing.png");
      await page.getByRole("button", { name: "Stop", exact: true }).click();

      await page.getByRole("button", { name: /^(Generate|Redraw) front$/ }).first().waitFor({ timeout: patient(30000) });
      await eventually(async () => (await coverJobs(page, book)).every((j) => !["queued", "running", "cancelling"].includes(j.status)), 30000, "the jobs to end");
      const jobs = await coverJobs(page, book);
      assert.equal(jobs.find((j) => j.slot === "back").status, "cancelled", "the back was not drawn");
      assert.ok(images.requests.length <= 1, "nothing was drawn after the stop");
      await page.waitForTimeout(500);
      assert.equal(await page.locator(".toast-error").count(), 0, "a stopped run shows no error");
      assert.deepEqual(errors, []);
    });
  } finally {
    await images.close();
  }
});

test("a chat-app source is offered without a key, and the browser's failure is the error shown", () =>
  withApp({}, async (app) => {
    const { page } = app;
    await invoke(page, "save_settings", { patch: { imageSource: "chat-app", browserPath: "/nonexistent/browser" } });
    const book = await coverBook(app, { frontPrompt: "a whale" });
    await openCover(page, book);
    await page.getByText("A chat app gives back its own idea of the size", { exact: false }).waitFor();
    await page.getByRole("button", { name: "Generate front", exact: true }).first().click();
    await toastShown(page, /^No browser at \/nonexistent\/browser/, { kind: "error", timeoutMs: 30000 });
    await page.getByRole("button", { name: "Generate front", exact: true }).first().waitFor();
    assert.equal((await stored(page, book)).cover.front ?? null, null);
  }));

test("copies the cover prompts and shows, copies and prompts with the back's layout guide", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    const made = await coverBook(app);
    const book = await invoke(page, "save_project", {
      project: { ...made, cover: { ...made.cover, samples: { ...(made.cover.samples ?? {}), enabled: true, pages: [made.pages[0].id] } } },
    });
    await openCover(page, book);
    await page.getByRole("heading", { name: "Cover prompts" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Generate front", exact: true }).count(), 0, "no key: nothing to draw with");
    const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
    await page.evaluate(() => navigator.clipboard.writeText("before"));

    // A blank front prompt composes nothing and copies nothing.
    const frontPrompt = card(page, "front").getByRole("button", { name: "Front prompt" });
    await frontPrompt.click();
    await toastShown(page, "Write a front cover prompt first", { kind: "error" });
    assert.equal(await clipboard(), "before");

    // The prompt is composed from the text just typed, and the button confirms. The check mark stays
    // 1.4 s and the toast 3.2 s by the page's clock, which stands still while the test reads them.
    await page.getByRole("textbox", { name: "Front cover" }).fill("a whale breaching at dawn");
    await holdClock(page);
    await frontPrompt.click();
    await card(page, "front").locator(".prompt-copy.copied").waitFor();
    await toastShown(page, "Prompt copied");
    assert.match(await clipboard(), /a whale breaching at dawn/);
    await moveClock(page, 1400);
    await card(page, "front").locator(".prompt-copy.copied").waitFor({ state: "detached", timeout: patient(3000) });
    const backPrompt = await (async () => {
      await card(page, "back").getByRole("button", { name: "Back prompt" }).click();
      await card(page, "back").locator(".prompt-copy.copied").waitFor();
      return clipboard();
    })();
    await releaseClock(page);

    // The back's guide reserves the sample card; front-only guides need typeset lettering.
    assert.equal(await card(page, "front").getByRole("button", { name: "Layout guide" }).count(), 0);
    await card(page, "back").getByRole("button", { name: "Layout guide" }).click();
    const sheet = page.getByRole("dialog", { name: "Back layout guide" });
    await sheet.getByText("Paste the guide into the chat as an image attachment").waitFor();
    const picture = sheet.getByRole("img", { name: "Layout guide: the areas the picture keeps clear" });
    await eventually(() => picture.evaluate((img) => img.complete && img.naturalWidth > 0), 10000, "the guide picture");
    await screenshot(page, "cover-layout-guide.png");
    await sheet.getByRole("button", { name: "Copy guide", exact: true }).click();
    await toastShown(page, "Guide copied — paste it into the chat as an image attachment, then copy the guided prompt.");
    assert.ok((await host.clipboard()).png, "the guide picture is on the clipboard");
    await holdClock(page);
    await sheet.getByRole("button", { name: "Copy guided prompt" }).click();
    await sheet.locator(".prompt-copy.copied").waitFor();
    const guided = await clipboard();
    assert.ok(guided.startsWith(backPrompt.trim()) && guided.length > backPrompt.trim().length, "the guided prompt adds the guide's note");
    assert.deepEqual(errors, []);
  }));

test("the folded prompts name the title face and the author; the author is chosen from the library and the front prompt copied", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    const author = await invoke(page, "create_author", { name: "Mira Holt" });
    const made = await coverBook(app, {
      includeTitle: true,
      frontPrompt: "a lighthouse in fog",
      style: "soft ink",
      author: "Old Cover Name",
      lettering: { mode: "typeset" },
    });
    await openCover(page, made);
    const summary = page.locator(".cover-summary");
    await eventually(async () => /set in \S/.test(await summary.innerText()), 15000, "the face from the print report");
    const folded = await summary.innerText();
    assert.match(folded, /Style: soft ink · Title “\u2068Whale Song\u2069” · set in .+ · by \u2068Old Cover Name\u2069/);

    await summary.click();
    await page.getByRole("button", { name: "Copy", exact: true }).first().click();
    await toastShown(page, "Copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "a lighthouse in fog");

    const picker = page.locator(".cover-tab").getByRole("combobox", { name: "Author" });
    await picker.click();
    await page.getByRole("option", { name: /Mira Holt/ }).click();
    await eventually(async () => {
      const book = await stored(page, made);
      return book.authorId === author.id && book.author === "Mira Holt" && !book.cover.author;
    }, 5000, "the library author stored and the cover's own name cleared");
    await page.getByTitle("Hide the prompts and title settings").click();
    assert.match(await summary.innerText(), /by \u2068Mira Holt\u2069$/);
    assert.deepEqual(errors, []);
  }));
