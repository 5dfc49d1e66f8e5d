// The lightbox's candidates, print target and print resolution, the review
// status, and removing a page with its confirmation and Undo, against the real
// back end.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { copyFile, mkdir, writeFile } from "node:fs/promises";
import { AxeBuilder } from "@axe-core/playwright";
import { eventually, invoke, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { holdClock, releaseClock } from "../lib/clock.mjs";
import { pngBytes, writePictures } from "../lib/pictures.mjs";
import { openLightbox } from "../lib/booktab.mjs";

async function bookWith({ host, page }, names, pdf = {}) {
  const made = await invoke(page, "create_project", { name: "Lightbox Book", authorId: null });
  const paths = await writePictures(path.join(host.home, "fixture"), names);
  const [book, errors] = await invoke(page, "add_pages", { id: made.id, paths });
  assert.equal(book.pages.length, names.length, errors.join("\n")); // the rest are print notes
  return invoke(page, "save_project", { project: { ...book, pdf: { ...book.pdf, ...pdf } } });
}

const stored = (page, book) => invoke(page, "load_project", { id: book.id });

test("choosing another candidate changes the printed picture", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const made = await bookWith(app, ["Crab"]);
    const crab = made.pages[0];
    // A fixture book folder beside it whose drawing came back with two pictures.
    const artPath = await invoke(page, "page_art_path", { id: made.id, pageId: crab.id });
    const projects = path.dirname(path.dirname(path.dirname(artPath)));
    const book = { ...made, id: randomUUID(), name: "Two Crabs", pages: [{ ...crab, candidates: [crab.file, "crab-2.png"] }] };
    const folder = path.join(projects, book.id);
    await mkdir(path.join(folder, "art"), { recursive: true });
    await copyFile(artPath, path.join(folder, "art", crab.file));
    await writeFile(path.join(folder, "art", "crab-2.png"), pngBytes(90, 90, [200, 20, 20]));
    await writeFile(path.join(folder, "project.json"), JSON.stringify(book));
    assert.deepEqual((await stored(page, book)).pages[0].candidates, [crab.file, "crab-2.png"]);

    const box = await openLightbox(page, book, 0, "Crab");
    const candidates = box.locator(".candidates");
    await candidates.getByText("2 versions · #1 in the book").waitFor();
    const second = candidates.getByTitle("Use version 2 in the book");
    assert.equal(await second.locator(".badge").textContent(), "2");
    await second.click();
    await candidates.getByText("2 versions · #2 in the book").waitFor();
    assert.equal((await stored(page, book)).pages[0].file, "crab-2.png");
    assert.equal(await second.locator(".badge").textContent(), "In book");
    await box.locator(".facts dd", { hasText: "crab-2.png" }).waitFor();
    await box.getByText("90 × 90 px").waitFor();
    await screenshot(page, "lightbox-candidates.png");
    assert.deepEqual(errors, []);
  }));

// With the frame off on the page, its colour is out of use like the zoom beside it, and so are the
// buttons that take the page's own zoom and colour back: neither the keyboard nor typing reaches
// them, and no colour is stored. The facts give their units in the interface's language.
for (const [lang, n] of [
  [
    "en",
    {
      open: "Open full size",
      border: "Border on this page",
      zoom: "Border zoom",
      colour: "Frame colour",
      backToZoom: "Back to the project zoom",
      backToColour: "Back to the project colour",
    },
  ],
  [
    "ar",
    {
      open: "فتح بالحجم الكامل",
      border: "إطار على هذه الصفحة",
      zoom: "تكبير الإطار",
      colour: "لون الإطار",
      backToZoom: "العودة إلى تكبير المشروع",
      backToColour: "العودة إلى لون المشروع",
    },
  ],
]) {
  test(`the page view's frame colour is out of use while the frame is off on the page (${lang})`, () =>
    withApp({ lang }, async (app) => {
      const { page, errors } = app;
      const drawn = await bookWith(app, ["Owl"]);
      assert.equal(drawn.border.enabled, false);
      // The page keeps a zoom and a colour of its own from when its frame was on.
      const book = await invoke(page, "save_project", {
        project: { ...drawn, pages: [{ ...drawn.pages[0], borderZoom: 1.2, borderColor: "#00ff00" }] },
      });
      await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), book.id);
      await page.reload();
      await page.locator(".page-card").first().getByRole("button", { name: n.open }).click();
      const box = page.getByRole("dialog", { name: "Owl" });
      const zoom = box.getByRole("slider", { name: n.zoom });
      const colour = box.locator(".setting-row", { hasText: n.colour });
      const swatch = colour.locator(".colour-field .swatch");
      const hex = colour.locator(".colour-field input");
      await hex.waitFor();
      const backs = [box.getByRole("button", { name: n.backToZoom }), box.getByRole("button", { name: n.backToColour })];
      assert.deepEqual(
        [await zoom.isDisabled(), await swatch.isDisabled(), await hex.isDisabled(), ...(await Promise.all(backs.map((b) => b.isDisabled())))],
        [true, true, true, true, true],
      );

      // From the page's frame switch the keyboard goes past the zoom and the colour.
      const frame = box.getByRole("switch", { name: n.border });
      await frame.focus();
      await page.keyboard.press("Tab");
      assert.equal(
        await page.evaluate(() => Boolean(document.activeElement?.closest(".setting-row input, .colour-field, .setting-row .link"))),
        false,
      );
      await page.keyboard.type("#ff0000");
      const kept = (await stored(page, book)).pages[0];
      assert.deepEqual([kept.borderColor, kept.borderZoom], ["#00ff00", 1.2]);

      // The facts' sizes in the language's units.
      const facts = box.locator(".facts dd");
      await eventually(async () => (await facts.nth(1).textContent()).includes("×"), 10000, "the source size");
      const [source, trim] = [await facts.nth(1).textContent(), await facts.nth(3).textContent()];
      if (lang === "ar") for (const shown of [source, trim]) assert.doesNotMatch(shown, /[A-Za-z]/, shown);
      else assert.deepEqual([/ px$/.test(source), / in$/.test(trim)], [true, true], `${source} / ${trim}`);
      const axe = await new AxeBuilder({ page }).include(".lightbox").analyze();
      assert.deepEqual(
        axe.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id),
        [],
      );

      // With the frame on, the colour is the page's own.
      await frame.click();
      assert.equal(await hex.isDisabled(), false);
      await hex.fill("#ff0000");
      await eventually(async () => (await stored(page, book)).pages[0].borderColor === "#ff0000", 10000, "the page's colour");
      assert.deepEqual(errors, []);
    }));
}

