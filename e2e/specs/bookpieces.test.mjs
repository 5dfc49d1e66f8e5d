// Pieces of the home and book screens against the real back end: importing a
// book ZIP, the modal lightbox, the book header's AI log and actions sheet, the
// tools of a design card, tracing pictures imported into a monochrome book,
// and retrying cover fonts that were not downloaded.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { copyFile, mkdir, writeFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { bookTotal, choose, eventually, focused, invoke, patient, screenshot, toastShown, toastsShown, unavailable, withApp } from "../lib/ui.mjs";
import { pngBytes, writePictures } from "../lib/pictures.mjs";
import { holdClock, releaseClock } from "../lib/clock.mjs";
import { openBookTab } from "../lib/booktab.mjs";
import { fontServiceStandIn } from "../lib/fontservice.mjs";

async function bookWith({ host, page }, name, pictures, extra = {}) {
  const made = await invoke(page, "create_project", { name, authorId: null });
  const paths = await writePictures(path.join(host.home, "fixture", name), pictures);
  const [book, errors] = await invoke(page, "add_pages", { id: made.id, paths });
  assert.equal(book.pages.length, pictures.length, errors.join("\n")); // the rest are print notes
  return invoke(page, "save_project", { project: { ...book, ...extra } });
}

const shippedFace = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "assets", "fonts", "cover", "oregano-400.ttf");
const stored = (page, book) => invoke(page, "load_project", { id: book.id });

test("Import book ZIP: a book archive opens its book, a library archive stays home, a broken file opens nothing", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    const owls = await bookWith(app, "Owls", ["Barn owl", "Snowy owl"]);
    await invoke(page, "insert_page", { id: owls.id, kind: "artwork", before: null, copyrightText: "" });
    await bookWith(app, "Foxes", ["Red fox"]);
    const bookZip = path.join(host.home, "owls.zip");
    const libraryZip = path.join(host.home, "library.zip");
    await invoke(page, "export_book_zip", { id: owls.id, path: bookZip });
    assert.equal(await invoke(page, "export_all_books", { path: libraryZip }), 2);
    const broken = path.join(host.home, "broken.zip");
    await writeFile(broken, "this is not a zip archive");
    await page.reload();
    const button = page.getByRole("button", { name: "Import book ZIP" });

    // Cancelling the picker does nothing.
    await host.queueDialogAnswers([null]);
    await button.click();
    await eventually(async () => (await host.record()).dialogs.length === 1, 5000, "the picker");
    assert.equal(await bookTotal(page), 2);

    // A library archive: its books join the list, the home screen stays.
    await host.queueDialogAnswers([libraryZip]);
    await button.click();
    await toastShown(page, "Imported 2 books");
    await eventually(async () => (await page.locator(".book-row").count()) === 4, 5000, "four rows");
    assert.equal(await page.locator(".book-title").count(), 0);

    // A file that is no archive: an error that can be copied, no new book, nothing opened.
    await host.queueDialogAnswers([broken]);
    await button.click();
    const failure = page.locator(".toast-error").first();
    await failure.waitFor();
    await failure.getByRole("button", { name: "Copy error" }).waitFor();
    assert.equal(await bookTotal(page), 4);
    assert.equal(await page.locator(".book-title").count(), 0);

    // A book archive opens its book; the button is busy while the import runs.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route("**/__folvyn/invoke/import_zip", async (route) => {
      await held;
      await route.continue();
    });
    await host.queueDialogAnswers([bookZip]);
    await button.click();
    await eventually(async () => (await button.getAttribute("aria-busy")) === "true" && (await button.isDisabled()), 5000, "busy");
    release();
    await toastShown(page, "Imported \u2068Owls\u2069 — 2 of 3 pages have artwork");
    await page.locator(".book-title", { hasText: "Owls" }).waitFor();
    assert.equal(await bookTotal(page), 5);
    assert.deepEqual(errors, []);
  }));

/** Writes a ZIP of the entries, each [name, text], with Python's zipfile. */
function writeZip(file, entries) {
  const write = "import json, sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n    for name, text in json.loads(sys.argv[2]): z.writestr(name, text)";
  return promisify(execFile)("python3", ["-c", write, file, JSON.stringify(entries)]);
}

