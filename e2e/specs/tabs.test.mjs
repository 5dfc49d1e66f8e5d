// The production tabs of the book screen and the backup panel against the real
// back end: the interior export as a job, its status and its end told by the
// job's event, the skip question, the layout figures, the ebook PDF, and backups
// chosen and restored.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import path from "node:path";
import { eventually, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { writePictures } from "../lib/pictures.mjs";
import { AxeBuilder } from "@axe-core/playwright";

const run = promisify(execFile);

async function fixtureBook({ host, page }, name, names) {
  const made = await invoke(page, "create_project", { name, authorId: null });
  const paths = await writePictures(path.join(host.home, "fixture"), names);
  const [book, errors] = await invoke(page, "add_pages", { id: made.id, paths });
  assert.equal(book.pages.length, names.length, errors.join("\n")); // the rest are print notes
  return book;
}

async function openTab(page, book, tab) {
  await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), book.id);
  await page.evaluate(([id, t]) => window.localStorage.setItem(`quelb.tab.${id}`, t), [book.id, tab]);
  await page.reload();
  await page.locator(`.${tab}-tab`).waitFor();
}

/** The figures of the tab's tiles that do not show whole: wider than their tile, or a tile past its card. */
const cutFigures = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".stat-tile")]
      .filter((tile) => {
        const value = tile.querySelector(".stat-value");
        const box = tile.getBoundingClientRect();
        const card = tile.closest(".card").getBoundingClientRect();
        return (
          value.scrollWidth > value.clientWidth + 1 ||
          value.getBoundingClientRect().right > box.right + 1 ||
          box.right > card.right + 1 ||
          box.left < card.left - 1
        );
      })
      .map((tile) => tile.querySelector(".stat-value").textContent),
  );

const tile = (page, label) => page.locator(".stat-tile", { has: page.locator(".stat-label", { hasText: new RegExp(`^${label}$`) }) }).locator(".stat-value");

test("exports the interior as a job until up to date; a layout change makes it out of date", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const book = await fixtureBook(app, "Ocean Friends", ["Owl", "Fox", "Hare"]);
    await openTab(page, book, "export");
    await page.getByText("3 of 3 designs below the store's 300 ppi").waitFor();
    // At 1280 px the cover's size shows whole beside the spine and the cover type.
    await eventually(async () => /^\d+\.\d{3} × \d+\.\d{3} in$/.test(await tile(page, "Cover size").textContent()), 10000, "the cover size");
    assert.deepEqual(await cutFigures(page), []);
    const interior = page.locator('.export-status[data-kind="interior"]');
    await page.getByRole("button", { name: "Generate interior" }).click();
    await toastShown(page, /^Interior PDF written — \d+ pages, /, { timeoutMs: 60000 });
    await interior.getByText("Up to date").waitFor();
    const pdf = (await interior.locator(".path").textContent()).trim();
    assert.match(pdf, /\.pdf$/);
    const { stdout } = await run("qpdf", ["--check", pdf]);
    assert.match(stdout, /No syntax or stream encoding errors/);
    await screenshot(page, "tab-export.png");

    // Trim and paper feed the print figures; the export no longer matches the book.
    await page.getByRole("button", { name: "Layout" }).click();
    await page.locator(".layout-tab").waitFor();
    await eventually(async () => (await tile(page, "Spine").textContent()) !== "—", 10000, "the spine figure");
    const costBefore = await tile(page, "Print cost / copy").textContent();
    await page.getByRole("combobox", { name: "KDP trim size" }).selectOption('6 x 9"');
    await page.getByRole("combobox", { name: "Interior paper" }).selectOption("premium-color");
    await eventually(async () => (await tile(page, "Print cost / copy").textContent()) !== costBefore, 10000, "the cost to follow");
    const saved = await invoke(page, "load_project", { id: book.id });
    assert.deepEqual([saved.trim, saved.paper], [{ width: 6, height: 9 }, "premium-color"]);
    // A width beyond the limit is stored at the limit.
    const width = page.getByRole("textbox", { name: "Width" });
    await width.fill("20");
    await width.press("Enter");
    await eventually(async () => (await invoke(page, "load_project", { id: book.id })).trim.width === 14, 5000, "the width to be clamped");
    await screenshot(page, "tab-layout.png");

    await page.getByRole("button", { name: "Export" }).click();
    await interior.getByText("Out of date").waitFor();
    await interior.getByText(/The project has changed since this interior PDF was written/).waitFor();
    assert.deepEqual(errors, []);
  }));

