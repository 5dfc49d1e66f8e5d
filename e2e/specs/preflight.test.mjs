// The print preflight against the real back end: pictures too small for the
// store's 300 ppi and colour art in a black-ink book, told when they are
// imported, listed once on the Export tab with their pages as links into the
// lightbox, chipped on the design cards; a cover picture that keeps its shape
// with its resolution on its panel; spine lettering that never overprints; a
// trace that kept nothing of its picture, named on its card and before upload.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { AxeBuilder } from "@axe-core/playwright";
import { eventually, invoke, screenshot, toastShown, withApp } from "../lib/ui.mjs";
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

    // Fox is listed twice; Escape comes back to the link followed, on the Export tab.
    const fox = list.getByRole("button", { name: /^\u2068Fox\u2069 \(\d+ ppi\)$/ });
    await fox.click();
    await page.getByRole("dialog", { name: "Fox" }).waitFor();
    await page.keyboard.press("Escape");
    await eventually(() => fox.evaluate((el) => el === document.activeElement), 5000, "the focus on the link followed");
    await page.locator(".book-tab", { hasText: "Designs" }).click();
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

// What each language shows, and the pictures' names in it.
const said = {
  en: {
    names: ["Owl", "Fox"],
    meadow: "Meadow",
    importPages: "Import pages",
    imported: "Imported 2 pages",
    notes: ["2 pages print below 200 ppi and will look soft or blocky:", "2 pages have colour art in a black-ink interior and will print in grey:"],
    comma: ", ",
    picture: "Open full size",
    broken: "Could not import 1 file: “\u2068Broken.png\u2069” — not a picture the app can read (an unsupported format, or a damaged file)",
    badge: "prints empty",
    explanation: /^The trace kept nothing of this picture .* so the page will print empty\. .*trace a line-art source instead/,
    check:
      "Fix before printing · 1 page will print empty, its trace having kept nothing of the picture (trace a line-art source instead, or turn tracing off to print the original art): \u2068Meadow\u2069",
    printsEmpty:
      "This page prints empty: its trace kept nothing of the picture. Turn off “Trace this page” below to print the original art, or trace a line-art source instead.",
    traceSwitch: "Trace this page",
    designs: "Designs",
    mono: "Monochrome",
    allTraced: "Every page is traced",
  },
  ar: {
    names: ["بومة", "ثعلب"],
    meadow: "مرج",
    importPages: "استيراد صفحات",
    imported: "تم استيراد صفحتين",
    notes: ["صفحتان تُطبعان بأقل من 200 نقطة في البوصة وستبدوان باهتتين أو مربّعتين:", "صفحتان فيهما رسوم ملوّنة في كتاب بحبر أسود وستُطبعان رماديتين:"],
    comma: "، ",
    picture: "فتح بالحجم الكامل",
    // The name, a Latin word opening the fragment, after a right-to-left mark.
    broken: "تعذّر استيراد ملف واحد: \u200f«\u2068Broken.png\u2069» — ليس صورة يستطيع البرنامج قراءتها (صيغة غير مدعومة أو ملف تالف)",
    badge: "ستُطبع فارغة",
    explanation: /^لم يُبقِ التتبّع شيئًا من هذه الصورة .* فستُطبع الصفحة فارغة\. .*تتبّع مصدرًا من الرسم الخطي/,
    check:
      "أصلحها قبل الطباعة · صفحة واحدة ستُطبع فارغة، إذ لم يُبقِ تتبّعها شيئًا من الصورة (تتبّع مصدرًا من الرسم الخطي بدلًا منها، أو أوقف التتبّع لتُطبع برسمها الأصلي): \u2068مرج\u2069",
    printsEmpty:
      "ستُطبع هذه الصفحة فارغة: لم يُبقِ تتبّعها شيئًا من الصورة. أوقف «تتبّع هذه الصفحة» أدناه لتُطبع برسمها الأصلي، أو تتبّع مصدرًا من الرسم الخطي بدلًا منها.",
    traceSwitch: "تتبّع هذه الصفحة",
    designs: "التصاميم",
    mono: "أحادي اللون",
    allTraced: "كل الصفحات متتبَّعة",
  },
};

