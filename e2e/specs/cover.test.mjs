// The cover tab against the real back end: a picture from the file dialog,
// typeset lettering from the back end's defaults, moving a layer on the preview
// by pointer and by keys, the layout and spine colour, and the cover PDF (also from
// the Export tab's button).
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFile, mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { AxeBuilder } from "@axe-core/playwright";
import { choose, eventually, invoke, patient, screenshot, toastShown, withApp } from "../lib/ui.mjs";
import { writePictures } from "../lib/pictures.mjs";
import { fontServiceStandIn } from "../lib/fontservice.mjs";
import { openBookTab } from "../lib/booktab.mjs";

async function coverBook({ host, page }, pageCount = 24) {
  const made = await invoke(page, "create_project", { name: "Ocean Friends: A Colouring Book", authorId: null });
  let book = await invoke(page, "save_project", {
    project: { ...made, cover: { ...made.cover, layout: "full-wrap", includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "drawn" } } },
  });
  const names = Array.from({ length: pageCount }, (_, i) => `Page ${i + 1}`);
  const paths = await writePictures(path.join(host.home, "pages"), names);
  [book] = await invoke(page, "add_pages", { id: book.id, paths });
  return book;
}

const openCover = (page, book) => openBookTab(page, book, "cover", ".cover-tab");

const stored = (page, book) => invoke(page, "load_project", { id: book.id });
const titleOf = (book) => book.cover.texts.find((t) => t.role === "title" && t.slot === "front");

test("sets a picture, types the lettering, moves the title by pointer and keys, and exports the cover", () =>
  withApp({}, async (app) => {
    const { page, host, errors } = app;
    const book = await coverBook(app);
    await openCover(page, book);

    // A front picture from the scripted file dialog.
    const [front] = await writePictures(path.join(host.home, "cover"), ["Front"]);
    await host.queueDialogAnswers([[front]]);
    await page.locator('.cover-panel-card[data-slot="front"]').getByRole("button", { name: "Select image" }).click();
    await page.getByText("Front cover set").waitFor();
    await eventually(async () => Boolean((await stored(page, book)).cover.front), 5000, "the front picture");
    await page.locator(".cover-sheet .cover-area img").first().waitFor();

    // Typeset lettering takes the back end's default layers in one edit.
    await choose(page, "By the app");
    await eventually(async () => ((await stored(page, book)).cover.texts ?? []).length > 0, 5000, "the default layers");
    const before = titleOf(await stored(page, book));
    const hit = page.locator(`.cover-hit[data-layer="${before.id}"]`);
    await hit.waitFor();
    await page.locator(".cover-line").first().waitFor();

    // Dragging follows the pointer without saving, and commits once on release.
    const saves = { count: 0 };
    await page.route("**/__folvyn/invoke/save_project", (route) => {
      saves.count += 1;
      return route.continue();
    });
    const box = await hit.boundingBox();
    const sheet = await page.locator(".cover-sheet").boundingBox();
    const start = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(start.x, start.y + i * 3);
    const moved = await hit.boundingBox();
    assert.ok(moved.y > box.y + 20, `the box follows the pointer (${box.y} → ${moved.y})`);
    await page.waitForTimeout(400);
    assert.equal(saves.count, 0, "nothing is saved while dragging");
    await page.mouse.up();
    await eventually(async () => titleOf(await stored(page, book)).y > before.y, 5000, "the dragged position to be stored");
    const dragged = titleOf(await stored(page, book));
    assert.equal(dragged.x, before.x);
    assert.equal(Math.round(dragged.y * 10), dragged.y * 10, "stored at one decimal");
    assert.ok(sheet.width > 0);
    await screenshot(page, "cover-preview-lettering.png");

    // Arrow keys move the focused layer by one percent, five with Shift.
    await hit.focus();
    await page.keyboard.press("ArrowLeft");
    await eventually(async () => titleOf(await stored(page, book)).x === Math.max(0, dragged.x - 1), 5000, "one step left");
    await page.keyboard.press("Shift+ArrowUp");
    await eventually(async () => titleOf(await stored(page, book)).y === Math.max(0, dragged.y - 5), 5000, "five steps up");

    // Layout and spine colour.
    await choose(page, "Front only");
    await eventually(async () => (await stored(page, book)).cover.layout === "front", 5000, "front only");
    await page.getByText("Spine and back").waitFor({ state: "detached" });
    await choose(page, "Full wrap");
    await eventually(async () => (await stored(page, book)).cover.layout === "full-wrap", 5000, "full wrap again");
    const spine = page.locator(".card", { hasText: "Spine and back" }).locator(".field-row", { hasText: "Spine colour" });
    await spine.getByRole("button", { name: "Auto" }).click();
    await spine.locator("input.colour-text").fill("#1e3a8a");
    await eventually(async () => (await stored(page, book)).cover.spineColor === "#1e3a8a", 5000, "the spine colour");
    await page.getByText(/^\d+\.\d{3} × \d+\.\d{3} in$/).waitFor();
    await screenshot(page, "cover-tab-full-wrap.png");

    // The cover PDF of what the tab made.
    const out = path.join(host.home, "cover.pdf");
    await invoke(page, "export_cover", { id: book.id, outPath: out });
    const bytes = await readFile(out);
    assert.equal(bytes.subarray(0, 5).toString("latin1"), "%PDF-");

    // And as the user does it: the Export tab's button writes it and records it as current.
    await page.getByRole("button", { name: "Export" }).click();
    const record = page.locator('.export-status[data-kind="cover"]');
    await page.getByRole("button", { name: "Generate cover" }).click();
    await toastShown(page, /^Cover PDF written — 1 page, /, { timeoutMs: 60000 });
    await record.getByText("Up to date").waitFor();
    const written = (await record.locator(".path").textContent()).trim();
    assert.equal((await readFile(written)).subarray(0, 5).toString("latin1"), "%PDF-");
    assert.deepEqual(errors, []);
  }));