test("an export shows as written when its job ends, though the polled job list still has it running", () =>
  withApp({}, async (app) => {
    const { page } = app;
    const book = await fixtureBook(app, "Quick Export", ["Owl", "Fox"]);
    await openTab(page, book, "export");
    // Only the back end's "job-finished" event can tell the page that the export ended.
    await page.route("**/__folvyn/invoke/list_jobs", async (route) => {
      let response;
      let json;
      try {
        response = await route.fetch();
        json = await response.json();
      } catch {
        return; // the page closed while this poll was on its way
      }
      if (json.ok) for (const job of json.value) if (job.command === "export_interior") job.status = "running";
      await route.fulfill({ response, json }).catch(() => {});
    });
    await page.getByRole("button", { name: "Generate interior" }).click();
    await toastShown(page, /^Interior PDF written/, { timeoutMs: 60000 });
    await page.locator('.export-status[data-kind="interior"]').getByText("Up to date").waitFor();
  }));

test("asks before leaving undrawn designs out and exports the drawn ones", () =>
  withApp({}, async (app) => {
    const { page } = app;
    let book = await fixtureBook(app, "Unfinished", ["Owl", "Fox"]);
    book = await invoke(page, "insert_page", { id: book.id, kind: "artwork", beforePageId: null, copyrightText: "" });
    const sent = [];
    page.on("request", (request) => {
      if (request.url().endsWith("/enqueue_jobs")) sent.push(JSON.parse(request.postData()));
    });
    await openTab(page, book, "export");
    await page.getByText("1 design unfinished").waitFor();
    await page.getByRole("button", { name: "Generate interior" }).click();
    const dialog = page.getByRole("alertdialog", { name: "Some pages have no artwork yet" });
    await dialog.getByText("1 of 3").waitFor();
    await screenshot(page, "tab-export-skip.png");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal(sent.length, 0);

    await page.getByRole("button", { name: "Generate interior" }).click();
    await dialog.getByRole("button", { name: "Export 2 pages" }).click();
    await toastShown(page, /^Interior PDF written/, { timeoutMs: 60000 });
    assert.equal(sent.length, 1);
    assert.equal(sent[0].requests[0].command, "export_interior");
    assert.equal(sent[0].requests[0].args.skipUndrawn, true);
  }));

// With the frame off every control of its body is out of use, the frame colour too: neither the
// keyboard nor typing reaches it. The readouts give their units in the interface's language.
for (const [lang, units] of [
  ["en", { pt: /^\d+(\.\d+)? pt$|^square$/, in: /^\d\.\d{3} in$/ }],
  ["ar", { pt: /^\d+(\.\d+)? (نقطة|نقاط)$|^مربعة$/, in: /^\d\.\d{3} بوصة$/ }],
]) {
  test(`with the frame off its colour is out of use like the rest, and its units are said in the language (${lang})`, () =>
    withApp({ lang }, async (app) => {
      const { page, errors } = app;
      const book = await fixtureBook(app, "Unframed", ["Owl"]);
      await openTab(page, book, "border");
      const body = page.locator(".frame-body");
      await body.locator(".step-slider").first().waitFor();
      assert.equal(await body.getAttribute("aria-disabled"), "true");
      const swatch = body.locator(".colour-field .swatch");
      const hex = body.locator(".colour-field input");
      assert.equal(await swatch.isDisabled(), true);
      assert.equal(await hex.isDisabled(), true);

      // From the frame's switch the keyboard goes past the whole body.
      await page.locator(".border-tab [role=switch]").first().focus();
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => Boolean(document.activeElement?.closest(".frame-body"))), false);
      await page.keyboard.type("#ff0000");
      assert.equal((await invoke(page, "load_project", { id: book.id })).border.color, book.border.color);

      // Thickness and corner radius in points, inset and padding in inches.
      const readouts = await body.locator(".step-slider-head .num").allTextContents();
      assert.equal(readouts.length, 5, JSON.stringify(readouts));
      for (const shown of readouts.slice(0, 2)) assert.match(shown, units.pt);
      for (const shown of readouts.slice(2, 4)) assert.match(shown, units.in);
      if (lang === "ar") for (const shown of readouts.slice(0, 4)) assert.doesNotMatch(shown, /[A-Za-z]/);
      // The book's 3 pt frame, with the counted unit's plural.
      assert.equal(readouts[0], lang === "ar" ? "3 نقاط" : "3 pt");
      const axe = await new AxeBuilder({ page }).include(".border-tab").analyze();
      assert.deepEqual(
        axe.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id),
        [],
      );
      assert.deepEqual(errors, []);
    }));
}