test("the print target and the artwork's print resolution, and the status switch is stored", () =>
  withApp({}, async (app) => {
    const { page, host } = app;
    const book = await bookWith(app, ["Sharp", "Soft"]);
    const target = await invoke(page, "compose_prompt", { id: book.id, pageId: book.pages[0].id });
    const W = target.widthIn;
    const H = target.heightIn;
    // Sharp fills the target at 300 DPI or a hair more; Soft only at 150. The whitespace trim is off:
    // with it, only the block in the middle of each picture would print, at half these figures.
    const untrimmed = await invoke(page, "load_project", { id: book.id });
    await invoke(page, "save_project", { project: { ...untrimmed, pdf: { ...untrimmed.pdf, trimWhitespace: false } } });
    const folder = path.join(host.home, "sized");
    await mkdir(folder, { recursive: true });
    const sized = [
      ["sharp.png", Math.ceil(W * 300), Math.ceil(H * 100)],
      ["soft.png", Math.ceil(W * 150), Math.ceil(H * 150)],
    ];
    for (const [i, [file, w, h]] of sized.entries()) {
      await writeFile(path.join(folder, file), pngBytes(w, h, [30, 30, 30]));
      await invoke(page, "replace_page_art", { id: book.id, pageId: book.pages[i].id, path: path.join(folder, file) });
    }

    const sharp = await openLightbox(page, book, 0, "Sharp");
    const where = target.target === "frame" ? "inside the frame" : "(KDP live area)";
    const line = `Target ${W.toFixed(2)} × ${H.toFixed(2)} in ${where} · ${target.widthPx} × ${target.heightPx} px at 300 ppi`;
    // The pages have no prompt yet, which the line says in amber.
    const targetLine = sharp.locator(".print-target p").first();
    await eventually(async () => (await targetLine.textContent()) === `${line} · no subject yet`, 5000, "the target line");
    await targetLine.locator(".amber", { hasText: "no subject yet" }).waitFor();
    // The frame's rows, dimmed while the page has no frame, stay readable once scrolled into view.
    const dimmed = sharp.locator(".setting-row.dim");
    assert.deepEqual(await dimmed.locator(".setting-label").allTextContents(), ["Border zoom", "Frame colour"]);
    await dimmed.last().scrollIntoViewIfNeeded();
    const contrast = await new AxeBuilder({ page }).include(".setting-row.dim").withRules(["color-contrast"]).analyze();
    assert.deepEqual(contrast.violations.flatMap((v) => v.nodes.map((node) => node.failureSummary)), []);
    const printsAt = sharp.locator(".prints-at");
    await eventually(async () => (await printsAt.textContent()) === "Artwork prints at 300 ppi", 5000, "300 ppi without a note");
    assert.doesNotMatch(await printsAt.getAttribute("class"), /amber/);

    await page.keyboard.press("ArrowRight");
    const soft = page.getByRole("dialog", { name: "Soft" });
    const softAt = soft.locator(".prints-at");
    await eventually(
      async () => (await softAt.textContent()) === "Artwork prints at 150 ppi · below 200 ppi — will look soft or blocky",
      5000,
      "the low-resolution note",
    );
    assert.match(await softAt.getAttribute("class"), /amber/);
    await screenshot(page, "lightbox-print-target.png");

    const status = soft.locator(".status-tools");
    assert.equal(await status.getByRole("button", { name: "Not reviewed" }).getAttribute("aria-pressed"), "true");
    for (const [label, value] of [
      ["Done", "done"],
      ["Needs work", "needs-refinement"],
    ]) {
      await status.getByRole("button", { name: label, exact: true }).click();
      await eventually(async () => (await stored(page, book)).pages[1].status === value, 5000, `status ${value} stored`);
      assert.equal(await status.getByRole("button", { name: label, exact: true }).getAttribute("aria-pressed"), "true");
    }
  }));

