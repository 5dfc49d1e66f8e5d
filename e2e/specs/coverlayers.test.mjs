// The cover's text layer list against the real back end: rows moved by keys and
// by pointer, the weight list and its reset, a web-font preview that fails and is
// retried, and the layer sheet of the touch layout.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { choose, eventually, failCommand, focused, invoke, patient, screenshot, withApp } from "../lib/ui.mjs";
import { writePictures } from "../lib/pictures.mjs";
import { fontServiceStandIn } from "../lib/fontservice.mjs";
import { openBookTab } from "../lib/booktab.mjs";

async function typesetBook({ host, page }) {
  const made = await invoke(page, "create_project", { name: "Ocean Friends: A Colouring Book", authorId: null });
  let book = await invoke(page, "save_project", {
    project: { ...made, cover: { ...made.cover, layout: "full-wrap", includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "drawn" } } },
  });
  const paths = await writePictures(path.join(host.home, "pages"), ["One", "Two"]);
  [book] = await invoke(page, "add_pages", { id: book.id, paths });
  await openBookTab(page, book, "cover", ".cover-tab");
  await choose(page, "By the app");
  await eventually(async () => ((await stored(page, book)).cover.texts ?? []).length > 0, 5000, "the default layers");
  return book;
}

const stored = (page, book) => invoke(page, "load_project", { id: book.id });
/** The front layers top-most first, as [id, order]. */
const frontStack = async (page, book) =>
  (await stored(page, book)).cover.texts
    .filter((t) => t.slot === "front")
    .sort((a, b) => b.order - a.order)
    .map((t) => [t.id, t.order]);
const otherOrders = async (page, book) =>
  (await stored(page, book)).cover.texts.filter((t) => t.slot !== "front").map((t) => [t.id, t.order]);
const frontRows = (page) => page.locator('.text-layer-row[data-slot="front"]');

test("rows move by arrow keys and by a pointer drag past 6 px, keeping the panel's orders", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await typesetBook(app);
    while ((await frontStack(page, book)).length < 3) {
      const count = (await frontStack(page, book)).length;
      await page.getByRole("button", { name: "Add", exact: true }).first().click();
      await page.getByRole("dialog", { name: "Add a text layer" }).getByRole("button", { name: "Add", exact: true }).click();
      await eventually(async () => (await frontStack(page, book)).length === count + 1, 5000, "one more front layer");
    }
    const start = await frontStack(page, book);
    const orders = start.map(([, o]) => o);
    const others = await otherOrders(page, book);

    // ArrowDown on the top-most row's handle moves it one down; the focus stays with it.
    await frontRows(page).first().getByRole("button", { name: /^Reorder / }).focus();
    await page.keyboard.press("ArrowDown");
    const expectedKeys = [start[1][0], start[0][0], ...start.slice(2).map(([id]) => id)].map((id, i) => [id, orders[i]]);
    await eventually(async () => JSON.stringify(await frontStack(page, book)) === JSON.stringify(expectedKeys), 5000, "the key move");
    assert.equal((await focused(page)).text, (await frontRows(page).nth(1).getByRole("button", { name: /^Reorder / }).getAttribute("aria-label")));
    await page.keyboard.press("ArrowUp");
    await eventually(async () => JSON.stringify(await frontStack(page, book)) === JSON.stringify(start), 5000, "the key move back");

    // A press that moves less than 6 px is no drag.
    const handle = frontRows(page).first().locator(".drag-handle");
    const box = await handle.boundingBox();
    const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x, from.y + 5, { steps: 3 });
    await page.mouse.up();

    // Dragging the top-most row onto the last one gives it the lowest order.
    const last = await frontRows(page).last().boundingBox();
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x, last.y + last.height / 2, { steps: 12 });
    assert.equal(await page.locator(".text-layer-row.dragging").count(), 1);
    await page.locator(".text-layer-row.drop-below").waitFor();
    await screenshot(page, "cover-layer-rows-drag.png");
    await page.mouse.up();
    const dropped = [...start.slice(1).map(([id]) => id), start[0][0]].map((id, i) => [id, orders[i]]);
    await eventually(async () => JSON.stringify(await frontStack(page, book)) === JSON.stringify(dropped), 5000, "the drop");
    assert.deepEqual(await otherOrders(page, book), others);
    assert.deepEqual(errors, []);
  }));

