// The book screen against the real back end: the document store's saving and
// undo, importing pictures, reordering, removing and restoring pages, the
// lightbox with its settings, the spread view and the insert-page dialog.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import path from "node:path";
import { eventually, failCommand, gate, invoke, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { holdClock, releaseClock } from "../lib/clock.mjs";
import { writePictures } from "../lib/pictures.mjs";

/** A book with one page per name (pictures imported by the back end), and `pdf` options. */
async function fixtureBook({ host, page }, names, pdf = {}) {
  const made = await invoke(page, "create_project", { name: "Fixture Book", authorId: null });
  const saved = await invoke(page, "save_project", { project: { ...made, pdf: { ...made.pdf, ...pdf } } });
  if (names.length === 0) return saved;
  const paths = await writePictures(path.join(host.home, "fixture"), names);
  const [book, errors] = await invoke(page, "add_pages", { id: saved.id, paths });
  assert.equal(book.pages.length, names.length, errors.join("\n")); // the rest are print notes
  return book;
}

async function openBook(page, book) {
  await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), book.id);
  await page.reload();
  await page.locator(".designs-tab").waitFor();
}

const stored = (page, book) => invoke(page, "load_project", { id: book.id });
const storedNames = async (page, book) => (await stored(page, book)).pages.map((p) => p.name);
const cards = (page) => page.locator(".page-card");

function countCalls(page, name) {
  const calls = { count: 0, at: [] };
  void page.route(`**/__folvyn/invoke/${name}`, (route) => {
    calls.count += 1;
    calls.at.push([Date.now(), route.request().postDataJSON()?.project?.name]);
    return route.continue();
  });
  return calls;
}

test("a burst of edits is saved once, and undo and redo name the change", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app, ["Owl"]);
    await openBook(page, book);
    const saves = countCalls(page, "save_project");
    await page.locator(".book-title").click();
    // When each key arrived in the page: a loaded machine may hold a key back
    // past the save's 220 ms pause, and then that pause saves.
    await page.evaluate(() => {
      window.__keys = [];
      window.addEventListener("keydown", () => window.__keys.push(performance.now()), true);
    });
    await page.getByRole("textbox", { name: "Rename" }).pressSequentially(" Two", { delay: 15 });
    await page.keyboard.press("Enter");
    await eventually(async () => (await stored(page, book)).name === "Fixture Book Two", 5000, "the name to be saved");
    await page.waitForTimeout(600);
    const keys = await page.evaluate(() => window.__keys);
    const pauses = keys.slice(1).filter((at, i) => at - keys[i] > 150).length;
    assert.ok(saves.count >= 1 && saves.count <= 1 + pauses, `${saves.count} saves for ${pauses} pauses: ${JSON.stringify(saves.at)}`);

    const undo = page.getByRole("button", { name: "Undo", exact: true });
    const redo = page.getByRole("button", { name: "Redo", exact: true });
    assert.equal(await undo.getAttribute("title"), "Undo: name changed");
    assert.equal(await redo.getAttribute("title"), "Nothing to redo");
    // Each save is one step back.
    for (let step = 0; step < saves.count; step += 1) await undo.click();
    await page.locator(".book-title", { hasText: /^Fixture Book$/ }).waitFor();
    assert.equal((await stored(page, book)).name, "Fixture Book");
    assert.equal(await redo.getAttribute("title"), "Redo: name changed");
    // Ctrl+Z inside a field keeps to the field; outside it, Ctrl+Y redoes the book.
    await page.locator("body").click({ position: { x: 5, y: 300 } });
    for (let step = 0; step < saves.count; step += 1) await page.keyboard.press("Control+y");
    await page.locator(".book-title", { hasText: "Fixture Book Two" }).waitFor();
    assert.equal(await redo.isDisabled(), true);
    assert.deepEqual(errors, []);
  }));

test("a failed save shows the error and keeps the edit, which the next edit saves", () =>
  withApp({}, async (app) => {
    const { page } = app;
    const book = await fixtureBook(app, ["Owl", "Fox"]);
    await openBook(page, book);
    const letThrough = await failCommand(page, "save_project", "the disk is full");
    const name = page.getByRole("textbox", { name: "Page name" }).first();
    await name.fill("Snowy Owl");
    await toastShown(page, "The disk is full", { kind: "error" });
    assert.equal(await name.inputValue(), "Snowy Owl");
    await letThrough();
    await name.press("End");
    await name.pressSequentially("!");
    await eventually(async () => (await storedNames(page, book))[0] === "Snowy Owl!", 5000, "the edit to be saved");
  }));

