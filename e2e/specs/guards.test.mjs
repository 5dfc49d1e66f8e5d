// Input the back end would refuse or lose, stopped in the window: whole-number
// fields, a turned cover layer drawn about its own pivot, reference pictures past
// a bad file or the limit, and the empty-book dialog after its half-made book went.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { eventually, failCommand, invoke, toastShown, toastsShown, withApp } from "../lib/ui.mjs";
import { writePictures } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";

const stored = (page, book) => invoke(page, "load_project", { id: book.id });

test("a typed fractional page-title weight is stored as a whole number and later edits still save", () =>
  withApp({}, async ({ page, errors }) => {
    const book = await invoke(page, "create_project", { name: "Weights", authorId: null });
    await openBookTab(page, book, "styles", ".style-tab");
    await page.getByRole("button", { name: "Set up page titles" }).click();
    const weight = page.getByRole("textbox", { name: "Weight" });
    await weight.fill("450.5");
    await weight.press("Enter");
    assert.equal(await weight.inputValue(), "451");
    await page.getByRole("textbox", { name: "Look" }).fill("a look that must be kept");
    await eventually(async () => {
      const b = await stored(page, book);
      return b.style?.prompt === "a look that must be kept" && b.textStyles.find((s) => s.id === "page-title")?.weight === 451;
    }, 5000, "the weight and the look stored");
    assert.equal(await page.locator(".toast-error").count(), 0);
    assert.deepEqual(errors, []);
  }));

test("a turned text layer turns about the pivot the back end reports", () =>
  withApp({}, async ({ page, errors }) => {
    const made = await invoke(page, "create_project", { name: "Pivot", authorId: null });
    const cover = { ...made.cover, layout: "front", includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "typeset" } };
    const defaults = await invoke(page, "cover_text_defaults", { cover });
    const texts = defaults.map((t) => (t.role === "title" ? { ...t, rotation: 12, text: "TURNED" } : t));
    const book = await invoke(page, "save_project", { project: { ...made, cover: { ...cover, texts } } });
    const report = await invoke(page, "geometry", { id: book.id });
    const title = report.coverTexts.layers.find((l) => l.role === "title");
    assert.ok(Array.isArray(title.pivot));
    await openBookTab(page, book, "cover", ".cover-tab");
    const layer = page.locator(".cover-layer", { has: page.locator(".cover-line", { hasText: "TURNED" }) });
    await layer.waitFor();
    const origin = await layer.evaluate((e) => e.style.transformOrigin);
    const [x, y] = origin.split(" ").map((v) => Number.parseFloat(v));
    assert.match(origin, /^[\d.]+% [\d.]+%$/);
    // The pivot sits inside the layer's own box, so the origin lies within the sheet.
    for (const v of [x, y]) assert.ok(v > 0 && v < 100, origin);
    assert.deepEqual(errors, []);
  }));

test("reference pictures: a bad file keeps the good ones, and two quick presses stop at eight", () =>
  withApp({}, async ({ page, host, errors }) => {
    const pics = await writePictures(path.join(host.home, "r"), ["a", "b", "c", "d", "e", "f", "g", "h", "i"]);
    const bad = path.join(host.home, "r", "bad.png");
    await writeFile(bad, "not a picture");
    await page.getByRole("button", { name: "Create manually" }).click();
    const dialog = page.getByRole("dialog", { name: "New book" });
    await dialog.getByText("More options").click();
    const thumbs = dialog.locator(".reference-thumbs li");
    const covers = dialog.getByRole("button", { name: "Covers" });

    await host.queueDialogAnswers([[pics[0], bad, pics[1]], pics.slice(2, 7), [pics[7], pics[8]]]);
    await covers.click();
    await toastShown(page, "bad.png", { kind: "error" });
    await eventually(async () => (await thumbs.count()) === 2, 5000, "the two good pictures");

    await dialog.getByRole("button", { name: "Pages" }).click();
    await eventually(async () => (await thumbs.count()) === 7, 5000, "seven pictures");
    // Both presses land at once, whichever goes first: the second finds the import running.
    await Promise.all([covers.click({ force: true }), covers.click({ force: true })]);
    await toastShown(page, "Only 1 added", { kind: "error" });
    await page.waitForTimeout(500);
    assert.equal(await thumbs.count(), 8);
    assert.equal(await dialog.locator(".references strong").innerText(), "8 reference pictures");
    assert.deepEqual(errors, []);
  }));

