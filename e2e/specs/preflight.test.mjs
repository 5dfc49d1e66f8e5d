// The print preflight against the real back end: pictures too small for the
// store's 300 ppi and colour art in a black-ink book, told when they are
// imported, listed once on the Export tab with their pages as links into the
// lightbox, chipped on the design cards; a cover picture that keeps its shape
// with its resolution on its panel; spine lettering that never overprints.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { eventually, invoke, screenshot, withApp } from "../lib/ui.mjs";
import { pngBytes, writePictures } from "../lib/pictures.mjs";
import { openBookTab } from "../lib/booktab.mjs";

const stored = (page, book) => invoke(page, "load_project", { id: book.id });

test("weak pages are told on import, listed once on Export with links into the lightbox, and chipped on their cards", () =>
  withApp({}, async ({ page, host, errors }) => {
    const made = await invoke(page, "create_project", { name: "Soft Prints", authorId: null });
    const paths = await writePictures(path.join(host.home, "fixture"), ["Owl", "Fox"]);
    const [book, warnings] = await invoke(page, "add_pages", { id: made.id, paths });
    assert.equal(book.pages.length, 2);
    assert.equal(warnings.length, 2);
    assert.match(warnings[0], /^2 pages print below 200 ppi and will look soft or blocky: “Owl” \(\d+ ppi\), “Fox” \(\d+ ppi\)\.$/);
    assert.equal(warnings[1], "2 pages have colour art in a black-ink interior and will print in grey: “Owl”, “Fox”.");

    await openBookTab(page, book, "export", ".export-tab");
    await page.getByText("2 of 2 designs below the store's 300 ppi").waitFor();
    const list = page.locator(".preflight-list");
    await list.getByText("2 pages print below 200 ppi and will look soft or blocky:").waitFor();
    // Each problem is said once: the structured item, not also its plain sentence.
    assert.equal(await list.getByText(/below 200 ppi/).count(), 1);
    assert.equal(await list.getByText(/colour art in a black-ink interior/).count(), 1);
    await screenshot(page, "export-preflight.png");

    await list.getByRole("button", { name: /^Fox \(\d+ ppi\)$/ }).click();
    await page.getByRole("dialog", { name: "Fox" }).waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".page-card .ppi-chip").first().waitFor();
    assert.equal(await page.locator(".page-card .ppi-chip.badge-low").count(), 2);
    assert.deepEqual(errors, []);
  }));

test("a picked cover picture keeps its shape and shows the resolution it prints at", () =>
  withApp({}, async ({ page, host, errors }) => {
    const made = await invoke(page, "create_project", { name: "Square Front", authorId: null });
    assert.equal(made.cover.fillPanels, false);
    const picture = path.join(host.home, "front.png");
    await writeFile(picture, pngBytes(713, 733, [37, 99, 235]));
    await invoke(page, "set_cover_image", { id: made.id, slot: "front", path: picture });
    const report = await invoke(page, "geometry", { id: made.id });
    assert.equal(report.coverResolutions.length, 1);
    // Kept whole, the 733 px height spans the panel's 9.25 in or so.
    assert.ok(report.coverResolutions[0].ppi > 70 && report.coverResolutions[0].ppi < 120, String(report.coverResolutions[0].ppi));
    assert.ok(report.preflight.some((w) => w.kind === "resolution" && w.panels[0]?.panel === "front" && w.severity === "strong"));

    await openBookTab(page, made, "cover", ".cover-tab");
    await page.locator('.cover-panel-card[data-slot="front"] .panel-ppi', { hasText: /^Prints at \d+ ppi \(the store asks for 300\)$/ }).waitFor();
    await openBookTab(page, made, "export", ".export-tab");
    await page.getByText(/^Front cover at \d+ ppi$/).waitFor();
    await page.locator(".preflight-list").getByText(/^The front cover picture prints at \d+ ppi, below 200 ppi/).waitFor();
    assert.deepEqual(errors, []);
  }));

test("spine title and author from the presets never overprint; an overlap is a preflight warning", () =>
  withApp({}, async ({ page, errors }) => {
    const made = await invoke(page, "create_project", { name: "Thick Book", authorId: null });
    const title = await invoke(page, "cover_text_preset", { role: "title", slot: "spine", existing: [] });
    const author = await invoke(page, "cover_text_preset", { role: "author", slot: "spine", existing: [title] });
    const cover = {
      ...made.cover,
      title: "Thick Book",
      author: "Ada Lovelace",
      lettering: { ...made.cover.lettering, mode: "typeset" },
      texts: [title, author],
    };
    const book = await invoke(page, "save_project", { project: { ...made, pageCountOverride: 300, cover } });
    const overlaps = async () =>
      (await invoke(page, "geometry", { id: book.id })).preflight.filter((w) => w.kind === "lettering-overlap");
    assert.deepEqual(await overlaps(), []);

    // The same box for both, as the presets used to give them.
    const same = { ...author, x: title.x, y: title.y, w: title.w, h: title.h, anchor: title.anchor };
    await invoke(page, "save_project", { project: { ...(await stored(page, book)), cover: { ...cover, texts: [title, same] } } });
    const found = await overlaps();
    assert.equal(found.length, 1);
    assert.equal(found[0].severity, "strong");
    assert.equal(found[0].panels[0].panel, "spine");
    await openBookTab(page, book, "export", ".export-tab");
    await page.locator(".preflight-list").getByText(/the words would print over each other/).waitFor();
    await eventually(async () => (await page.locator(".preflight-list .severity-strong").count()) >= 1);
    assert.deepEqual(errors, []);
  }));