test("imports pictures through the file dialog and shows the measuring progress", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    const book = await fixtureBook(app, []);
    await openBook(page, book);
    await page.getByText("No pages yet").waitFor();
    const paths = await writePictures(path.join(host.home, "import"), ["Bear", "Deer", "Hare"]);
    await host.queueDialogAnswers([[...paths, path.join(host.home, "import", "missing.png")]]);
    await page.getByRole("button", { name: "Import pages" }).first().click();
    await toastShown(page, /^Could not import 1 file: /, { kind: "error" });
    await eventually(async () => (await cards(page).count()) === 3, 10000, "three cards");
    assert.equal(await page.getByText(/^Imported \d+ pages?$/).count(), 0);
    assert.deepEqual(await storedNames(page, book), ["Bear", "Deer", "Hare"]);
    // Cards show the back end's small pictures, never the full files.
    await eventually(async () => (await page.locator(".page-card img.art-img").count()) === 3, 10000, "three thumbnails");
    const sources = await page.locator(".page-card img.art-img").evaluateAll((list) => list.map((img) => img.getAttribute("src")));
    assert.ok(sources.every((s) => s.startsWith("data:image/png;base64,")));

    await host.emit("metrics-progress", { done: 1, total: 3, label: "Deer" });
    await page.getByText("Measuring artwork — \u2068Deer\u2069").waitFor();
    await host.emit("metrics-progress", { done: 3, total: 3, label: "Hare" });
    await page.getByText(/^Measuring artwork/).waitFor({ state: "detached" });
    await screenshot(page, "book-grid-en.png");
    assert.deepEqual(errors, []);
  }));

test("moves a design with the keyboard keeping its back page, removes a page and brings it back", () =>
  withApp({}, async (app) => {
    const { page } = app;
    let book = await fixtureBook(app, ["Ant", "Bee", "Cat"], { blankPageBetween: true });
    book = await invoke(page, "replace_blank_after", { id: book.id, pageId: book.pages[0].id });
    const back = book.pages.find((p) => p.backOf === book.pages[0].id);
    await invoke(page, "save_project", { project: { ...book, pages: book.pages.map((p) => (p.id === back.id ? { ...p, name: "Ant back" } : p)) } });
    await openBook(page, book);
    await eventually(async () => (await cards(page).count()) === 4, 10000, "four cards");

    await page.getByRole("button", { name: "Reorder this design" }).first().focus();
    await page.keyboard.press("ArrowRight");
    await eventually(async () => (await storedNames(page, book)).join() === "Bee,Ant,Ant back,Cat", 5000, "the new order");
    await page.keyboard.press("ArrowRight");
    await eventually(async () => (await storedNames(page, book)).join() === "Bee,Cat,Ant,Ant back", 5000, "a second step");
    assert.equal(await page.getByRole("button", { name: "Undo", exact: true }).getAttribute("title"), "Undo: pages reordered");

    const bee = cards(page).filter({ has: page.locator('.page-name[title="Bee"]') });
    await bee.getByRole("button", { name: "Remove page" }).click();
    // The toast stays 9 s by the page's clock, which stands still until its Undo is pressed.
    await holdClock(page);
    await bee.getByRole("button", { name: "Confirm remove" }).click();
    const toast = page.locator(".toast", { hasText: 'Removed "\u2068Bee\u2069"' });
    await toast.waitFor();
    await eventually(async () => (await storedNames(page, book)).join() === "Cat,Ant,Ant back", 5000, "the removal");
    await toast.getByRole("button", { name: "Undo" }).click();
    await releaseClock(page);
    await eventually(async () => (await storedNames(page, book)).join() === "Bee,Cat,Ant,Ant back", 5000, "the page restored");
    await eventually(async () => (await cards(page).count()) === 4, 5000, "four cards again");
  }));