test("removing asks first, says what happens to the printed book, and can be undone", () =>
  withApp({}, async (app) => {
    const { page, errors } = app;
    const made = await bookWith(app, ["Owl", "Fox", "Bee"], { blankPageBetween: true });
    const book = await invoke(page, "replace_blank_after", { id: made.id, pageId: made.pages[0].id });
    const back = book.pages.find((p) => p.backOf === made.pages[0].id);
    assert.ok(back, "the blank after Owl became a back page");
    const [backArt] = await writePictures(path.join(app.host.home, "back"), ["Owl back"]);
    await invoke(page, "replace_page_art", { id: book.id, pageId: back.id, path: backArt });

    // A page with a back page: both go, the confirmation says so; Escape cancels only the dialog.
    const owl = await openLightbox(page, book, 0, "Owl");
    const cards = page.locator(".page-card");
    const shown = await cards.count();
    await owl.getByRole("button", { name: "Remove this page from the book" }).click();
    let ask = page.getByRole("alertdialog", { name: 'Remove "\u2068Owl\u2069"?' });
    await ask.getByText("Its back artwork is removed with it. Both stay in the book's trash for undo.").waitFor();
    await page.keyboard.press("Escape");
    await ask.waitFor({ state: "hidden" });
    assert.equal(await owl.isVisible(), true);

    // The back page stands where the automatic blank would be: it returns to a blank.
    await owl.getByRole("button", { name: "Edit back artwork" }).click();
    const backBox = page.getByRole("dialog", { name: back.name });
    await backBox.waitFor();
    await backBox.getByRole("button", { name: "Remove this page from the book" }).click();
    ask = page.getByRole("alertdialog", { name: `Return "\u2068${back.name}\u2069" to a blank?` });
    await ask.getByText("The automatic blank returns, so the printed page count and binding sides stay the same.").waitFor();
    await ask.getByRole("button", { name: "Return to blank" }).waitFor();
    await screenshot(page, "lightbox-return-to-blank.png");
    await ask.getByRole("button", { name: "Cancel" }).click();

    await page.keyboard.press("ArrowRight");
    const fox = page.getByRole("dialog", { name: "Fox" });
    await fox.getByRole("button", { name: "Remove this page from the book" }).click();
    ask = page.getByRole("alertdialog", { name: 'Remove "\u2068Fox\u2069"?' });
    await ask
      .getByText("The page and its prompt leave the book. Its artwork file stays in the book folder, so nothing you paid to generate is deleted.")
      .waitFor();
    await ask.getByText("The printed page count is recalculated after removal.").waitFor();
    // The toast stays 9 s by the page's clock, which stands still until its Undo is pressed.
    await holdClock(page);
    await ask.getByRole("button", { name: "Remove page" }).click();
    await fox.waitFor({ state: "hidden" });
    const toast = page.locator(".toast", { hasText: 'Removed "\u2068Fox\u2069"' });
    await toast.waitFor();
    await eventually(async () => (await cards.count()) === shown - 1, 5000, "Fox's card to go");
    assert.deepEqual(
      (await stored(page, book)).pages.map((p) => p.name),
      book.pages.filter((p) => p.name !== "Fox").map((p) => p.name),
    );

    await toast.getByRole("button", { name: "Undo" }).click();
    await releaseClock(page);
    await eventually(async () => (await stored(page, book)).pages.some((p) => p.name === "Fox"), 5000, "Fox to come back");
    await eventually(async () => (await cards.count()) === shown, 5000, "Fox's card to come back");
    assert.deepEqual(errors, []);
  }));

test("in Arabic the Remove question and its toast quote the page's name with «»", () =>
  withApp({ lang: "ar" }, async (app) => {
    const { page, errors } = app;
    const book = await bookWith(app, ["Bison", "Elk"]);
    await page.evaluate((id) => window.localStorage.setItem("quelb.screen", JSON.stringify({ kind: "project", id })), book.id);
    await page.reload();
    await page.locator(".page-card").first().getByRole("button", { name: "فتح بالحجم الكامل" }).click();
    const bison = page.getByRole("dialog", { name: "Bison" });
    await bison.getByRole("button", { name: "أزل هذه الصفحة من الكتاب" }).click();
    const ask = page.getByRole("alertdialog", { name: "إزالة «\u2068Bison\u2069»؟", exact: true });
    await ask.waitFor();
    const axe = await new AxeBuilder({ page }).include("[role=alertdialog]").analyze();
    assert.deepEqual(axe.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id), []);
    await ask.getByRole("button", { name: "إزالة الصفحة" }).click();
    await toastShown(page, "تمت إزالة «\u2068Bison\u2069»");
    assert.deepEqual(errors, []);
  }));