/**
 * Where the focused badge's explanation lies: inside the window, on top at its corners, clear of
 * its card's name, and clear of the book's header and the Designs toolbar above the cards.
 */
async function explanationSeen(page, card) {
  const tip = page.locator(".badge-explanation.open");
  await tip.waitFor();
  const box = await tip.boundingBox();
  const name = await card.locator(".page-name").boundingBox();
  const toolbar = await page.locator(".designs-toolbar").boundingBox();
  const view = page.viewportSize();
  const onTop = await tip.evaluate((el) => {
    const r = el.getBoundingClientRect();
    // Inside the rounded corners.
    const corners = [[r.left + 8, r.top + 8], [r.right - 8, r.top + 8], [r.left + 8, r.bottom - 8], [r.right - 8, r.bottom - 8]];
    return corners.every(([x, y]) => el.contains(document.elementFromPoint(x, y)));
  });
  const apart = box.y >= name.y + name.height || box.y + box.height <= name.y || box.x >= name.x + name.width || box.x + box.width <= name.x;
  return {
    inside: box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width && box.y + box.height <= view.height,
    onTop,
    apart,
    clear: box.y >= toolbar.y + toolbar.height,
    text: await tip.textContent(),
  };
}

/**
 * Where the open explanation lies over another card's picture or over one of the buttons that
 * card shows on hover (hidden until then): the middle of each overlap, named.
 */
function overOtherCards(page, card) {
  return card.evaluate((own) => {
    const tip = document.querySelector(".badge-explanation.open").getBoundingClientRect();
    const points = [];
    for (const other of document.querySelectorAll(".page-card")) {
      if (other === own) continue;
      const number = other.querySelector(".num").textContent;
      for (const target of [other.querySelector(".preview-button"), ...other.querySelectorAll(".hover-bar button")]) {
        const r = target.getBoundingClientRect();
        const [left, right] = [Math.max(tip.left, r.left) + 3, Math.min(tip.right, r.right) - 3];
        const [top, bottom] = [Math.max(tip.top, r.top) + 3, Math.min(tip.bottom, r.bottom) - 3];
        if (left < right && top < bottom) points.push({ what: `card ${number}: ${target.getAttribute("aria-label")}`, x: (left + right) / 2, y: (top + bottom) / 2 });
      }
    }
    return points;
  });
}

/**
 * Double-clicks the badge's open explanation where it lies over other cards: both clicks are taken by
 * the explanation, which stays open, and open no lightbox and press no button of the card under it.
 */
async function clickOverOtherCards(page, badge, points) {
  await page.evaluate(() => {
    if (window.__clicked) return;
    window.__clicked = [];
    document.addEventListener("click", (event) => window.__clicked.push(event.target.closest(".page-card, .badge-explanation")?.className ?? ""), true);
  });
  for (const { what, x, y } of points) {
    await badge.evaluate((el) => el.focus({ preventScroll: true }));
    await page.locator(".badge-explanation.open").waitFor();
    await page.mouse.dblclick(x, y);
    // Two frames: a lightbox opened by the clicks would be drawn by then.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal(await page.getByRole("dialog").count(), 0, what);
    assert.deepEqual(await page.evaluate(() => window.__clicked.splice(0)), ["badge-explanation open", "badge-explanation open"], what);
    assert.equal(await page.locator(".badge-explanation.open").count(), 1, what);
    await badge.blur();
    await page.locator(".badge-explanation.open").waitFor({ state: "detached" });
  }
}