test("a card moved with the keyboard stays drawn once another card takes the focus", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app, ["Ant", "Bee", "Cat", "Dog"]);
    await openBook(page, book);
    await eventually(async () => (await page.locator(".page-card img.art-img").count()) === 4, 10000, "four pictures");
    const card = (name) => cards(page).filter({ has: page.locator(`.page-name[title="${name}"]`) });
    for (const [key, order] of [
      ["ArrowLeft", "Ant,Cat,Bee,Dog"],
      ["ArrowRight", "Ant,Bee,Cat,Dog"],
    ]) {
      // The handle is the next stop after the card's name field.
      await card("Cat").getByRole("textbox", { name: "Page name" }).focus();
      await page.keyboard.press("Tab");
      await page.keyboard.press(key);
      await eventually(async () => (await storedNames(page, book)).join() === order, 5000, `the order ${order}`);
      await card("Dog").getByRole("textbox", { name: "Page name" }).click();
      const moved = card("Cat");
      const parts = [moved.locator("img.art-img"), moved.locator(".num"), moved.locator(".page-name"), moved.getByRole("button", { name: "Remove page" })];
      for (const part of parts) await part.waitFor({ state: "visible", timeout: 5000 });
      assert.equal(await moved.locator(".num").innerText(), String(order.split(",").indexOf("Cat") + 1));
    }
    // The window's WebKit, unlike Chromium, stops drawing a card that may skip its drawing
    // (content-visibility) once it was moved holding the focus and the focus left it.
    const skipped = (list) => list.filter((card) => getComputedStyle(card).contentVisibility !== "visible").length;
    assert.equal(await cards(page).evaluateAll(skipped), 0);
    await screenshot(page, "book-moved-by-keyboard.png");
    assert.deepEqual(errors, []);
  }));

test("a bulk remove is one undo step, and the edit before it stays", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app, ["Ant", "Bee", "Cat", "Dog"]);
    await openBook(page, book);
    await eventually(async () => (await cards(page).count()) === 4, 10000, "four cards");
    const card = (name) => cards(page).filter({ has: page.locator(`.page-name[title="${name}"]`) });
    await card("Dog").getByRole("textbox", { name: "Page name" }).fill("Dog-w");
    await eventually(async () => (await storedNames(page, book)).join() === "Ant,Bee,Cat,Dog-w", 5000, "the rename saved");

    for (const name of ["Ant", "Bee", "Cat"]) await card(name).getByRole("checkbox", { name: "Select for batch generation" }).check();
    await page.getByRole("toolbar", { name: "3 selected" }).getByRole("button", { name: "Remove", exact: true }).click();
    await page.getByRole("button", { name: "Remove 3" }).click();
    await eventually(async () => (await storedNames(page, book)).join() === "Dog-w", 5000, "the removal");
    // The header's Undo, not the toast's.
    const undo = page.locator('button[aria-label="Undo"]');
    await eventually(async () => (await undo.getAttribute("title")) === "Undo: removed 3 pages", 5000, "the action's undo");

    await undo.click();
    await eventually(async () => (await storedNames(page, book)).join() === "Ant,Bee,Cat,Dog-w", 5000, "all three back");
    await eventually(async () => (await cards(page).count()) === 4, 5000, "four cards again");
    // The cards may show the pages back before the header is drawn again: it follows once the undo has
    // fetched the book's print facts (and, when the Undo stopped the action, once it has ended), and
    // meanwhile says what it said while the undo ran.
    const redo = page.locator('button[aria-label="Redo"]');
    const header = async () => [await undo.getAttribute("title"), await redo.getAttribute("title"), await redo.isEnabled()];
    await eventually(
      async () => (await redo.getAttribute("title")) === "Redo: removed 3 pages" && (await redo.isEnabled()),
      5000,
      "the action's redo",
    );
    assert.deepEqual(await header(), ["Undo: name of “\u2068Dog-w\u2069” changed", "Redo: removed 3 pages", true]);
    assert.deepEqual(errors, []);
  }));