// A book ZIP whose book file is damaged says so in the interface's language, not in the JSON
// reader's English.
test("Import book ZIP of a damaged book file says that the book file cannot be read, in Arabic", () =>
  withApp({ lang: "ar" }, async ({ page, host, errors }) => {
    const damaged = path.join(host.home, "damaged.zip");
    const manifest = JSON.stringify({ format: "vellora-book", version: 1, project: "project.json" });
    await writeZip(damaged, [
      ["book.json", manifest],
      ["project.json", "{ not json"],
    ]);
    await page.reload();
    await host.queueDialogAnswers([damaged]);
    await page.getByRole("button", { name: "استيراد ZIP لكتاب" }).click();
    const failure = page.locator(".toast-error").first();
    await failure.waitFor();
    assert.equal(await failure.locator(".toast-text").textContent(), "تعذّرت قراءة ملف الكتاب \u2068project.json\u2069 في ملف ZIP هذا.");
    assert.equal(await bookTotal(page), 0);
    assert.deepEqual(errors, []);
  }));

test("the lightbox holds the focus while open and gives it back to its card", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await bookWith(app, "Focus Book", ["Heron", "Stork"]);
    await openBookTab(page, book, "pages", ".designs-tab");
    const opener = page.locator(".page-card").nth(1).getByRole("button", { name: "Open full size" });
    await opener.focus();
    const before = await focused(page);
    await page.keyboard.press("Enter");
    const box = page.getByRole("dialog", { name: "Stork" });
    await box.waitFor();
    await eventually(async () => (await focused(page)).inDialog === "Stork", 3000, "the focus in the lightbox");
    // Tab goes round the lightbox's own controls and never reaches the cards behind it.
    const seen = new Set();
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press("Tab");
      const now = await focused(page);
      assert.equal(now.inDialog, "Stork", `Tab ${i + 1} left the lightbox for ${now.text}`);
      seen.add(now.text);
    }
    assert.ok(seen.has("Close"), "the walk passed the close button");
    assert.equal(await page.locator(".designs-tab .page-card").first().evaluate((el) => Boolean(el.closest("[inert]"))), true);

    // Disabled buttons read as such: no fill, unlike an enabled one beside them.
    const looks = await box.evaluate((root) =>
      [...root.querySelectorAll(".btn:not(.btn-ghost)")].map((b) => ({ disabled: b.disabled, fill: getComputedStyle(b).backgroundColor })),
    );
    const fills = (disabled) => new Set(looks.filter((b) => b.disabled === disabled).map((b) => b.fill));
    assert.ok(fills(true).size > 0 && fills(false).size > 0);
    assert.deepEqual([...fills(true)], ["rgba(0, 0, 0, 0)"]);
    assert.ok(![...fills(false)].includes("rgba(0, 0, 0, 0)"));

    await page.keyboard.press("Escape");
    await box.waitFor({ state: "hidden" });
    await eventually(async () => (await focused(page)).id === before.id, 3000, "the focus back on the card");
    assert.equal(await page.locator(".designs-tab [inert]").count(), 0);
    assert.deepEqual(errors, []);
  }));

test("the book header opens the book's AI log and the Book actions sheet", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await bookWith(app, "Header Book", ["Lark"]);
    await openBookTab(page, book, "pages", ".page-card");
    await page.getByRole("button", { name: "AI activity and costs" }).click();
    const log = page.getByRole("dialog", { name: "AI activity" });
    await log.waitFor();
    assert.equal(await log.getByRole("button", { name: "This book" }).getAttribute("aria-pressed"), "true");
    await page.keyboard.press("Escape");
    await log.waitFor({ state: "hidden" });

    // Rename the page, then undo it from the sheet, whose entries close it.
    await page.getByRole("textbox", { name: "Page name" }).fill("Skylark");
    await eventually(async () => (await stored(page, book)).pages[0].name === "Skylark", 5000, "the rename saved");
    const openSheet = async () => {
      await page.getByRole("button", { name: "Book actions" }).click();
      const sheet = page.getByRole("dialog", { name: "Book actions" });
      await sheet.waitFor();
      return sheet;
    };
    let sheet = await openSheet();
    await sheet.getByText("Header Book").waitFor();
    await sheet.getByText("Line art").waitFor();
    assert.equal(await sheet.getByRole("button", { name: "Redo" }).isDisabled(), true);
    await screenshot(page, "book-actions.png");
    await sheet.getByRole("button", { name: /^Undo: / }).click();
    await sheet.waitFor({ state: "hidden" });
    await eventually(async () => (await stored(page, book)).pages[0].name === "Lark", 5000, "the undo stored");

    sheet = await openSheet();
    await sheet.getByRole("button", { name: "AI log" }).click();
    await log.waitFor();
    await page.keyboard.press("Escape");
    await log.waitFor({ state: "hidden" });

    sheet = await openSheet();
    await sheet.getByRole("button", { name: "Settings" }).click();
    await page.locator(".settings-screen").waitFor();
    assert.deepEqual(errors, []);
  }));