test("sample pages on the back: picking, the limit of six and the computed grid hint", () =>
  withApp({}, async (app) => {
    const { page } = app;
    const book = await coverBook(app, 8);
    await openCover(page, book);
    await page.getByRole("switch", { name: "Show sample pages" }).click();
    const tiles = page.locator(".sample-pick");
    await eventually(async () => (await tiles.count()) === 8, 5000, "eight tiles");
    for (let i = 0; i < 6; i++) await tiles.nth(i).click();
    await page.getByText("6 of 6 · tap to add or remove; shown in the order picked").waitFor();
    assert.equal(await tiles.nth(7).isDisabled(), true);
    assert.equal(await tiles.nth(7).getAttribute("title"), "Already showing 6 — take one off first");
    await tiles.nth(0).click();
    assert.equal(await tiles.nth(7).isDisabled(), false);
    await eventually(async () => (await stored(page, book)).cover.samples.pages.length === 5, 5000, "five stored");
    await page.getByRole("button", { name: "Two rows" }).click();
    await page.getByText("3 across, 2 down. Columns follow from the page count.").waitFor();
    await eventually(async () => (await page.locator(".cover-card").count()) === 5, 10000, "five cards on the back");
    await screenshot(page, "cover-samples.png");
  }));

test("searches the web fonts of a stand-in service and keeps one for a text layer", async () => {
  const service = await fontServiceStandIn([
    { family: "Oregano", category: "DISPLAY", weights: ["400"] },
    { family: "Oregon Bold", category: "SANS_SERIF", weights: ["700"] },
  ]);
  try {
    await withApp({ hostArgs: ["--fonts-url", service.url] }, async (app) => {
      const { page, errors } = app;
      const book = await coverBook(app, 4);
      await openCover(page, book);
      await choose(page, "By the app");
      await page.getByRole("button", { name: /^Title / }).click();
      await page.getByRole("button", { name: "Search all Google Fonts…" }).click();
      const dialog = page.getByRole("dialog", { name: "Google Fonts" });
      await dialog.getByRole("textbox", { name: "Search Google Fonts" }).fill("oreg");
      const rows = dialog.locator(".font-row");
      await eventually(async () => (await rows.count()) === 2, 10000, "two results");
      await dialog.getByText("Oregano · display · 400").waitFor();
      await dialog.getByText("Oregon Bold · sans serif · 700").waitFor();
      await eventually(async () => (await dialog.locator(".font-row-sample").count()) >= 1, 10000, "a preview");
      await rows.filter({ hasText: "Oregano" }).click();
      await dialog.waitFor({ state: "hidden" });
      await eventually(async () => {
        const title = titleOf(await stored(page, book));
        return title.font === "Oregano" && title.customFont === true && title.weight === 400;
      }, 5000, "the chosen face on the title layer");
      const kept = await invoke(page, "local_fonts");
      assert.deepEqual(kept.map((f) => [f.family, f.weight]), [["Oregano", 400]]);
      assert.ok(service.requests.some((r) => r.startsWith("/metadata/fonts")));

      // The title face picker offers the kept face under the saved fonts, selected; Home and Enter pick the default.
      await page.getByRole("button", { name: "Font: Oregano" }).first().click();
      const picker = page.getByRole("dialog", { name: "Choose a font" });
      const chosen = picker.getByRole("option", { selected: true });
      assert.equal((await chosen.innerText()).split("\n")[0].trim(), "Oregano");
      await picker.getByText("Saved fonts").waitFor();
      await picker.getByRole("listbox").press("Home");
      await picker.getByRole("listbox").press("Enter");
      await eventually(async () => {
        const title = titleOf(await stored(page, book));
        return title.font === "" && title.customFont === false && title.weight === null;
      }, 5000, "the default face again");
      assert.deepEqual(errors, []);
    });
  } finally {
    await service.close();
  }
});