test("exports the ebook PDF as a job", () =>
  withApp({}, async (app) => {
    const { page } = app;
    const book = await fixtureBook(app, "Ebook Book", ["Owl", "Fox", "Hare"]);
    await openTab(page, book, "export");
    await page.getByText("Choose ebook pages (3 of 3)").click();
    await page.getByRole("checkbox", { name: "Hare" }).uncheck();
    await page.getByText("Choose ebook pages (2 of 3)").waitFor();
    await page.getByRole("button", { name: "Export ebook PDF" }).click();
    await toastShown(page, "Ebook PDF saved", { timeoutMs: 60000 });
    await page.getByText(/^2 ebook pages · /).waitFor();
    const stored = await invoke(page, "load_project", { id: book.id });
    assert.deepEqual(
      stored.pages.map((p) => p.ebookExcluded),
      [false, false, true],
    );
  }));

test("asks for a backup folder at start, then restores a book found in it", () =>
  withApp({}, async (app) => {
    const { page, host } = app;
    // Book archives in the folder whose books are not in the app, one named
    // in Arabic, whose file's slug keeps nothing of its name.
    const lost = await fixtureBook(app, "Lost Book", ["Owl"]);
    const arabic = await fixtureBook(app, "حديقة الحيوان", ["Owl"]);
    const folder = path.join(host.home, "backups");
    await invoke(page, "export_book_zip", { id: lost.id, path: path.join(folder, `lost-book__${lost.id}.zip`) });
    await invoke(page, "export_book_zip", { id: arabic.id, path: path.join(folder, `untitled__${arabic.id}.zip`) });
    await invoke(page, "delete_project", { id: lost.id });
    await invoke(page, "delete_project", { id: arabic.id });
    await page.reload();

    // The panel reads the status while collapsed and asks once its section is opened.
    await page.locator(".backup-line", { hasText: "Books are not backed up." }).waitFor({ state: "attached" });
    const ask = page.getByRole("dialog", { name: "Keep your books safe" });
    assert.equal(await ask.count(), 0);
    await page.getByText("More options").click();
    await page.getByText("Backups", { exact: true }).click();
    await ask.waitFor();
    await screenshot(page, "backup-ask.png");
    await host.queueDialogAnswers([folder]);
    await ask.getByRole("button", { name: "Choose backup folder" }).click();
    await toastShown(page, `Books will be backed up to ${folder}`);
    const sheet = page.getByRole("dialog", { name: "Restore books" });
    await sheet.getByText(`2 books in ${folder} are not in this app.`).waitFor();
    // Each book by the name its archive stores.
    const box = sheet.getByRole("checkbox", { name: "Lost Book" });
    const arabicBox = sheet.getByRole("checkbox", { name: "حديقة الحيوان" });
    assert.equal(await box.isChecked(), true);
    assert.equal(await arabicBox.isChecked(), true);
    await screenshot(page, "backup-restore.png");
    const axe = await new AxeBuilder({ page }).include('[role="dialog"]').analyze();
    assert.deepEqual(
      axe.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id),
      [],
    );
    await box.uncheck();
    await arabicBox.uncheck();
    assert.equal(await sheet.getByRole("button", { name: "Restore 0" }).isDisabled(), true);
    await box.check();
    await arabicBox.check();
    await sheet.getByRole("button", { name: "Restore 2" }).click();
    await toastShown(page, "Restored 2 books", { timeoutMs: 30000 });
    await page.locator(".book-list", { hasText: "Lost Book" }).waitFor();
    await page.locator(".book-list", { hasText: "حديقة الحيوان" }).waitFor();

    await page.locator(".backup-line", { hasText: /backed up to .*backups|waiting to be backed up/ }).waitFor();
    await screenshot(page, "backup-panel.png");
    await page.getByRole("button", { name: "Back up now" }).click();
    await toastShown(page, "Every book is backed up", { timeoutMs: 30000 });
    await page.locator(".backup-line", { hasText: /^All 2 books backed up to .*backups · / }).waitFor();
  }));