test("a design card marks a page not drawn yet, hands its artwork to the outside editor and copies the full prompt", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    let book = await bookWith(app, "Card Book", ["Owl"]);
    book = await invoke(page, "insert_page", { id: book.id, kind: "artwork", before: null, copyrightText: "" });
    book = await invoke(page, "save_project", {
      project: { ...book, pages: book.pages.map((p, i) => (i === 1 ? { ...p, name: "Moth", prompt: "a moth on a lamp" } : p)) },
    });
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await openBookTab(page, book, "pages", ".designs-tab");
    const [owl, moth] = [page.locator(".page-card").nth(0), page.locator(".page-card").nth(1)];
    await moth.getByText("Not drawn yet").waitFor();
    assert.equal(await owl.getByText("Not drawn yet").count(), 0);
    assert.equal(await moth.getByRole("button", { name: "Edit", exact: true }).count(), 0, "nothing to edit on an undrawn page");

    // The full prompt is the one an image model receives, not only the subject.
    await moth.hover();
    await moth.getByRole("button", { name: /^The full prompt — subject, style/ }).click();
    await toastShown(page, "Prompt copied");
    const composed = await invoke(page, "compose_prompt", { id: book.id, pageId: book.pages[1].id });
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), composed.text.trim());
    assert.notEqual(composed.text.trim(), "a moth on a lamp");

    // Edit: the file goes to the editor, the card says so until the saved file is picked up, once.
    const edit = owl.getByRole("button", { name: "Edit", exact: true });
    await edit.click();
    await toastShown(page, "Opened for editing — save in that app and the page updates here");
    await owl.getByText("Editing elsewhere — save it and this updates").waitFor();
    assert.equal(await edit.isDisabled(), true);
    const { edited } = await host.record();
    assert.deepEqual(edited.map((p) => path.basename(p)), [book.pages[0].file]);
    await screenshot(page, "card-editing.png");
    await writeFile(edited[0], pngBytes(240, 300, [20, 20, 20]));
    await toastShown(page, "Edit picked up — border and tracing re-applied", { timeoutMs: 6000 });
    await owl.getByText("Editing elsewhere").waitFor({ state: "hidden" });
    assert.equal(await edit.isDisabled(), false);
    assert.equal((await stored(page, book)).pages[0].metrics.width, 240);
    await page.waitForTimeout(1700);
    assert.equal(await toastsShown(page, "Edit picked up"), 1);
    assert.deepEqual(errors, []);
  }));

test("a design card opens its earlier drawings and puts one back", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    const book = await bookWith(app, "Drawings Book", ["Owl", "Fox"]);
    const owl = book.pages[0];
    const [redrawn] = await writePictures(path.join(host.home, "redrawn"), ["Owl again"]);
    const replaced = await invoke(page, "replace_page_art", { id: book.id, pageId: owl.id, path: redrawn });
    await openBookTab(page, book, "pages", ".designs-tab");
    const card = page.locator(".page-card").nth(0);
    assert.equal(await page.locator(".page-card").nth(1).getByRole("button", { name: /earlier drawing/ }).count(), 0);
    const count = card.getByRole("button", { name: "1 earlier drawing — nothing is ever written over; click to see them and switch the active one" });
    await count.click();
    const tiles = card.locator(".version-tile");
    await eventually(async () => (await tiles.count()) === 2, 5000, "two drawings");
    assert.equal(await tiles.nth(0).locator(".version-tag").textContent(), "now");
    assert.equal(await unavailable(tiles.nth(0)), true);
    assert.doesNotMatch(await tiles.nth(0).getAttribute("title"), /Click/, "the drawing in the book is not offered");
    assert.match(await tiles.nth(0).getAttribute("title"), /^This is the drawing in the book now · 120×150px/);
    assert.match(await tiles.nth(1).getAttribute("title"), /^replaced by hand · .*\nClick to make this the page's drawing$/);
    assert.doesNotMatch(await tiles.nth(1).getAttribute("title"), /DPI/);
    await tiles.nth(1).click();
    await toastShown(page, 'Put an earlier drawing back on "\u2068Owl\u2069"');
    await eventually(async () => (await stored(page, book)).pages[0].file === owl.file, 5000, "the earlier file current");
    assert.notEqual(replaced.pages[0].file, owl.file);
    // The strip follows the page's new file.
    await eventually(async () => !(await unavailable(tiles.nth(1))) && (await unavailable(tiles.nth(0))), 5000, "the strip to follow");
    assert.deepEqual(errors, []);
  }));