test("an Arabic title says beside the preview, in the interface's language, that it prints letter by letter", () =>
  withApp({ lang: "ar" }, async ({ page, host, errors }) => {
    const made = await invoke(page, "create_project", { name: "قطط الغابة 2", authorId: null });
    // A downloaded face with Arabic letters, in the book's font cache.
    const fonts = path.join(host.appData, "projects", made.id, "fonts");
    await mkdir(fonts, { recursive: true });
    await copyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", path.join(fonts, "DejaVu-Sans-400.ttf"));
    const title = { id: "title", slot: "front", role: "title", text: "", font: "DejaVu Sans", customFont: true, weight: 400 };
    const book = await invoke(page, "save_project", {
      project: { ...made, cover: { ...made.cover, includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "typeset" }, texts: [title] } },
    });
    await openCover(page, book);
    const said = page.locator(".cover-warnings");
    await said.waitFor({ timeout: patient(10000) });
    await eventually(async () => (await said.innerText()).includes("حرفًا حرفًا من اليسار إلى اليمين"), 10000, "the Arabic warning");
    assert.ok(!(await said.innerText()).includes("letter by letter"));
    await screenshot(page, "cover-arabic-title-letter-by-letter.png");
    assert.deepEqual(errors, []);
  }));

const letteringSaid = {
  en: "\u2068ق\u2069, \u2068ط\u2069, \u2068ا\u2069",
  ar: "\u2068ق\u2069، \u2068ط\u2069، \u2068ا\u2069",
};