test("the toast's Undo of a bulk remove puts the pages back in their order, as the header's Undo would", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app, ["Ant", "Bee", "Cat", "Dog", "Eel"]);
    await openBook(page, book);
    await eventually(async () => (await cards(page).count()) === 5, 10000, "five cards");
    const card = (name) => cards(page).filter({ has: page.locator(`.page-name[title="${name}"]`) });
    for (const name of ["Ant", "Cat", "Dog"]) await card(name).getByRole("checkbox", { name: "Select for batch generation" }).check();
    await page.getByRole("toolbar", { name: "3 selected" }).getByRole("button", { name: "Remove", exact: true }).click();
    await holdClock(page);
    await page.getByRole("button", { name: "Remove 3" }).click();
    const toast = page.locator(".toast", { hasText: "Removed 3 pages" });
    await toast.waitFor();
    assert.deepEqual(await storedNames(page, book), ["Bee", "Eel"]);
    // Another writer has already put Cat back: the Undo leaves it and brings the other two.
    const cat = book.pages.find((p) => p.name === "Cat");
    await invoke(page, "restore_page", { id: book.id, pageId: cat.id });

    await toast.getByRole("button", { name: "Undo" }).click();
    await releaseClock(page);
    await eventually(async () => (await storedNames(page, book)).join() === "Ant,Bee,Cat,Dog,Eel", 5000, "the pages back in order");
    assert.deepEqual((await stored(page, book)).trash ?? [], []);
    // One undo: the header now offers to redo the whole action, and nothing else to undo.
    const redo = page.locator('button[aria-label="Redo"]');
    await eventually(async () => (await redo.getAttribute("title")) === "Redo: removed 3 pages", 5000, "the action's redo");
    assert.equal(await page.locator('button[aria-label="Undo"]').isDisabled(), true);
    await redo.click();
    await eventually(async () => (await storedNames(page, book)).join() === "Bee,Eel", 5000, "the action redone");
    assert.deepEqual(errors, []);
  }));

// The screen is left while its Undo waits for Bee's removal, and the book opened
// again: once that Undo has taken the action back, the screen shows every page.
test("a book opened again while its Undo stops an action shows the pages that Undo brings back", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app, ["Ant", "Bee", "Cat", "Dog", "Eel"]);
    await openBook(page, book);
    await eventually(async () => (await cards(page).count()) === 5, 10000, "five cards");
    const bee = book.pages.find((p) => p.name === "Bee").id;
    const [reached, held] = [gate(), gate()];
    await page.route("**/__folvyn/invoke/remove_page", async (route) => {
      if (route.request().postDataJSON()?.pageId === bee) {
        reached.open();
        await held.until;
      }
      await route.continue();
    });
    const card = (name) => cards(page).filter({ has: page.locator(`.page-name[title="${name}"]`) });
    for (const name of ["Ant", "Bee", "Cat"]) await card(name).getByRole("checkbox", { name: "Select for batch generation" }).check();
    await page.getByRole("toolbar", { name: "3 selected" }).getByRole("button", { name: "Remove", exact: true }).click();
    await page.getByRole("button", { name: "Remove 3" }).click();
    await reached.until;
    await page.locator('button[aria-label="Undo"]').click();
    await page.locator(".stopping", { hasText: "Stopping…" }).waitFor();

    await page.getByRole("button", { name: "Back to books" }).click();
    await page.locator(".book-row").first().locator(".book-open").click();
    await eventually(async () => (await cards(page).count()) === 4, 10000, "the book as stored while Bee's removal runs");
    held.open();
    await eventually(async () => (await storedNames(page, book)).join() === "Ant,Bee,Cat,Dog,Eel", 10000, "the action taken back");
    await eventually(async () => (await cards(page).count()) === 5, 10000, "every page back on screen");
    assert.deepEqual(errors, []);
  }));