test("a curated face's layer offers its own weight, and a weight it lacks goes back to the face's own", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await typesetBook(app);
    const fonts = await invoke(page, "cover_fonts");
    const face = fonts.find((f) => !f.isCompanion && f.weight !== 800);
    const current = await stored(page, book);
    const title = current.cover.texts.find((t) => t.role === "title" && t.slot === "front");
    title.font = face.family;
    title.customFont = false;
    title.weight = 800;
    await invoke(page, "save_project", { project: current });
    await openBookTab(page, book, "cover", ".cover-tab");
    await page.getByRole("button", { name: /^Title / }).click();

    const weight = page.getByRole("combobox", { name: "Weight" });
    await eventually(async () => {
      const t = (await stored(page, book)).cover.texts.find((l) => l.id === title.id);
      return t.weight === null && t.font === face.family;
    }, 5000, "the weight reset");
    assert.deepEqual(await weight.locator("option").allInnerTexts(), ["The face’s own", String(face.weight)]);
    await page.getByText(`Bundled weight: ${face.weight}.`).waitFor();
    await weight.selectOption(String(face.weight));
    await eventually(async () => (await stored(page, book)).cover.texts.find((l) => l.id === title.id).weight === face.weight, 5000, "the bundled weight");
    assert.deepEqual(errors, []);
  }));

// The font service answers the catalogue; the preview of a face fails once as the
// back end reports an unreachable service, then loads on the row's retry. (The
// back end fetches font files over https only, so the retried face is one the
// program ships, which it serves without the network.)
test("a web-font preview that fails says so, and choosing the row retries and keeps the face", async () => {
  const service = await fontServiceStandIn([{ family: "Oregano", category: "DISPLAY", weights: ["400"] }]);
  try {
    await withApp({ hostArgs: ["--fonts-url", service.url] }, async (app) => {
      const { page, errors } = app;
      const book = await typesetBook(app);
      await page.getByRole("button", { name: /^Title / }).click();
      const letThrough = await failCommand(page, "preview_font", "cannot reach the Google Fonts service");
      await page.getByRole("button", { name: "Search all Google Fonts…" }).click();
      const dialog = page.getByRole("dialog", { name: "Google Fonts" });
      await dialog.getByText("Preview unavailable. Tap to retry.").waitFor({ timeout: patient(15000) });

      // Tab wraps inside the dialog both ways.
      await dialog.getByRole("textbox", { name: "Search Google Fonts" }).focus();
      await page.keyboard.press("Shift+Tab");
      assert.equal((await focused(page)).inDialog, "Google Fonts");
      await page.keyboard.press("Tab");
      assert.equal((await focused(page)).text, "Search Google Fonts");

      // Still failing: the choice reports the failure and keeps the dialog open.
      await dialog.locator(".font-row", { hasText: "Oregano" }).click();
      await dialog.getByRole("alert").getByText("cannot reach the Google Fonts service").waitFor();

      await letThrough();
      await dialog.locator(".font-row", { hasText: "Oregano" }).click();
      await dialog.waitFor({ state: "hidden" });
      await eventually(async () => {
        const title = (await stored(page, book)).cover.texts.find((t) => t.role === "title" && t.slot === "front");
        return title.font === "Oregano" && title.customFont === true && title.weight === 400;
      }, 10000, "the retried face on the title layer");
      assert.deepEqual(errors, []);
    });
  } finally {
    await service.close();
  }
});

test("on a phone a row opens the layer sheet with the preview; Escape closes a font dialog above it first", () =>
  withApp(
    {
      viewport: { width: 390, height: 844 },
      before: (page) =>
        page.route("**/__folvyn/invoke/platform_info", async (route) => {
          const reply = await route.fetch();
          const body = await reply.json();
          await route.fulfill({ response: reply, json: { ...body, value: { ...body.value, mobile: true } } });
        }),
    },
    async (app) => {
      const { page, errors } = app;
      const book = await typesetBook(app);
      const row = frontRows(page).filter({ has: page.getByRole("button", { name: /^Title / }) });
      await row.getByRole("button", { name: "Edit" }).waitFor();
      await row.locator(".text-layer-main").click();
      const sheet = page.getByRole("dialog", { name: "Front · Title" });
      await sheet.locator(".text-layer-preview .cover-panel-preview .cover-sheet").waitFor();
      await sheet.getByRole("button", { name: "Duplicate" }).waitFor();
      await screenshot(page, "cover-layer-sheet-phone.png");

      await sheet.getByRole("button", { name: /^Font: / }).click();
      const picker = page.getByRole("dialog", { name: "Choose a font" });
      await picker.waitFor();
      await page.keyboard.press("Escape");
      await picker.waitFor({ state: "hidden" });
      assert.equal(await sheet.isVisible(), true);

      const before = (await stored(page, book)).cover.texts.length;
      await sheet.getByRole("button", { name: "Delete" }).click();
      await sheet.waitFor({ state: "hidden" });
      await eventually(async () => (await stored(page, book)).cover.texts.length === before - 1, 5000, "the layer deleted");
      assert.deepEqual(errors, []);
    },
  ));