for (const lang of ["en", "ar"]) {
  test(`imported pictures are told in the interface's words, and a trace that kept nothing is named on its card, in its lightbox and before upload (${lang})`, () =>
    withApp({ lang }, async ({ page, host, errors }) => {
      const n = said[lang];
      // A colour book: the notes on the imported pictures.
      const colour = await invoke(page, "save_project", {
        project: { ...(await invoke(page, "create_project", { name: "Soft Prints", authorId: null })), artMode: "color" },
      });
      await openBookTab(page, colour, "pages", ".designs-tab");
      await host.queueDialogAnswers([await writePictures(path.join(host.home, "colour"), n.names)]);
      const importPages = page.getByRole("button", { name: n.importPages }).first();
      await importPages.click();
      await toastShown(page, n.imported);
      for (const note of n.notes) await toastShown(page, note);
      // The pages named, apart by the language's comma.
      await toastShown(page, `${n.notes[1]} ${n.names.map((name) => `\u2068${name}\u2069`).join(n.comma)}`);
      if (lang === "ar") {
        const shown = await page.evaluate(() => window.__toastsShown);
        for (const toast of shown) assert.doesNotMatch(toast, /[A-Za-z]/, toast);
      }
      // A file that is no picture: its name and why, not the back end's path and words.
      const broken = path.join(host.home, "Broken.png");
      await writeFile(broken, "not a picture");
      await host.queueDialogAnswers([[broken]]);
      await importPages.click();
      await toastShown(page, n.broken);
      // The Export checks name the same pages, apart by the same comma.
      await openBookTab(page, colour, "export", ".export-tab");
      const weak = page.locator('.preflight-item[data-kind="resolution"]');
      await weak.waitFor();
      assert.match(await weak.innerText(), new RegExp(`\\)${n.comma}\u2068${n.names[1]}\u2069 \\(`));

      // A monochrome book whose first picture is a green too light to be ink: its trace keeps nothing.
      // The pictures after it, kept as they are, give the grid room to scroll.
      const made = await invoke(page, "create_project", { name: "Pale Book", authorId: null });
      const mono = await invoke(page, "save_project", { project: { ...made, artMode: "monochrome" } });
      const meadow = path.join(host.home, `${n.meadow}.png`);
      await writeFile(meadow, pngBytes(120, 150, [110, 190, 60]));
      const others = await writePictures(path.join(host.home, "others"), ["P2", "P3", "P4", "P5", "P6"]);
      const [added] = await invoke(page, "add_pages", { id: mono.id, paths: [meadow, ...others] });
      const pageId = added.pages[0].id;
      await invoke(page, "save_project", { project: { ...added, pages: added.pages.map((p, i) => (i === 0 ? p : { ...p, monoSkip: true })) } });
      await invoke(page, "enqueue_jobs", { requests: [{ command: "process_monochrome_page", args: { id: mono.id, pageId } }], sequential: false });
      await eventually(async () => (await stored(page, mono)).pages[0].monoProcessed, 20000, "the trace");
      const traced = (await stored(page, mono)).pages[0];
      assert.equal(traced.metrics.monoKept, 0);
      const report = await invoke(page, "geometry", { id: mono.id });
      assert.deepEqual(
        report.preflight.filter((w) => w.kind === "empty-trace").map((w) => [w.severity, w.pages.map((p) => p.id)]),
        [["strong", [pageId]]],
      );

      await openBookTab(page, mono, "pages", ".designs-tab");
      const card = page.locator(".page-card").first();
      const badge = card.locator(".badge", { hasText: n.badge });
      await badge.waitFor();
      const area = page.locator(".book-tab-area");
      const opened = async (where) => {
        const seen = await explanationSeen(page, card);
        assert.match(seen.text, n.explanation);
        assert.deepEqual({ ...seen, text: undefined }, { inside: true, onTop: true, apart: true, clear: true, text: undefined }, where);
      };
      const closed = async () => {
        await badge.blur();
        await page.locator(".badge-explanation.open").waitFor({ state: "detached" });
      };
      for (const viewport of [{ width: 1000, height: 680 }, { width: 1400, height: 900 }]) {
        await page.setViewportSize(viewport);
        await badge.focus();
        await opened(`${viewport.width}×${viewport.height}`);
        await screenshot(page, `empty-trace-badge-${lang}-${viewport.width}.png`);
        await closed();
      }
      // The badge just under the toolbar of a scrolled grid: no room above it below the header.
      await page.setViewportSize({ width: 1000, height: 680 });
      await badge.evaluate((el) => {
        el.scrollIntoView({ block: "start" });
        const toolbar = document.querySelector(".designs-toolbar").getBoundingClientRect();
        document.querySelector(".book-tab-area").scrollTop -= toolbar.bottom - el.getBoundingClientRect().top + 4;
        el.focus({ preventScroll: true });
      });
      await opened("under the toolbar");
      await screenshot(page, `empty-trace-badge-${lang}-scrolled.png`);
      // Opened below its card, it lies over the next card: a click on it reaches nothing there.
      const below = await overOtherCards(page, card);
      assert.ok(
        below.some((p) => p.what.endsWith(n.picture)),
        `the explanation lies over another card's picture: ${JSON.stringify(below)}`,
      );
      await clickOverOtherCards(page, badge, below);

      // Open above its badge, a click on it where it lies over another card reaches nothing there,
      // and one where it lies over its own card's picture opens that picture.
      await page.setViewportSize({ width: 1400, height: 900 });
      await area.evaluate((el) => (el.scrollTop = 0));
      await badge.focus();
      await page.locator(".badge-explanation.open").waitFor();
      await clickOverOtherCards(page, badge, await overOtherCards(page, card));
      await badge.focus();
      const tip = await page.locator(".badge-explanation.open").boundingBox();
      const picture = await card.locator(".preview-button").boundingBox();
      const [left, right] = [Math.max(tip.x, picture.x), Math.min(tip.x + tip.width, picture.x + picture.width)];
      const [top, bottom] = [Math.max(tip.y, picture.y), Math.min(tip.y + tip.height, picture.y + picture.height)];
      assert.ok(left + 4 < right && top + 4 < bottom, "the explanation lies over the picture");
      await page.mouse.click((left + right) / 2, (top + bottom) / 2);
      await page.getByRole("dialog", { name: n.meadow }).waitFor();
      await page.keyboard.press("Escape");
      await page.getByRole("dialog").waitFor({ state: "detached" });

      // The Monochrome tab does not call the page up to date.
      await page.locator(".book-tab", { hasText: n.mono }).click();
      await page.getByRole("button", { name: n.allTraced }).waitFor();
      await page.locator(".mono-tab .notice-warn", { hasText: n.meadow }).waitFor();

      await openBookTab(page, mono, "export", ".export-tab");
      const empty = page.locator('.preflight-item[data-kind="empty-trace"]');
      await empty.waitFor();
      assert.equal((await empty.innerText()).trim(), n.check);
      // Its link opens the page, which says it prints empty in place of its resolution and names the switch that fixes it.
      const link = empty.getByRole("button", { name: n.meadow });
      await link.click();
      const lightbox = page.getByRole("dialog", { name: n.meadow });
      const printsEmpty = lightbox.locator(".print-target .prints-empty");
      await printsEmpty.waitFor();
      assert.equal(await printsEmpty.textContent(), n.printsEmpty);
      assert.equal(await lightbox.locator(".print-target .prints-at").count(), 0);
      await lightbox.getByRole("switch", { name: n.traceSwitch }).waitFor();
      await screenshot(page, `empty-trace-lightbox-${lang}.png`);
      // Escape goes back to the link followed.
      await page.keyboard.press("Escape");
      await eventually(() => link.evaluate((el) => el === document.activeElement), 5000, "the focus on the link followed");
      assert.deepEqual(errors, []);
    }));
}