// More pages than the trash keeps, then one more removal: the prunes take no
// picture out of the book folder, so the question's promise holds and the
// header's two Undos bring back every page, in its place, with its picture.
test("a bulk remove of 60 pages and a later removal are taken back whole, pictures and all", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const names = [...Array.from({ length: 60 }, (_, i) => `P${String(i + 1).padStart(3, "0")}`), "Z001"];
    const book = await fixtureBook(app, names);
    const art = path.join(await invoke(page, "project_folder", { id: book.id }), "art");
    const files = async () => (await readdir(art)).filter((name) => !name.startsWith(".")).sort();
    const pictures = await files();
    assert.equal(pictures.length, 61);
    await openBook(page, book);
    await eventually(async () => (await cards(page).count()) === 61, 20000, "sixty-one cards");
    const last = cards(page).filter({ has: page.locator('.page-name[title="Z001"]') });

    await cards(page).first().getByRole("checkbox", { name: "Select for batch generation" }).check();
    await page.getByRole("toolbar", { name: "1 selected" }).getByRole("button", { name: "All", exact: true }).click();
    await last.getByRole("checkbox", { name: "Select for batch generation" }).uncheck();
    await page.getByRole("toolbar", { name: "60 selected" }).getByRole("button", { name: "Remove", exact: true }).click();
    await page.getByText("The artwork files stay in the book folder", { exact: false }).waitFor();
    await page.getByRole("button", { name: "Remove 60" }).click();
    await toastShown(page, "Removed 60 pages", { timeoutMs: 120000 });
    assert.deepEqual(await storedNames(page, book), ["Z001"]);
    assert.deepEqual(await files(), pictures);

    await last.getByRole("button", { name: "Remove page" }).click();
    await last.getByRole("button", { name: "Confirm remove" }).click();
    await eventually(async () => (await storedNames(page, book)).length === 0, 20000, "Z001 removed");
    assert.equal((await stored(page, book)).trash.length, 50);
    assert.deepEqual(await files(), pictures);

    const undo = page.locator('button[aria-label="Undo"]');
    await eventually(async () => /^Undo: removed “\u2068Z001\u2069”$/.test(await undo.getAttribute("title")), 20000, "the removal's undo");
    await undo.click();
    await eventually(async () => (await storedNames(page, book)).join() === "Z001", 20000, "Z001 back");
    await eventually(async () => (await undo.getAttribute("title")) === "Undo: removed 60 pages", 20000, "the bulk removal's undo");
    await undo.click();
    await eventually(async () => (await storedNames(page, book)).join() === names.join(), 30000, "sixty-one pages back in order");
    assert.deepEqual(await files(), pictures);
    await eventually(async () => (await cards(page).count()) === 61, 20000, "sixty-one cards again");
    assert.deepEqual(errors, []);
  }));

test("the lightbox wraps, answers its keys, and changes a page's own settings", () =>
  withApp({}, async (app) => {
    const { page } = app;
    const book = await fixtureBook(app, ["One", "Two", "Three"]);
    await openBook(page, book);
    await eventually(async () => (await cards(page).count()) === 3, 10000, "three cards");
    await cards(page).nth(2).getByRole("button", { name: "Open full size" }).click();
    const box = page.getByRole("dialog", { name: "Three" });
    await box.waitFor();
    await box.getByText("3 / 3").waitFor();
    await box.getByRole("button", { name: "Next (→)" }).click();
    await page.getByRole("dialog", { name: "One" }).waitFor();
    await page.keyboard.press("ArrowLeft");
    await page.getByRole("dialog", { name: "Three" }).waitFor();
    await page.keyboard.press("Home");
    await page.getByRole("dialog", { name: "One" }).waitFor();
    // Keys typed into a field stay in the field.
    const field = page.locator(".lightbox textarea").first();
    await field.focus();
    await page.keyboard.press("End");
    await page.getByRole("dialog", { name: "One" }).waitFor();
    await page.locator(".lightbox-name").click();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "One" }).waitFor({ state: "detached" });
    await cards(page).first().getByRole("button", { name: "Open full size" }).click();
    const one = page.getByRole("dialog", { name: "One" });
    await one.getByRole("switch", { name: "Border on this page" }).click();
    await one.getByText("Overriding the project setting.").waitFor();
    await eventually(async () => (await stored(page, book)).pages[0].borderEnabled === true, 5000, "the override saved");
    await one.getByRole("button", { name: "Back to the project setting" }).click();
    await eventually(async () => (await stored(page, book)).pages[0].borderEnabled == null, 5000, "the override reset");
    await one.getByRole("switch", { name: "Include in ebook" }).click();
    await eventually(async () => (await stored(page, book)).pages[0].ebookExcluded === true, 5000, "ebook exclusion saved");
    await screenshot(page, "book-lightbox-en.png");
    await page.keyboard.press("Escape");
    await one.waitFor({ state: "detached" });
  }));