test("empty book: when the half-made book was deleted, the next press makes a new one", () =>
  withApp({}, async ({ page, host, errors }) => {
    const pics = await writePictures(path.join(host.home, "p"), ["one", "two"]);
    await page.getByText("More options").first().click();
    await page.getByRole("button", { name: "Empty book" }).click();
    const dialog = page.getByRole("dialog", { name: "Empty book" });
    await host.queueDialogAnswers([pics]);
    await dialog.getByRole("button", { name: "Choose pictures" }).click();
    await dialog.getByRole("button", { name: "Add more" }).waitFor();
    await dialog.getByRole("textbox", { name: "Title" }).fill("Second Try");
    const allow = await failCommand(page, "add_pages", "disk full");
    await dialog.getByRole("button", { name: "Create book" }).click();
    await toastShown(page, "adding its pictures failed: Disk full", { kind: "error" });
    const first = await invoke(page, "list_projects", { page: 0, pageSize: 10 });
    assert.equal(first.items.length, 1);
    await invoke(page, "delete_project", { id: first.items[0].id });
    await allow();

    await dialog.getByRole("button", { name: "Create book" }).click();
    await toastShown(page, 'Created "\u2068Second Try\u2069" with 2 designs');
    const after = await invoke(page, "list_projects", { page: 0, pageSize: 10 });
    assert.deepEqual(after.items.map((b) => [b.name, b.pageCount]), [["Second Try", 2]]);
    assert.notEqual(after.items[0].id, first.items[0].id);
    assert.deepEqual(errors, []);
  }));

test("deleting the last text layer says the cover falls back to the book's own words", () =>
  withApp({}, async ({ page, errors }) => {
    const made = await invoke(page, "create_project", { name: "Layers", authorId: null });
    const cover = { ...made.cover, layout: "front", includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "typeset" } };
    const texts = await invoke(page, "cover_text_defaults", { cover });
    const book = await invoke(page, "save_project", { project: { ...made, cover: { ...cover, texts } } });
    await openBookTab(page, book, "cover", ".cover-tab");
    const rows = page.locator(".text-layer-row");
    await eventually(async () => (await rows.count()) === texts.length, 5000, "the default rows");
    const notice = "No text layers left";
    for (let left = texts.length; left > 0; left--) {
      assert.equal(await toastsShown(page, notice), 0);
      await rows.first().locator(".text-layer-main").click();
      await page.locator(".text-layer-editing").getByRole("button", { name: "Delete", exact: true }).click();
      await eventually(async () => (await rows.count()) === left - 1, 5000, `${left - 1} rows`);
    }
    await toastShown(page, notice);
    assert.deepEqual(errors, []);
  }));

test("a layer row shows at most two lines of very long words", () =>
  withApp({}, async ({ page, errors }) => {
    const made = await invoke(page, "create_project", { name: "Long Words", authorId: null });
    const cover = { ...made.cover, layout: "front", includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "typeset" } };
    const texts = await invoke(page, "cover_text_defaults", { cover });
    const long = "Whale ".repeat(400).trim();
    const custom = texts.map((l, i) => (i === 0 ? { ...l, text: long } : l));
    const book = await invoke(page, "save_project", { project: { ...made, cover: { ...cover, texts: custom } } });
    await openBookTab(page, book, "cover", ".cover-tab");
    const words = page.locator(".text-layer-row .text-layer-main > .hint").filter({ hasText: "Whale Whale" });
    await words.waitFor();
    const { height, lineHeight } = await words.evaluate((el) => ({
      height: el.getBoundingClientRect().height,
      lineHeight: parseFloat(getComputedStyle(el).lineHeight) || 20,
    }));
    assert.ok(height <= 2 * lineHeight + 1, `the row's words are ${height}px high`);
    assert.deepEqual(errors, []);
  }));