for (const lang of ["en", "ar"]) {
  test(`every lettering warning under the preview shows whole, with the missing letters apart, and a title previews as it prints (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, errors }) => {
      const made = await invoke(page, "create_project", { name: "قطط الغابة", authorId: null });
      const text = (role, words) => ({ id: role, slot: "front", role, text: words });
      // Three texts in Arabic letters the built-in face lacks, and a Latin one holding a right-to-left mark.
      const texts = [text("title", ""), text("subtitle", "حكايات الليل الطويلة"), text("author", "سارة المغربي"), text("tagline", "Lions\u200f 12")];
      const book = await invoke(page, "save_project", {
        project: { ...made, cover: { ...made.cover, layout: "front", includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "typeset" }, texts } },
      });
      await openCover(page, book);
      const lines = page.locator(".cover-warnings li");
      // Each Arabic text lacks its letters, and the texts, left where they fall, lie over each other.
      await eventually(async () => (await lines.count()) >= 3, patient(10000), "the warnings of three texts");
      // The title's letters, each apart: run together they would join into what reads as a word.
      assert.ok((await lines.allInnerTexts()).some((said) => said.includes(letteringSaid[lang])), (await lines.allInnerTexts()).join("\n"));
      for (let i = 0; i < (await lines.count()); i++) {
        const line = lines.nth(i);
        // Nothing of it is cut: the line is as tall as its words, and inside the list.
        const [shown, whole] = await line.evaluate((el) => [el.clientHeight, el.scrollHeight]);
        assert.ok(shown > 0 && whole <= shown + 1, `warning ${i + 1}: ${shown} of ${whole} px`);
      }
      const list = await page.locator(".cover-warnings").evaluate((el) => [el.clientHeight, el.scrollHeight]);
      assert.ok(list[1] <= list[0] + 1, `the list shows ${list[0]} of ${list[1]} px`);
      // Stored order, the mark printing nothing: "Lions 12", not "Lions12".
      await page.locator(".cover-line", { hasText: /^Lions 12$/ }).waitFor();

      // The back prompt of a front-only cover, kept for a full wrap: its hint readable.
      await page.locator(".back-unused .field-hint").waitFor();
      const serious = (await new AxeBuilder({ page }).include(".cover-tab").analyze()).violations
        .filter((v) => v.impact === "serious" || v.impact === "critical")
        .map((v) => `${v.id} ${v.nodes.map((x) => x.target.join(" ")).join(", ")}`);
      assert.deepEqual(serious, []);
      await screenshot(page, `cover-warnings-whole-${lang}.png`);
      assert.deepEqual(errors, []);
    }));
}

test("the title face picker marks every face without the title's letters, in the interface's language", () =>
  withApp({ lang: "ar", viewport: { width: 1000, height: 680 } }, async ({ page, errors }) => {
    const made = await invoke(page, "create_project", { name: "قطط الغابة", authorId: null });
    const title = { id: "title", slot: "front", role: "title", text: "قطط Cats" };
    const book = await invoke(page, "save_project", {
      project: { ...made, cover: { ...made.cover, layout: "front", includeTitle: true, lettering: { ...(made.cover?.lettering ?? {}), mode: "typeset" }, texts: [title] } },
    });
    await openCover(page, book);
    await page.locator(".cover-tab .font-picker-trigger").first().click();
    const options = page.locator(".font-options [role=option]");
    const marked = page.locator(".font-options [role=option] .font-lacks");
    // The role default and every curated face lack the Arabic letters; the marks come with the list.
    await eventually(async () => (await marked.count()) > 0 && (await marked.count()) === (await options.count()), patient(10000), "every face marked");
    assert.equal(await marked.first().innerText(), "ليس فيه حروف هذا النص: سيُطبع مربعات");
    const serious = (await new AxeBuilder({ page }).include(".font-options").analyze()).violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id} ${v.nodes.map((x) => x.target.join(" ")).join(", ")}`);
    assert.deepEqual(serious, []);
    await screenshot(page, "cover-face-picker-marks-ar.png");

    assert.deepEqual(errors, []);
  }));

test("in Arabic the keyboard reaches the front picture's card before the back's, which stays on the left", () =>
  withApp({ lang: "ar" }, async (app) => {
    const book = await coverBook(app, 2);
    const { page, errors } = app;
    await openCover(page, book);
    const front = page.locator('.cover-panel-card[data-slot="front"]');
    const back = page.locator('.cover-panel-card[data-slot="back"]');
    await back.waitFor();
    const [f, b] = [await front.boundingBox(), await back.boundingBox()];
    assert.ok(b.x < f.x, "back on the left, as the cover prints");
    // With no tab index of their own, the buttons follow the page's order: the front's come first.
    const frontFirst = await front.evaluate((el, other) => Boolean(el.compareDocumentPosition(other) & Node.DOCUMENT_POSITION_FOLLOWING), await back.elementHandle());
    assert.ok(frontFirst);
    assert.equal(await page.locator(".cover-panel-card [tabindex]:not([tabindex='0']):not([tabindex='-1'])").count(), 0);
    assert.deepEqual(errors, []);
  }));