test("pictures imported into a monochrome book are traced, from the Designs tab and from a new empty book", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    const book = await invoke(page, "save_project", {
      project: { ...(await invoke(page, "create_project", { name: "Ink Book", authorId: null })), artMode: "monochrome" },
    });
    const pictures = await writePictures(path.join(host.home, "ink"), ["Beetle", "Snail"]);
    await openBookTab(page, book, "pages", ".designs-tab");
    await host.queueDialogAnswers([pictures]);
    await page.getByRole("button", { name: "Import pages" }).first().click();
    await toastShown(page, "Imported 2 pages");
    await eventually(async () => (await stored(page, book)).pages.every((p) => p.monoProcessed), 20000, "both pages traced");
    await eventually(async () => (await page.locator(".page-card .badge", { hasText: "mono" }).count()) === 2, 10000, "the mono badges");
    // The pictures are colour squares: their traces are dot screens, and each card says so.
    const screened = page.locator(".page-card .badge", { hasText: "little kept" });
    assert.equal(await screened.count(), 2);
    assert.match(await screened.first().getAttribute("title"), /^The trace turned the colour areas of this colour picture into dot screens/);

    await page.getByRole("button", { name: "Back to books" }).click();
    await page.getByText("More options").click();
    await page.getByRole("button", { name: "Empty book" }).click();
    const dialog = page.getByRole("dialog", { name: "Empty book" });
    await dialog.getByRole("textbox", { name: "Title" }).fill("Ink Two");
    await dialog.getByRole("button", { name: "Monochrome" }).click();
    await host.queueDialogAnswers([pictures.slice(0, 1)]);
    await dialog.getByRole("button", { name: "Choose pictures" }).click();
    await dialog.getByRole("button", { name: "Add more" }).waitFor();
    await dialog.getByRole("button", { name: "Create book" }).click();
    await page.locator(".book-title", { hasText: "Ink Two" }).waitFor();
    const { items } = await invoke(page, "list_projects", { page: 0, pageSize: 5 });
    const second = items.find((b) => b.name === "Ink Two");
    await eventually(async () => (await stored(page, second)).pages[0]?.monoProcessed === true, 20000, "the new book's page traced");
    assert.deepEqual(errors, []);
  }));

// The back end fetches font files over https only, so the stand-in can only fail
// a download; the font then arrives in the book's font folder, as a download
// would have put it there, and Retry finds it.
test("Retry asks again for cover fonts that were not downloaded and says what is still missing", async () => {
  const service = await fontServiceStandIn([]);
  try {
    await withApp({ hostArgs: ["--fonts-url", service.url] }, async (app) => {
      const { page, errors } = app;
      const made = await invoke(page, "create_project", { name: "Lettered Book", authorId: null });
      const book = await invoke(page, "save_project", {
        project: { ...made, cover: { ...made.cover, includeTitle: true, lettering: { ...made.cover.lettering, mode: "drawn" } } },
      });
      await openBookTab(page, book, "cover", ".cover-tab");
      await choose(page, "By the app");
      await eventually(async () => ((await stored(page, book)).cover.texts ?? []).length > 0, 5000, "the default layers");
      const typeset = await stored(page, book);
      const texts = typeset.cover.texts.map((t) => (t.role === "title" ? { ...t, font: "Quillberry", weight: 400, customFont: true } : t));
      await invoke(page, "save_project", { project: { ...typeset, cover: { ...typeset.cover, texts } } });
      await page.reload();
      await page.getByText(/"Quillberry" is not downloaded yet/).first().waitFor({ timeout: patient(15000) });
      const retry = page.getByRole("button", { name: "Retry" });

      // The toast stays 9 s by the page's clock, which stands still until its Copy error is seen.
      await holdClock(page);
      await retry.click();
      await page.locator(".toast-error", { hasText: /^Still not downloaded: Quillberry — \S/ }).waitFor();
      await page.locator(".toast-error").first().getByRole("button", { name: "Copy error" }).waitFor();
      await releaseClock(page);

      const folder = await invoke(page, "project_folder", { id: book.id });
      await mkdir(path.join(folder, "fonts"), { recursive: true });
      await copyFile(shippedFace, path.join(folder, "fonts", "Quillberry-400.ttf"));
      await retry.click();
      await toastShown(page, "Fonts downloaded");
      await page.getByText(/is not downloaded yet/).first().waitFor({ state: "hidden" });
      assert.equal(await retry.count(), 0);
      assert.deepEqual(errors, []);
    });
  } finally {
    await service.close();
  }
});