test("in Arabic the lightbox's left arrow goes forward, and the spread view stays left to right", () =>
  withApp({ lang: "ar" }, async (app) => {
    const { page } = app;
    const book = await fixtureBook(app, ["One", "Two", "Three"], { blankPageBetween: true, padToEven: false });
    await openBook(page, book);
    await eventually(async () => (await cards(page).count()) === 3, 10000, "three cards");
    await screenshot(page, "book-grid-ar.png");
    await cards(page).first().getByRole("button", { name: "فتح بالحجم الكامل" }).click();
    await page.getByRole("dialog", { name: "One" }).waitFor();
    await page.keyboard.press("ArrowLeft");
    await page.getByRole("dialog", { name: "Two" }).waitFor();
    await screenshot(page, "book-lightbox-ar.png");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Two" }).waitFor({ state: "detached" });

    await page.getByRole("button", { name: "كتاب", exact: true }).click();
    const view = page.getByRole("region", { name: "معاينة الكتاب" });
    await view.waitFor();
    assert.equal(await view.locator(".spread").getAttribute("dir"), "ltr");
    await screenshot(page, "book-spread-ar.png");
  }));

test("the spread view walks the printed pages, zooms in fullscreen and leaves it with Escape", () =>
  withApp({}, async (app) => {
    const { page } = app;
    const book = await fixtureBook(app, ["One", "Two", "Three"], { blankPageBetween: true, padToEven: false });
    await openBook(page, book);
    await page.getByRole("button", { name: "Book", exact: true }).click();
    const view = page.getByRole("region", { name: "Book preview" });
    await view.getByText("Page 1 of 5").waitFor();
    await view.getByRole("img", { name: "Front cover placeholder" }).waitFor();
    await view.getByRole("combobox", { name: "Book page" }).selectOption("3");
    await view.getByText("Pages 2–3 of 5").waitFor();
    await view.getByRole("img", { name: "Page 2, blank" }).waitFor();
    await page.keyboard.press("ArrowRight");
    await view.getByText("Pages 4–5 of 5").waitFor();
    assert.equal(await view.getByRole("button", { name: "Next spread" }).isDisabled(), true);
    await screenshot(page, "book-spread-en.png");

    await view.getByRole("button", { name: "Fullscreen book view" }).click();
    const pane = page.locator(".spread-fullscreen .zoom-pane");
    await pane.waitFor();
    const area = await pane.boundingBox();
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.mouse.wheel(0, -600);
    await page.getByRole("button", { name: /^\d+% · reset$/ }).waitFor();
    await page.keyboard.press("Escape");
    await pane.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Open Three" }).click();
    await page.getByRole("dialog", { name: "Three" }).waitFor();
  }));

test("inserts a copyright page at the end and edits its text", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app, ["One"]);
    await openBook(page, book);
    await page.getByRole("button", { name: "Insert page" }).click();
    const dialog = page.getByRole("dialog", { name: "Insert page" });
    await dialog.getByRole("button", { name: "Copyright page" }).click();
    const year = new Date().getFullYear();
    assert.equal(await dialog.getByRole("textbox", { name: "Copyright page text" }).inputValue(), `Copyright © ${year} \n\nAll rights reserved.\n\nFixture Book`);
    assert.equal(await dialog.getByRole("combobox", { name: "Insert before" }).inputValue(), "");
    await dialog.getByRole("button", { name: "Insert page", exact: true }).click();
    await toastShown(page, "Page inserted");
    await eventually(async () => (await stored(page, book)).pages.length === 2, 5000, "the new page");
    const last = (await stored(page, book)).pages[1];
    assert.equal(last.kind, "copyright");

    await page.getByRole("button", { name: "Edit text" }).click();
    const edit = page.getByRole("dialog", { name: "Edit copyright page" });
    await edit.getByRole("textbox", { name: "Copyright page text" }).fill("© {title}");
    await edit.getByRole("button", { name: "Save changes" }).click();
    await toastShown(page, "Copyright page updated");
    // The placeholder is stored as the book's name, not as a placeholder.
    await eventually(async () => (await stored(page, book)).pages[1].copyrightText === "© Fixture Book", 5000, "the new text");
    assert.deepEqual(errors, []);
  }));