test("traces every page through the monochrome queue with the live preview", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const made = await fixtureBook(app, "Papercuts", ["Owl", "Fox", "Hare"]);
    const book = await invoke(page, "save_project", { project: { ...made, artMode: "monochrome" } });
    const sent = [];
    page.on("request", (request) => {
      if (request.url().endsWith("/enqueue_jobs")) sent.push(JSON.parse(request.postData()));
    });
    await openTab(page, book, "mono");
    // Opening the tab in monochrome mode starts one run for the three untraced pages.
    await toastShown(page, "Tracing finished", { timeoutMs: 60000 });
    assert.equal(sent.length, 1);
    assert.deepEqual(
      sent[0].requests.map((r) => r.command),
      ["process_monochrome_page", "process_monochrome_page", "process_monochrome_page"],
    );
    await eventually(async () => (await tile(page, "Traced").textContent()) === "3 / 3", 10000, "three traced pages");
    await page.getByRole("button", { name: "Every page is up to date" }).waitFor();
    await page.getByText(/^\d+ outlined · \d+ solid · [\d.]+% colourable$/).waitFor({ timeout: patient(30000) });
    assert.match(await page.locator("img.trace-image").getAttribute("src"), /^data:image\/png;base64,/);
    await screenshot(page, "tab-mono.png");

    // A new threshold makes every traced page stale; the queue waits for the button.
    const threshold = page.getByRole("slider").first();
    await threshold.focus();
    await threshold.press("PageUp");
    await eventually(async () => (await tile(page, "Need re-trace").textContent()) === "3", 10000, "three stale pages");
    await page.getByText(/^3 pages were traced with settings that have since changed/).waitFor();
    await page.getByRole("button", { name: "Trace 3 pages" }).waitFor();
    await page.waitForTimeout(500);
    assert.equal(sent.length, 1);
    const stored = await invoke(page, "load_project", { id: book.id });
    assert.equal(stored.mono.threshold, 138);
    assert.deepEqual(errors, []);
  }));

test("the border tab edits the book frame and clears a page's overrides", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const made = await fixtureBook(app, "Framed", ["Owl", "Fox"]);
    const pages = made.pages.map((p, i) => (i === 0 ? { ...p, borderZoom: 1.25, borderColor: "#ff0000" } : p));
    const book = await invoke(page, "save_project", { project: { ...made, pages } });
    await openTab(page, book, "border");
    await page.getByText("With the frame off, each design is fitted into KDP's live area").waitFor();
    assert.equal(await page.getByRole("switch", { name: "Page numbers" }).isDisabled(), true);

    await page.getByRole("switch", { name: "Page frame" }).click();
    await page.getByRole("switch", { name: "Page numbers" }).click();
    await page.getByRole("switch", { name: "Match border radius" }).waitFor();
    await page.getByRole("combobox", { name: "Number style" }).selectOption("circle");
    await page.getByRole("switch", { name: "Match border radius" }).waitFor({ state: "detached" });
    await page.getByText(/^A framed page is drawn at the full trim size/).waitFor();

    const warning = page.getByText("overrides these project settings (zoom 1.25x, colour #ff0000)", { exact: false });
    await warning.waitFor();
    await screenshot(page, "tab-border.png");
    await page.getByRole("button", { name: "Clear", exact: true }).click();
    await warning.waitFor({ state: "detached" });
    await eventually(
      async () => {
        const stored = await invoke(page, "load_project", { id: book.id });
        return stored.border.enabled && stored.border.pageNumbers && stored.border.numberStyle === "circle" && stored.pages[0].borderZoom == null;
      },
      5000,
      "the frame and the cleared overrides to be saved",
    );
    assert.deepEqual(errors, []);
  }));