/**
 * A monochrome book of 20 pages, the penguin first, a green too light to be ink: its trace keeps
 * nothing, and its card a badge that says so. Opened on its Designs tab.
 */
async function penguins(page, host) {
  const made = await invoke(page, "create_project", { name: "Penguins", authorId: null });
  const book = await invoke(page, "save_project", { project: { ...made, artMode: "monochrome" } });
  const penguin = path.join(host.home, "Penguin.png");
  await writeFile(penguin, pngBytes(120, 150, [110, 190, 60]));
  const others = await writePictures(path.join(host.home, "others"), Array.from({ length: 19 }, (_, i) => `P${i + 2}`));
  const [added] = await invoke(page, "add_pages", { id: book.id, paths: [penguin, ...others] });
  await invoke(page, "save_project", { project: { ...added, pages: added.pages.map((p, i) => (i === 0 ? p : { ...p, monoSkip: true })) } });
  const pageId = added.pages[0].id;
  await invoke(page, "enqueue_jobs", { requests: [{ command: "process_monochrome_page", args: { id: book.id, pageId } }], sequential: false });
  await eventually(async () => (await stored(page, book)).pages[0].monoProcessed, 20000, "the trace");
  await openBookTab(page, book, "pages", ".designs-tab");
  return book;
}

test("a badge's explanation closes once the wheel takes its badge under the toolbar, whose buttons then take their clicks, and stays closed when the badge is back; Escape closes it, and its text can be selected", () =>
  withApp({ viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
    await penguins(page, host);
    const card = page.locator(".page-card").first();
    const badge = card.locator(".badge", { hasText: "prints empty" });
    const open = page.locator(".badge-explanation.open");
    const focused = () => badge.evaluate((el) => el === document.activeElement);
    await badge.click();
    await open.waitFor();

    // The wheel over the grid until the card ends just above the toolbar's top edge, so that the
    // explanation would open below it, over the toolbar's buttons.
    const area = page.locator(".book-tab-area");
    const toolbar = await page.locator(".designs-toolbar").boundingBox();
    const { y, height } = await card.boundingBox();
    const from = await area.evaluate((el) => el.scrollTop);
    const by = Math.round(y + height - toolbar.y + 4);
    const wheel = async (dy, to) => {
      await page.mouse.move(500, 600);
      await page.mouse.wheel(0, dy);
      await eventually(async () => (await area.evaluate((el) => el.scrollTop)) === to, 10000, "the grid scrolled");
    };
    // Past the scroll events of the last move and what the page draws from them.
    const settled = () =>
      page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(() => done()), 0))));
    await wheel(by, from + by);
    const under = await badge.boundingBox();
    assert.ok(under.y + under.height / 2 < toolbar.y + toolbar.height, "the badge is under the toolbar");
    await open.waitFor({ state: "detached" });
    assert.equal(await focused(), true, "closed, not left");
    // Back in sight with the focus still on it, the badge does not open it by itself.
    await wheel(-by, from);
    await settled();
    await settled();
    assert.equal(await page.locator(".badge-explanation.open, .badge-explanation.measuring").count(), 0, "it stays closed");
    assert.equal(await focused(), true);
    await wheel(by, from + by);
    const importPages = await page.getByRole("button", { name: "Import pages" }).first().boundingBox();
    await host.queueDialogAnswers([await writePictures(path.join(host.home, "more"), ["Puffin"])]);
    await page.mouse.click(importPages.x + importPages.width / 2, importPages.y + importPages.height / 2);
    await toastShown(page, "Imported 1 page");

    // Open again: its text can be selected, which opens nothing; Escape closes it and leaves the focus on the badge.
    await area.evaluate((el) => (el.scrollTop = 0));
    await badge.click();
    await open.waitFor();
    const tip = await open.boundingBox();
    await page.mouse.move(tip.x + 12, tip.y + 12);
    await page.mouse.down();
    await page.mouse.move(tip.x + tip.width - 12, tip.y + 12, { steps: 5 });
    await page.mouse.up();
    assert.ok((await page.evaluate(() => String(window.getSelection()))).length > 5, "some of its text selected");
    assert.equal(await page.getByRole("dialog").count(), 0);
    assert.equal(await open.count(), 1);
    assert.equal(await focused(), true);
    await page.keyboard.press("Escape");
    await open.waitFor({ state: "detached" });
    assert.equal(await focused(), true, "the focus stays on the badge");
    assert.equal(await page.getByRole("dialog").count(), 0);
    await badge.click();
    await open.waitFor();
    assert.deepEqual(errors, []);
  }));

