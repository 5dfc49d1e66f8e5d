// The lightbox's earlier drawings and the outside-editor round trip, against
// the real back end: the test host records what it was asked to open.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { eventually, gate, invoke, toastShown, toastsShown, unavailable, withApp } from "../lib/ui.mjs";
import { pngBytes, writePictures } from "../lib/pictures.mjs";
import { openLightbox } from "../lib/booktab.mjs";

async function bookWith({ host, page }, names) {
  const made = await invoke(page, "create_project", { name: "History Book", authorId: null });
  const paths = await writePictures(path.join(host.home, "fixture"), names);
  const [book, errors] = await invoke(page, "add_pages", { id: made.id, paths });
  assert.equal(book.pages.length, names.length, errors.join("\n")); // the rest are print notes
  return book;
}

const stored = (page, book) => invoke(page, "load_project", { id: book.id });

test("a page saved in the outside editor is picked up once and the lightbox shows the new file", () =>
  withApp({}, async (app) => {
    const { page, host } = app;
    const book = await bookWith(app, ["Owl", "Fox"]);
    const box = await openLightbox(page, book, 0, "Owl");
    await box.getByRole("button", { name: "Edit", exact: true }).click();
    await toastShown(page, "Opened for editing — save in that app and the page updates here");
    const editing = box.getByRole("button", { name: "Editing…" });
    assert.equal(await editing.isDisabled(), true);
    const { edited } = await host.record();
    assert.equal(edited.length, 1);
    assert.equal(path.basename(edited[0]), book.pages[0].file);

    // Walking to another page keeps watching the one opened; saving the file ends the watch.
    await page.keyboard.press("ArrowRight");
    const fox = page.getByRole("dialog", { name: "Fox" });
    assert.equal(await fox.getByRole("button", { name: "Editing…" }).isDisabled(), true);
    await writeFile(edited[0], pngBytes(240, 300, [20, 20, 20]));
    await toastShown(page, "Edit picked up — border and tracing re-applied", { timeoutMs: 6000 });
    await fox.getByRole("button", { name: "Edit", exact: true }).waitFor();
    await page.keyboard.press("ArrowLeft");
    await box.getByText("240 × 300 px").waitFor();
    assert.equal((await stored(page, book)).pages[0].metrics.width, 240);
    await page.waitForTimeout(1700);
    assert.equal(await toastsShown(page, "Edit picked up"), 1);
  }));

test("choosing an earlier drawing makes it the page's drawing, and a page without history shows none", () =>
  withApp({}, async (app) => {
    const { page, host } = app;
    const book = await bookWith(app, ["Owl", "Fox"]);
    const owl = book.pages[0];
    const [redrawn] = await writePictures(path.join(host.home, "redrawn"), ["Owl again"]);
    const replaced = await invoke(page, "replace_page_art", { id: book.id, pageId: owl.id, path: redrawn });
    const newFile = replaced.pages[0].file;
    assert.notEqual(newFile, owl.file);

    const box = await openLightbox(page, book, 0, "Owl");
    const strip = box.locator(".versions-strip");
    await strip.getByText("2 drawings of this page").waitFor();
    const tiles = strip.locator(".version-tile");
    assert.equal(await tiles.count(), 2);
    assert.match(await tiles.nth(0).getAttribute("title"), /^In the book now · 120×150px/);
    assert.equal(await unavailable(tiles.nth(0)), true);
    assert.doesNotMatch(await tiles.nth(0).getAttribute("title"), /Click/, "the drawing in the book is not offered");
    assert.equal(await tiles.nth(0).locator(".version-tag").textContent(), "Active");
    assert.match(await tiles.nth(1).getAttribute("title"), /\nClick to make this the active design$/);

    // The earlier drawing's facts are its tile's description, and its DPI is what the page prints at once chosen.
    const facts = await page.locator(`[id="${await tiles.nth(1).getAttribute("aria-describedby")}"]`).textContent();
    assert.match(facts, /^replaced by hand · 120×150px · \d+ DPI/);
    const tileDpi = /(\d+) DPI/.exec(facts)[1];
    // A sighted keyboard user reads them under the strip while the tile has the focus, as a pointer does on hover.
    await tiles.nth(1).focus();
    assert.equal(await strip.locator(".version-focus-facts").textContent(), facts);
    await tiles.nth(0).focus();
    assert.match(await strip.locator(".version-focus-facts").textContent(), /^In the book now · 120×150px/);
    assert.match(await strip.locator("p.hint").last().textContent(), /Tab to it for what produced it, its size and its DPI\.$/);

    await tiles.nth(1).click();
    await toastShown(page, "Made it the active drawing");
    const chip = page.locator(".page-card").nth(0).locator(".ppi-chip");
    await eventually(async () => (await chip.count()) === 1 && (await chip.textContent()) === `${tileDpi} ppi`, 10000, `the card at the tile's ${tileDpi} DPI`);
    await eventually(async () => (await stored(page, book)).pages[0].file === owl.file, 5000, "the earlier file to be current");
    await eventually(async () => (await unavailable(tiles.nth(0))) && !(await unavailable(tiles.nth(1))), 5000, "the strip to follow");
    const versions = await invoke(page, "page_versions", { id: book.id, pageId: owl.id });
    assert.deepEqual(
      versions.map((v) => [v.file, v.current]),
      [
        [owl.file, true],
        [newFile, false],
      ],
    );

    // Owl's drawings are not shown as Fox's while Fox's are asked for, nor after.
    const asked = gate();
    await page.route("**/__folvyn/invoke/page_versions", async (route) => {
      if (route.request().postDataJSON().pageId === book.pages[1].id) await asked.until;
      await route.continue();
    });
    await page.keyboard.press("ArrowRight");
    const fox = page.getByRole("dialog", { name: "Fox" });
    await fox.waitFor();
    await fox.getByRole("button", { name: "Edit", exact: true }).waitFor();
    assert.equal(await fox.locator(".versions-strip").count(), 0);
    const answered = page.waitForResponse(
      (response) => response.url().endsWith("/page_versions") && response.request().postDataJSON().pageId === book.pages[1].id,
    );
    asked.open();
    await answered;
    assert.equal(await fox.locator(".versions-strip").count(), 0);
  }));