/** Past the scroll and focus handling of the last key or wheel, and what the page draws from them. */
const drawn = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(() => done()), 0))));

/** Where the focused control lies against the Designs toolbar and the bottom of the tab area. */
const focusedStop = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const r = el.getBoundingClientRect();
    const toolbar = document.querySelector(".designs-toolbar").getBoundingClientRect();
    const area = document.querySelector(".book-tab-area").getBoundingClientRect();
    return {
      what: `${el.tagName} ${el.getAttribute("aria-label") ?? el.textContent.trim().slice(0, 30)}`,
      inToolbar: Boolean(el.closest(".designs-toolbar")),
      badge: el.matches(".page-card .badge[tabindex='0']"),
      clear: r.top >= toolbar.bottom - 0.5 && r.bottom <= area.bottom + 0.5,
    };
  });

for (const lang of ["en", "ar"]) {
  test(`no control the keyboard focuses up the Designs grid is hidden under its toolbar, and a focused badge shows its explanation (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
      await penguins(page, host);
      const area = page.locator(".book-tab-area");
      for (const viewport of [{ width: 1000, height: 680 }, { width: 1440, height: 900 }]) {
        await page.setViewportSize(viewport);
        const size = `${viewport.width}×${viewport.height}`;
        // From the last control of the last card up to the toolbar, one Shift+Tab at a time.
        await area.evaluate((el) => (el.scrollTop = el.scrollHeight));
        await page.evaluate(() => {
          const cards = document.querySelectorAll(".page-card");
          const stops = cards[cards.length - 1].querySelectorAll("button, input, [tabindex='0']");
          stops[stops.length - 1].focus();
        });
        const hidden = [];
        let stops = 0;
        let badgeShown = false;
        for (;;) {
          await page.keyboard.press("Shift+Tab");
          await drawn(page);
          const stop = await focusedStop(page);
          if (stop.inToolbar) break;
          stops += 1;
          assert.ok(stops < 500, `the focus reaches the toolbar at ${size}`);
          if (!stop.clear) hidden.push(stop.what);
          if (stop.badge) {
            await page.locator(".badge-explanation.open").waitFor();
            badgeShown = true;
          }
        }
        assert.ok(stops > 40, `${stops} focus stops at ${size}`);
        assert.deepEqual(hidden, [], size);
        assert.equal(badgeShown, true, `the badge was among the stops at ${size}`);
      }
      const axe = await new AxeBuilder({ page }).include(".designs-tab").analyze();
      assert.deepEqual(axe.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id), []);
      assert.deepEqual(errors, []);
    }));

  test(`the wheel over a badge's open explanation scrolls the grid, and the explanation closes with its badge out of sight (${lang})`, () =>
    withApp({ lang, viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
      await penguins(page, host);
      const area = page.locator(".book-tab-area");
      const badge = page.locator(".page-card").first().locator(".badge", { hasText: said[lang].badge });
      const open = page.locator(".badge-explanation.open");
      await badge.focus();
      await open.waitFor();
      const tip = await open.boundingBox();
      await page.mouse.move(tip.x + tip.width / 2, tip.y + tip.height / 2);
      await page.mouse.wheel(0, 400);
      await eventually(async () => (await area.evaluate((el) => el.scrollTop)) >= 400, 10000, "the grid scrolled");
      await open.waitFor({ state: "detached" });
      assert.equal(await badge.evaluate((el) => el === document.activeElement), true, "closed, not left");
      assert.deepEqual(errors, []);
    }));
}

test("after Escape, Enter and Space on the focused badge open its explanation again, as a button's keys do", () =>
  withApp({ viewport: { width: 1000, height: 680 } }, async ({ page, host, errors }) => {
    await penguins(page, host);
    const badge = page.locator(".page-card").first().locator(".badge", { hasText: "prints empty" });
    const open = page.locator(".badge-explanation.open");
    await badge.focus();
    await open.waitFor();
    for (const key of ["Enter", " "]) {
      await page.keyboard.press("Escape");
      await open.waitFor({ state: "detached" });
      await page.keyboard.press(key);
      await open.waitFor();
      assert.equal(await badge.evaluate((el) => el === document.activeElement), true);
    }
    assert.equal(await page.getByRole("dialog").count(), 0);
    assert.deepEqual(errors, []);
  }));
